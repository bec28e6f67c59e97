#include "core/reader/ReadText.h"

#include <algorithm>
#include <cstring>

#include "core/engine/BiffText.h"
#include "platform/CodePage.h"

namespace xls {

std::string biffChars(const uint8_t* p, size_t avail, size_t count, bool wide) {
    if (wide) {
        count = std::min(count, avail / 2);
        return platform::utf16leToCp932(p, count);
    }
    count = std::min(count, avail);
    if (std::all_of(p, p + count, [](uint8_t b) { return b < 0x80; }))
        return std::string(reinterpret_cast<const char*>(p), count);
    // 8-bit characters are the first 256 code points, not code page 932 bytes.
    std::u16string wideText(p, p + count);
    return platform::utf16ToCp932(wideText);
}

std::string sharedString(const SharedStrings& strings, uint32_t index) {
    const std::u16string* text = strings.fileString(index);
    return text ? platform::utf16ToCp932(*text) : std::string{};
}

std::string lengthPrefixedText(RecordData d, size_t offset, bool biff8) {
    const size_t count = d.u16(offset);
    if (!biff8) {
        size_t from = offset + 2;
        if (from >= d.n) return {};
        return std::string(reinterpret_cast<const char*>(d.p + from), std::min(count, d.n - from));
    }
    const uint8_t options = d.u8(offset + 2);
    size_t from = offset + 3;
    if (options & 0x08) from += 2;  // rich-text run count
    if (options & 0x04) from += 4;  // Far East data size
    if (from >= d.n) return {};
    return biffChars(d.p + from, d.n - from, count, options & 1);
}

int copyText(std::string_view text, char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    std::string_view cut = cutText(text, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = '\0';
    return static_cast<int>(cut.size());
}

}  // namespace xls
