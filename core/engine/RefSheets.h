#pragma once
// The other sheets that the formulas of a sheet may refer to.

namespace xls {

struct Book;

// list: sheet names separated by "/". 0; -4; -34 for an empty list, an
// empty name, a name over 32 bytes or more names than the book has sheets.
int setRefSheets(Book& book, int sheet, const char* list);

}  // namespace xls
