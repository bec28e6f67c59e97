#include "core/records/TextEncoding.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace xls {
using detail::activeCodePage;
using detail::replacedInCall;

bool setTextCodePage(int codePage) {
    if (codePage != 932 && codePage != platform::kUtf8CodePage) return false;
    activeCodePage = codePage;
    return true;
}

std::u16string textToUtf16(std::string_view text) { return platform::textToUtf16(text, activeCodePage); }
std::string textFromUtf16(std::u16string_view text) { return platform::utf16ToText(text, activeCodePage); }
std::string textFromUtf8(std::string_view utf8) { return platform::utf8ToText(utf8, activeCodePage); }
std::string textToUtf8(std::string_view text) { return platform::textToUtf8(text, activeCodePage); }
size_t textCharBytes(std::string_view text, size_t at) { return platform::charBytes(text, at, activeCodePage); }

std::string biff5Text(std::string_view text) {
    if (activeCodePage != platform::kUtf8CodePage) return std::string(text);
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) return std::string(text);
    std::string bytes = platform::utf8ToCp932(text);
    if (platform::cp932ToUtf8(bytes) != text) replacedInCall = true;
    return bytes;
}

}  // namespace xls
