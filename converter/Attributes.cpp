/*
 * Holds the rules of each field attribute: keyword, category, usable length, bytes in the record
 * and column width. Lengths are meant to pass normalisedLength first, since byteLength and
 * defaultWidth calculate with whatever they are given.
 */
#include "converter/Attributes.h"

namespace tmo {
namespace {

// Indexed by the Attribute value, so the order must follow the enum. The empty first entry stands
// for kNoAttribute.
constexpr const char* kKeywords[] = {"",    "ANK", "KNJ",  "CHAR", "BYTE", "SHORT", "USHORT", "LONG", "ULONG",
                                     "DOUBLE", "HEX", "BCD", "SKIP", "DEL",  "NUM",   "NUMJ",   "PACK", "CURR"};

// Only a is raised to upper case; b must already be in capitals, as the table entries are.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

// The search starts at kAnk, so an empty keyword never matches the empty first entry.
int attributeFromKeyword(std::string_view keyword) {
    for (int a = kAnk; a <= kCurr; ++a)
        if (a != kDel && equalsIgnoringCase(keyword, kKeywords[a])) return a;
    return kUnrecognised;
}

const char* attributeKeyword(int attribute) {
    return attribute >= kAnk && attribute <= kCurr ? kKeywords[attribute] : "";
}

bool isTextAttribute(int a) { return a == kAnk || a == kKnj || a == kHex || a == kBcd; }

bool isNumericAttribute(int a) {
    return (a >= kChar && a <= kDouble) || a == kNum || a == kNumJ || a == kPack || a == kCurr;
}

bool allowedInCsv(int a) { return a == kAnk || a == kSkip || a == kDel || a == kNumJ; }

int normalisedLength(int a, int length) {
    auto within = [&](int lo, int hi) { return length >= lo && length <= hi ? length : -1; };
    switch (a) {
    case kAnk: return within(1, 255);
    // Double-byte text takes two bytes a character, so an odd length such as 7 gives -1.
    case kKnj: return length % 2 == 0 ? within(2, 254) : -1;
    case kChar: case kByte: return 1;
    case kShort: case kUShort: return 2;
    case kLong: case kULong: return 4;
    case kDouble: case kCurr: return 8;
    case kHex: case kBcd: case kNum: case kNumJ: case kPack: return within(1, 15);
    case kSkip: return length >= 1 ? length : -1;
    default: return -1;
    }
}

// Two digits share a byte, and the last byte also holds the sign: 5 digits take 5 / 2 + 1 = 3
// bytes.
int byteLength(int a, int length) { return a == kPack ? length / 2 + 1 : length; }

int defaultWidth(int a, int length) {
    switch (a) {
    case kAnk: case kKnj: case kNumJ: return length + 1;
    case kChar: return 5;
    case kByte: return 4;
    case kShort: case kUShort: return 7;
    case kLong: case kULong: return 12;
    case kDouble: case kCurr: return 22;
    // Each byte shows as two digits: 4 bytes give a width of 9.
    case kHex: case kBcd: return 2 * length + 1;
    case kNum: case kPack: return length + 3;
    default: return 0;
    }
}

int defaultCsvWidth(const std::string& name) { return name.empty() ? 8 : static_cast<int>(name.size()); }

}  // namespace tmo
