#pragma once
// The encoding of every text that crosses the interfaces, for the whole
// process: code page 932 (the default) or UTF-8 (65001). The engine holds
// its texts in that encoding and converts where a file stores them.
#include <cstddef>
#include <string>
#include <string_view>

namespace xls {

namespace detail {
inline int activeCodePage = 932;
inline bool replacedInCall = false;
}  // namespace detail

inline int textCodePage() { return detail::activeCodePage; }
// False (and nothing changes) for a code page other than 932 and 65001.
bool setTextCodePage(int codePage);
inline bool utf8Texts() { return textCodePage() == 65001; }

std::u16string textToUtf16(std::string_view text);
std::string textFromUtf16(std::u16string_view text);
std::string textFromUtf8(std::string_view utf8);
std::string textToUtf8(std::string_view text);
// Bytes of the character at text[at].
size_t textCharBytes(std::string_view text, size_t at);

// A text as a BIFF5 book stores it: code page 932 bytes. Characters that
// code page lacks become "?", and the exported call that stored them
// reports kTextReplaced (textReplacedInCall).
std::string biff5Text(std::string_view text);
inline bool textReplacedInCall() { return detail::replacedInCall; }
inline void clearTextReplaced() { detail::replacedInCall = false; }

}  // namespace xls
