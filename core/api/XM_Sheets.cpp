// Sheet names, column widths, row heights, grid and page settings, adding and deleting sheets.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/Guard.h"
#include "core/engine/SheetSettings.h"

using namespace xls;

extern "C" {

int XM_SheetName(int handle, int sheet, const char* name) {
    const CallLock lock;
    return guarded(kNoMemory, [&] { return renameSheet(handle, sheet, name); });
}

int GetColVal(double pointSize, int width) {
    const CallLock lock;
    return columnWidthValue(pointSize, width);
}

int XM_SetColWidth(int handle, int sheet, int col1, int col2, int width) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] { return setColumnWidth(handle, sheet, col1, col2, width); });
}

int XM_SetRowHeight(int handle, int sheet, int row, double height) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] { return setRowHeight(handle, sheet, row, height); });
}

int XM_SetGridMode(int handle, int sheet, int flag) {
    const CallLock lock;
    return guarded(kBadHandle, [&] { return setGridMode(handle, sheet, flag); });
}

int XM_SetPageMode(int handle, int sheet, int paper, int scale, int orientation, double headerMm, double footerMm) {
    const CallLock lock;
    return guarded(kBadHandle, [&] { return setPageMode(handle, sheet, paper, scale, orientation, headerMm, footerMm); });
}

int XM_SetMargin(int handle, int sheet, int left, int right, int top, int bottom) {
    const CallLock lock;
    return guarded(kBadHandle, [&] { return setMargins(handle, sheet, left, right, top, bottom); });
}

int XM_SetAddSheet(int handle, int count) {
    const CallLock lock;
    return guarded(kNoMemory, [&] { return appendSheets(handle, count); });
}

int XM_SetDelSheet(int handle, int first, int count) {
    const CallLock lock;
    return guarded(kNoMemory, [&] { return deleteSheets(handle, first, count); });
}

}  // extern "C"
