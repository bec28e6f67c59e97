#include "core/records/XfRecord.h"

#include <algorithm>
#include <array>

#include "core/records/Check.h"
#include "core/records/Opcodes.h"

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

uint16_t xfTypeWord(const XfFields& x) {
    return static_cast<uint16_t>(uint32_t{x.locked} | uint32_t{x.hidden} << 1 | uint32_t{x.style} << 2 |
                                 uint32_t{x.lotusPrefix} << 3 | (x.parent & 0x0FFFu) << 4);
}

void setXfTypeWord(XfFields& x, uint16_t word) {
    x.locked = word & 0x0001;
    x.hidden = word & 0x0002;
    x.style = word & 0x0004;
    x.lotusPrefix = word & 0x0008;
    x.parent = static_cast<uint16_t>(word >> 4);
}

XfFields xfFields(const CellAttr& a, bool biff8, int defaultVertAlign) {
    auto small = [](int v, int width) { return static_cast<uint8_t>(bits(v, width)); };
    XfFields x;
    x.font = static_cast<uint16_t>(bits(a.font, 16));
    x.format = static_cast<uint16_t>(bits(a.format, 16));
    setXfTypeWord(x, static_cast<uint16_t>(bits(a.protection, 16)));
    x.horzAlign = small(a.horzAlign, 3);
    x.wrap = bits(a.wrapText, 1);
    x.vertAlign = small(a.vertAlign, 3);
    x.used = static_cast<uint8_t>(xfUsedFlags(a, biff8, defaultVertAlign));
    const int styleBits = biff8 ? 4 : 3;
    x.topStyle = small(a.topStyle, styleBits);
    x.bottomStyle = small(a.bottomStyle, styleBits);
    x.leftStyle = small(a.leftStyle, styleBits);
    x.rightStyle = small(a.rightStyle, styleBits);
    x.topColour = small(a.topColor, 7);
    x.bottomColour = small(a.bottomColor, 7);
    x.leftColour = small(a.leftColor, 7);
    x.rightColour = small(a.rightColor, 7);
    x.pattern = small(a.pattern, 6);
    const Colours fill = fillColours(a);
    x.patternColour = static_cast<uint8_t>(fill.pattern);
    x.backColour = static_cast<uint8_t>(fill.back);
    if (biff8) {
        x.rotation = small(a.rotation, 8);
        x.indent = small(a.indent, 4);
        x.shrinkToFit = bits(a.shrinkToFit, 1);
        x.mergeCells = bits(a.mergeCells, 1);
        x.diagonal = small(a.diagonal, 2);
        x.diagColour = small(a.diagColor, 7);
        x.diagStyle = small(a.diagStyle, 4);
    } else {
        x.orientation = small(a.orientation, 2);
    }
    return x;
}

Bytes xfBiff5(const CellAttr& a, int defaultVertAlign) { return encodeXfFields(xfFields(a, false, defaultVertAlign), false); }

Bytes xfBiff8(const CellAttr& a, int defaultVertAlign) { return encodeXfFields(xfFields(a, true, defaultVertAlign), true); }

XfFields builtInXf(int index, bool biff8, bool centred) {
    static constexpr uint16_t kStyleFormats[5] = {9, 38, 40, 6, 8};  // XF 16..20
    XfFields x;
    setXfTypeWord(x, 0xFFF5);  // style XF, locked, parent 0xFFF
    x.used = kUsedFormat | kUsedAlignment | kUsedBorder | kUsedBackground | kUsedProtection;  // style XFs 1..14
    if (index == 0) {
        x.used = 0;
    } else if (index == 15) {
        setXfTypeWord(x, 0x0001);  // the default cell XF: locked, parent 0
        x.used = 0;
    } else if (index >= 16) {
        x.font = biff8 ? 1 : 5;
        x.format = kStyleFormats[(index - 16) % 5];
        x.used = kUsedFont | kUsedAlignment | kUsedBorder | kUsedBackground | kUsedProtection;
    } else if (index <= 4) {
        x.font = index <= 2 ? 1 : 2;
    }
    x.vertAlign = (biff8 && centred) ? 1 : 2;
    x.patternColour = 64;
    x.backColour = 65;
    return x;
}

BuiltInStyle builtInStyle(int i) {
    static constexpr BuiltInStyle kStyles[kStyleCount] = {{16, 5}, {17, 6}, {18, 3}, {19, 7}, {20, 4}, {0, 0}};
    return kStyles[static_cast<unsigned>(i) % kStyleCount];
}

std::optional<XfFields> decodeXfFields(const uint8_t* data, size_t length, bool biff8) {
    if (biff8 ? !recordCheck(length >= XfFields::kBiff8Length, op::XF, "length >= 20 (BIFF8)")
              : !recordCheck(length >= XfFields::kBiff5Length, op::XF, "length >= 16 (BIFF5)"))
        return std::nullopt;
    auto field = [](uint32_t word, int from, int width) {
        return static_cast<uint8_t>((word >> from) & ((1u << width) - 1u));
    };
    XfFields x;
    x.font = getU16(data);
    x.format = getU16(data + 2);
    setXfTypeWord(x, getU16(data + 4));
    x.horzAlign = field(data[6], 0, 3);
    x.wrap = data[6] & 0x08;
    x.vertAlign = field(data[6], 4, 3);
    x.justifyLast = data[6] & 0x80;
    if (biff8) {
        x.rotation = data[7];
        x.indent = field(data[8], 0, 4);
        x.shrinkToFit = data[8] & 0x10;
        x.mergeCells = data[8] & 0x20;
        x.readingOrder = field(data[8], 6, 2);
        x.used = field(data[9], 2, 6);
        x.leftStyle = field(data[10], 0, 4);
        x.rightStyle = field(data[10], 4, 4);
        x.topStyle = field(data[11], 0, 4);
        x.bottomStyle = field(data[11], 4, 4);
        const uint16_t sides = getU16(data + 12), topBottom = getU16(data + 14), diagFill = getU16(data + 16),
                       fill = getU16(data + 18);
        x.leftColour = field(sides, 0, 7);
        x.rightColour = field(sides, 7, 7);
        x.diagonal = field(sides, 14, 2);
        x.topColour = field(topBottom, 0, 7);
        x.bottomColour = field(topBottom, 7, 7);
        x.diagColour = static_cast<uint8_t>(field(topBottom, 14, 2) | field(diagFill, 0, 5) << 2);
        x.diagStyle = field(diagFill, 5, 4);
        x.pattern = field(diagFill, 10, 6);
        x.patternColour = field(fill, 0, 7);
        x.backColour = field(fill, 7, 7);
        x.spare = static_cast<uint8_t>(field(data[9], 0, 2) | field(diagFill, 9, 1) << 2 | field(fill, 14, 2) << 3);
    } else {
        x.orientation = field(data[7], 0, 2);
        x.used = field(data[7], 2, 6);
        const uint16_t fill = getU16(data + 8), patternBottom = getU16(data + 10), topSides = getU16(data + 12),
                       sideColours = getU16(data + 14);
        x.patternColour = field(fill, 0, 7);
        x.backColour = field(fill, 7, 7);
        x.pattern = field(patternBottom, 0, 6);
        x.bottomStyle = field(patternBottom, 6, 3);
        x.bottomColour = field(patternBottom, 9, 7);
        x.topStyle = field(topSides, 0, 3);
        x.leftStyle = field(topSides, 3, 3);
        x.rightStyle = field(topSides, 6, 3);
        x.topColour = field(topSides, 9, 7);
        x.leftColour = field(sideColours, 0, 7);
        x.rightColour = field(sideColours, 7, 7);
        x.spare = static_cast<uint8_t>(field(fill, 14, 2) | field(sideColours, 14, 2) << 2);
    }
    const size_t fixed = biff8 ? XfFields::kBiff8Length : XfFields::kBiff5Length;
    x.tail.assign(data + fixed, data + length);
    return x;
}

XfFields salvageXf(const uint8_t* data, size_t length, bool biff8) {
    if (auto x = decodeXfFields(data, length, biff8)) return std::move(*x);
    std::array<uint8_t, XfFields::kBiff8Length> padded{};
    std::copy_n(data, std::min(length, padded.size()), padded.begin());
    return *decodeXfFields(padded.data(), padded.size(), biff8);
}

Bytes encodeXfFields(const XfFields& x, bool biff8) {
    auto b = [](uint32_t v, int width) { return v & ((1u << width) - 1u); };
    ByteWriter w(biff8 ? XfFields::kBiff8Length : XfFields::kBiff5Length);
    w.u16(x.font).u16(x.format);
    w.u16(xfTypeWord(x));
    w.u8(b(x.horzAlign, 3) | uint32_t{x.wrap} << 3 | b(x.vertAlign, 3) << 4 | uint32_t{x.justifyLast} << 7);
    if (biff8) {
        w.u8(x.rotation);
        w.u8(b(x.indent, 4) | uint32_t{x.shrinkToFit} << 4 | uint32_t{x.mergeCells} << 5 | b(x.readingOrder, 2) << 6);
        w.u8(b(x.spare, 2) | b(x.used, 6) << 2);
        w.u8(b(x.leftStyle, 4) | b(x.rightStyle, 4) << 4);
        w.u8(b(x.topStyle, 4) | b(x.bottomStyle, 4) << 4);
        w.u16(b(x.leftColour, 7) | b(x.rightColour, 7) << 7 | b(x.diagonal, 2) << 14);
        w.u16(b(x.topColour, 7) | b(x.bottomColour, 7) << 7 | b(x.diagColour, 2) << 14);
        w.u16(b(x.diagColour >> 2, 5) | b(x.diagStyle, 4) << 5 | b(x.spare >> 2, 1) << 9 | b(x.pattern, 6) << 10);
        w.u16(b(x.patternColour, 7) | b(x.backColour, 7) << 7 | b(x.spare >> 3, 2) << 14);
    } else {
        w.u8(b(x.orientation, 2) | b(x.used, 6) << 2);
        w.u16(b(x.patternColour, 7) | b(x.backColour, 7) << 7 | b(x.spare, 2) << 14);
        w.u16(b(x.pattern, 6) | b(x.bottomStyle, 3) << 6 | b(x.bottomColour, 7) << 9);
        w.u16(b(x.topStyle, 3) | b(x.leftStyle, 3) << 3 | b(x.rightStyle, 3) << 6 | b(x.topColour, 7) << 9);
        w.u16(b(x.leftColour, 7) | b(x.rightColour, 7) << 7 | b(x.spare >> 2, 2) << 14);
    }
    w.raw(x.tail);
    return w.take();
}

}  // namespace xls::records
