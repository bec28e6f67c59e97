#pragma once
// The write cursor of a sheet: where the next cursor write goes. Every cell
// write moves it one column right (to column 0 of the next row after 255).
namespace xls {

// Puts the cursor at (col, row): -3 no book (a handle outside 0..31 included),
// -4 bad sheet, -32 a position outside the sheet.
int moveCursor(int handle, int sheet, int col, int row);
// Column 0 of the next row: -3, -4.
int cursorNewLine(int handle, int sheet);
// Where the cursor stands: -3, -4.
int cursorPosition(int handle, int sheet, int& col, int& row);

}  // namespace xls
