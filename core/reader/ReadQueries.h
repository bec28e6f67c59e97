#pragma once
// Questions about a read book answered from its file: one cell's value, the
// sheet names, a sheet's extent, column widths, row heights and page set-up.
#include <array>
#include <string>

namespace xls {

struct Book;

struct CellValue {
    int kind = 0;  // 0 number, 1 text, 2 boolean
    double value = 0.0;
    std::string text;  // code page 932
};

// 0 with the value of cell (col, row); -8 for a formula whose cached result
// is an error (text holds its literal, value its number); -6 not a read book, -34 no such sheet, -7 no such cell.
int readCell(Book& book, int sheet, int col, int row, CellValue& out);

// The functions below answer -6 for a book not opened for reading, 1 for a sheet above the sheet
// count and -1 for any other sheet that does not exist.

// The sheet's name (code page 932).
int sheetName(Book& book, int sheet, std::string& name);
// 0 with the sheet's column and row limits (last used + 1): those of its
// DIMENSIONS record, widened to reach every cell the sheet holds; -1 when
// the sheet has neither a DIMENSIONS record before its EOF nor a cell.
int maxData(Book& book, int sheet, int& colCount, int& rowCount);
// 1 when the sheet's cells lie in the order of their rows, and of their
// columns within a row, each cell once; 0 when some cell comes after a cell
// of a later row or column (or twice).
int cellOrder(Book& book, int sheet);
// Where the cell iterator meets the cells of rows firstRow..rowLimit - 1,
// row among them, before any cell of a later row and in row and column
// order: the position, when the sheet's row blocks answer for row (see
// RowBlocks.h); 0 when they do not and the sheet is to be read from its
// start. -6, -34 as readCell; -32 for a row outside the sheet's grid.
int rowBlock(Book& book, int sheet, int row, int& firstRow, int& rowLimit);
// Width of column col in 1/256 of a character; 0 for a hidden column; -32
// for a column outside 0..255.
int colWidth(Book& book, int sheet, int col);
// Height of row in points; 0 for a hidden row.
double rowHeight(Book& book, int sheet, int row);

struct PageMode {
    int paperSize = 0;
    int scale = 0;
    int options = 0;
    std::array<int, 4> margins{};  // left, top, right, bottom in millimetres
};
// 0 with the sheet's SETUP and margins; -6, -34 as readCell; -1 when
// the sheet has no SETUP before its cells (margins then all 0).
int pageMode(Book& book, int sheet, PageMode& out);

// 1 for a BIFF8 book, 0 for BIFF5; -6.
int bookVersion(Book& book);

}  // namespace xls
