#pragma once
// XF (0x00E0) and STYLE (0x0293) record bodies: a cell look packed into the
// 16-byte BIFF5 or 20-byte BIFF8 XF form, and the built-in records of a new book.
#include <cstdint>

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

// The used-attribute flags of a normalised look. defaultVertAlign is the
// book's; values of -1 count as 0.
unsigned xfUsedFlags(const CellAttr& attr, bool biff8, int defaultVertAlign);

// A normalised look as an XF record body (cell XF, parent style 0).
Bytes xfBiff5(const CellAttr& attr, int defaultVertAlign);
Bytes xfBiff8(const CellAttr& attr, int defaultVertAlign);
inline Bytes xf(const CellAttr& attr, bool biff8, int defaultVertAlign) {
    return biff8 ? xfBiff8(attr, defaultVertAlign) : xfBiff5(attr, defaultVertAlign);
}

// Built-in XF index 0..20 of a new book; centred: BIFF8 version 2002 books,
// whose built-in XFs align vertically to the centre.
Bytes builtInXf(int index, bool biff8, bool centred);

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
