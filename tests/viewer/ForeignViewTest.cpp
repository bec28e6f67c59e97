// Books as other programs write them (tests/fixtures/foreign) drawn through
// the viewer's document: every cell xlrd finds shows, wherever the file
// stores it; numbers never show a wrong value.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "FakeSheet.h"
#include "ReaderSupport.h"
#include "RecordingSurface.h"
#include "TestSupport.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/SheetView.h"
#include "viewer/render/ShownNumbers.h"

using namespace testing_support;

namespace {

// Checks that workbooks from a folder of fixtures show the same cells through the viewer's
// document as xlrd reports, and that numbers keep a truthful text. The expected texts come from
// xlrd's facts, passed through the viewer's own number formatting and length cut, and each book is
// read once from the top row down and once from the bottom up. That formatting is pinned
// separately by a table of values and texts. The last tests draw one row of an in-memory sheet
// onto a recording surface and look up which texts were drawn and where.
std::string foreign(const std::string& name) { return fixture("foreign/" + name); }

// What the document shows for an xlrd cell; nothing for the types it does not compare.
std::optional<std::string> expectedText(const nlohmann::json& cell) {
    const std::string type = cell["type"];
    if (type == "text") {
        // Conversion comes before the cut because the limit of 256 counts bytes of the converted
        // text, not characters.
        std::string text = sjis(cell["value"].get<std::string>());
        return text.substr(0, viewer::cutLength(text, 256));
    }
    if (type == "number") return viewer::cellNumberText(cell["value"].get<double>());
    return std::nullopt;
}

// Compares every cell; rowOrder lists the rows in the order they are asked for.
void expectShownAsXlrd(const std::string& path, bool backwards) {
    const nlohmann::json facts = xlrdFacts(path);
    ASSERT_FALSE(facts.contains("error")) << facts.dump();
    viewer::ViewerDocument doc;
    ASSERT_TRUE(doc.openBook(path));
    ASSERT_EQ(doc.sheetCount(), static_cast<int>(facts["sheets"].size()));
    for (int sheet = 0; sheet < doc.sheetCount(); ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        doc.currentSheet = sheet;
        int cols = 0, rows = 0;
        doc.getExtents(cols, rows);
        // A set, so a position listed twice counts once, as it does when the grid is walked below.
        std::set<std::pair<int, int>> shown;
        for (const auto& cell : facts["sheets"][static_cast<size_t>(sheet)]["cells"]) {
            const int row = cell["row"], col = cell["col"];
            ASSERT_LT(col, cols);
            ASSERT_LT(row, rows);
            const std::string type = cell["type"];
            const auto text = expectedText(cell);
            // Booleans and errors have no expected text, yet they must show something, so they
            // count here. A text cell holding an empty string does not.
            if ((text && !text->empty()) || type == "bool" || type == "error") shown.insert({col, row});
        }
        // Asked for from the last row up, the first decoding already sees the whole sheet.
        int nonEmpty = 0;
        for (int i = 0; i < rows; ++i) {
            const int row = backwards ? rows - 1 - i : i;
            // Walks the whole grid rather than xlrd's list, so a text shown where xlrd has no cell
            // raises the count. The comparison further down visits only listed cells and would
            // miss it.
            for (int col = 0; col < cols; ++col) nonEmpty += !doc.getCellText(col, row).text.empty();
        }
        EXPECT_EQ(nonEmpty, static_cast<int>(shown.size()));
        for (const auto& cell : facts["sheets"][static_cast<size_t>(sheet)]["cells"]) {
            const auto text = expectedText(cell);
            if (!text) continue;
            const int row = cell["row"], col = cell["col"];
            const viewer::CellText got = doc.getCellText(col, row);
            EXPECT_EQ(got.text, *text) << col << "," << row;
            // The kind is checked too, since a text "20" and a number 20 give equal strings.
            EXPECT_EQ(got.isNumber, cell["type"] == "number") << col << "," << row;
        }
    }
}

class ForeignView : public ::testing::TestWithParam<const char*> {};

TEST_P(ForeignView, ShowsEveryCellXlrdReads) {
    expectShownAsXlrd(foreign(GetParam()), false);
    // Each call opens its own document, so the second pass decodes the rows afresh. A failed
    // ASSERT leaves only the helper, so this pass runs even when the first one stopped early.
    expectShownAsXlrd(foreign(GetParam()), true);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ForeignView,
                         ::testing::Values("merge-order.xls", "dimensions.xls", "numbers.xls", "biff8-in-book.xls",
                                           "long-sst.xls", "protected-nopass.xls", "long-formula-string.xls",
                                           "formula-old-opcodes.xls", "cp1252-biff5.xls"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores:
                             // "merge-order.xls" becomes "merge_order".
                             std::string n;
                             for (const char* p = info.param; *p && *p != '.'; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(ForeignView, AMergedCellStoredAfterLaterRowsShowsInItsRow) {
    viewer::ViewerDocument doc;
    ASSERT_TRUE(doc.openBook(foreign("merge-order.xls")));
    // Row 1 asked for first: the cell stored after row 7 is already there.
    EXPECT_EQ(doc.getCellText(1, 1).text, "merged");
    EXPECT_EQ(doc.getCellText(0, 2).text, "20");
    EXPECT_EQ(doc.getCellText(3, 2).text, "23.5");
    EXPECT_EQ(doc.getCellText(0, 7).text, "last");
    EXPECT_EQ(doc.getCellText(3, 5).text, "53.5");
}

struct NumberCase {
    double value;
    const char* text;
};

class NumberTexts : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTexts, AreDecimalUnlessThatWouldBeWrong) {
    EXPECT_EQ(viewer::cellNumberText(GetParam().value), GetParam().text);
}

// The small values sit on both sides of what six decimals can show: 6e-7 rounds to 0.000001 and
// stays decimal, while 4e-7 would round to zero and so takes the exponent form. Among the large
// ones, 1e20 is still written out in full and 1e300 is not. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Table, NumberTexts,
                         ::testing::Values(NumberCase{1234.5, "1234.5"}, NumberCase{0.1234567, "0.123457"},
                                           NumberCase{42, "42"}, NumberCase{-0.5, "-0.5"},
                                           NumberCase{1e20, "100000000000000000000"},
                                           NumberCase{1e15, "1000000000000000"}, NumberCase{0.0000012, "0.000001"},
                                           NumberCase{1e300, "1E+300"}, NumberCase{-2.5e-07, "-2.5E-07"},
                                           NumberCase{1e-10, "1E-10"}, NumberCase{-0.0, "0"},
                                           NumberCase{1.7976931348623157e308, "1.7976931348623157E+308"},
                                           NumberCase{4e-7, "4E-07"}, NumberCase{6e-7, "0.000001"}));

TEST(NumberTexts, ExponentFormsWithFewerDigits) {
    // The second argument counts significant digits, the leading one included: 6 gives 1.23457 and
    // 3 gives 1.23. Trailing zeros are dropped, so 1e15 with 6 digits is just 1E+15.
    EXPECT_EQ(viewer::exponentText(123456789012.0, 6), "1.23457E+11");
    EXPECT_EQ(viewer::exponentText(123456789012.0, 3), "1.23E+11");
    EXPECT_EQ(viewer::exponentText(1e15, 6), "1E+15");
    EXPECT_EQ(viewer::exponentText(-2.5e-7, 1), "-2E-07");  // 2.5e-7 is a little below in binary
    EXPECT_EQ(viewer::shownValue("1E+300"), 1e300);
    EXPECT_EQ(viewer::shownValue("12a"), std::nullopt);
}

TEST(NumberTexts, LongTextsAreCutBetweenCharacters) {
    const std::string kanji = sjis("漢");
    const std::string text = "x" + std::string(kanji) + kanji;  // 5 bytes
    EXPECT_EQ(viewer::cutLength(text, 5), 5u);
    // The characters end at bytes 1, 3 and 5. A limit of 4 falls inside the second kanji and backs
    // up to 3; a limit of 2 falls inside the first and backs up to 1.
    EXPECT_EQ(viewer::cutLength(text, 4), 3u);
    EXPECT_EQ(viewer::cutLength(text, 2), 1u);
    EXPECT_EQ(viewer::cutLength("abc", 2), 2u);
}

// Row 0 drawn with column 0 at x 0: columns 63 pixels, 7 pixels a character.
class NarrowNumbers : public ::testing::Test {
protected:
    // Call it after the sheet is filled. The update rectangle is far larger than the row, so no
    // cell is left out for lying outside it.
    void drawRow() {
        viewer::SheetView view(sheet);
        view.layout(100);
        view.setUpdateRect({0, 0, 100000, 100000});
        view.paintRowCells(surface, 0, view.rowPixels(0), 0, 0);
    }
    viewer_test::FakeSheet sheet;
    viewer_test::RecordingSurface surface;
};

TEST_F(NarrowNumbers, ANumberWiderThanItsCellShowsAShorterExponentForm) {
    sheet.setText(1, 0, "a");
    sheet.setNumber(2, 0, "1234567890123");  // 91 pixels in 63
    drawRow();
    EXPECT_EQ(surface.textCall("1234567890123"), nullptr);
    const auto* call = surface.textCall("1.23E+12");  // 56 pixels fit in 63 less two margins
    ASSERT_NE(call, nullptr);
    // Column 2 spans 126 to 189. The text is right-aligned, ending 4 pixels before that edge, so
    // it starts at 129. One more digit, 1.235E+12, would need 63 pixels and leave no room for
    // margins.
    EXPECT_EQ(call->numbers[0], 126 + 63 - 4 - 56);
}

TEST_F(NarrowNumbers, WhenNoFormFitsTheCellShowsHashes) {
    // Even the shortest form, 1E+15, needs 35 pixels here, while three hashes take exactly 21.
    sheet.colUnits[0] = 2208 / 3;  // 21 pixels
    sheet.setNumber(0, 0, "1000000000000000");
    drawRow();
    EXPECT_NE(surface.textCall("###"), nullptr);
    EXPECT_EQ(surface.textCall("1000000000000000"), nullptr);
}

TEST_F(NarrowNumbers, NumbersThatFitAndTextsAreDrawnAsTheyAre) {
    sheet.setNumber(0, 0, "12345678");  // 56 pixels
    // At 31 characters this needs 217 pixels, but only cells marked as numbers are shortened or
    // replaced by hashes.
    sheet.setText(1, 0, "a text much wider than its cell");
    drawRow();
    EXPECT_NE(surface.textCall("12345678"), nullptr);
    EXPECT_NE(surface.textCall("a text much wider than its cell"), nullptr);
}

}  // namespace
