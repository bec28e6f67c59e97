#include <gtest/gtest.h>

#include "TestSupport.h"
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "core/engine/Book.h"
#include "core/api/BookTable.h"
#include "core/records/CellRecords.h"
#include "core/records/Opcodes.h"
#include "core/styles/AttrTable.h"
#include "xlsqrb2.h"

using namespace xls;
using testing_support::TempBook;

namespace {

int cellXf(Sheet& sheet, int col, int row) {
    StoredRecord* r = sheet.cells.find(row, col);
    if (!r) return -1;
    return getU16(r->payload() + records::xfOffset(r->opcode(), r->firstCol(), col));
}

// Edge styles of a cell as "TBLR" digits, "-" for a cell that does not exist.
std::string edges(TempBook& b, int col, int row, int sheet = 0) {
    const int xf = cellXf(b.sheet(sheet), col, row);
    if (xf < 0) return "-";
    const CellAttr a = attrOfXf(b.book(), xf);
    std::string out;
    for (int16_t s : {a.topStyle, a.bottomStyle, a.leftStyle, a.rightStyle})
        out += static_cast<char>('0' + (s > 0 ? s : 0));
    return out;
}

void putNumber(Sheet& sheet, int col, int row, int xf) {
    sheet.cells.insert(op::NUMBER, records::number(row, col, xf, 2.0), row, col, col);
    const int k = col + row * 256;
    sheet.minKey = std::min(sheet.minKey, k);
    sheet.maxKey = std::max(sheet.maxKey, k);
}

constexpr int kThinRed = 1 | (10 << 8);

}  // namespace

TEST(Borders, BoxOverB2ToD4) {
    for (int version : {95, 97}) {
        SCOPED_TRACE(version);
        TempBook b(version);
        ASSERT_EQ(XM_BoxLine(b.handle(), 0, 1, 1, 3, 3, kThinRed), 0);
        const char* expected[3][3] = {{"1010", "1000", "1001"}, {"0010", "-", "0001"}, {"0110", "0100", "0101"}};
        for (int row = 1; row <= 3; ++row)
            for (int col = 1; col <= 3; ++col)
                EXPECT_EQ(edges(b, col, row), expected[row - 1][col - 1]) << col << "," << row;
        EXPECT_EQ(b.sheet().cells.find(2, 2), nullptr);
        EXPECT_EQ(attrOfXf(b.book(), cellXf(b.sheet(), 1, 1)).topColor, 10);
        EXPECT_EQ(attrOfXf(b.book(), cellXf(b.sheet(), 3, 3)).rightColor, 10);
        EXPECT_EQ(b.sheet().minKey, 1 + 256);
        EXPECT_EQ(b.sheet().maxKey, 3 + 3 * 256);
    }
}

TEST(Borders, BoxWithCornersGivenBackwards) {
    TempBook b(97);
    ASSERT_EQ(XM_BoxLine(b.handle(), 0, 3, 3, 1, 1, 2), 0);
    EXPECT_EQ(edges(b, 1, 1), "2020");
    EXPECT_EQ(edges(b, 3, 3), "0202");
}

TEST(Borders, EachLineFunctionSetsItsEdge) {
    struct Case {
        const char* name;
        int (*fn)(int, int, int, int, int, int, int);
        const char* edges;
    };
    const Case cases[] = {
        {"over", XM_OverLine, "3000"}, {"under", XM_UnderLine, "0300"}, {"left", XM_LeftLine, "0030"},
        {"right", XM_RightLine, "0003"}, {"grid", XM_LtcLine, "3333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempBook b(97);
        ASSERT_EQ(c.fn(b.handle(), 1, 0, 0, 2, 1, 3 | (12 << 8)), 0);
        for (int row = 0; row <= 1; ++row)
            for (int col = 0; col <= 2; ++col) EXPECT_EQ(edges(b, col, row, 1), c.edges);
        EXPECT_TRUE(b.sheet(0).cells.empty());
    }
}

TEST(Borders, LinesAccumulateOnACell) {
    TempBook b(95);
    ASSERT_EQ(XM_OverLine(b.handle(), 0, 4, 4, 4, 4, 1), 0);
    ASSERT_EQ(XM_LeftLine(b.handle(), 0, 4, 4, 4, 4, 2), 0);
    ASSERT_EQ(XM_UnderLine(b.handle(), 0, 4, 4, 4, 4, 3 | (9 << 8)), 0);
    EXPECT_EQ(edges(b, 4, 4), "1320");
    EXPECT_EQ(attrOfXf(b.book(), cellXf(b.sheet(), 4, 4)).bottomColor, 9);
    ASSERT_EQ(XM_UnderLine(b.handle(), 0, 4, 4, 4, 4, 0), 0);  // style 0 takes the line away
    EXPECT_EQ(edges(b, 4, 4), "1020");
    EXPECT_EQ(b.sheet().cells.find(4, 4)->opcode(), op::BLANK);
}

TEST(Borders, RectangleBuildsBlankRunsAroundExistingCells) {
    TempBook b(97);
    Sheet& sheet = b.sheet();
    putNumber(sheet, 3, 1, 15);
    // A MULBLANK over columns 6..7 of row 1.
    sheet.cells.insert(op::MULBLANK, ByteWriter(10).u16(1).u16(6).u16(15).u16(15).u16(7).take(), 1, 6, 7);
    ASSERT_EQ(XM_UnderLine(b.handle(), 0, 2, 0, 7, 1, 1), 0);

    // Row 0 had no cell: one MULBLANK.
    const auto row0 = sheet.cells.rowRecords(0);
    ASSERT_TRUE(row0);
    ASSERT_EQ(row0->size(), 1u);
    EXPECT_EQ((*row0)[0].opcode(), op::MULBLANK);
    EXPECT_EQ((*row0)[0].firstCol(), 2);
    EXPECT_EQ((*row0)[0].lastCol(), 7);
    EXPECT_EQ((*row0)[0].length(), 6 + 2 * 6);

    // Row 1: BLANK at 2, the number at 3, MULBLANK 4..5, the old MULBLANK 6..7.
    const auto row1 = sheet.cells.rowRecords(1);
    ASSERT_TRUE(row1);
    ASSERT_EQ(row1->size(), 4u);
    EXPECT_EQ((*row1)[0].opcode(), op::BLANK);
    EXPECT_EQ((*row1)[1].opcode(), op::NUMBER);
    EXPECT_EQ((*row1)[2].opcode(), op::MULBLANK);
    EXPECT_EQ((*row1)[2].firstCol(), 4);
    EXPECT_EQ((*row1)[2].lastCol(), 5);
    EXPECT_EQ((*row1)[3].firstCol(), 6);
    for (int col = 2; col <= 7; ++col) {
        EXPECT_EQ(edges(b, col, 0), "0100");
        EXPECT_EQ(edges(b, col, 1), "0100");
    }
    EXPECT_DOUBLE_EQ(getF64(sheet.cells.find(1, 3)->payload() + 6), 2.0);
}

TEST(Borders, RectangleOfOneColumnUsesBlankCells) {
    TempBook b(97);
    ASSERT_EQ(XM_RightLine(b.handle(), 0, 5, 2, 5, 4, 1), 0);
    for (int row = 2; row <= 4; ++row) {
        ASSERT_NE(b.sheet().cells.find(row, 5), nullptr);
        EXPECT_EQ(b.sheet().cells.find(row, 5)->opcode(), op::BLANK);
    }
}

TEST(Borders, RectangleReplaceModeWithNegativeXf) {
    TempBook b(97);
    CellAttr fill = initialAttr();
    fill.backColor = 11;
    const int fillXf = XM_GetAttrNo2(b.handle(), fill.fields());
    ASSERT_EQ(XM_LtcLine(b.handle(), 0, 0, 0, 1, 1, 1), 0);
    putNumber(b.sheet(), 2, 0, 15);

    ASSERT_EQ(XM_SetAttrExt(b.handle(), 0, 0, 0, 2, 0, fillXf), 0);  // merge: edges stay
    EXPECT_EQ(edges(b, 0, 0), "1111");
    EXPECT_EQ(attrOfXf(b.book(), cellXf(b.sheet(), 0, 0)).backColor, 11);
    EXPECT_EQ(attrOfXf(b.book(), cellXf(b.sheet(), 2, 0)).backColor, 11);

    ASSERT_EQ(XM_SetAttrExt(b.handle(), 0, 1, 1, 0, 1, -fillXf), 0);  // replace: edges go
    EXPECT_EQ(edges(b, 0, 1), "0000");
    EXPECT_EQ(edges(b, 1, 1), "0000");
    EXPECT_EQ(attrOfXf(b.book(), cellXf(b.sheet(), 1, 1)).backColor, 11);
    EXPECT_EQ(cellXf(b.sheet(), 0, 1), cellXf(b.sheet(), 1, 1));
}

TEST(Borders, RemovingAFillWithBackColourZero) {
    TempBook b(97);
    CellAttr fill = initialAttr();
    fill.backColor = 11;
    ASSERT_EQ(XM_SetAttrExt2(b.handle(), 0, 0, 0, 2, 2, fill.fields()), 0);
    ASSERT_EQ(XM_BoxLine(b.handle(), 0, 0, 0, 2, 2, 1), 0);
    CellAttr clear = initialAttr();
    clear.backColor = 0;
    ASSERT_EQ(XM_SetAttrExt2(b.handle(), 0, 0, 0, 2, 2, clear.fields()), 0);
    for (int row = 0; row <= 2; ++row) {
        for (int col = 0; col <= 2; ++col) {
            const CellAttr a = attrOfXf(b.book(), cellXf(b.sheet(), col, row));
            EXPECT_EQ(a.pattern, 0);
            EXPECT_EQ(a.backColor, 65);
        }
    }
    EXPECT_EQ(edges(b, 0, 0), "1010");  // the box stays
}

TEST(Borders, MergedAreasAreRecordedInBiff8Books) {
    TempBook b8(97), b5(95);
    CellAttr merge = initialAttr();
    merge.mergeCells = 1;
    merge.horzAlign = 2;
    ASSERT_EQ(XM_SetAttrExt2(b8.handle(), 0, 3, 4, 1, 2, merge.fields()), 0);
    Sheet& sheet = b8.sheet();
    ASSERT_EQ(sheet.merges.size(), 1u);
    EXPECT_EQ(sheet.merges[0].firstRow, 2);
    EXPECT_EQ(sheet.merges[0].lastRow, 4);
    EXPECT_EQ(sheet.merges[0].firstCol, 1);
    EXPECT_EQ(sheet.merges[0].lastCol, 3);
    EXPECT_EQ(sheet.mergeState, (std::array<uint16_t, 4>{2, 4, 1, 3}));
    EXPECT_EQ(attrOfXf(b8.book(), cellXf(sheet, 2, 3)).mergeCells, 1);

    // The same area again is kept once; an XF that merges records too.
    ASSERT_EQ(XM_SetAttrExt2(b8.handle(), 0, 1, 2, 3, 4, merge.fields()), 0);
    EXPECT_EQ(sheet.merges.size(), 1u);
    const int mergeXf = cellXf(sheet, 1, 2);
    ASSERT_EQ(XM_SetAttrExt(b8.handle(), 0, 5, 0, 6, 0, mergeXf), 0);
    EXPECT_EQ(sheet.merges.size(), 2u);
    // A plain rectangle does not.
    ASSERT_EQ(XM_BoxLine(b8.handle(), 0, 8, 8, 9, 9, 1), 0);
    EXPECT_EQ(sheet.merges.size(), 2u);

    ASSERT_EQ(XM_SetAttrExt2(b5.handle(), 0, 1, 2, 3, 4, merge.fields()), 0);
    EXPECT_TRUE(b5.sheet().merges.empty());
}

TEST(Borders, The1024thMergedAreaFillsAMergedCellsRecord) {
    TempBook b(97);
    Sheet& sheet = b.sheet();
    CellAttr merge = initialAttr();
    merge.mergeCells = 1;
    for (int i = 0; i < 1025; ++i) {
        const int row = (i / 128) * 2, col = (i % 128) * 2;
        ASSERT_EQ(XM_SetAttrExt2(b.handle(), 0, col, row, col + 1, row + 1, merge.fields()), 0);
        if (i == 1022) {
            EXPECT_TRUE(sheet.keptBeforeMerge.empty());
        }
    }
    ASSERT_EQ(sheet.keptBeforeMerge.count(), 1u);
    const Record& rec = sheet.keptBeforeMerge[0];
    EXPECT_EQ(rec.opcode, op::MERGEDCELLS);
    ASSERT_EQ(rec.data.size(), 8194u);
    EXPECT_EQ(getU16(&rec.data[0]), 1024);
    // The last area of the record: number 1023, rows 14..15, columns 254..255.
    EXPECT_EQ(getU16(&rec.data[2 + 8 * 1023]), 14);
    EXPECT_EQ(getU16(&rec.data[2 + 8 * 1023 + 2]), 15);
    EXPECT_EQ(getU16(&rec.data[2 + 8 * 1023 + 4]), 254);
    EXPECT_EQ(getU16(&rec.data[2 + 8 * 1023 + 6]), 255);
    ASSERT_EQ(sheet.merges.size(), 1u);
    EXPECT_EQ(sheet.merges[0].firstRow, 16);
}

TEST(Borders, RectangleErrors) {
    TempBook b(95);
    struct Case {
        int handle, sheet, col1, row1, col2, row2, result;
    };
    const int h = b.handle();
    const Case cases[] = {
        {h, 0, 0, 0, 256, 0, -32}, {h, 0, -1, 0, 0, 0, -32},  {h, 0, 0, 16384, 0, 0, -32},
        {h, 0, 0, 0, 0, -1, -32},  {h, 2, 0, 0, 1, 1, -4},    {h, -1, 0, 0, 1, 1, -4},
        {32, 0, 0, 0, 1, 1, -3},   {-1, 0, 0, 0, 1, 1, -3},   {h + 1, 0, 0, 0, 1, 1, -3},
        {h, 2, 0, 0, 300, 1, -32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle << " " << c.sheet << " " << c.col1 << "," << c.row1 << " "
                                        << c.col2 << "," << c.row2);
        EXPECT_EQ(XM_BoxLine(c.handle, c.sheet, c.col1, c.row1, c.col2, c.row2, 1), c.result);
        EXPECT_EQ(XM_UnderLine(c.handle, c.sheet, c.col1, c.row1, c.col2, c.row2, 1), c.result);
        EXPECT_EQ(XM_SetAttrExt(c.handle, c.sheet, c.col1, c.row1, c.col2, c.row2, 21), c.result);
    }
    EXPECT_TRUE(b.sheet().cells.empty());
    EXPECT_TRUE(b.book().xfDescriptions.empty());
    // BIFF8 rows go further.
    TempBook b8(97);
    EXPECT_EQ(XM_LtcLine(b8.handle(), 0, 0, 16384, 0, 65535, 1), 0);
    EXPECT_EQ(XM_LtcLine(b8.handle(), 0, 0, 65536, 0, 0, 1), -32);
}
