#pragma once
// Cell positions as the Xls functions take them: "B3", "A1:C4", lists
// separated by commas, and marker names ("**total") with offsets appended as
// "_[column:row]".
#include <string>
#include <string_view>
#include <vector>

namespace xls {

struct PositionElement {
    std::string markerName;  // not empty: the cells of that marker, moved by the offsets
    int col1 = -1, row1 = -1;  // an address's first corner, offsets applied; -1 when invalid
    int col2 = -1, row2 = -1;  // its second corner; col2 -1 when there is none
    int colOffset = 0, rowOffset = 0;
    bool valid = false;

    bool isMarker() const { return !markerName.empty(); }
};

// The elements of a position list, in order. A malformed element, or one
// whose first cell lies outside the sheet (columns 0..255, rows below
// rowLimit), is kept as an invalid element.
std::vector<PositionElement> parsePositions(std::string_view text, int rowLimit);

}  // namespace xls
