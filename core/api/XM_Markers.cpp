// Writing at the marker cells of a template, named by their text.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/BookQueries.h"
#include "core/api/Guard.h"

using namespace xls;

namespace {

// Constructing a string_view from a null pointer is undefined, so null becomes the empty name
// before forEachMarker sees it.
std::string_view nameOf(const char* name) { return name ? name : ""; }

// fn(col, row, marker XF) at every marker of that name on the sheet, moved by the offsets.
template <typename F>
int atMarkers(int handle, int sheet, const char* name, int dc, int dr, F&& fn) {
    // The offsets are handed on here, so the col and row that fn receives are already moved; a
    // callback that added dc and dr again would shift the cell twice.
    return guarded(kNoMemory, [&] { return forEachMarker(handle, sheet, nameOf(name), dc, dr, fn); });
}

}  // namespace

extern "C" {

int XM_WriteStrh(int handle, int sheet, const char* name, int dc, int dr, const char* text) {
    const CallLock lock;
    // The marker's XF is left unnamed because the plain writers have no use for it. The callback's
    // result goes back to forEachMarker as the status of that cell.
    return atMarkers(handle, sheet, name, dc, dr,
                     [&](int col, int row, int) { return XM_WriteStr(handle, sheet, col, row, text); });
}
int XM_WriteInth(int handle, int sheet, const char* name, int dc, int dr, int value) {
    const CallLock lock;
    return atMarkers(handle, sheet, name, dc, dr,
                     [&](int col, int row, int) { return XM_WriteInt(handle, sheet, col, row, value); });
}
int XM_WriteDoubleh(int handle, int sheet, const char* name, int dc, int dr, double value) {
    const CallLock lock;
    return atMarkers(handle, sheet, name, dc, dr,
                     [&](int col, int row, int) { return XM_WriteDouble(handle, sheet, col, row, value); });
}
int XM_WriteFunch(int handle, int sheet, const char* name, int dc, int dr, const char* text) {
    const CallLock lock;
    // Unlike the other writers here, this one passes the marker cell's XF on, so XM_WriteFunc2
    // gets the marker's own look together with the text.
    return atMarkers(handle, sheet, name, dc, dr,
                     [&](int col, int row, int xf) { return XM_WriteFunc2(handle, sheet, col, row, text, xf); });
}
int XM_SetAttrh(int handle, int sheet, const char* name, int dc, int dr, int xf) {
    const CallLock lock;
    // The xf used is the caller's argument. Naming the lambda's third parameter xf would hide it
    // and apply the marker's XF instead.
    return atMarkers(handle, sheet, name, dc, dr,
                     [&](int col, int row, int) { return XM_SetAttr(handle, sheet, col, row, xf); });
}
int XM_SetAttr2h(int handle, int sheet, const char* name, int dc, int dr, const short* attr) {
    const CallLock lock;
    return atMarkers(handle, sheet, name, dc, dr,
                     [&](int col, int row, int) { return XM_SetAttr2(handle, sheet, col, row, attr); });
}
int XM_SetAttrExth(int handle, int sheet, const char* name, int dc1, int dr1, int dc2, int dr2, int xf) {
    const CallLock lock;
    // Zero offsets make col and row the marker cell itself, since two corners have to be derived
    // from it. A marker at (3, 5) with offsets 0, 0 and 2, 1 gives the rectangle (3, 5) to (5, 6).
    return atMarkers(handle, sheet, name, 0, 0, [&](int col, int row, int) {
        return XM_SetAttrExt(handle, sheet, col + dc1, row + dr1, col + dc2, row + dr2, xf);
    });
}
int XM_SetAttrExt2h(int handle, int sheet, const char* name, int dc1, int dr1, int dc2, int dr2, const short* attr) {
    const CallLock lock;
    // As in XM_SetAttrExth, both corners count from the unmoved marker; only the attributes
    // differ, coming from the attr array instead of an XF index.
    return atMarkers(handle, sheet, name, 0, 0, [&](int col, int row, int) {
        return XM_SetAttrExt2(handle, sheet, col + dc1, row + dr1, col + dc2, row + dr2, attr);
    });
}

}  // extern "C"
