#pragma once
// The write cursor of a sheet: where the next cursor write goes. Every cell
// write moves it one column right (to column 0 of the next row after 255).
namespace xls {

struct Book;

// Puts the cursor at (col, row): -4 bad sheet, -32 a position outside the sheet.
int moveCursor(Book& book, int sheet, int col, int row);
// Column 0 of the next row: -4.
int cursorNewLine(Book& book, int sheet);
// Where the cursor stands: -4.
int cursorPosition(Book& book, int sheet, int& col, int& row);

}  // namespace xls
