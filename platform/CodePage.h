#pragma once
// Text in the system code page (932, Shift-JIS) and its UTF-16 form.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Code page 932 bytes to UTF-16 code units. Bytes that do not convert become
// U+30FB (katakana middle dot) so that no text is ever lost silently in length.
std::u16string cp932ToUtf16(std::string_view text);
// The same, as UTF-16LE bytes.
std::vector<uint8_t> cp932ToUtf16le(std::string_view text);
// UTF-16 code units back to code page 932; unconvertible units become "?".
std::string utf16ToCp932(std::u16string_view text);
std::string utf16leToCp932(const uint8_t* bytes, size_t unitCount);
// Whether codePageToUtf16 can convert from codePage, a Windows code page
// number as a book's CODEPAGE record gives it.
bool codePageKnown(int codePage);
// Bytes in that code page to UTF-16 code units; bytes that are no character
// there become U+FFFD. Empty for a code page that is not known.
std::u16string codePageToUtf16(std::string_view text, int codePage);
// UTF-8 (our source files) to code page 932 and back.
std::string utf8ToCp932(std::string_view text);
std::string cp932ToUtf8(std::string_view text);

bool isLeadByte(uint8_t b);
bool isTrailByte(uint8_t b);
// Characters of a name: a lead byte with a valid trail byte counts once.
int characterCount(std::string_view text);
// Name comparison: single-byte letters without regard to case, other bytes exactly.
bool namesEqual(std::string_view a, std::string_view b);

}  // namespace platform
