#pragma once
// What the Xls functions share: the selected book id, positions resolved to
// cell rectangles, the attribute set applied to cells.
#include <functional>
#include <string>
#include <string_view>

#include "core/api/AttrState.h"

namespace xls {

// The state of the selected book id, or null; also null when its engine book
// was closed by other means (an XM_ call), even if another book took the handle.
AttrState* selectedState();
// Whether the engine book of a state is still the one it was opened with.
bool bookStillOpen(const AttrState& s);

// Runs body(state) for the selected book id: -3 when none is selected.
template <typename F>
int withSelected(F&& body) {
    AttrState* s = selectedState();
    return s ? body(*s) : -3;
}

// Positions of 256 bytes or more are refused.
constexpr size_t kMaxPositionBytes = 255;

// The position a call means: the given one, or the current position for null
// or empty. -34 when too long, else 0.
int effectivePosition(const AttrState& s, const char* position, std::string& out);

// One rectangle of a position: an address, or one marker cell moved by the
// offsets (then fromMarker, xf is the marker cell's XF and the second corner
// equals the first). hasRange: the address named a second corner.
struct Target {
    int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    bool hasRange = false;
    bool fromMarker = false;
    int xf = 15;

    bool singleCell() const { return col1 == col2 && row1 == row2; }
};

// Calls fn for every rectangle of the position, element by element, stopping
// at the first result that is not 0 and returning it. An invalid element
// gives -32; a marker name no cell carries -37; a position too long -34; no
// such book -3.
int forEachTarget(AttrState& s, const char* position, const std::function<int(const Target&)>& fn);

// Calls fn(col, row) for every cell of a rectangle, row by row, left to right.
int forEachCell(const Target& t, const std::function<int(int col, int row)>& fn);

// Applies the attribute set of s to every cell of the position.
int applyAttributes(AttrState& s, const char* position);

// XlsMove: the attribute set belongs to one position and starts afresh at another.
int moveTo(AttrState& s, const char* position);

}  // namespace xls
