#include "core/records/XfDecoder.h"

#include <utility>

namespace xls::records {

void decodeXf(const uint8_t* data, size_t length, bool biff8, CellAttr& a) {
    xfLook(salvageXf(data, length, biff8), biff8, a);
}

void xfLook(const XfFields& x, bool biff8, CellAttr& a) {
    a.font = static_cast<int16_t>(x.font);
    a.format = static_cast<int16_t>(x.format);
    a.horzAlign = x.horzAlign;
    a.wrapText = x.wrap;
    a.vertAlign = x.vertAlign;
    if (biff8) {
        a.rotation = x.rotation;
        a.indent = x.indent;
        a.shrinkToFit = x.shrinkToFit;
        a.mergeCells = x.mergeCells;
        a.diagonal = x.diagonal;
        a.diagColor = x.diagColour;
        a.diagStyle = x.diagStyle;
    } else {
        a.orientation = x.orientation;
    }
    a.topStyle = x.topStyle;
    a.bottomStyle = x.bottomStyle;
    a.leftStyle = x.leftStyle;
    a.rightStyle = x.rightStyle;
    a.topColor = x.topColour;
    a.bottomColor = x.bottomColour;
    a.leftColor = x.leftColour;
    a.rightColor = x.rightColour;
    a.pattern = x.pattern;
    a.patternColor = x.patternColour;
    a.backColor = x.backColour;
    // A solid fill keeps its colour in the pattern-colour bits.
    if (a.pattern == 1) std::swap(a.patternColor, a.backColor);
}

}  // namespace xls::records
