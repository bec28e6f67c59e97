#include "core/records/FontRecord.h"

#include <algorithm>

#include "core/records/BiffText.h"
#include "core/records/TextEncoding.h"

namespace xls::records {

namespace {

constexpr size_t kMaxNameUnits = 255;  // one count byte

// Where the stored name characters of a body lie; nothing for a body too short.
struct NameSpan {
    size_t count;
    size_t start;
    size_t length;
};

std::optional<NameSpan> nameSpan(const Bytes& body, bool biff8) {
    if (body.size() < kFontHeadSize + (biff8 ? 2 : 1)) return std::nullopt;
    size_t count = body[kFontHeadSize];
    size_t start = kFontHeadSize + (biff8 ? 2 : 1);
    size_t length = (biff8 && (body[kFontHeadSize + 1] & 1)) ? count * 2 : count;
    if (body.size() < start + length) return std::nullopt;
    return NameSpan{count, start, length};
}

}  // namespace

void appendFontHead(ByteWriter& out, const FontHead& h) {
    out.u16(h.height).u16(h.options).u16(h.colour).u16(h.weight).u16(h.escapement);
    out.u8(h.underline).u8(h.family).u8(h.charset).u8(h.reserved);
}

Bytes font(const FontHead& head, std::string_view nameCp932, bool biff8) {
    if (nameCp932.size() > kMaxNameUnits) nameCp932 = nameCp932.substr(0, kMaxNameUnits);
    ByteWriter out(kFontHeadSize + 2 + nameCp932.size() * 2);
    appendFontHead(out, head);
    if (biff8) {
        BiffText t = encodeText(nameCp932);
        // Each code page 932 byte gives at most one UTF-16 unit, so the count fits.
        out.u8(t.charCount).u8(t.wide ? 1 : 0).raw(t.bytes);
    } else {
        const std::string stored = biff5Text(nameCp932).substr(0, kMaxNameUnits);
        out.u8(static_cast<uint32_t>(stored.size())).text(stored);
    }
    return out.take();
}

std::optional<FontHead> decodeFontHead(const Bytes& b) {
    if (b.size() < kFontHeadSize) return std::nullopt;
    FontHead h;
    h.height = getU16(&b[0]);
    h.options = getU16(&b[2]);
    h.colour = getU16(&b[4]);
    h.weight = getU16(&b[6]);
    h.escapement = getU16(&b[8]);
    h.underline = b[10];
    h.family = b[11];
    h.charset = b[12];
    h.reserved = b[13];
    return h;
}

bool fontsEqual(const Bytes& a, const Bytes& b, bool biff8) {
    auto na = nameSpan(a, biff8);
    auto nb = nameSpan(b, biff8);
    if (!na || !nb) return false;
    if (!std::equal(a.begin(), a.begin() + kFontHeadSize, b.begin())) return false;
    if (na->count != nb->count || na->length != nb->length) return false;
    auto pa = a.begin() + static_cast<std::ptrdiff_t>(na->start);
    auto pb = b.begin() + static_cast<std::ptrdiff_t>(nb->start);
    return std::equal(pa, pa + static_cast<std::ptrdiff_t>(na->length), pb);
}

}  // namespace xls::records
