#pragma once
// The look of a cell as 25 small integers; -1 means "not given" (999 for rotation).
// The field order and widths are part of the C interface (a pointer to 50 bytes).
#include <cstdint>

namespace xls {

struct CellAttr {
    int16_t font, format, horzAlign, wrapText, vertAlign, orientation;
    int16_t topStyle, bottomStyle, leftStyle, rightStyle;
    int16_t topColor, bottomColor, leftColor, rightColor;
    int16_t pattern, patternColor, backColor;
    int16_t shrinkToFit, mergeCells, diagonal, diagStyle, diagColor, indent, rotation;
    int16_t protection;

    static constexpr int kFieldCount = 25;
    int16_t* fields() { return &font; }
    const int16_t* fields() const { return &font; }
    bool operator==(const CellAttr&) const = default;
};
static_assert(sizeof(CellAttr) == 50, "CellAttr crosses the C interface as 25 int16 fields");

// Every field -1, rotation 999.
CellAttr initialAttr();

}  // namespace xls
