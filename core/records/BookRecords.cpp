#include "core/records/BookRecords.h"

#include "core/records/Check.h"
#include "core/records/Opcodes.h"

namespace xls::records {

std::optional<Font> decodeFont(const uint8_t* data, size_t length, bool biff8) {
    if (!recordCheck(length >= kFontHeadSize, op::FONT, "length >= 14")) return std::nullopt;
    auto head = decodeFontHead(Bytes(data, data + kFontHeadSize));
    size_t end = 0;
    auto name = readStoredText(data, length, kFontHeadSize, CountWidth::Byte, biff8, &end);
    if (!recordCheck(head && name, op::FONT, "name fits the record")) return std::nullopt;
    return Font{*head, std::move(*name), Bytes(data + end, data + length)};
}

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
