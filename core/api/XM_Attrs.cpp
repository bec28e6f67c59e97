// Cell attributes and borders: looks to XF indices, looks of cells and ranges.
#include <climits>
#include <cstring>

#include "core/api/Guard.h"
#include "core/api/BookTable.h"
#include "core/styles/AttrTable.h"
#include "xlsqrb2.h"

#include "common/CallLock.h"

using namespace xls;

namespace {

// The caller's 25 fields; copied because the pointer need not be aligned.
CellAttr readAttr(const short* attr) {
    // Reads sizeof(CellAttr) bytes whatever the caller passed, so the array must hold all the
    // fields. The pointer must not be null; the callers test it first.
    CellAttr a;
    std::memcpy(&a, attr, sizeof a);
    return a;
}

// A book for the functions that take no sheet: -2 bad handle, -3 empty slot.
int findBook(int handle, Book*& book) {
    // The range is tested before the lookup so that a number outside the table and an empty slot
    // give different codes.
    if (handle < 0 || handle >= BookTable::kSlots) return kBadHandle;
    book = BookTable::instance().find(handle);
    return book ? kOk : kNotOpen;
}

// |xf| without overflow, and the mode its sign asks for.
int magnitude(int xf) { return xf == INT_MIN ? INT_MAX : (xf < 0 ? -xf : xf); }
// Zero counts as Merge, so XF 0 cannot be asked for in Replace mode. For example, -20 means the
// look of XF 20 with Replace, and 20 the same look with Merge.
Combine modeOf(int xf) { return xf < 0 ? Combine::Replace : Combine::Merge; }

// The look comes either from given or, when that is null, from the XF number. With a given look xf
// is not read at all.
int setOne(int handle, int sheet, int col, int row, const CellAttr* given, int xf, Combine mode) {
    Book* book = nullptr;
    // Must succeed before the next lines: it fills book and vouches for the sheet number that is
    // then used as an index.
    if (int rc = BookTable::instance().checkCell(handle, sheet, col, row, book); rc != kOk) return rc;
    const CellAttr attr = given ? *given : attrOfXf(*book, magnitude(xf));
    return setCellAttr(*book, book->sheets[static_cast<size_t>(sheet)], col, row, attr, mode);
}

// The shared body of the calls that draw one kind of edge over a range. The mode is Merge whatever
// the style, so a negative style does not ask for replacement as a negative xf does.
int line(int handle, int sheet, int col1, int row1, int col2, int row2, int style, Edge edge) {
    return guarded(kWriteFailed, [&] {
        return onCellBook(handle, [&](Book& book) {
            return applyRangeAttr(book, sheet, col1, row1, col2, row2, lineAttr(edge, style), Combine::Merge);
        });
    });
}

}  // namespace

extern "C" {

// The way to get a starting look that a caller then edits and passes to the functions taking an
// attribute array. It needs no book and writes sizeof(CellAttr) bytes to the array.
int XM_InitAttr(short* attr) {
    const CallLock lock;
    if (!attr) return kBadAttribute;
    const CellAttr a = initialAttr();
    std::memcpy(attr, &a, sizeof a);
    return kOk;
}

// The null test comes first, so a null array gives kBadAttribute even when the handle is bad too.
// The result is either an error code or what registerAttr returns.
int XM_GetAttrNo2(int handle, const short* attr) {
    const CallLock lock;
    if (!attr) return kBadAttribute;
    return guarded(kNoMemory, [&] {
        Book* book = nullptr;
        if (int rc = findBook(handle, book); rc != kOk) return rc;
        return registerAttr(*book, readAttr(attr));
    });
}

// Takes the look as five separate numbers in place of an array, so there is no pointer to test;
// registerShortAttr gets them as they came.
int XM_GetAttrNo(int handle, int lines, int colors, int horzAlign, int font, int format) {
    const CallLock lock;
    return guarded(kNoMemory, [&] {
        Book* book = nullptr;
        if (int rc = findBook(handle, book); rc != kOk) return rc;
        return registerShortAttr(*book, lines, colors, horzAlign, font, format);
    });
}

// xf goes in twice: setOne uses its magnitude to find the look, and its sign has already chosen
// the mode.
int XM_SetAttr(int handle, int sheet, int col, int row, int xf) {
    const CallLock lock;
    return guarded(kNoMemory, [&] { return setOne(handle, sheet, col, row, nullptr, xf, modeOf(xf)); });
}

// The 0 passed for xf is only a filler, as the given look takes its place. An array has no sign to
// ask for Replace, so the mode is fixed at Merge.
int XM_SetAttr2(int handle, int sheet, int col, int row, const short* attr) {
    const CallLock lock;
    if (!attr) return kBadAttribute;
    return guarded(kNoMemory, [&] {
        const CellAttr a = readAttr(attr);
        return setOne(handle, sheet, col, row, &a, 0, Combine::Merge);
    });
}

int XM_SetAttrExt(int handle, int sheet, int col1, int row1, int col2, int row2, int xf) {
    const CallLock lock;
    return guarded(kWriteFailed, [&] {
        return onCellBook(handle, [&](Book& book) {
            // The XF is looked up here, inside the callback, because attrOfXf needs the open book.
            // magnitude keeps INT_MIN from overflowing by turning it into INT_MAX.
            return applyRangeAttr(book, sheet, col1, row1, col2, row2, attrOfXf(book, magnitude(xf)), modeOf(xf));
        });
    });
}

int XM_SetAttrExt2(int handle, int sheet, int col1, int row1, int col2, int row2, const short* attr) {
    const CallLock lock;
    if (!attr) return kBadAttribute;
    return guarded(kWriteFailed, [&] {
        return onCellBook(handle, [&](Book& book) {
            return applyRangeAttr(book, sheet, col1, row1, col2, row2, readAttr(attr), Combine::Merge);
        });
    });
}

int XM_UnderLine(int handle, int sheet, int col1, int row1, int col2, int row2, int style) {
    const CallLock lock;
    return line(handle, sheet, col1, row1, col2, row2, style, Edge::Bottom);
}

int XM_OverLine(int handle, int sheet, int col1, int row1, int col2, int row2, int style) {
    const CallLock lock;
    return line(handle, sheet, col1, row1, col2, row2, style, Edge::Top);
}

int XM_LeftLine(int handle, int sheet, int col1, int row1, int col2, int row2, int style) {
    const CallLock lock;
    return line(handle, sheet, col1, row1, col2, row2, style, Edge::Left);
}

int XM_RightLine(int handle, int sheet, int col1, int row1, int col2, int row2, int style) {
    const CallLock lock;
    return line(handle, sheet, col1, row1, col2, row2, style, Edge::Right);
}

// Uses Edge::All with the same shared body, so a single call passes one look for the whole range.
int XM_LtcLine(int handle, int sheet, int col1, int row1, int col2, int row2, int style) {
    const CallLock lock;
    return line(handle, sheet, col1, row1, col2, row2, style, Edge::All);
}

// Does not go through line(): that passes a single look for the range, while boxLine gets the bare
// style and works out the edges itself.
int XM_BoxLine(int handle, int sheet, int col1, int row1, int col2, int row2, int style) {
    const CallLock lock;
    return guarded(kWriteFailed, [&] {
        return onCellBook(handle, [&](Book& book) { return boxLine(book, sheet, col1, row1, col2, row2, style); });
    });
}

}  // extern "C"
