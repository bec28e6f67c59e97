// Sheet names, column widths, row heights, grid and page settings, adding and deleting sheets.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/BookTable.h"
#include "core/api/Guard.h"
#include "core/engine/SheetSettings.h"

using namespace xls;

extern "C" {

int XM_SheetName(int handle, int sheet, const char* name) {
    const CallLock lock;
    // The handle is resolved to a Book inside onBook for each call, and the reference is used only
    // within the lambda, under the lock. Keeping it beyond the call would risk a reference to a
    // book closed since.
    return guarded(kNoMemory, [&] { return onBook(handle, [&](Book& book) { return renameSheet(book, sheet, name); }); });
}

int GetColVal(double pointSize, int width) {
    const CallLock lock;
    // This needs no book: the value depends on the two arguments alone, so there is no handle to
    // look up and no handle error to return.
    return columnWidthValue(pointSize, width);
}

int XM_SetColWidth(int handle, int sheet, int col1, int col2, int width) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] { return onBook(handle, [&](Book& book) { return setColumnWidth(book, sheet, col1, col2, width); }); });
}

int XM_SetRowHeight(int handle, int sheet, int row, double height) {
    const CallLock lock;
    // Row heights go through onCellBook, while the other setters in this group use onBook; keep
    // the two apart when copying a line to make a new function.
    return guarded(kCannotOpen, [&] { return onCellBook(handle, [&](Book& book) { return setRowHeight(book, sheet, row, height); }); });
}

int XM_SetGridMode(int handle, int sheet, int flag) {
    const CallLock lock;
    // The code given to guarded differs by function and is part of what callers see: kBadHandle
    // for grid, page and margins, kCannotOpen for widths and heights, kNoMemory for renaming,
    // adding and deleting sheets.
    return guarded(kBadHandle, [&] { return onBook(handle, [&](Book& book) { return setGridMode(book, sheet, flag); }); });
}

int XM_SetPageMode(int handle, int sheet, int paper, int scale, int orientation, double headerMm, double footerMm) {
    const CallLock lock;
    return guarded(kBadHandle, [&] { return onBook(handle, [&](Book& book) { return setPageMode(book, sheet, paper, scale, orientation, headerMm, footerMm); }); });
}

int XM_SetMargin(int handle, int sheet, int left, int right, int top, int bottom) {
    const CallLock lock;
    return guarded(kBadHandle, [&] { return onBook(handle, [&](Book& book) { return setMargins(book, sheet, left, right, top, bottom); }); });
}

int XM_SetAddSheet(int handle, int count) {
    const CallLock lock;
    return guarded(kNoMemory, [&] { return onBook(handle, [&](Book& book) { return appendSheets(book, count); }); });
}

int XM_SetDelSheet(int handle, int first, int count) {
    const CallLock lock;
    // first and count reach deleteSheets unchecked, so limits on the range are a matter for the
    // engine function and its result is returned as it is.
    return guarded(kNoMemory, [&] { return onBook(handle, [&](Book& book) { return deleteSheets(book, first, count); }); });
}

}  // extern "C"
