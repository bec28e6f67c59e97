#pragma once
// XF (0x00E0) and STYLE (0x0293) record bodies: a cell look packed into the
// 16-byte BIFF5 or 20-byte BIFF8 XF form, and the built-in records of a new book.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/records/Bytes.h"
#include "core/records/CellAttr.h"

namespace xls::records {

constexpr int kBuiltInXfCount = 21;
constexpr int kStyleCount = 6;

// Used-attribute flags in their file order (BIFF5 word at 6 from bit 10,
// BIFF8 byte at 9 from bit 2).
enum XfUsed : unsigned {
    kUsedFormat = 0x01,
    kUsedFont = 0x02,
    kUsedAlignment = 0x04,
    kUsedBorder = 0x08,
    kUsedBackground = 0x10,
    kUsedProtection = 0x20,
};

// Every field of an XF record as stored; the fields of the other version
// stay 0. Line styles have 3 bits in BIFF5 and 4 in BIFF8, colours 7 bits.
struct XfFields {
    static constexpr size_t kBiff5Length = 16;
    static constexpr size_t kBiff8Length = 20;

    uint16_t font = 0;
    uint16_t format = 0;
    // The word at 4: locked, hidden, style XF, Lotus prefix, parent XF (12 bits).
    bool locked = false;
    bool hidden = false;
    bool style = false;
    bool lotusPrefix = false;
    uint16_t parent = 0;
    uint8_t horzAlign = 0;  // 3 bits
    bool wrap = false;
    uint8_t vertAlign = 0;  // 3 bits
    bool justifyLast = false;
    uint8_t orientation = 0;  // BIFF5, 2 bits
    uint8_t rotation = 0;     // BIFF8
    uint8_t indent = 0;       // BIFF8, 4 bits
    bool shrinkToFit = false;  // BIFF8
    bool mergeCells = false;   // BIFF8
    uint8_t readingOrder = 0;  // BIFF8, 2 bits
    uint8_t used = 0;          // XfUsed flags, 6 bits
    uint8_t topStyle = 0, bottomStyle = 0, leftStyle = 0, rightStyle = 0;
    uint8_t topColour = 0, bottomColour = 0, leftColour = 0, rightColour = 0;
    uint8_t diagonal = 0;  // BIFF8: 1 down, 2 up
    uint8_t diagColour = 0, diagStyle = 0;  // BIFF8
    uint8_t pattern = 0;  // 6 bits
    uint8_t patternColour = 0, backColour = 0;
    // Bits no field names, kept as they were: BIFF5 bits 14-15 of the words
    // at 8 and 14; BIFF8 bits 0-1 of the byte at 9, bit 9 of the word at 16
    // and bits 14-15 of the word at 18 (in that order from bit 0).
    uint8_t spare = 0;
    Bytes tail;  // bytes some writers leave after the fields, kept as they stand

    bool operator==(const XfFields&) const = default;
};

// An XF body as its fields; nullopt (reported) when it is shorter than its
// version's 16 or 20 bytes. Bytes after them go into tail.
std::optional<XfFields> decodeXfFields(const uint8_t* data, size_t length, bool biff8);
Bytes encodeXfFields(const XfFields& xf, bool biff8);
// The fields of an XF that may be damaged: one too short (reported) reads as
// if zero-filled to its version's length.
XfFields salvageXf(const uint8_t* data, size_t length, bool biff8);

// The word at 4 (protection, style flag, Lotus prefix, parent XF) as one value.
uint16_t xfTypeWord(const XfFields& xf);
void setXfTypeWord(XfFields& xf, uint16_t word);

// The used-attribute flags of a normalised look. defaultVertAlign is the
// book's; values of -1 count as 0.
unsigned xfUsedFlags(const CellAttr& attr, bool biff8, int defaultVertAlign);

// A normalised look as the fields of a cell XF (parent style 0).
XfFields xfFields(const CellAttr& attr, bool biff8, int defaultVertAlign);
// The same as a record body.
Bytes xfBiff5(const CellAttr& attr, int defaultVertAlign);
Bytes xfBiff8(const CellAttr& attr, int defaultVertAlign);
inline Bytes xf(const CellAttr& attr, bool biff8, int defaultVertAlign) {
    return biff8 ? xfBiff8(attr, defaultVertAlign) : xfBiff5(attr, defaultVertAlign);
}

// Built-in XF index 0..20 of a new book; centred: BIFF8 version 2002 books,
// whose built-in XFs align vertically to the centre.
XfFields builtInXf(int index, bool biff8, bool centred);

// STYLE record body for a built-in style: XF index with bit 15 set, style number, level 0xFF.
inline Bytes style(int xfIndex, int builtInStyle) {
    return ByteWriter(4).u16(static_cast<uint32_t>(xfIndex) | 0x8000u).u8(static_cast<uint32_t>(builtInStyle)).u8(0xFF).take();
}

// XF index and built-in style number of the i-th STYLE record of a new book.
struct BuiltInStyle {
    int xf;
    int style;
};
BuiltInStyle builtInStyle(int i);

}  // namespace xls::records
