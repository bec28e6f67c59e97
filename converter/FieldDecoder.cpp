/*
 * Turns the bytes of a fixed-length field, or the text of a CSV field, into a ValueSlot, then
 * tests that slot against the field's condition. The attribute selects the decoding: EBCDIC text
 * passes through the kanji converter, signed decimals through two free functions, binary numbers
 * through a little-endian reader. Decoding writes only the slot member its attribute uses, and the
 * test reads that same member, so a slot must be filled before it is tested.
 */
#include "converter/FieldDecoder.h"

#include <algorithm>
#include <cstring>

#include "converter/Attributes.h"
#include "converter/NumberText.h"

namespace tmo {
namespace {

// A double holds each of these powers exactly, which the single division in scale() relies on.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                   1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

// One division by an exact power of ten rounds once; dividing by 10 d times
// would round d times (123.45 would come out as 123.45000000000002).
double scale(double value, int decimals) {
    if (decimals <= 0) return value;
    if (decimals < static_cast<int>(std::size(kPowersOfTen))) return value / kPowersOfTen[decimals];
    for (int i = 0; i < decimals; ++i) value /= 10;
    return value;
}

template <typename T>
T little(const uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    // Assembling single bytes in the unsigned type makes the result independent of the host's byte
    // order and of p's alignment; the final cast brings the sign back.
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<U>(v | static_cast<U>(static_cast<U>(p[i]) << (8 * i)));
    return static_cast<T>(v);
}

std::string textUpToZero(const uint8_t* p, size_t n) {
    const auto* end = std::find(p, p + n, uint8_t{0});
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
}

}  // namespace

double zonedDecimal(const uint8_t* bytes, size_t n, int decimals, bool ebcdic) {
    if (n == 0) return 0.0;
    double value = 0;
    // The remainder folds low halves A to F onto 0 to 5. ASCII bytes 31 32 73 with one decimal
    // give 123, then 12.3, and zone 7 makes it -12.3.
    for (size_t i = 0; i < n; ++i) value = value * 10 + (bytes[i] & 0x0F) % 10;
    value = scale(value, decimals);
    const int zone = bytes[n - 1] >> 4;
    const bool negative = ebcdic ? zone == 0xD : (zone == 0x7 || zone == 0xB);
    return negative ? -value : value;
}

double packedDecimal(const uint8_t* bytes, size_t n, int decimals) {
    if (n == 0) return 0.0;
    double value = 0;
    for (size_t i = 0; i < n; ++i) {
        // Each half byte but the last is a digit, so n bytes hold 2n-1 digits: 12 34 5D with two
        // decimals gives 12345, then -123.45.
        value = value * 10 + (bytes[i] >> 4) % 10;
        if (i + 1 < n) value = value * 10 + (bytes[i] & 0x0F) % 10;
    }
    value = scale(value, decimals);
    const int sign = bytes[n - 1] & 0x0F;
    return (sign == 0x7 || sign == 0xB || sign == 0xD) ? -value : value;
}

void FieldDecoder::decodeFixed(const FieldDef& f, const uint8_t* record, size_t recordLength, ValueSlot& slot) const {
    const int count = byteLength(f.attribute, f.length);
    // A field without bytes leaves the slot as it was.
    if (count <= 0) return;
    const auto n = static_cast<size_t>(count);
    // The parse keeps every field inside the record; bytes beyond it read as zero all the same.
    uint8_t local[8192 + 16];
    const uint8_t* p = record + f.offset;
    if (f.offset < 0 || static_cast<size_t>(f.offset) + n > recordLength) {
        std::memset(local, 0, sizeof local);
        for (size_t i = 0; i < n && i < sizeof local; ++i) {
            const long at = static_cast<long>(f.offset) + static_cast<long>(i);
            if (at >= 0 && static_cast<size_t>(at) < recordLength) local[i] = record[at];
        }
        p = local;
    }

    switch (f.attribute) {
    case kAnk:
    case kKnj:
        // Text that is not EBCDIC ends at its first zero byte; EBCDIC text goes to the converter
        // at full length.
        if (!ebcdic_) slot.text = textUpToZero(p, n);
        else slot.text = f.attribute == kAnk ? kanji_.convertAnk(p, n) : kanji_.convertKnj(p, n);
        break;
    case kChar: slot.number = static_cast<int8_t>(p[0]); break;
    case kByte: slot.number = p[0]; break;
    case kShort: slot.number = little<int16_t>(p); break;
    case kUShort: slot.number = little<uint16_t>(p); break;
    case kLong: slot.number = little<int32_t>(p); break;
    case kULong: slot.number = little<uint32_t>(p); break;
    case kDouble: {
        // Collected as an integer first to respect the file's byte order, then copied bit for bit.
        const uint64_t bits = little<uint64_t>(p);
        std::memcpy(&slot.number, &bits, sizeof bits);
        break;
    }
    case kHex:
    case kBcd: {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        slot.text.clear();
        for (size_t i = 0; i < n; ++i) {
            slot.text.push_back(kDigits[p[i] >> 4]);
            slot.text.push_back(kDigits[p[i] & 0x0F]);
        }
        break;
    }
    case kNum: slot.number = zonedDecimal(p, n, f.decimals, ebcdic_); break;
    case kNumJ: {
        // At most 15 bytes are copied, so the last of the 16 stays zero and ends the text.
        uint8_t digits[16] = {};
        std::memcpy(digits, p, std::min(n, size_t{15}));
        const std::string text =
            ebcdic_ ? kanji_.convertAnk(digits, std::min(n, size_t{15})) : textUpToZero(digits, sizeof digits);
        slot.number = parseDouble(text);
        break;
    }
    case kPack: slot.number = packedDecimal(p, n, f.decimals); break;
    // The integer counts ten-thousandths: 12345 becomes 1.2345.
    case kCurr: slot.number = static_cast<double>(little<int64_t>(p)) / 10000.0; break;
    default: break;  // SKIP, DEL
    }
}

void FieldDecoder::decodeCsv(int attribute, const std::string& text, ValueSlot& slot) {
    if (attribute == kNumJ) slot.number = parseDouble(text);
    else slot.text = text;
}

int FieldDecoder::test(const FieldDef& f, const ValueSlot& slot) {
    if (f.op == kOpNone) return 0;
    int relation;  // <0, 0, >0: field against condition
    if (isTextAttribute(f.attribute)) {
        const std::string& want = f.textValue;
        relation = 0;
        // Only as many bytes as the condition has are compared, so a field "ABC" equals the
        // condition "AB". A field that is too short reads as zero past its end, and an empty
        // condition equals any text. The unsigned casts sort bytes from 80 hex upwards after
        // ASCII.
        for (size_t i = 0; i < want.size() && relation == 0; ++i) {
            const int have = i < slot.text.size() ? static_cast<uint8_t>(slot.text[i]) : 0;
            relation = have - static_cast<uint8_t>(want[i]);
        }
    } else if (isNumericAttribute(f.attribute)) {
        relation = slot.number < f.numberValue ? -1 : slot.number > f.numberValue ? 1 : 0;
        // Both comparisons above are false for NaN, which would leave relation at 0 and look
        // equal.
        if (slot.number != slot.number || f.numberValue != f.numberValue) {  // NaN: only "!=" holds
            return f.op == kOpNotEqual ? 0 : -1;
        }
    } else {
        // Attributes that are neither text nor number have nothing to compare and pass.
        return 0;
    }
    bool holds = false;
    switch (f.op) {
    case kOpEqual: holds = relation == 0; break;
    case kOpNotEqual: holds = relation != 0; break;
    case kOpGreater: holds = relation > 0; break;
    case kOpGreaterEqual: holds = relation >= 0; break;
    case kOpLess: holds = relation < 0; break;
    case kOpLessEqual: holds = relation <= 0; break;
    default: holds = true; break;
    }
    return holds ? 0 : -1;
}

}  // namespace tmo
