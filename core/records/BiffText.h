#pragma once
// Text as the workbook stores it. BIFF8 keeps characters as 8-bit bytes when
// every byte is below 0x80, else as UTF-16 converted from the interfaces'
// encoding (TextEncoding.h: code page 932 unless switched to UTF-8).
#include <cstdint>
#include <string_view>

#include "core/records/Bytes.h"

namespace xls {

struct BiffText {
    uint32_t charCount = 0;
    bool wide = false;  // the option byte's high-byte flag
    Bytes bytes;        // the characters as stored
};

BiffText encodeText(std::string_view cp932);

// The longest start of text within maxBytes that does not end inside a
// character (double-byte or UTF-8 sequence).
std::string_view cutText(std::string_view text, size_t maxBytes);
// The same for code page 932 bytes, whatever the interfaces' encoding.
std::string_view cutCp932(std::string_view cp932, size_t maxBytes);

// Appends a BIFF8 unicode string: character count (8 or 16 bits), option byte, characters.
enum class CountWidth { Byte, Word };
void appendUnicodeString(ByteWriter& out, std::string_view cp932, CountWidth width);

}  // namespace xls
