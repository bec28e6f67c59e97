#include "core/records/XfRecord.h"

namespace xls::records {

namespace {

// A field as it goes into its bits: "not given" (-1) is 0, and a value wider
// than its bits is cut so that it cannot spill into its neighbours.
uint32_t bits(int v, int width) { return v < 0 ? 0u : static_cast<uint32_t>(v) & ((1u << width) - 1u); }

struct Colours {
    uint32_t pattern;  // goes into the pattern-colour bits
    uint32_t back;     // goes into the background bits
};

// A solid fill is drawn in the pattern colour, so the two are exchanged.
Colours fillColours(const CellAttr& a) {
    uint32_t fore = bits(a.patternColor, 7), back = bits(a.backColor, 7);
    if (a.pattern == 1) return {back, fore};
    return {fore, back};
}

}  // namespace

unsigned xfUsedFlags(const CellAttr& a, bool biff8, int defaultVertAlign) {
    auto n = [](int v) { return v < 0 ? 0 : v; };
    unsigned flags = 0;
    if (a.format > 0) flags |= kUsedFormat;
    if (a.font > 0) flags |= kUsedFont;
    if (biff8 || n(a.horzAlign) != 0 || a.vertAlign != defaultVertAlign || n(a.wrapText) != 0 ||
        n(a.orientation) != 0)
        flags |= kUsedAlignment;
    if (n(a.topStyle) || n(a.bottomStyle) || n(a.leftStyle) || n(a.rightStyle) || n(a.topColor) ||
        n(a.bottomColor) || n(a.leftColor) || n(a.rightColor))
        flags |= kUsedBorder;
    if (n(a.pattern) != 0 || a.patternColor != 64 || a.backColor != 65) flags |= kUsedBackground;
    if (biff8 && a.protection >= 0 && (a.protection & 1)) flags |= kUsedProtection;
    return flags;
}

Bytes xfBiff5(const CellAttr& a, int defaultVertAlign) {
    const unsigned used = xfUsedFlags(a, false, defaultVertAlign);
    const Colours fill = fillColours(a);
    ByteWriter w(16);
    w.u16(bits(a.font, 16)).u16(bits(a.format, 16)).u16(bits(a.protection, 16));
    w.u16(bits(a.horzAlign, 3) | bits(a.wrapText, 1) << 3 | bits(a.vertAlign, 3) << 4 | bits(a.orientation, 2) << 8 |
          used << 10);
    w.u16(fill.pattern | fill.back << 7);
    w.u16(bits(a.pattern, 6) | bits(a.bottomStyle, 3) << 6 | bits(a.bottomColor, 7) << 9);
    w.u16(bits(a.topStyle, 3) | bits(a.leftStyle, 3) << 3 | bits(a.rightStyle, 3) << 6 | bits(a.topColor, 7) << 9);
    w.u16(bits(a.leftColor, 7) | bits(a.rightColor, 7) << 7);
    return w.take();
}

Bytes xfBiff8(const CellAttr& a, int defaultVertAlign) {
    const unsigned used = xfUsedFlags(a, true, defaultVertAlign);
    const Colours fill = fillColours(a);
    const uint32_t diagColour = bits(a.diagColor, 7);
    ByteWriter w(20);
    w.u16(bits(a.font, 16)).u16(bits(a.format, 16)).u16(bits(a.protection, 16));
    w.u8(bits(a.horzAlign, 3) | bits(a.wrapText, 1) << 3 | bits(a.vertAlign, 3) << 4);
    w.u8(bits(a.rotation, 8));
    w.u8(bits(a.indent, 4) | bits(a.shrinkToFit, 1) << 4 | bits(a.mergeCells, 1) << 5);
    w.u8(used << 2);
    w.u8(bits(a.leftStyle, 4) | bits(a.rightStyle, 4) << 4);
    w.u8(bits(a.topStyle, 4) | bits(a.bottomStyle, 4) << 4);
    w.u16(bits(a.leftColor, 7) | bits(a.rightColor, 7) << 7 | bits(a.diagonal, 2) << 14);
    w.u16(bits(a.topColor, 7) | bits(a.bottomColor, 7) << 7 | (diagColour & 3u) << 14);
    w.u16(diagColour >> 2 | bits(a.diagStyle, 4) << 5 | bits(a.pattern, 6) << 10);
    w.u16(fill.pattern | fill.back << 7);
    return w.take();
}

Bytes builtInXf(int index, bool biff8, bool centred) {
    static constexpr int kStyleFormats[5] = {9, 38, 40, 6, 8};  // XF 16..20
    int font = 0, format = 0;
    uint32_t typeWord = 0xFFF5;  // style XF, locked, parent 0xFFF
    uint32_t used = 0xF4;        // the flags of the style XFs 1..14
    if (index == 0) {
        used = 0;
    } else if (index == 15) {
        typeWord = 0x0001;  // the default cell XF: locked, parent 0
        used = 0;
    } else if (index >= 16) {
        font = biff8 ? 1 : 5;
        format = kStyleFormats[(index - 16) % 5];
        used = 0xF8;
    } else if (index <= 4) {
        font = index <= 2 ? 1 : 2;
    }
    const uint32_t align = (biff8 && centred) ? 0x10 : 0x20;
    ByteWriter w(biff8 ? 20 : 16);
    w.u16(static_cast<uint32_t>(font)).u16(static_cast<uint32_t>(format)).u16(typeWord);
    if (biff8) {
        w.u8(align).u8(0).u8(0).u8(used).fill(0, 8).u16(0x20C0);
    } else {
        w.u8(align).u8(used).u16(0x20C0).fill(0, 6);
    }
    return w.take();
}

BuiltInStyle builtInStyle(int i) {
    static constexpr BuiltInStyle kStyles[kStyleCount] = {{16, 5}, {17, 6}, {18, 3}, {19, 7}, {20, 4}, {0, 0}};
    return kStyles[static_cast<unsigned>(i) % kStyleCount];
}

}  // namespace xls::records
