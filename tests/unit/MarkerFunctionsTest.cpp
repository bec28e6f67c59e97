// Writing at the marker cells of a template through the XM_, XL_ and Xls
// functions, and the Xls reading queries on books opened by id.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

using namespace testing_support;

namespace {

// The XF index the cell iterator reports for (col, row) of sheet 0, or -1.
int xfOf(int h, int col, int row) {
    int position = 0;
    for (;;) {
        int c = 0, r = 0, xf = 0, kind = 0, integer = 0;
        double number = 0;
        char text[64];
        position = XM_GetReadBin(h, 0, &c, &r, &xf, text, sizeof text, &kind, &number, &integer, position);
        if (position <= 0) return -1;
        if (c == col && r == row) return xf;
    }
}

class MarkerFunctions : public ::testing::Test {
protected:
    // The template: "**total" at B2 and D6 of sheet 0 and at A1 of sheet 1;
    // "**name" at C3 in bold.
    void SetUp() override {
        templatePath = dir.path("template.xls");
        const int h = XM_Create97(templatePath.c_str(), 2);
        ASSERT_GE(h, 0);
        short bold[25];
        XM_InitAttr(bold);
        bold[0] = static_cast<short>(XM_FontNo(h, "Arial", 11, 0, 1, 0));
        boldXf = XM_GetAttrNo2(h, bold);
        ASSERT_GT(boldXf, 15);
        ASSERT_EQ(XM_WriteStr(h, 0, 1, 1, "**total"), 0);
        ASSERT_EQ(XM_WriteStr(h, 0, 3, 5, "**total"), 0);
        ASSERT_EQ(XM_WriteStr(h, 1, 0, 0, "**total"), 0);
        ASSERT_EQ(XM_WriteStr2(h, 0, 2, 2, "**name", boldXf), 0);
        ASSERT_EQ(XM_Close(h), 0);
        outPath = dir.path("out.xls");
    }

    // Reads the written book back with fn(handle).
    template <typename F>
    void readBack(F&& fn) {
        const int r = XM_ReadOpen(outPath.c_str());
        ASSERT_GE(r, 0);
        fn(r);
        XM_ReadClose(r);
    }

    TempDir dir;
    std::string templatePath, outPath;
    int boldXf = 0;
};

TEST_F(MarkerFunctions, EveryMarkerOfTheNameOnTheSheetIsWritten) {
    const int h = XM_CreateT(outPath.c_str(), templatePath.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_WriteStrh(h, 0, "**total", 1, 0, "x"), 0);
    EXPECT_EQ(XM_WriteDoubleh(h, 0, "**total", 0, 1, 2.5), 0);
    EXPECT_EQ(XM_WriteInth(h, 1, "**total", 0, 2, 7), 0);
    EXPECT_EQ(XM_WriteFunch(h, 0, "**name", 0, 1, "1+2"), 0);
    ASSERT_EQ(XM_Close(h), 0);
    readBack([&](int r) {
        EXPECT_EQ(readAt(r, 0, 2, 1).text, "x");
        EXPECT_EQ(readAt(r, 0, 4, 5).text, "x");
        EXPECT_DOUBLE_EQ(readAt(r, 0, 1, 2).value, 2.5);
        EXPECT_DOUBLE_EQ(readAt(r, 0, 3, 6).value, 2.5);
        EXPECT_DOUBLE_EQ(readAt(r, 1, 0, 2).value, 7);
        EXPECT_EQ(readAt(r, 1, 1, 0).status, -7);  // sheet 1 was not asked for text
        EXPECT_EQ(xfOf(r, 2, 3), xfOf(r, 2, 2));  // the formula took the marker's look
    });
}

TEST_F(MarkerFunctions, Failures) {
    const int h = XM_CreateT(outPath.c_str(), templatePath.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_WriteStrh(h, 0, "**nobody", 0, 0, "x"), -37);
    EXPECT_EQ(XM_WriteStrh(h, 0, "**tota", 0, 0, "x"), -37);  // same bytes and length only
    EXPECT_EQ(XM_WriteStrh(h, 0, nullptr, 0, 0, "x"), -37);
    EXPECT_EQ(XM_WriteStrh(40, 0, "**total", 0, 0, "x"), -2);
    EXPECT_EQ(XM_WriteStrh(h + 1, 0, "**total", 0, 0, "x"), -3);
    // Walked from the last marker: D6 is written, then B2 moved above row 0 fails.
    EXPECT_EQ(XM_WriteStrh(h, 0, "**total", 0, -2, "y"), -32);
    ASSERT_EQ(XM_Close(h), 0);
    readBack([&](int r) { EXPECT_EQ(readAt(r, 0, 3, 3).text, "y"); });
}

TEST_F(MarkerFunctions, AttributesAtMarkersAndTheirRanges) {
    const int h = XM_CreateT(outPath.c_str(), templatePath.c_str());
    ASSERT_GE(h, 0);
    short fill[25];
    XM_InitAttr(fill);
    fill[14] = 1;
    fill[16] = 10;
    EXPECT_EQ(XM_SetAttrExt2h(h, 0, "**name", 0, 1, 1, 2, fill), 0);  // C4:D5
    EXPECT_EQ(XM_SetAttrh(h, 0, "**name", 0, 4, boldXf), 0);          // C7
    ASSERT_EQ(XM_WriteStr(h, 0, 3, 4, "filled"), 0);
    ASSERT_EQ(XM_WriteStr(h, 0, 2, 6, "bold"), 0);
    ASSERT_EQ(XM_Close(h), 0);
    readBack([&](int r) {
        short look[25] = {};
        ASSERT_EQ(XM_GetAttr(r, xfOf(r, 3, 4), look), 0);
        EXPECT_EQ(look[14], 1);
        EXPECT_EQ(look[16], 10);
        short bold[25] = {}, marker[25] = {};
        ASSERT_EQ(XM_GetAttr(r, xfOf(r, 2, 6), bold), 0);
        ASSERT_EQ(XM_GetAttr(r, xfOf(r, 2, 2), marker), 0);
        EXPECT_EQ(bold[0], marker[0]);  // the marker's bold font
    });
}

TEST_F(MarkerFunctions, CurrentBookFormsUseTheMarkerLook) {
    ASSERT_EQ(XL_CreateT(outPath.c_str(), templatePath.c_str()), 0);
    // The cursor ends at the first marker of the name.
    EXPECT_EQ(XL_MovePosh("**total", 0, 1), 0);
    EXPECT_EQ(XL_WrtStr("under the first"), 0);
    EXPECT_EQ(XL_WriteStrh("**name", 1, 0, "bold neighbour"), 0);
    EXPECT_EQ(XL_WriteInt2h("**total", 2, 0, 5, 15), 0);
    EXPECT_EQ(XL_WriteStrh("**none", 0, 0, "x"), -37);
    ASSERT_EQ(XL_Close(), 0);
    EXPECT_EQ(XL_WriteStrh("**name", 0, 0, "x"), -3);
    readBack([&](int r) {
        EXPECT_EQ(readAt(r, 0, 1, 2).text, "under the first");
        EXPECT_EQ(readAt(r, 0, 3, 2).text, "bold neighbour");
        EXPECT_EQ(xfOf(r, 3, 2), xfOf(r, 2, 2));
        EXPECT_DOUBLE_EQ(readAt(r, 0, 3, 1).value, 5);
        EXPECT_DOUBLE_EQ(readAt(r, 0, 5, 5).value, 5);
    });
}

TEST_F(MarkerFunctions, XlsBooksOpenedOnATemplateOrInPlace) {
    int id = 0;
    ASSERT_EQ(XlsOpenBook(outPath.c_str(), templatePath.c_str(), &id), 1);
    EXPECT_EQ(XlsPutStr("v", "**total_[0:1]"), 1);
    EXPECT_EQ(XlsCloseBook(1), 1);
    readBack([&](int r) {
        EXPECT_EQ(readAt(r, 0, 1, 2).text, "v");
        EXPECT_EQ(readAt(r, 0, 3, 6).text, "v");
    });

    // Without a template the file itself is changed.
    ASSERT_EQ(XlsOpenBook(outPath.c_str(), "", &id), 1);
    EXPECT_EQ(XlsPutLong(9, "A10"), 1);
    EXPECT_EQ(XlsCloseBook(1), 1);
    readBack([&](int r) {
        EXPECT_EQ(readAt(r, 0, 1, 2).text, "v");
        EXPECT_DOUBLE_EQ(readAt(r, 0, 0, 9).value, 9);
    });

    // Closed without saving: the file stays as it was.
    ASSERT_EQ(XlsOpenBook(outPath.c_str(), nullptr, &id), 1);
    EXPECT_EQ(XlsPutLong(10, "A10"), 1);
    EXPECT_EQ(XlsCloseBook(0), 1);
    readBack([&](int r) { EXPECT_DOUBLE_EQ(readAt(r, 0, 0, 9).value, 9); });

    EXPECT_EQ(XlsOpenBook(dir.path("missing.xls").c_str(), "", &id), 0);
    int error = 0;
    XlsGetErrorNo(&error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(id, 0);
}

TEST_F(MarkerFunctions, XlsReadingQueriesOnTheSelectedBook) {
    int id = 0;
    ASSERT_EQ(XlsReadBook(templatePath.c_str(), &id), 1);
    int cols = 0, rows = 0;
    EXPECT_EQ(XlsGetMaxData(&cols, &rows), 1);
    EXPECT_EQ(cols, 4);
    EXPECT_EQ(rows, 6);
    char name[64] = {};
    EXPECT_EQ(XlsGetSheetName(1, name, sizeof name), 1);
    EXPECT_STREQ(name, "Sheet2");
    int error = 0;
    EXPECT_EQ(XlsGetSheetName(2, name, sizeof name), 0);
    XlsGetErrorNo(&error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(XlsGetSheetName(5, name, sizeof name), 0);
    XlsGetErrorNo(&error);
    EXPECT_EQ(error, 4);
    EXPECT_EQ(XlsGetColWidth(0), 2208);
    EXPECT_GT(XlsGetRowHeight(0), 0.0);

    // The iterator walks the sheet and ends with 0.
    int position = 0, cells = 0;
    for (;;) {
        int col = 0, row = 0, xf = 0, kind = 0, integer = 0;
        double number = 0;
        char text[64] = {};
        position = XlsGetReadBin(&col, &row, &xf, text, sizeof text, &kind, &number, &integer, position);
        if (position <= 0) break;
        ++cells;
        if (col == 2 && row == 2) {
            EXPECT_STREQ(text, "**name");
            short look[25] = {};
            EXPECT_EQ(XlsGetAttr(xf, look), 1);
            char face[64] = {};
            double points = 0;
            int colour = 0, style = 0, underline = 0;
            EXPECT_EQ(XlsGetFont(look[0], face, sizeof face - 1, &points, &colour, &style, &underline), 1);
            EXPECT_STREQ(face, "Arial");
            EXPECT_EQ(style & 1, 1);
        }
    }
    EXPECT_EQ(position, 0);
    EXPECT_EQ(cells, 3);

    int xfs = 0, formats = 0, fonts = 0;
    EXPECT_EQ(XlsGetAttrCnt(&xfs, &formats, &fonts), 1);
    EXPECT_GT(xfs, 16);
    char format[64] = {};
    EXPECT_EQ(XlsGetFormat(1000, format, sizeof format), 0);
    int paper = 0, scale = 0, options = 0, margins[4] = {};
    EXPECT_EQ(XlsGetPageMode(0, &paper, &scale, &options, margins), 1);
    EXPECT_EQ(XlsGetVersion(), 1);
    EXPECT_EQ(XlsCloseBook(1), 1);

    // Without a selected book every query fails with error 3.
    EXPECT_EQ(XlsGetMaxData(&cols, &rows), 0);
    EXPECT_EQ(XlsGetColWidth(0), 0);
    EXPECT_EQ(XlsGetRowHeight(0), 0.0);
    EXPECT_EQ(XlsGetReadBin(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0), -1);
    XlsGetErrorNo(&error);
    EXPECT_EQ(error, 3);
    EXPECT_EQ(XlsReadBook(dir.path("missing.xls").c_str(), &id), 0);
    EXPECT_EQ(id, 0);
}

}  // namespace
