// Current-book writing at the marker cells of a template.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/BookQueries.h"
#include "core/api/CurrentBook.h"
#include "core/api/Guard.h"

using namespace xls;

namespace {

// fn(col, row, marker XF) at every marker of that name on the current sheet, moved by the offsets.
template <typename F>
int atMarkers(const char* name, int dc, int dr, F&& fn) {
    // A null name is searched for as an empty one, so forEachMarker does not receive a null
    // pointer. The code returned by fn goes back to forEachMarker, which decides the result of the
    // whole walk.
    return guarded(kNoMemory, [&] {
        return onCurrentSheet([&](int sheet) { return forEachMarker(0, sheet, name ? name : "", dc, dr, fn); });
    });
}

}  // namespace

extern "C" {

// The marker's XF is ignored, as moving the cursor changes no cell.
int XL_MovePosh(const char* name, int dc, int dr) {
    const CallLock lock;
    // Walked from the last marker back, so the cursor ends at the first one.
    return atMarkers(name, dc, dr, [](int col, int row, int) { return XL_MovePos(col, row); });
}

// The text is written with the marker cell's own XF, so it takes over the look prepared in the
// template. With dc 1 and dr 0, a marker at column 2, row 4 puts the text in column 3, row 4,
// still with the marker's XF.
int XL_WriteStrh(const char* name, int dc, int dr, const char* text) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int xf) { return XL_WriteStr2(col, row, text, xf); });
}
int XL_WriteInth(const char* name, int dc, int dr, int value) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int xf) { return XL_WriteInt2(col, row, value, xf); });
}
int XL_WriteDoubleh(const char* name, int dc, int dr, double value) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int xf) { return XL_WriteDouble2(col, row, value, xf); });
}
// The formula gets the marker's XF and no given result, since XL_WriteFunc2 passes none.
int XL_WriteFunch(const char* name, int dc, int dr, const char* text) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int xf) { return XL_WriteFunc2(col, row, text, xf); });
}

// Here the caller's xf is used and the marker's is dropped, which is the one difference from
// XL_WriteStrh. The other 2h writers follow the same rule.
int XL_WriteStr2h(const char* name, int dc, int dr, const char* text, int xf) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int) { return XL_WriteStr2(col, row, text, xf); });
}
int XL_WriteInt2h(const char* name, int dc, int dr, int value, int xf) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int) { return XL_WriteInt2(col, row, value, xf); });
}
int XL_WriteDouble2h(const char* name, int dc, int dr, double value, int xf) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int) { return XL_WriteDouble2(col, row, value, xf); });
}
int XL_WriteFunc2h(const char* name, int dc, int dr, const char* text, int xf) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int) { return XL_WriteFunc2(col, row, text, xf); });
}
// The same result is given to the formula at every marker reached, so it suits formulas that share
// one value.
int XL_WriteFunc3h(const char* name, int dc, int dr, const char* text, int xf, const FormulaResult* result) {
    const CallLock lock;
    return atMarkers(name, dc, dr,
                     [&](int col, int row, int) { return XL_WriteFunc3(col, row, text, xf, result); });
}

// Gives the target cell the marker's own XF; the fourth number has no effect. With nonzero offsets
// this carries the marker's look over to a neighbouring cell.
int XL_SetAttrh(const char* name, int dc, int dr, int /*unused*/) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int xf) { return XL_SetAttr(col, row, xf); });
}
int XL_SetAttr2h(const char* name, int dc, int dr, const short* attr) {
    const CallLock lock;
    return atMarkers(name, dc, dr, [&](int col, int row, int) { return XL_SetAttr2(col, row, attr); });
}
// The walk gets offsets 0, 0 so that the callback sees the marker cell itself; both corners are
// then counted from it. For a marker at column 2, row 4, offsets 0, 0 and 3, 1 cover columns 2 to
// 5 and rows 4 to 5. Passing dc1 and dr1 to the walk as well would add them twice.
int XL_SetAttrExth(const char* name, int dc1, int dr1, int dc2, int dr2, int xf) {
    const CallLock lock;
    return atMarkers(name, 0, 0, [&](int col, int row, int) {
        return XL_SetAttrExt(col + dc1, row + dr1, col + dc2, row + dr2, xf);
    });
}
// Counts both corners from the marker as XL_SetAttrExth does. attr is read again for each marker,
// so it must stay valid during the whole call.
int XL_SetAttrExt2h(const char* name, int dc1, int dr1, int dc2, int dr2, const short* attr) {
    const CallLock lock;
    return atMarkers(name, 0, 0, [&](int col, int row, int) {
        return XL_SetAttrExt2(col + dc1, row + dr1, col + dc2, row + dr2, attr);
    });
}


}  // extern "C"
