#include "core/records/XfDecoder.h"

#include <algorithm>
#include <array>

#include "core/records/Bytes.h"

namespace xls::records {
namespace {

int16_t field(uint32_t word, int shift, int width) {
    return static_cast<int16_t>((word >> shift) & ((1u << width) - 1u));
}

}  // namespace

void decodeXf(const uint8_t* data, size_t length, bool biff8, CellAttr& a) {
    std::array<uint8_t, 20> x{};
    std::copy_n(data, std::min(length, x.size()), x.begin());
    a.font = static_cast<int16_t>(getU16(&x[0]));
    a.format = static_cast<int16_t>(getU16(&x[2]));
    if (biff8) {
        const uint8_t align = x[6];
        a.horzAlign = field(align, 0, 3);
        a.wrapText = field(align, 3, 1);
        a.vertAlign = field(align, 4, 3);
        a.rotation = x[7];
        a.indent = field(x[8], 0, 4);
        a.shrinkToFit = field(x[8], 4, 1);
        a.mergeCells = field(x[8], 5, 1);
        a.leftStyle = field(x[10], 0, 4);
        a.rightStyle = field(x[10], 4, 4);
        a.topStyle = field(x[11], 0, 4);
        a.bottomStyle = field(x[11], 4, 4);
        const uint32_t sides = getU16(&x[12]), topBottom = getU16(&x[14]), diagFill = getU16(&x[16]),
                       colours = getU16(&x[18]);
        a.leftColor = field(sides, 0, 7);
        a.rightColor = field(sides, 7, 7);
        a.diagonal = field(sides, 14, 2);
        a.topColor = field(topBottom, 0, 7);
        a.bottomColor = field(topBottom, 7, 7);
        a.diagColor = static_cast<int16_t>(field(diagFill, 0, 5) << 2 | field(topBottom, 14, 2));
        a.diagStyle = field(diagFill, 5, 4);
        a.pattern = field(diagFill, 10, 6);
        a.patternColor = field(colours, 0, 7);
        a.backColor = field(colours, 7, 7);
    } else {
        const uint32_t align = getU16(&x[6]), colours = getU16(&x[8]), fillBottom = getU16(&x[10]),
                       edges = getU16(&x[12]), sideColours = getU16(&x[14]);
        a.horzAlign = field(align, 0, 3);
        a.wrapText = field(align, 3, 1);
        a.vertAlign = field(align, 4, 3);
        a.orientation = field(align, 8, 2);
        a.patternColor = field(colours, 0, 7);
        a.backColor = field(colours, 7, 7);
        a.pattern = field(fillBottom, 0, 6);
        a.bottomStyle = field(fillBottom, 6, 3);
        a.bottomColor = field(fillBottom, 9, 7);
        a.topStyle = field(edges, 0, 3);
        a.leftStyle = field(edges, 3, 3);
        a.rightStyle = field(edges, 6, 3);
        a.topColor = field(edges, 9, 7);
        a.leftColor = field(sideColours, 0, 7);
        a.rightColor = field(sideColours, 7, 7);
    }
    // A solid fill keeps its colour in the pattern-colour bits.
    if (a.pattern == 1) std::swap(a.patternColor, a.backColor);
}

}  // namespace xls::records
