// Current-book fonts, formats, cell attributes and lines; border codes.
#include <cstdint>

#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/CurrentBook.h"
#include "core/styles/AttrMode.h"

using namespace xls;

namespace {

// Packs one byte per side, top in the highest byte, then bottom, left and right. Each side is cut
// to its low 8 bits, so 256 becomes 0 and -1 becomes 255, the same as kKeep. Sides 1, 2, 3, 4 give
// 0x01020304, which is 16909060.
int borderCode(int top, int bottom, int left, int right) {
    // The casts to unsigned come before the shifts because a top of 128 or more reaches the sign
    // bit of an int.
    const uint32_t code = (static_cast<uint32_t>(top) & 0xFF) << 24 | (static_cast<uint32_t>(bottom) & 0xFF) << 16 |
                          (static_cast<uint32_t>(left) & 0xFF) << 8 | (static_cast<uint32_t>(right) & 0xFF);
    // A negative result is an ordinary code, not an error: with only the bottom set to 1 the bits
    // are 0xFF01FFFF, which reads as -16646145.
    return static_cast<int>(code);
}

constexpr int kKeep = 255;  // this side keeps its line

using RangeFunction = int (*)(int, int, int, int, int, int, int);

// Takes only XM_ functions of seven ints: handle, sheet, four corners and a code. The handle is
// fixed at 0, the current book's slot. Functions that take an attribute array do not fit this type
// and call onCurrentSheet themselves.
int onRange(RangeFunction f, int col1, int row1, int col2, int row2, int code) {
    return onCurrentSheet([&](int sheet) { return f(0, sheet, col1, row1, col2, row2, code); });
}

}  // namespace

extern "C" {

// Needs a current book but no current sheet, so it tests currentBook() directly and does not go
// through onCurrentSheet; the three functions below do the same.
int XL_FontNo(const char* name, double size, int colour, int style, int underline) {
    const CallLock lock;
    return currentBook() ? XM_FontNo(0, name, size, colour, style, underline) : kNotOpen;
}
int XL_FmtNo(const char* text) {
    const CallLock lock;
    return currentBook() ? XM_FmtNo(0, text) : kNotOpen;
}
int XL_GetAttrNo(int lines, int colors, int horzAlign, int font, int format) {
    const CallLock lock;
    return currentBook() ? XM_GetAttrNo(0, lines, colors, horzAlign, font, format) : kNotOpen;
}
int XL_GetAttrNo2(const short* attr) {
    const CallLock lock;
    return currentBook() ? XM_GetAttrNo2(0, attr) : kNotOpen;
}

// The sign of xf passes through unchanged, and XM_SetAttr reads it: a negative number replaces the
// cell's look, zero or a positive one merges into it.
int XL_SetAttr(int col, int row, int xf) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_SetAttr(0, sheet, col, row, xf); });
}
int XL_SetAttr2(int col, int row, const short* attr) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_SetAttr2(0, sheet, col, row, attr); });
}
// As with XL_SetAttr, a negative xf asks for replacement, here over the whole range.
int XL_SetAttrExt(int col1, int row1, int col2, int row2, int xf) {
    const CallLock lock;
    return onRange(XM_SetAttrExt, col1, row1, col2, row2, xf);
}
int XL_SetAttrExt2(int col1, int row1, int col2, int row2, const short* attr) {
    const CallLock lock;
    return onCurrentSheet([&](int sheet) { return XM_SetAttrExt2(0, sheet, col1, row1, col2, row2, attr); });
}

int XL_BoxLine(int col1, int row1, int col2, int row2, int line) {
    const CallLock lock;
    return onRange(XM_BoxLine, col1, row1, col2, row2, line);
}
int XL_LtcLine(int col1, int row1, int col2, int row2, int line) {
    const CallLock lock;
    return onRange(XM_LtcLine, col1, row1, col2, row2, line);
}
int XL_UnderLine(int col1, int row1, int col2, int row2, int line) {
    const CallLock lock;
    return onRange(XM_UnderLine, col1, row1, col2, row2, line);
}
int XL_OverLine(int col1, int row1, int col2, int row2, int line) {
    const CallLock lock;
    return onRange(XM_OverLine, col1, row1, col2, row2, line);
}
int XL_LeftLine(int col1, int row1, int col2, int row2, int line) {
    const CallLock lock;
    return onRange(XM_LeftLine, col1, row1, col2, row2, line);
}
int XL_RightLine(int col1, int row1, int col2, int row2, int line) {
    const CallLock lock;
    return onRange(XM_RightLine, col1, row1, col2, row2, line);
}

// Any nonzero flag turns the mode on. No book is asked for, so the call succeeds with none open.
int XL_SetAttrMode(int flag) {
    const CallLock lock;
    setAttributeMode(flag != 0);
    return kOk;
}
// Works without a current book; a null array is answered by XM_InitAttr with kBadAttribute.
int XL_InitAttr(short* attr) {
    const CallLock lock;
    return XM_InitAttr(attr);
}

int XL_KeiNo(int top, int bottom, int left, int right) {
    const CallLock lock;
    return borderCode(top, bottom, left, right);
}
// The lock is taken here and again inside XL_KeiNo, so CallLock must allow nesting on one thread.
// The XL_ functions that call XM_ functions depend on this too.
int XL_KBoxNo(int n) {
    const CallLock lock;
    return XL_KeiNo(n, n, n, n);
}
// The other three sides get 255 and not 0, so they are marked as kept: n = 1 gives 0x01FFFFFF, or
// 33554431.
int XL_KTopNo(int n) {
    const CallLock lock;
    return XL_KeiNo(n, kKeep, kKeep, kKeep);
}
int XL_KBtmNo(int n) {
    const CallLock lock;
    return XL_KeiNo(kKeep, n, kKeep, kKeep);
}
int XL_KLftNo(int n) {
    const CallLock lock;
    return XL_KeiNo(kKeep, kKeep, n, kKeep);
}
int XL_KRitNo(int n) {
    const CallLock lock;
    return XL_KeiNo(kKeep, kKeep, kKeep, n);
}

// Packs exactly as XL_KeiNo does, so equal arguments give equal codes from both families.
int XL_KeiPNo(int top, int bottom, int left, int right) {
    const CallLock lock;
    return borderCode(top, bottom, left, right);
}
int XL_KBoxPNo(int n) {
    const CallLock lock;
    return XL_KeiPNo(n, n, n, n);
}
int XL_KTopPNo(int n) {
    const CallLock lock;
    return XL_KeiPNo(n, kKeep, kKeep, kKeep);
}
int XL_KBtmPNo(int n) {
    const CallLock lock;
    return XL_KeiPNo(kKeep, n, kKeep, kKeep);
}
int XL_KLftPNo(int n) {
    const CallLock lock;
    return XL_KeiPNo(kKeep, kKeep, n, kKeep);
}
int XL_KRitPNo(int n) {
    const CallLock lock;
    return XL_KeiPNo(kKeep, kKeep, kKeep, n);
}

}  // extern "C"
