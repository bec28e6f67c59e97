#pragma once
// What the interface functions ask of read books and of templates: the value
// of one cell of a read book, and the marker cells of a template. Both are
// reached through replaceable functions so that tests can stand in for them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/reader/ReadQueries.h"

namespace xls {

struct Book;

// One cell as the reader gives it (core/reader/ReadQueries.h):
// 0; -2, -3, -6 a book not opened for reading, -7 no value, -8 the cell holds
// an error value (text the literal), -34 no such sheet.
using CellReader = int (*)(int handle, int sheet, int col, int row, CellValue& out);

// A template cell whose text begins with "**".
struct MarkerCell {
    int sheet = 0;
    int col = 0;
    int row = 0;
    int xf = 15;
};
// The markers of a book named name (equal bytes), the latest first.
using MarkerLookup = std::vector<MarkerCell> (*)(const Book& book, std::string_view name);

// The value of a cell through the installed reader (the workbook reader unless a test installs another).
int queryCell(int handle, int sheet, int col, int row, CellValue& out);
// Install another reader or lookup (null: the built-in one); the previous one is returned.
CellReader setCellReader(CellReader reader);
MarkerLookup setMarkerLookup(MarkerLookup lookup);

// The marker functions' walk: for each marker named name on sheet, latest
// first, fn(marker column + dc, marker row + dr, marker XF). -2 handle outside
// 0..31, -3 empty slot, -37 no marker of that name in the book, the first
// result of fn that is not 0; else 0, and the book is marked as filled from a
// template.
int forEachMarker(int handle, int sheet, std::string_view name, int dc, int dr,
                  const std::function<int(int col, int row, int xf)>& fn);

}  // namespace xls
