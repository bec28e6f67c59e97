#pragma once
// Sheet names, column widths, row heights, grid and page settings, and adding
// and deleting sheets. Each function validates first and changes nothing when
// it refuses.
#include <cstdint>
#include <vector>

#include "core/records/Bytes.h"
#include "core/records/SheetRecords.h"

namespace xls {

struct Book;

// Renames a sheet; BIFF5 EXTERNSHEET records naming it follow the new name.
int renameSheet(Book& book, int sheet, const char* name);

// A width in characters of a font of pointSize points as 1/256 of a character
// of the file's unit (0 for width 0); the GetColVal formula, 0..65535.
int columnWidthValue(double pointSize, int width);

// Width in characters (0 hides) of columns col1..col2, in either order.
int setColumnWidth(Book& book, int sheet, int col1, int col2, int width);
// Height in points (0 hides) of one row.
int setRowHeight(Book& book, int sheet, int row, double height);
int setGridMode(Book& book, int sheet, int flag);
// Paper, scale, orientation (0 landscape) and header and footer margins in mm.
int setPageMode(Book& book, int sheet, int paper, int scale, int orientation, double headerMm, double footerMm);
// Page margins in mm; a negative value takes the default (20, 20, 25, 25).
int setMargins(Book& book, int sheet, int left, int right, int top, int bottom);

// Appends count sheets with the defaults of a new book.
int appendSheets(Book& book, int count);
// Deletes count sheets from first on.
int deleteSheets(Book& book, int first, int count);

// One COLINFO record of a sheet: its columns and its body.
struct ColumnRecord {
    int first;
    int last;  // at most 255
    records::ColInfo info;
};
// The column records after setting the width value (or hiding, when hide)
// of c1..c2 (c1 <= c2). The result is sorted and its ranges never overlap
// unless the input's did.
std::vector<ColumnRecord> applyColumnWidth(std::vector<ColumnRecord> records, int c1, int c2, uint16_t widthValue,
                                           bool hide);

// The first and last sheet of a reference once sheets first..first+count-1
// are deleted; 0xFFFF for both when the reference lay wholly inside them.
struct SheetSpan {
    uint16_t first;
    uint16_t last;
};
SheetSpan shiftSheetSpan(SheetSpan span, int first, int count);

}  // namespace xls
