#include "core/records/FormatRecord.h"

#include <algorithm>

#include "core/records/BiffText.h"
#include "core/records/TextEncoding.h"

namespace xls::records {

namespace {

struct TextSpan {
    size_t count;
    size_t start;
    size_t length;
};

std::optional<TextSpan> textSpan(const Bytes& body, bool biff8) {
    if (biff8) {
        if (body.size() < 5) return std::nullopt;
        size_t count = getU16(&body[2]);
        size_t length = (body[4] & 1) ? count * 2 : count;
        if (body.size() < 5 + length) return std::nullopt;
        return TextSpan{count, 5, length};
    }
    if (body.size() < 3) return std::nullopt;
    size_t count = body[2];
    if (body.size() < 3 + count) return std::nullopt;
    return TextSpan{count, 3, count};
}

}  // namespace

Bytes format(uint16_t index, std::string_view text, bool biff8) {
    ByteWriter out(5 + text.size() * 2);
    out.u16(index);
    if (biff8) {
        if (text.size() > 0xFFFF) text = text.substr(0, 0xFFFF);
        BiffText t = encodeText(text);
        out.u16(t.charCount).u8(t.wide ? 1 : 0).raw(t.bytes);
    } else {
        const std::string stored = biff5Text(text);
        text = std::string_view(stored).substr(0, 255);
        out.u8(static_cast<uint32_t>(text.size())).text(text);
    }
    return out.take();
}

std::optional<uint16_t> formatIndex(const Bytes& body) {
    if (body.size() < 2) return std::nullopt;
    return getU16(body.data());
}

bool formatTextsEqual(const Bytes& a, const Bytes& b, bool biff8) {
    auto ta = textSpan(a, biff8);
    auto tb = textSpan(b, biff8);
    if (!ta || !tb || ta->count != tb->count || ta->length != tb->length) return false;
    auto pa = a.begin() + static_cast<std::ptrdiff_t>(ta->start);
    auto pb = b.begin() + static_cast<std::ptrdiff_t>(tb->start);
    return std::equal(pa, pa + static_cast<std::ptrdiff_t>(ta->length), pb);
}

}  // namespace xls::records
