// Cell looks as xlrd reads them back: fonts, number formats, alignment,
// borders and fills, in both file versions.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "xlsqrb2.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// One look to write and the check of what the reader reports for it. The position of an entry in
// the table is also the row of its cell.
struct LookCase {
    const char* name;
    // The look is still written to the BIFF5 file; only its check is skipped there.
    bool biff8Only;
    std::function<void(int book, short* attr)> build;  // fills the look
    std::function<void(const json& look)> check;       // what xlrd must report
};

// Built once, on the first call. Writing and checking both go by index into this one list, so an
// entry may be added anywhere.
const std::vector<LookCase>& cases() {
    static const std::vector<LookCase> all = {
        {"font", false,
         [](int book, short* a) { a[XA_FONT] = static_cast<short>(XM_FontNo(book, "Arial", 14, 10, 1 | 2, 1)); },
         [](const json& l) {
             EXPECT_EQ(l["font"]["name"], "Arial");
             // Heights are given in points and read back in twentieths of a point: 14 * 20 = 280.
             EXPECT_EQ(l["font"]["height"], 280);
             EXPECT_EQ(l["font"]["bold"], true);
             EXPECT_EQ(l["font"]["italic"], true);
             EXPECT_EQ(l["font"]["colour"], 10);
             EXPECT_EQ(l["font"]["underline"], 1);
         }},
        {"japanese font", false,
         [](int book, short* a) { a[XA_FONT] = static_cast<short>(XM_FontNo(book, sjis("ＭＳ 明朝").c_str(), 9, 0, 4, 0)); },
         [](const json& l) {
             // The name goes in as Shift-JIS bytes and must come back as the same text in UTF-8.
             EXPECT_EQ(l["font"]["name"], "ＭＳ 明朝");
             EXPECT_EQ(l["font"]["height"], 180);
             EXPECT_EQ(l["font"]["bold"], false);
             EXPECT_EQ(l["font"]["struck"], true);
         }},
        {"format", false, [](int book, short* a) { a[XA_FORMAT] = static_cast<short>(XM_FmtNo(book, "0.000")); },
         [](const json& l) { EXPECT_EQ(l["format"], "0.000"); }},
        {"colour word format", false,
         [](int book, short* a) { a[XA_FORMAT] = static_cast<short>(XM_FmtNo(book, sjis("[赤]#,##0").c_str())); },
         [](const json& l) { EXPECT_EQ(l["format"], "[Red]#,##0"); }},
        {"built-in format", false, [](int, short* a) { a[XA_FORMAT] = 10; },
         [](const json& l) { EXPECT_EQ(l["format"], "0.00%"); }},
        {"alignment", false,
         [](int, short* a) {
             a[XA_HORZ_ALIGN] = 3;
             // 0 is a real choice here. Left at -1, the field would take the book's default, which
             // is 2 in a 97 book.
             a[XA_VERT_ALIGN] = 0;
             a[XA_WRAP_TEXT] = 1;
         },
         [](const json& l) {
             EXPECT_EQ(l["align"]["horz"], 3);
             EXPECT_EQ(l["align"]["vert"], 0);
             EXPECT_EQ(l["align"]["wrap"], 1);
         }},
        {"borders", false,
         [](int, short* a) {
             a[XA_TOP_STYLE] = 1;
             a[XA_TOP_COLOR] = 10;
             a[XA_BOTTOM_STYLE] = 2;
             a[XA_BOTTOM_COLOR] = 12;
             // The left and right edges get a style but no colour, so the check expects the
             // automatic colour 64 for them.
             a[XA_LEFT_STYLE] = 5;
             a[XA_RIGHT_STYLE] = 6;
         },
         [](const json& l) {
             EXPECT_EQ(l["border"]["top"], json::array({1, 10}));
             EXPECT_EQ(l["border"]["bottom"], json::array({2, 12}));
             EXPECT_EQ(l["border"]["left"], json::array({5, 64}));
             EXPECT_EQ(l["border"]["right"], json::array({6, 64}));
         }},
        {"solid fill", false, [](int, short* a) { a[XA_BACK_COLOR] = 13; },
         [](const json& l) {
             // No pattern was given: a background colour alone makes pattern 1, and its colour is
             // then reported as the foreground.
             EXPECT_EQ(l["fill"]["pattern"], 1);
             EXPECT_EQ(l["fill"]["fore"], 13);
         }},
        {"pattern fill", false,
         [](int, short* a) {
             a[XA_PATTERN] = 3;
             a[XA_PATTERN_COLOR] = 10;
             a[XA_BACK_COLOR] = 12;
         },
         [](const json& l) {
             // With an explicit pattern the colours are not swapped: the pattern colour is the
             // foreground and the background stays the background.
             EXPECT_EQ(l["fill"]["pattern"], 3);
             EXPECT_EQ(l["fill"]["fore"], 10);
             EXPECT_EQ(l["fill"]["back"], 12);
         }},
        {"rotation, indent and shrink", true,
         [](int, short* a) {
             // The indent counts only together with this alignment; with another one it is cleared
             // to 0.
             a[XA_HORZ_ALIGN] = 1;
             a[XA_INDENT] = 2;
             a[XA_ROTATION] = 45;
             a[XA_SHRINK_TO_FIT] = 1;
         },
         [](const json& l) {
             EXPECT_EQ(l["align"]["horz"], 1);
             EXPECT_EQ(l["align"]["indent"], 2);
             EXPECT_EQ(l["align"]["rotation"], 45);
             EXPECT_EQ(l["align"]["shrink"], 1);
         }},
    };
    return all;
}

// Writes every look into one book per file version, closes it, and compares what xlrd finds in
// each row with the entry of that index.
TEST(AttrReadBack, XlrdReportsEveryLookOnItsCell) {
    TempDir tmp;
    for (bool biff8 : {true, false}) {
        SCOPED_TRACE(biff8 ? "biff8" : "biff5");
        std::string path = tmp.path(biff8 ? "looks8.xls" : "looks5.xls");
        int book = biff8 ? XM_Create97(path.c_str(), 1) : XM_Create(path.c_str(), 1);
        ASSERT_GE(book, 0);
        for (size_t i = 0; i < cases().size(); ++i) {
            short attr[XA_FIELD_COUNT];
            // Done for each entry, so that no field of the look before it is carried over.
            XM_InitAttr(attr);
            cases()[i].build(book, attr);
            int xf = XM_GetAttrNo2(book, attr);
            // 0 to 20 are the built-in XFs, so a new look starts at 21. A negative error code
            // fails here too.
            ASSERT_GE(xf, 21) << cases()[i].name;
            // Column 1, row i. The value 1.5 only gives the XF a cell to sit on.
            ASSERT_EQ(XM_WriteDouble2(book, 0, 1, static_cast<int>(i), 1.5, xf), 0);
        }
        ASSERT_EQ(XM_Close(book), 0);
        json read = readWithXlrd(path, false);
        ASSERT_FALSE(read.contains("error")) << read.dump();
        std::map<int, json> looks;
        // Each row holds one cell, so the row alone is enough as the key.
        for (const auto& c : read["sheets"][0]["cells"]) looks[c["row"].get<int>()] = c["look"];
        for (size_t i = 0; i < cases().size(); ++i) {
            if (cases()[i].biff8Only && !biff8) continue;
            SCOPED_TRACE(cases()[i].name);
            // Indexing the map with a missing row would quietly add a null look, so the row is
            // checked first.
            ASSERT_TRUE(looks.count(static_cast<int>(i)));
            cases()[i].check(looks[static_cast<int>(i)]);
        }
    }
}

// Covers the calls that work on an area: a merge given by two opposite corners and a box whose
// line must touch only its outer cells.
TEST(AttrReadBack, MergedAreasAndBoxesLandOnTheNamedCells) {
    TempDir tmp;
    std::string path = tmp.path("box.xls");
    int book = XM_Create97(path.c_str(), 1);
    short attr[XA_FIELD_COUNT];
    XM_InitAttr(attr);
    attr[XA_MERGE_CELLS] = 1;
    ASSERT_EQ(XM_SetAttrExt2(book, 0, 3, 1, 1, 0, attr), 0);  // corners in any order: B1:D2
    ASSERT_EQ(XM_BoxLine(book, 0, 1, 4, 3, 6, 2), 0);         // B5:D7
    ASSERT_EQ(XM_Close(book), 0);
    json read = readWithXlrd(path, false);
    ASSERT_FALSE(read.contains("error")) << read.dump();
    // xlrd gives first row, row after the last, first column, column after the last: rows 0 to 1
    // and columns 1 to 3 become 0, 2, 1, 4.
    EXPECT_EQ(read["sheets"][0]["merged"], json::array({json::array({0, 2, 1, 4})}));
    std::map<std::pair<int, int>, json> border;
    for (const auto& c : read["sheets"][0]["cells"])
        border[{c["row"].get<int>(), c["col"].get<int>()}] = c["look"]["border"];
    // Line styles in the order top, bottom, left, right. The lookup adds an entry for a cell that
    // is not there, so calling this for (5, 2) would upset the count at the end.
    auto styles = [&](int row, int col) {
        const json& b = border[{row, col}];
        return std::vector<int>{b["top"][0], b["bottom"][0], b["left"][0], b["right"][0]};
    };
    // A corner has the two outer edges that meet there, here top and left; a cell along a side has
    // just one.
    EXPECT_EQ(styles(4, 1), (std::vector<int>{2, 0, 2, 0}));
    EXPECT_EQ(styles(4, 2), (std::vector<int>{2, 0, 0, 0}));
    EXPECT_EQ(styles(4, 3), (std::vector<int>{2, 0, 0, 2}));
    EXPECT_EQ(styles(5, 1), (std::vector<int>{0, 0, 2, 0}));
    EXPECT_EQ(styles(5, 3), (std::vector<int>{0, 0, 0, 2}));
    EXPECT_EQ(styles(6, 2), (std::vector<int>{0, 2, 0, 0}));
    EXPECT_EQ(styles(6, 3), (std::vector<int>{0, 2, 0, 2}));
    // No cell at all may be reported for C6, not merely one without borders.
    EXPECT_EQ(border.count({5, 2}), 0u) << "the middle of the box stays empty";
}

}  // namespace
