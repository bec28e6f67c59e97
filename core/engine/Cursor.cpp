#include "core/engine/Cursor.h"

#include "core/engine/BookTable.h"
#include "core/engine/Errors.h"

namespace xls {

namespace {

constexpr int kRowCursorLimit = 0x10000;  // one past the last row of any version

Sheet* findSheet(int handle, int sheetIndex, int& rc) {
    Book* book = BookTable::instance().find(handle);
    if (!book) {
        rc = kNotOpen;
        return nullptr;
    }
    if (sheetIndex < 0 || sheetIndex >= book->sheetCount()) {
        rc = kBadSheet;
        return nullptr;
    }
    rc = kOk;
    return &book->sheets[static_cast<size_t>(sheetIndex)];
}

}  // namespace

int moveCursor(int handle, int sheetIndex, int col, int row) {
    Book* book = nullptr;
    if (int rc = BookTable::instance().checkCell(handle, sheetIndex, col, row, book); rc != kOk) return rc;
    Sheet& sheet = book->sheets[static_cast<size_t>(sheetIndex)];
    sheet.nextCol = col;
    sheet.nextRow = row;
    return kOk;
}

int cursorNewLine(int handle, int sheetIndex) {
    int rc = kOk;
    Sheet* sheet = findSheet(handle, sheetIndex, rc);
    if (!sheet) return rc;
    sheet->nextCol = 0;
    // Past the last row the next write answers -32; never wrap round.
    if (sheet->nextRow < kRowCursorLimit) ++sheet->nextRow;
    return kOk;
}

int cursorPosition(int handle, int sheetIndex, int& col, int& row) {
    int rc = kOk;
    Sheet* sheet = findSheet(handle, sheetIndex, rc);
    if (!sheet) return rc;
    col = sheet->nextCol;
    row = sheet->nextRow;
    return kOk;
}

}  // namespace xls
