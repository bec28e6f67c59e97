#include "core/records/BiffText.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace xls {

BiffText encodeText(std::string_view cp932) {
    BiffText t;
    bool ascii = std::all_of(cp932.begin(), cp932.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    if (ascii) {
        t.charCount = static_cast<uint32_t>(cp932.size());
        t.bytes.assign(cp932.begin(), cp932.end());
    } else {
        t.wide = true;
        t.bytes = platform::cp932ToUtf16le(cp932);
        t.charCount = static_cast<uint32_t>(t.bytes.size() / 2);
    }
    return t;
}

std::string_view cutText(std::string_view cp932, size_t maxBytes) {
    if (cp932.size() <= maxBytes) return cp932;
    size_t end = 0;
    while (end < maxBytes) {
        bool pair = platform::isLeadByte(static_cast<uint8_t>(cp932[end])) && end + 1 < cp932.size();
        size_t step = pair ? 2 : 1;
        if (end + step > maxBytes) break;
        end += step;
    }
    return cp932.substr(0, end);
}

void appendUnicodeString(ByteWriter& out, std::string_view cp932, CountWidth width) {
    BiffText t = encodeText(cp932);
    if (width == CountWidth::Byte)
        out.u8(t.charCount);
    else
        out.u16(t.charCount);
    out.u8(t.wide ? 1 : 0).raw(t.bytes);
}

}  // namespace xls
