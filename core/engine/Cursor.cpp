/*
 * Sets, advances and reports each sheet's write position, held in nextCol and nextRow, and returns
 * an error code before touching that position when a check fails.
 */
#include "core/engine/Cursor.h"

#include "core/engine/Book.h"
#include "core/engine/Errors.h"

namespace xls {

namespace {

// The cursor may rest on this value: from row 65535 a new line gives 65536, and further calls
// leave it there.
constexpr int kRowCursorLimit = 0x10000;  // one past the last row of any version

Sheet* findSheet(Book& book, int sheetIndex, int& rc) {
    if (sheetIndex < 0 || sheetIndex >= book.sheetCount()) {
        rc = kBadSheet;
        return nullptr;
    }
    rc = kOk;
    return &book.sheets[static_cast<size_t>(sheetIndex)];
}

}  // namespace

int moveCursor(Book& book, int sheetIndex, int col, int row) {
    // A refused position returns here, so the cursor stays where it was.
    if (int rc = selectCell(book, sheetIndex, col, row); rc != kOk) return rc;
    Sheet& sheet = book.sheets[static_cast<size_t>(sheetIndex)];
    sheet.nextCol = col;
    sheet.nextRow = row;
    return kOk;
}

int cursorNewLine(Book& book, int sheetIndex) {
    int rc = kOk;
    Sheet* sheet = findSheet(book, sheetIndex, rc);
    if (!sheet) return rc;
    sheet->nextCol = 0;
    // Past the last row the next write answers -32; never wrap round.
    if (sheet->nextRow < kRowCursorLimit) ++sheet->nextRow;
    return kOk;
}

int cursorPosition(Book& book, int sheetIndex, int& col, int& row) {
    int rc = kOk;
    Sheet* sheet = findSheet(book, sheetIndex, rc);
    // On a bad sheet col and row keep the caller's values.
    if (!sheet) return rc;
    col = sheet->nextCol;
    row = sheet->nextRow;
    return kOk;
}

}  // namespace xls
