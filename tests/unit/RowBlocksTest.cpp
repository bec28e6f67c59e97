// XE_GetRowBlock: the rows around a row that the sheet's row blocks answer
// for, and the position from which the cell iterator meets all their cells.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

using namespace testing_support;

namespace {

using Cell = std::tuple<int, int>;  // row, column

// The cells the iterator hands out from position on, up to the first one of
// rowLimit or later (all of them for rowLimit -1).
std::vector<Cell> cellsFrom(int book, int position, int rowLimit = -1) {
    std::vector<Cell> cells;
    XM_GetReadBin(book, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1);
    for (int next = position;;) {
        int col = 0, row = 0;
        char text[64];
        next = XM_GetReadBin(book, 0, &col, &row, nullptr, text, sizeof text, nullptr, nullptr, nullptr, next);
        if (next <= 0 || (rowLimit >= 0 && row >= rowLimit)) break;
        cells.emplace_back(row, col);
    }
    return cells;
}

// Checks every row's answer against a read of the whole sheet: the rows
// given hold the row asked for, the cells from the position are exactly
// those rows' cells in order, and the answers tile the rows.
void expectBlocksAnswerForEveryRow(int book, int rows) {
    const std::vector<Cell> all = cellsFrom(book, 0);
    int lastFirst = -1, lastLimit = 0;
    for (int row = 0; row < rows; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        int first = -1, limit = -1;
        const int position = XE_GetRowBlock(book, 0, row, &first, &limit);
        ASSERT_GT(position, 0);
        ASSERT_LE(first, row);
        ASSERT_GT(limit, row);
        // The same rows as the row before, or the ones right after them.
        ASSERT_TRUE(first == lastFirst || first == lastLimit) << first << " after " << lastFirst << ".." << lastLimit;
        lastFirst = first;
        lastLimit = limit;
        std::vector<Cell> expected;
        for (const Cell& c : all)
            if (std::get<0>(c) >= first && std::get<0>(c) < limit) expected.push_back(c);
        ASSERT_EQ(cellsFrom(book, position, limit), expected);
    }
}

}  // namespace

TEST(RowBlocks, EveryRowOfOurBooksIsAnsweredByItsBlock) {
    TempDir tmp;
    const std::string path = tmp.path("blocks.xls");
    const int h = XM_Create97(path.c_str(), 1);
    // Rows 40..69 and 100..139 hold nothing; a row with a height only has a ROW record.
    for (int row = 0; row < 160; ++row)
        if ((row < 40 || row >= 70) && (row < 100 || row >= 140))
            for (int col = row % 3; col < 5; col += 2) XM_WriteInt(h, 0, col, row, row * 10 + col);
    XM_SetRowHeight(h, 0, 120, 30.0);
    ASSERT_EQ(XM_Close(h), 0);
    const int book = XM_ReadOpen(path.c_str());
    ASSERT_GE(book, 0);
    expectBlocksAnswerForEveryRow(book, 200);
    // Past the last block: the rest of the sheet, without a cell.
    int first = 0, limit = 0;
    const int position = XE_GetRowBlock(book, 0, 65535, &first, &limit);
    EXPECT_GT(position, 0);
    EXPECT_EQ(first, 160);
    EXPECT_EQ(limit, 65536);
    EXPECT_TRUE(cellsFrom(book, position).empty());
    XM_ReadClose(book);
}

TEST(RowBlocks, BadArgumentsAndBooksWithoutBlocks) {
    TempDir tmp;
    const std::string path = tmp.path("one.xls");
    const int h = XM_Create97(path.c_str(), 1);
    XM_WriteInt(h, 0, 0, 0, 1);
    int first = -5, limit = -5;
    EXPECT_EQ(XE_GetRowBlock(h, 0, 0, &first, &limit), -6);  // not a read book
    ASSERT_EQ(XM_Close(h), 0);
    const int book = XM_ReadOpen(path.c_str());
    ASSERT_GE(book, 0);
    EXPECT_EQ(XE_GetRowBlock(book, 0, -1, &first, &limit), -32);
    EXPECT_EQ(XE_GetRowBlock(book, 0, 65536, &first, &limit), -32);
    EXPECT_EQ(XE_GetRowBlock(book, 1, 0, &first, &limit), -34);
    EXPECT_EQ(XE_GetRowBlock(book, -1, 0, &first, &limit), -34);
    EXPECT_EQ(first, -5);
    EXPECT_EQ(limit, -5);
    XM_ReadClose(book);
    EXPECT_LT(XE_GetRowBlock(book, 0, 0, &first, &limit), 0);

    // Gnumeric writes row blocks, LibreOffice none.
    const std::string fixtures = std::string(XLS_TEST_FIXTURE_DIR) + "/real_formats/";
    const int gnumeric = XM_ReadOpen((fixtures + "gnumeric.xls").c_str());
    ASSERT_GE(gnumeric, 0);
    expectBlocksAnswerForEveryRow(gnumeric, 43);
    XM_ReadClose(gnumeric);
    const int libreOffice = XM_ReadOpen((fixtures + "libreoffice.xls").c_str());
    ASSERT_GE(libreOffice, 0);
    EXPECT_EQ(XE_GetRowBlock(libreOffice, 0, 0, &first, &limit), 0);
    XM_ReadClose(libreOffice);
}

TEST(RowBlocks, ABlockHoldingACellOfAnotherBlockDoesNotAnswer) {
    TempDir tmp;
    const std::string path = tmp.path("stray.xls");
    const int h = XM_Create97(path.c_str(), 1);
    for (int row = 0; row < 100; ++row) XM_WriteInt(h, 0, 0, row, row);
    ASSERT_EQ(XM_Close(h), 0);
    // Row 3's cell becomes a cell of row 40, stored among rows 0..31.
    std::string stream;
    Bytes bytes = readWorkbookStream(path, &stream);
    for (size_t at = 0; at + 8 <= bytes.size(); at += 4u + (bytes[at + 2] | bytes[at + 3] << 8)) {
        const int opcode = bytes[at] | bytes[at + 1] << 8;
        if ((opcode == 0x027E || opcode == 0x0203) && bytes[at + 4] == 3 && bytes[at + 5] == 0) bytes[at + 4] = 40;
    }
    ASSERT_TRUE(writeCompound(path, stream, bytes));
    const int book = XM_ReadOpen(path.c_str());
    ASSERT_GE(book, 0);
    int first = 0, limit = 0;
    EXPECT_EQ(XE_GetRowBlock(book, 0, 3, &first, &limit), 0);
    EXPECT_EQ(XE_GetRowBlock(book, 0, 0, &first, &limit), 0);
    // The other blocks still answer for their rows.
    EXPECT_GT(XE_GetRowBlock(book, 0, 70, &first, &limit), 0);
    EXPECT_EQ(first, 64);
    EXPECT_EQ(limit, 96);
    // Blocks or not, the cell order and the extent see the stray cell.
    EXPECT_EQ(XM_GetCellOrder(book, 0), 0);
    XM_ReadClose(book);
}
