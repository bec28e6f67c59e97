// Reading existing workbooks: opening, cell values, the cell iterator and
// the queries on sheets, looks, fonts and formats.
#include <algorithm>
#include <cstring>
#include <new>

#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/BookTable.h"
#include "core/api/CurrentBook.h"
#include "core/api/Guard.h"
#include "core/reader/CellStep.h"
#include "core/reader/GlobalsQueries.h"
#include "core/reader/ReadQueries.h"
#include "core/reader/ReadText.h"
#include "core/reader/WorkbookReader.h"

using namespace xls;

namespace {

template <typename T>
void put(T* out, T value) {
    // Output pointers are optional throughout the read functions: a null one is skipped and the
    // others are still filled.
    if (out) *out = value;
}

// Copies bytes that need not be zero-terminated; -31 when they do not fit.
int copyUnterminated(const std::string& text, char* buffer, int size) {
    // The test for a negative size has to come before the cast, because -1 as size_t would be a
    // huge limit that any text fits.
    if (!buffer || size < 0 || text.size() > static_cast<size_t>(size)) return kBadLength;
    std::memcpy(buffer, text.data(), text.size());
    // The terminator is written only when a byte is left over. "abc" with size 3 fills the buffer
    // without a zero; with size 4 the zero goes to buffer[3].
    if (text.size() < static_cast<size_t>(size)) buffer[text.size()] = '\0';
    return kOk;
}

}  // namespace

extern "C" {

int XM_ReadOpen(const char* fileName) {
    const CallLock lock;
    if (!fileName) return kCannotOpen;
    return guarded(kCannotOpen, [&] {
        int r = readOpen(fileName);
        // Running out of memory is reported as a file that cannot be opened; the other results,
        // handles included, pass unchanged.
        return r == kNoMemory ? static_cast<int>(kCannotOpen) : r;
    });
}

int XL_ReadOpen(const char* fileName) {
    // XM_ReadOpen takes the lock again while it is held here, so CallLock must allow nested
    // locking on one thread. It is held across both steps so that the open and the change of
    // current book belong together.
    const CallLock lock;
    const int handle = XM_ReadOpen(fileName);
    // 0 is a valid handle, hence >= 0. A failed open leaves the current book as it was.
    if (handle >= 0) setCurrentBook();
    return handle;
}

int XM_Read(int book, int sheet, int col, int row, int* kind, double* value, char* text, int textSize) {
    const CallLock lock;
    return guarded(kCellNotFound, [&] {
        CellValue v;
        int r = onBook(book, [&](Book& read) { return readCell(read, sheet, col, row, v); });
        // kCachedError does not stop the call: the outputs are filled as for kOk and the code is
        // still returned, so a caller has to treat it as a result with data. Any other code leaves
        // the outputs untouched.
        if (r != kOk && r != kCachedError) return r;
        put(kind, v.kind);
        put(value, v.value);
        copyText(v.text, text, textSize);
        return r;
    });
}

int XM_GetSheetName(int book, int sheet, char* buffer, int size) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] {
        std::string name;
        int r = onCellBook(book, [&](Book& read) { return sheetName(read, sheet, name); });
        if (r == kOk) copyText(name, buffer, size);
        return r;
    });
}

int XM_GetMaxData(int book, int sheet, int* colCount, int* rowCount) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] {
        int cols = 0, rows = 0;
        int r = onCellBook(book, [&](Book& read) { return maxData(read, sheet, cols, rows); });
        // The caller's variables are written only on success and keep their old values otherwise.
        if (r == kOk) {
            put(colCount, cols);
            put(rowCount, rows);
        }
        return r;
    });
}

int XM_GetCellOrder(int book, int sheet) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] { return onCellBook(book, [&](Book& read) { return cellOrder(read, sheet); }); });
}

int XM_GetColWidth(int book, int sheet, int col) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] { return onCellBook(book, [&](Book& read) { return colWidth(read, sheet, col); }); });
}

double XM_GetRowHeight(int book, int sheet, int row) {
    const CallLock lock;
    // The return type is double, so error codes come back as doubles in the same value as the
    // height. The catch blocks keep exceptions from leaving an extern "C" function.
    try {
        Book* read = BookTable::instance().find(book);
        return read ? rowHeight(*read, sheet, row) : static_cast<double>(kNotOpen);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (...) {
        return kCannotOpen;
    }
}

int XM_GetReadBin(int book, int sheet, int* col, int* row, int* xfIndex, char* text, int textSize, int* valueKind,
                  double* number, int* integer, int position) {
    const CallLock lock;
    return guarded(-1, [&] {
        const IteratedCell* cell = nullptr;
        const int r = onBook(book, [&](Book& read) { return stepCell(read, sheet, position, cell); });
        // The cell pointer, not r, decides whether there is something to copy. It stays null when
        // the book is not found or the step yields no cell, and r then tells the caller why. The
        // fields are copied out while the lock is held, so the caller never keeps a pointer into
        // the reader.
        if (!cell) return r;
        put(col, cell->col);
        put(row, cell->row);
        put(xfIndex, cell->xf);
        put(valueKind, cell->kind);
        put(number, cell->number);
        put(integer, static_cast<int>(cell->integer));
        // The text buffer is touched for kind 1 only; for other kinds it still holds what an
        // earlier call left there, so callers must look at valueKind first.
        if (cell->kind == 1) copyText(cell->text, text, textSize);
        return r;
    });
}

int XE_GetValueExtent(int book, int sheet, int* lastCol, int* inOrder) {
    const CallLock lock;
    return guarded(-1, [&] {
        int last = -1;
        bool ordered = true;
        const int r = onBook(book, [&](Book& read) { return valueExtent(read, sheet, last, ordered); });
        if (r == kOk) {
            put(lastCol, last);
            put(inOrder, ordered ? 1 : 0);
        }
        return r;
    });
}

int XE_GetRowBlock(int book, int sheet, int row, int* firstRow, int* rowLimit) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] {
        int first = 0, limit = 0;
        const int r = onBook(book, [&](Book& read) { return rowBlock(read, sheet, row, first, limit); });
        // Success is a positive result here, not kOk as in the neighbouring functions. With 0 or a
        // negative code firstRow and rowLimit stay unchanged.
        if (r > 0) {
            put(firstRow, first);
            put(rowLimit, limit);
        }
        return r;
    });
}

int XM_GetAttr(int book, int xfIndex, short* attr) {
    const CallLock lock;
    return guarded(kBadAttribute, [&] {
        if (!attr) return static_cast<int>(kBadParameter);
        CellAttr a;
        // attr is both input and output: the caller's values are loaded first, so a field that
        // xfAttr does not set goes back as it came. The array must hold sizeof(CellAttr) bytes,
        // and it is rewritten only on success.
        std::memcpy(&a, attr, sizeof a);
        int r = onBook(book, [&](Book& read) { return xfAttr(read, xfIndex, a); });
        if (r == kOk) std::memcpy(attr, &a, sizeof a);
        return r;
    });
}

int XM_GetFont(int book, int fontIndex, char* name, int size, double* points, int* color, int* style, int* underline) {
    const CallLock lock;
    return guarded(kBadAttribute, [&] {
        FontInfo font;
        int r = onBook(book, [&](Book& read) { return fontInfo(read, fontIndex, font); });
        if (r != kOk) return r;
        // The name is copied before the numbers, so a name that does not fit ends the call with
        // points, color, style and underline unwritten. A null name skips the copy and size is
        // then ignored.
        if (name && (r = copyUnterminated(font.name, name, size)) != kOk) return r;
        put(points, font.points);
        put(color, font.color);
        put(style, font.style);
        put(underline, font.underline);
        return static_cast<int>(kOk);
    });
}

int XM_GetFormat(int book, int formatIndex, char* buffer, int size) {
    const CallLock lock;
    return guarded(kBadAttribute, [&] {
        std::string text;
        int r = onBook(book, [&](Book& read) { return formatText(read, formatIndex, text); });
        if (r != kOk) return r;
        // The text is the only output, so a null buffer is an error here (kBadLength), unlike the
        // optional name in XM_GetFont.
        return copyUnterminated(text, buffer, size);
    });
}

int XM_GetAttrCnt(int book, int* xfCount, int* formatCount, int* fontCount) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] {
        int xfs = 0, formats = 0, fonts = 0;
        int r = onBook(book, [&](Book& read) { return attrCounts(read, xfs, formats, fonts); });
        if (r == kOk) {
            put(xfCount, xfs);
            put(formatCount, formats);
            put(fontCount, fonts);
        }
        return r;
    });
}

int XM_GetPageMode(int book, int sheet, int* paperSize, int* scale, int* options, int* margins) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] {
        PageMode page;
        int r = onBook(book, [&](Book& read) { return pageMode(read, sheet, page); });
        // kCannotOpen is let through on purpose of the margins: they are copied from page in that
        // case too, while paper size, scale and options need kOk. The margins array must have room
        // for all elements of page.margins.
        if (r != kOk && r != kCannotOpen) return r;
        if (margins) std::copy(page.margins.begin(), page.margins.end(), margins);
        if (r == kOk) {
            put(paperSize, page.paperSize);
            put(scale, page.scale);
            put(options, page.options);
        }
        return r;
    });
}

int XM_GetVersion(int book) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] { return onBook(book, [&](Book& read) { return bookVersion(read); }); });
}

}  // extern "C"
