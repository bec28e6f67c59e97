// Books written by other programs read through the viewer's document: every
// text and number cell xlrd finds shows with the same value.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "platform/CodePage.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/ShownNumbers.h"

using namespace testing_support;

namespace {

// Numbers as the viewer shows them: "%f" without trailing zeros, or the
// exponent form where that would show no digit of the value.
std::string shown(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (value != 0 && s.find_first_of("123456789") == std::string::npos) return viewer::cellNumberText(value);
    return s == "-0" ? "0" : s;
}

class ViewerDocumentOracle : public ::testing::TestWithParam<Producer> {};

TEST_P(ViewerDocumentOracle, ShowsWhatXlrdReads) {
    const std::string& path = producedBook(GetParam());
    if (path.empty()) GTEST_SKIP() << "the producing program is missing";
    const nlohmann::json expected = readWithXlrd(path);
    viewer::ViewerDocument doc;
    ASSERT_TRUE(doc.openBook(path));
    ASSERT_EQ(doc.sheetCount(), static_cast<int>(expected["sheets"].size()));
    int compared = 0;
    for (int sheet = 0; sheet < doc.sheetCount(); ++sheet) {
        doc.currentSheet = sheet;
        int cols = 0, rows = 0;
        doc.getExtents(cols, rows);
        for (const auto& cell : expected["sheets"][static_cast<size_t>(sheet)]["cells"]) {
            const int row = cell["row"], col = cell["col"];
            const std::string type = cell["type"];
            if (row >= rows || col >= cols || (type != "text" && type != "number")) continue;
            const viewer::CellText got = doc.getCellText(col, row);
            if (type == "text") {
                // The viewer keeps the first 256 bytes of the code page 932 text, whole characters only.
                std::string text = platform::utf8ToCp932(cell["value"].get<std::string>());
                text.resize(viewer::cutLength(text, 256));
                EXPECT_EQ(got.text, text) << sheet << ":" << col << "," << row;
                EXPECT_FALSE(got.isNumber);
            } else {
                EXPECT_EQ(got.text, shown(cell["value"].get<double>())) << sheet << ":" << col << "," << row;
                EXPECT_TRUE(got.isNumber);
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 10);
}

// Not gnumeric's BIFF5 book: xlrd misreads its Japanese formula texts.
INSTANTIATE_TEST_SUITE_P(Producers, ViewerDocumentOracle,
                         ::testing::Values(Producer::Xlwt, Producer::Gnumeric8, Producer::LibreOffice),
                         [](const auto& info) {
                             switch (info.param) {
                             case Producer::Xlwt: return std::string("Xlwt");
                             case Producer::Gnumeric8: return std::string("Gnumeric8");
                             default: return std::string("LibreOffice");
                             }
                         });

}  // namespace
