// Current-book cell writing, at a given position or at the write cursor.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/BookTable.h"
#include "core/api/CurrentBook.h"
#include "core/engine/Cursor.h"

using namespace xls;

namespace {

// Runs write(sheet, col, row) at the current sheet's cursor.
template <typename Write>
int atCursor(Write&& write) {
    // Two steps under the caller's lock: fetch the cursor's column and row, then hand them to
    // write. Nothing here moves the cursor after the write, so any advance is the business of
    // cursorPosition or of the cell writer.
    return onCurrentSheet([&](int sheet) {
        int col = 0, row = 0;
        // A failure to get the position is returned at once, before write runs, so nothing is
        // written at the placeholder position 0, 0.
        if (int rc = onCellBook(0, [&](Book& book) { return cursorPosition(book, sheet, col, row); }); rc != kOk) return rc;
        return write(sheet, col, row);
    });
}

}  // namespace

extern "C" {

// No format is given here; XM_WriteStr fills in XF 15. The integer, double and formula calls
// without an xf get the same 15 from their XM_ functions.
int XL_WriteStr(int col, int row, const char* text) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_WriteStr(0, sheet, col, row, text); });
}
int XL_WriteStr2(int col, int row, const char* text, int xf) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_WriteStr2(0, sheet, col, row, text, xf); });
}
int XL_WriteInt(int col, int row, int value) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_WriteInt(0, sheet, col, row, value); });
}
int XL_WriteInt2(int col, int row, int value, int xf) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_WriteInt2(0, sheet, col, row, value, xf); });
}
int XL_WriteDouble(int col, int row, double value) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_WriteDouble(0, sheet, col, row, value); });
}
int XL_WriteDouble2(int col, int row, double value, int xf) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_WriteDouble2(0, sheet, col, row, value, xf); });
}
// Ends in XM_WriteFunc3 with XF 15 and a null result, by way of XM_WriteFunc.
int XL_WriteFunc(int col, int row, const char* text) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_WriteFunc(0, sheet, col, row, text); });
}
int XL_WriteFunc2(int col, int row, const char* text, int xf) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_WriteFunc2(0, sheet, col, row, text, xf); });
}
// result may be null: XM_WriteFunc3 then writes the formula as XL_WriteFunc2 would, without a
// given result.
int XL_WriteFunc3(int col, int row, const char* text, int xf, const FormulaResult* result) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_WriteFunc3(0, sheet, col, row, text, xf, result); });
}

// The cursor is kept per book and sheet, and no XM_ function is used for it. So the call nests
// twice: onCurrentSheet supplies the sheet number, onCellBook(0) the Book that moveCursor needs.
int XL_MovePos(int col, int row) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return onCellBook(0, [&](Book& book) { return moveCursor(book, sheet, col, row); }); });
}
// Nests like XL_MovePos, but passes no position: cursorNewLine works out the new one from the book
// and sheet.
int XL_WrtCR(void) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return onCellBook(0, [&](Book& book) { return cursorNewLine(book, sheet); }); });
}

// Differs from XL_WriteStr only in where column and row come from. The lambda holds text by
// reference, which is sound because atCursor runs it before returning.
int XL_WrtStr(const char* text) {
    const CallLock lock;
    return atCursor([&](int sheet, int col, int row) { return XM_WriteStr(0, sheet, col, row, text); });
}
int XL_WrtStr2(const char* text, int xf) {
    const CallLock lock;
    return atCursor([&](int sheet, int col, int row) { return XM_WriteStr2(0, sheet, col, row, text, xf); });
}
// Both the lookup of the position and the write happen under the one lock taken here, so no other
// call can move the cursor between them.
int XL_WrtInt(int value) {
    const CallLock lock;
    return atCursor([&](int sheet, int col, int row) { return XM_WriteInt(0, sheet, col, row, value); });
}
int XL_WrtInt2(int value, int xf) {
    const CallLock lock;
    return atCursor([&](int sheet, int col, int row) { return XM_WriteInt2(0, sheet, col, row, value, xf); });
}
int XL_WrtDouble(double value) {
    const CallLock lock;
    return atCursor([&](int sheet, int col, int row) { return XM_WriteDouble(0, sheet, col, row, value); });
}
int XL_WrtDouble2(double value, int xf) {
    const CallLock lock;
    return atCursor([&](int sheet, int col, int row) { return XM_WriteDouble2(0, sheet, col, row, value, xf); });
}
int XL_WrtFunc(const char* text) {
    const CallLock lock;
    return atCursor([&](int sheet, int col, int row) { return XM_WriteFunc(0, sheet, col, row, text); });
}
// There is no cursor call that takes a FormulaResult; a formula with a given result has to be
// written by position with XL_WriteFunc3.
int XL_WrtFunc2(const char* text, int xf) {
    const CallLock lock;
    return atCursor([&](int sheet, int col, int row) { return XM_WriteFunc2(0, sheet, col, row, text, xf); });
}

}  // extern "C"
