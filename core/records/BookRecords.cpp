#include "core/records/BookRecords.h"

#include <algorithm>
#include <array>

#include "core/records/Check.h"
#include "core/records/Opcodes.h"
#include "core/records/TextEncoding.h"

namespace xls::records {

namespace {

constexpr size_t kMaxCountByte = 255;

// A text of the interfaces as a record stores it, cut to limit characters
// (BIFF8) or limit bytes (BIFF5).
StoredText cutStoredText(std::string_view text, size_t limit, bool biff8) {
    if (biff8) return storedText(text.substr(0, limit), true);
    StoredText s = storedText(text, false);
    if (s.text.bytes.size() > limit) {
        s.text.bytes.resize(limit);
        s.text.charCount = static_cast<uint32_t>(limit);
    }
    return s;
}

}  // namespace

bool sameCharacters(const StoredText& a, const StoredText& b) {
    return a.text.charCount == b.text.charCount && a.text.bytes == b.text.bytes;
}

std::optional<Font> decodeFont(const uint8_t* data, size_t length, bool biff8) {
    if (!recordCheck(length >= kFontHeadSize, op::FONT, "length >= 14")) return std::nullopt;
    size_t end = 0;
    auto name = readStoredText(data, length, kFontHeadSize, CountWidth::Byte, biff8, &end);
    if (!recordCheck(name.has_value(), op::FONT, "name fits the record")) return std::nullopt;
    return Font{decodeFontHead(data), std::move(*name), Bytes(data + end, data + length)};
}

Font salvageFont(const uint8_t* data, size_t length, bool biff8) {
    if (auto font = decodeFont(data, length, biff8)) return std::move(*font);
    std::array<uint8_t, kFontHeadSize> head{};
    std::copy_n(data, std::min(length, head.size()), head.begin());
    Font font;
    font.head = decodeFontHead(head.data());
    return font;
}

Font makeFont(const FontHead& head, std::string_view name, bool biff8) {
    return Font{head, cutStoredText(name.substr(0, kMaxCountByte), kMaxCountByte, biff8), {}};
}

bool sameFont(const Font& a, const Font& b) { return a.head == b.head && sameCharacters(a.name, b.name); }

Bytes encodeFont(const Font& f, bool biff8) {
    ByteWriter out(kFontHeadSize + 2 + f.name.text.bytes.size());
    appendFontHead(out, f.head);
    appendStoredText(out, f.name, CountWidth::Byte, biff8);
    out.raw(f.tail);
    return out.take();
}

std::optional<Format> decodeFormat(const uint8_t* data, size_t length, bool biff8) {
    if (!recordCheck(length >= 2, op::FORMAT, "length >= 2")) return std::nullopt;
    size_t end = 0;
    auto code = readStoredText(data, length, 2, biff8 ? CountWidth::Word : CountWidth::Byte, biff8, &end);
    if (!recordCheck(code.has_value(), op::FORMAT, "code fits the record")) return std::nullopt;
    return Format{getU16(data), std::move(*code), Bytes(data + end, data + length)};
}

Bytes encodeFormat(const Format& f, bool biff8) {
    ByteWriter out(5 + f.code.text.bytes.size());
    out.u16(f.index);
    appendStoredText(out, f.code, biff8 ? CountWidth::Word : CountWidth::Byte, biff8);
    out.raw(f.tail);
    return out.take();
}

std::optional<Format> salvageFormat(const uint8_t* data, size_t length, bool biff8) {
    if (auto format = decodeFormat(data, length, biff8)) return format;
    if (length < 2) return std::nullopt;
    Format format;
    format.index = getU16(data);
    return format;
}

Format makeFormat(uint16_t index, std::string_view code, bool biff8) {
    return Format{index, cutStoredText(code, biff8 ? 0xFFFF : kMaxCountByte, biff8), {}};
}

bool sameCode(const Format& a, const Format& b) { return sameCharacters(a.code, b.code); }

std::optional<BoundSheet> decodeBoundSheet(const uint8_t* data, size_t length, bool biff8) {
    if (!recordCheck(length >= 7, op::BOUNDSHEET, "length >= 7")) return std::nullopt;
    auto name = readStoredText(data, length, 6, CountWidth::Byte, biff8);
    if (!recordCheck(name.has_value(), op::BOUNDSHEET, "name fits the record")) return std::nullopt;
    return BoundSheet{getU32(data), data[4], data[5], std::move(*name)};
}

Bytes encodeBoundSheet(const BoundSheet& b, bool biff8) {
    ByteWriter out(8 + b.name.text.bytes.size());
    out.u32(b.position).u8(b.visibility).u8(b.kind);
    appendStoredText(out, b.name, CountWidth::Byte, biff8);
    return out.take();
}

std::optional<CodeName> decodeCodeName(const uint8_t* data, size_t length, bool biff8) {
    auto name = readStoredText(data, length, 0, CountWidth::Word, biff8);
    if (!recordCheck(name.has_value(), op::CODENAME, "name fits the record")) return std::nullopt;
    return CodeName{std::move(*name)};
}

Bytes encodeCodeName(const CodeName& c, bool biff8) {
    ByteWriter out(3 + c.name.text.bytes.size());
    appendStoredText(out, c.name, CountWidth::Word, biff8);
    return out.take();
}

}  // namespace xls::records
