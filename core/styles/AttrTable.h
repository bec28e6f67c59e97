#pragma once
// The book's table of cell attributes (XF records) and the rules that give a
// cell its XF index.
#include "core/styles/CellAttr.h"

namespace xls {

struct Book;
struct Sheet;

// The 21 built-in XF records and the six STYLE records of a new book.
void addDefaultXfsAndStyles(Book& book);

// The XF a value record at (col, row) gets when written with XF xf: combined
// with an existing cell's look unless merge is false or the attribute mode is
// on, then the row's or column's format for XF 15. Also grows the sheet's
// minKey/maxKey range to include the position. Returns the XF index or a
// negative error code.
int resolveCellXf(Book& book, Sheet& sheet, int col, int row, int xf, bool merge);

}  // namespace xls
