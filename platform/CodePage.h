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

// Texts in a code page that the interfaces may be switched to: 932
// (Shift-JIS) or 65001 (UTF-8). Bytes that are no character become U+30FB
// from code page 932 and U+FFFD from UTF-8; characters code page 932 lacks
// become "?", lone surrogates going to UTF-8 U+FFFD.
constexpr int kUtf8CodePage = 65001;
std::u16string textToUtf16(std::string_view text, int codePage);
std::string utf16ToText(std::u16string_view text, int codePage);
std::string utf16leToText(const uint8_t* bytes, size_t unitCount, int codePage);
std::string utf8ToText(std::string_view utf8, int codePage);
std::string textToUtf8(std::string_view text, int codePage);
// The bytes of the character that starts at text[at] (1 at least, never past
// the end): a code page 932 lead byte with its trail byte, a UTF-8 sequence.
size_t charBytes(std::string_view text, size_t at, int codePage);

bool isLeadByte(uint8_t b);
bool isTrailByte(uint8_t b);
// Characters of a name: a lead byte with a valid trail byte counts once.
int characterCount(std::string_view text, int codePage = 932);
// Name comparison: single-byte letters without regard to case, other bytes exactly.
bool namesEqual(std::string_view a, std::string_view b, int codePage = 932);

}  // namespace platform
