// Current-book functions: the book in slot 0 and its current sheet.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/CurrentBook.h"
#include "core/api/BookTable.h"

using namespace xls;

namespace {

// The XL_ creations insist on slot 0: the book must become the current book.
template <typename Create>
int createCurrent(Create&& create) {
    // Tested before create runs, so an occupied slot 0 is refused without making a book that could
    // not become the current one.
    if (BookTable::instance().find(0)) return kCannotOpen;
    const int handle = create();
    // Only handle 0 makes the book current. Any other result, error codes included, goes back to
    // the caller unchanged and no current book is set.
    if (handle == 0) setCurrentBook();
    return handle;
}

// Ends the current book with the XM_ function given.
template <typename End>
int endCurrent(End&& end) {
    // Remembered before the clear on the next line, because the answer is still needed afterwards
    // to choose the result.
    const bool current = currentBook() != nullptr;
    // Cleared before end runs and whatever end returns, so after a failed close there is no
    // current book left to retry on through the XL_ functions.
    clearCurrentBook();
    // The cast gives both branches the type int; without a current book, end is not called at all
    // and slot 0 stays as it is.
    return current ? end(0) : static_cast<int>(kNotOpen);
}

}  // namespace

extern "C" {

int XL_Create(const char* fileName, int sheetCount) {
    const CallLock lock;
    return createCurrent([&] { return XM_Create(fileName, sheetCount); });
}
int XL_Create97(const char* fileName, int sheetCount) {
    const CallLock lock;
    return createCurrent([&] { return XM_Create97(fileName, sheetCount); });
}
int XL_Close(void) {
    const CallLock lock;
    return endCurrent(XM_Close);
}
int XL_Cancel(void) {
    const CallLock lock;
    return endCurrent(XM_Cancel);
}
int XL_ReadClose(void) {
    const CallLock lock;
    return endCurrent(XM_ReadClose);
}

// checkSheet is called for its side effect and its code; the book pointer it fills is not used
// afterwards. The sheet number is not tested here, so a bad one is reported by checkSheet's own
// code.
int XL_SelSheetNo(int sheet) {
    const CallLock lock;
    if (!currentBook()) return kNotOpen;
    Book* book = nullptr;
    return BookTable::instance().checkSheet(0, sheet, book);  // a valid sheet becomes the current one
}

int XL_SheetName(const char* name) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_SheetName(0, sheet, name); });
}
int XL_SetColWidth(int col1, int col2, int width) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_SetColWidth(0, sheet, col1, col2, width); });
}
int XL_SetRowHeight(int row, double height) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_SetRowHeight(0, sheet, row, height); });
}
int XL_SetGridMode(int flag) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_SetGridMode(0, sheet, flag); });
}
int XL_SetRefSheet(const char* names) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_SetRefSheet(0, sheet, names); });
}
int XL_SetPageMode(int paper, int scale, int orientation, double headerMm, double footerMm) {
    const CallLock lock;
    return onCurrentSheet(
        [&](int sheet) { return XM_SetPageMode(0, sheet, paper, scale, orientation, headerMm, footerMm); });
}
// The sheet number is ignored, since the count concerns the book as a whole. onCurrentSheet serves
// only for its checks and its error code.
int XL_SetAddSheet(int count) {
    const CallLock lock;
    return onCurrentSheet([&](int) { return XM_SetAddSheet(0, count); });
}
// As in XL_SetAddSheet the current sheet is not passed on; the sheets to delete are named by first
// and count alone.
int XL_SetDelSheet(int first, int count) {
    const CallLock lock;
    return onCurrentSheet([&](int) { return XM_SetDelSheet(0, first, count); });
}

int XL_Read(int col, int row, int* kind, double* value, char* text, int textSize) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_Read(0, sheet, col, row, kind, value, text, textSize); });
}

}  // extern "C"
