// Reading queries on the selected book id and its current sheet.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/Guard.h"
#include "core/api/XlsTargets.h"

using namespace xls;

namespace {

// A query whose engine result is a value, not a status: the value, or
// fallback with the error number set when the book is missing or the engine
// answered an error.
template <typename T, typename F>
T valueQuery(T fallback, F&& query) {
    T value = fallback;
    guardedXls([&] {
        return withSelected([&](AttrState& s) {
            const T answer = query(s);
            if (answer < 0) return static_cast<int>(answer);
            value = answer;
            return static_cast<int>(kOk);
        });
    });
    return value;
}

}  // namespace

extern "C" {

int XlsGetReadBin(int* col, int* row, int* xfIndex, char* text, int textSize, int* valueKind, double* number,
                  int* integer, int position) {
    const CallLock lock;
    // The next position is the answer; -1 (a read error) also without a selected book.
    return valueQuery(-1, [&](AttrState& s) {
        return XM_GetReadBin(s.handle, s.sheet, col, row, xfIndex, text, textSize, valueKind, number, integer,
                             position);
    });
}

int XlsGetMaxData(int* colCount, int* rowCount) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected([&](AttrState& s) {
            int cols = 0, rows = 0;
            const int r = XM_GetMaxData(s.handle, s.sheet, &cols, &rows);
            if (r < 0 && r != kCannotOpen) return r;
            // A sheet without an extent, or past the last sheet, is empty.
            if (r != kOk) cols = rows = 0;
            if (colCount) *colCount = cols;
            if (rowCount) *rowCount = rows;
            return static_cast<int>(kOk);
        });
    });
}

int XlsGetCellOrder() {
    const CallLock lock;
    return valueQuery(0, [&](AttrState& s) { return XM_GetCellOrder(s.handle, s.sheet); });
}

int XlsGetRowBlock(int row, int* firstRow, int* rowLimit) {
    const CallLock lock;
    return valueQuery(0, [&](AttrState& s) { return XE_GetRowBlock(s.handle, s.sheet, row, firstRow, rowLimit); });
}

int XlsGetColWidth(int col) {
    const CallLock lock;
    return valueQuery(0, [&](AttrState& s) { return XM_GetColWidth(s.handle, s.sheet, col); });
}

double XlsGetRowHeight(int row) {
    const CallLock lock;
    return valueQuery(0.0, [&](AttrState& s) { return XM_GetRowHeight(s.handle, s.sheet, row); });
}

int XlsGetSheetName(int sheet, char* buffer, int size) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected([&](AttrState& s) {
            const int r = XM_GetSheetName(s.handle, sheet, buffer, size);
            return r > 0 ? static_cast<int>(kBadSheet) : r;  // past the last sheet
        });
    });
}

int XlsGetAttr(int xfIndex, short* attr) {
    const CallLock lock;
    return guardedXls([&] { return withSelected([&](AttrState& s) { return XM_GetAttr(s.handle, xfIndex, attr); }); });
}

int XlsGetFont(int fontIndex, char* name, int size, double* points, int* color, int* style, int* underline) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected([&](AttrState& s) {
            return XM_GetFont(s.handle, fontIndex, name, size, points, color, style, underline);
        });
    });
}

int XlsGetFormat(int formatIndex, char* buffer, int size) {
    const CallLock lock;
    return guardedXls(
        [&] { return withSelected([&](AttrState& s) { return XM_GetFormat(s.handle, formatIndex, buffer, size); }); });
}

int XlsGetAttrCnt(int* xfCount, int* formatCount, int* fontCount) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected([&](AttrState& s) { return XM_GetAttrCnt(s.handle, xfCount, formatCount, fontCount); });
    });
}

int XlsGetPageMode(int sheet, int* paperSize, int* scale, int* options, int* margins) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected(
            [&](AttrState& s) { return XM_GetPageMode(s.handle, sheet, paperSize, scale, options, margins); });
    });
}

}  // extern "C"
