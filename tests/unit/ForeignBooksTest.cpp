// Books as other programs write them (tests/fixtures/foreign, made by
// make_fixtures.py there): read by us and by xlrd, cell by cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

using namespace testing_support;
using nlohmann::json;

namespace {

std::string foreign(const std::string& name) { return fixture("foreign/" + name); }

// xlrd's text as we give it: code page 932, "?" for what it lacks.
std::string asCp932(const json& value) { return sjis(value.get<std::string>()); }

std::string errorText(int code) {
    static const std::map<int, std::string> texts = {{0, "#NULL! "}, {7, "#DIV/0!"}, {15, "#VALUE!"}, {23, "#REF!  "},
                                                     {29, "#NAME? "}, {36, "#NUM!  "}, {42, "#N/A   "}};
    auto found = texts.find(code);
    return found == texts.end() ? "#NULL! " : found->second;
}

class ForeignBook : public ::testing::TestWithParam<const char*> {};

// Every cell xlrd finds, through the iterator and XM_Read; names, version and extent.
TEST_P(ForeignBook, ReadsAsXlrd) {
    const std::string path = foreign(GetParam());
    const json facts = xlrdFacts(path);
    ASSERT_FALSE(facts.contains("error")) << facts.dump();
    const int h = XM_ReadOpen(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_GetVersion(h), facts["biff"].get<int>() >= 80 ? 1 : 0);
    std::vector<char> buffer(200000);
    for (size_t s = 0; s < facts["sheets"].size(); ++s) {
        const json& sheet = facts["sheets"][s];
        const int sh = static_cast<int>(s);
        SCOPED_TRACE("sheet " + std::to_string(s));
        char name[256];
        ASSERT_EQ(XM_GetSheetName(h, sh, name, sizeof name), 0);
        EXPECT_EQ(std::string(name), asCp932(sheet["name"]));
        bool ok = false;
        std::map<std::pair<int, int>, ReadCell> cells;
        for (const ReadCell& c : iterateSheet(h, sh, &ok)) cells[{c.row, c.col}] = c;
        EXPECT_TRUE(ok);
        EXPECT_EQ(cells.size(), sheet["cells"].size());
        int maxCol = 0, maxRow = 0;
        for (const json& f : sheet["cells"]) {
            const int row = f["row"], col = f["col"];
            const std::string type = f["type"];
            SCOPED_TRACE(testing::Message() << "cell " << col << "," << row << " " << type);
            maxCol = std::max(maxCol, col + 1);
            maxRow = std::max(maxRow, row + 1);
            auto found = cells.find({row, col});
            ASSERT_NE(found, cells.end());
            const ReadCell& c = found->second;
            EXPECT_EQ(c.xf, f["xf"].get<int>());
            int kind = -1;
            double value = 0;
            const int status = XM_Read(h, sh, col, row, &kind, &value, buffer.data(), static_cast<int>(buffer.size()));
            if (type == "text") {
                EXPECT_EQ(c.kind, 1);
                EXPECT_EQ(sjis(c.text), asCp932(f["value"]));
                EXPECT_EQ(status, 0);
                EXPECT_EQ(std::string(buffer.data()), asCp932(f["value"]));
            } else if (type == "number") {
                EXPECT_TRUE(c.kind == 2 || c.kind == 3);
                EXPECT_EQ(c.number, f["value"].get<double>());
                EXPECT_EQ(status, 0);
                EXPECT_EQ(value, f["value"].get<double>());
            } else if (type == "error") {
                EXPECT_EQ(c.text, errorText(f["value"]));
                EXPECT_TRUE(status == 0 || status == -8);
            } else if (type == "bool") {
                EXPECT_EQ(c.text, f["value"].get<int>() ? "TRUE " : "FALSE");
            } else {
                EXPECT_EQ(type, "blank");
                EXPECT_EQ(c.kind, 0);
            }
        }
        int cols = 0, rows = 0;
        ASSERT_EQ(XM_GetMaxData(h, sh, &cols, &rows), 0);
        EXPECT_GE(cols, maxCol);
        EXPECT_GE(rows, maxRow);
    }
    XM_ReadClose(h);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ForeignBook,
                         ::testing::Values("merge-order.xls", "dimensions.xls", "numbers.xls", "biff8-in-book.xls",
                                           "biff8-in-upper-book.xls", "long-sst.xls", "protected-nopass.xls",
                                           "long-formula-string.xls", "formula-old-opcodes.xls", "cp1252-biff5.xls"),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param; *p && *p != '.'; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

std::string cellText(int h, int sheet, int col, int row, std::vector<char>& buffer) {
    int kind = -1;
    double value = 0;
    buffer[0] = '\0';
    if (XM_Read(h, sheet, col, row, &kind, &value, buffer.data(), static_cast<int>(buffer.size())) != 0) return "?";
    return buffer.data();
}

TEST(ForeignBooks, TheBofRecordSaysTheVersion) {
    for (const char* name : {"biff8-in-book.xls", "biff8-in-upper-book.xls"}) {
        SCOPED_TRACE(name);
        const int h = XM_ReadOpen(foreign(name).c_str());
        ASSERT_GE(h, 0);
        EXPECT_EQ(XM_GetVersion(h), 1);
        char sheetName[32];
        ASSERT_EQ(XM_GetSheetName(h, 0, sheetName, sizeof sheetName), 0);
        EXPECT_STREQ(sheetName, "Eight");
        std::vector<char> buffer(64);
        EXPECT_EQ(cellText(h, 0, 0, 1, buffer), sjis("漢字"));
        XM_ReadClose(h);
    }
}

TEST(ForeignBooks, SharedStringsBeyond32767CharactersAreAllRead) {
    const int h = XM_ReadOpen(foreign("long-sst.xls").c_str());
    ASSERT_GE(h, 0);
    std::vector<char> buffer(200000);
    EXPECT_EQ(cellText(h, 0, 0, 0, buffer), std::string(32770, 'a'));
    EXPECT_EQ(cellText(h, 0, 0, 1, buffer), "short");
    EXPECT_EQ(cellText(h, 0, 0, 2, buffer), std::string(32766, 'b'));
    std::string kanji;
    for (int i = 0; i < 40000; ++i) kanji += sjis("漢");
    EXPECT_EQ(cellText(h, 0, 0, 3, buffer), kanji);
    EXPECT_EQ(cellText(h, 0, 0, 4, buffer), "end");
    // Cut to what the caller's buffer holds, never inside a character.
    std::vector<char> small(8);
    EXPECT_EQ(cellText(h, 0, 0, 3, small), kanji.substr(0, 6));
    XM_ReadClose(h);
}

TEST(ForeignBooks, FormulaTextsGoOnInContinueRecords) {
    for (const char* name : {"long-formula-string.xls", "formula-old-opcodes.xls"}) {
        SCOPED_TRACE(name);
        const int h = XM_ReadOpen(foreign(name).c_str());
        ASSERT_GE(h, 0);
        std::vector<char> buffer(100000);
        std::string abc;
        for (int i = 0; i < 4122; ++i) abc += "abcdef";
        EXPECT_EQ(cellText(h, 0, 1, 0, buffer), abc);
        std::string kanji;
        for (int i = 0; i < 9000; ++i) kanji += sjis("漢");
        EXPECT_EQ(cellText(h, 0, 0, 1, buffer), kanji);
        int kind = -1;
        double value = 0;
        EXPECT_EQ(XM_Read(h, 0, 2, 0, &kind, &value, buffer.data(), 16), 0);
        EXPECT_EQ(value, 4.5);
        auto cells = iterateSheet(h, 0);
        auto text = std::find_if(cells.begin(), cells.end(), [](const ReadCell& c) { return c.col == 1 && c.row == 0; });
        ASSERT_NE(text, cells.end());
        EXPECT_EQ(text->text.size(), abc.size());
        // The cell after the formula is still found.
        EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](const ReadCell& c) { return c.col == 1 && c.row == 1 && c.number == 7.0; }));
        XM_ReadClose(h);
    }
}

TEST(ForeignBooks, BiffFiveTextsComeFromTheBooksCodePage) {
    const int h = XM_ReadOpen(foreign("cp1252-biff5.xls").c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_GetVersion(h), 0);
    char name[64];
    ASSERT_EQ(XM_GetSheetName(h, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Gr??e.csv");  // code page 932 has neither letter
    std::vector<char> buffer(64);
    EXPECT_EQ(cellText(h, 0, 0, 0, buffer), "na?ve");
    EXPECT_EQ(cellText(h, 0, 1, 0, buffer), "Gr??e");
    EXPECT_EQ(cellText(h, 0, 2, 0, buffer), "caf? ?5");
    XM_ReadClose(h);
}

TEST(ForeignBooks, TheExtentCoversEveryCell) {
    const int h = XM_ReadOpen(foreign("dimensions.xls").c_str());
    ASSERT_GE(h, 0);
    for (int sheet = 0; sheet < 3; ++sheet) {
        int cols = 0, rows = 0;
        EXPECT_EQ(XM_GetMaxData(h, sheet, &cols, &rows), 0) << sheet;
        EXPECT_EQ(cols, 3) << sheet;
        EXPECT_EQ(rows, 5) << sheet;
    }
    XM_ReadClose(h);
}

TEST(ForeignBooks, CellOrder) {
    const int h = XM_ReadOpen(foreign("merge-order.xls").c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_GetCellOrder(h, 0), 0);
    XM_ReadClose(h);
    const int n = XM_ReadOpen(foreign("numbers.xls").c_str());
    ASSERT_GE(n, 0);
    EXPECT_EQ(XM_GetCellOrder(n, 0), 1);
    EXPECT_EQ(XM_GetCellOrder(n, 2), 1);   // above the count
    EXPECT_EQ(XM_GetCellOrder(n, -1), -1);
    XM_ReadClose(n);
    EXPECT_EQ(XM_GetCellOrder(n, 0), -3);
}

// Protection that anybody can lift keeps nothing closed; a password does.
TEST(ForeignBooks, OnlyPasswordProtectionIsRefused) {
    EXPECT_GE(XM_ReadOpen(foreign("protected-nopass.xls").c_str()), 0);
    EXPECT_EQ(XM_ReadOpen(foreign("protected-pass.xls").c_str()), -1);
    for (int slot = 0; slot < 32; ++slot) XM_ReadClose(slot);
}

}  // namespace
