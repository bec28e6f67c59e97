/*
 * Converts the printer settings and the printer names to and from their byte layouts. Both types
 * use the same helpers for little-endian numbers and for names. The number helpers do not check
 * bounds, so toBytes sizes its buffer and fromBytes checks the length before either uses them.
 */
#include "viewer/print/PrinterSettings.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace viewer::print {

namespace {

// Also the shift of the wide form's later fields: 32 UTF-16 characters take 64 bytes, 32 more than
// in the byte form.
constexpr int kNameBytes = 32;  // characters of the device name
constexpr uint32_t kFieldOrientation = 0x1, kFieldPaperSize = 0x2, kFieldPaperLength = 0x4,
                   kFieldPaperWidth = 0x8, kFieldCopies = 0x100, kFieldSource = 0x200;

// Keeps the low 16 bits, low byte first: 0x0401 is stored as 01 04.
void put16(std::vector<uint8_t>& out, size_t at, int value) {
    out[at] = uint8_t(value & 0xFF);
    out[at + 1] = uint8_t((value >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(value >> (8 * i));
}
// Signed, so FF FF reads as -1; getU16 reads the same bytes as 65535 and serves sizes and offsets.
int get16(std::span<const uint8_t> in, size_t at) { return int16_t(uint16_t(in[at] | (in[at + 1] << 8))); }
unsigned getU16(std::span<const uint8_t> in, size_t at) { return unsigned(in[at] | (in[at + 1] << 8)); }

// A name in the form's characters, cut to fit with its terminating zero.
std::vector<uint8_t> encodeName(const std::string& utf8, SettingsForm form, size_t maxChars) {
    const std::string cp932 = platform::utf8ToCp932(utf8);
    if (form == SettingsForm::Byte) {
        size_t n = 0;
        // Steps by whole characters so that a two-byte one is never split. With maxChars 32 and 30
        // bytes taken, a two-byte character would need 33 with the zero and is left out, while a
        // single byte still fits.
        while (n < cp932.size() && n + 1 < maxChars) {
            const size_t step = platform::isLeadByte(uint8_t(cp932[n])) ? 2 : 1;
            if (n + step + 1 > maxChars) break;
            n += step;
        }
        // A lead byte at the very end of the text would carry n one past it, hence the min.
        return {cp932.begin(), cp932.begin() + std::ptrdiff_t(std::min(n, cp932.size()))};
    }
    std::vector<uint8_t> wide = platform::cp932ToUtf16le(cp932);
    // Leaves room for the zero but does not write it: 32 characters keep at most 62 bytes. The
    // callers supply the terminator.
    wide.resize(std::min(wide.size(), (maxChars - 1) * 2));
    return wide;
}

std::string decodeName(std::span<const uint8_t> in, SettingsForm form) {
    if (form == SettingsForm::Byte) {
        const auto end = std::find(in.begin(), in.end(), uint8_t(0));
        return platform::cp932ToUtf8(std::string(in.begin(), end));
    }
    // Only a unit with both bytes zero ends the name, so "A", stored as 41 00, does not. Without a
    // terminator the name ends with the span.
    size_t units = 0;
    while ((units + 1) * 2 <= in.size() && (in[units * 2] | in[units * 2 + 1]) != 0) ++units;
    return platform::cp932ToUtf8(platform::utf16leToCp932(in.data(), units));
}

}  // namespace

std::vector<uint8_t> PrinterSettings::toBytes(SettingsForm form) const {
    const int fixed = fixedSizeOf(form);
    const size_t shift = form == SettingsForm::Wide ? kNameBytes : 0;
    std::vector<uint8_t> out(size_t(fixed), 0);
    if (empty() && extra.empty()) return out;
    const std::vector<uint8_t> name = encodeName(deviceName, form, kNameBytes);
    // The name is at least one character shorter than its field, so the zero-filled buffer
    // terminates it.
    std::copy(name.begin(), name.end(), out.begin());
    put16(out, 32 + shift, 0x0401);  // version of the record's layout
    put16(out, 36 + shift, fixedSize);
    put16(out, 38 + shift, int(extra.size()));
    put32(out, 40 + shift,
          kFieldOrientation | kFieldPaperSize | kFieldPaperLength | kFieldPaperWidth | kFieldCopies | kFieldSource);
    put16(out, 44 + shift, orientation);
    put16(out, 46 + shift, paperSize);
    put16(out, 48 + shift, paperLength);
    put16(out, 50 + shift, paperWidth);
    put16(out, 54 + shift, copies);
    put16(out, 56 + shift, paperSource);
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

std::optional<PrinterSettings> PrinterSettings::fromBytes(std::span<const uint8_t> bytes, SettingsForm form) {
    const size_t fixed = size_t(fixedSizeOf(form));
    const size_t shift = form == SettingsForm::Wide ? kNameBytes : 0;
    // Must come before the extra size is read, as that field lies inside the fixed part. A
    // byte-form record giving 100 extra bytes then needs 256 in all; bytes beyond that are
    // ignored.
    if (bytes.size() < fixed) return std::nullopt;
    const size_t extraSize = getU16(bytes, 38 + shift);
    if (bytes.size() < fixed + extraSize) return std::nullopt;
    PrinterSettings s;
    s.deviceName = decodeName(bytes.subspan(0, kNameBytes + shift), form);
    s.fixedSize = int(getU16(bytes, 36 + shift));
    s.orientation = get16(bytes, 44 + shift);
    s.paperSize = get16(bytes, 46 + shift);
    s.paperLength = get16(bytes, 48 + shift);
    s.paperWidth = get16(bytes, 50 + shift);
    s.copies = get16(bytes, 54 + shift);
    s.paperSource = get16(bytes, 56 + shift);
    s.extra.assign(bytes.begin() + std::ptrdiff_t(fixed), bytes.begin() + std::ptrdiff_t(fixed + extraSize));
    return s;
}

std::vector<uint8_t> PrinterNames::toBytes(SettingsForm form) const {
    const size_t unit = form == SettingsForm::Wide ? 2 : 1;
    // Room for the four header numbers; the last, the default flag, stays 0.
    std::vector<uint8_t> out(8, 0);
    const std::string* names[] = {&driver, &device, &port};
    for (int i = 0; i < 3; ++i) {
        // Offsets count characters, not bytes. With the driver "ab", the byte form gives 8 and
        // then 11 for the device, the wide form 4 and then 7.
        put16(out, size_t(i) * 2, int(out.size() / unit));
        std::vector<uint8_t> name = encodeName(*names[i], form, 0x7FFF);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), unit, 0);
    }
    return out;
}

std::optional<PrinterNames> PrinterNames::fromBytes(std::span<const uint8_t> bytes, SettingsForm form) {
    const size_t unit = form == SettingsForm::Wide ? 2 : 1;
    if (bytes.size() < 8) return std::nullopt;
    PrinterNames names;
    std::string* fields[] = {&names.driver, &names.device, &names.port};
    for (int i = 0; i < 3; ++i) {
        const size_t at = getU16(bytes, size_t(i) * 2) * unit;
        // An offset into the header or past the end rejects the whole block.
        if (at < 8 || at >= bytes.size()) return std::nullopt;
        *fields[i] = decodeName(bytes.subspan(at), form);
    }
    return names;
}

}  // namespace viewer::print
