#pragma once
// The fixed 14-byte head of a FONT record (0x0031); the whole record, head
// and name, is records::Font (BookRecords.h).
#include <cstddef>
#include <cstdint>

#include "core/records/Bytes.h"

namespace xls::records {

struct FontHead {
    uint16_t height = 0;        // twips
    uint16_t options = 0;       // 0x0001 bold, 0x0002 italic, 0x0008 struck out
    uint16_t colour = 0x7FFF;   // palette index; 0x7FFF automatic
    uint16_t weight = 400;      // 400 normal, 700 bold
    uint16_t escapement = 0;    // 1 superscript, 2 subscript
    uint8_t underline = 0;
    uint8_t family = 0;
    uint8_t charset = 128;      // Shift-JIS
    uint8_t reserved = 0;
    bool operator==(const FontHead&) const = default;
};

constexpr size_t kFontHeadSize = 14;

void appendFontHead(ByteWriter& out, const FontHead& head);
// The head stored in the kFontHeadSize bytes at data.
FontHead decodeFontHead(const uint8_t* data);

}  // namespace xls::records
