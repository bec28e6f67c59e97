#pragma once
// The merged areas (MERGEDCELLS records) of a sheet of a read book.
#include <vector>

namespace xls {

struct Book;

struct MergedRange {
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
};

// 0 with the sheet's merged areas in file order; an area that is a single
// cell, reversed or outside the sheet's grid is left out. -6 as the
// other read queries; -34 no such sheet.
int mergedAreas(Book& book, int sheet, std::vector<MergedRange>& out);

}  // namespace xls
