#pragma once
// Field attributes: what a field holds, how long it may be, how wide its column is.
#include <string>
#include <string_view>

namespace tmo {

enum Attribute : int {
    kUnrecognised = -1,
    kNoAttribute = 0,  // a field line that holds only a name
    kAnk = 1,
    kKnj = 2,
    kChar = 3,
    kByte = 4,
    kShort = 5,
    kUShort = 6,
    kLong = 7,
    kULong = 8,
    kDouble = 9,
    kHex = 10,
    kBcd = 11,
    kSkip = 12,
    kDel = 13,  // reserved: its keyword is rejected
    kNum = 14,
    kNumJ = 15,
    kPack = 16,
    kCurr = 17,
};

// Attribute number of a keyword (any case); kUnrecognised for unknown words and DEL.
int attributeFromKeyword(std::string_view keyword);
const char* attributeKeyword(int attribute);

bool isTextAttribute(int attribute);     // ANK, KNJ, HEX, BCD
bool isNumericAttribute(int attribute);  // every other real attribute but SKIP and DEL
bool allowedInCsv(int attribute);

// The length a field keeps: fixed sizes replace the given length, a length
// outside the usable range becomes -1.
int normalisedLength(int attribute, int length);
// Bytes the field occupies in a record (PACK: digits / 2 + 1).
int byteLength(int attribute, int length);
// Column width in characters when the field file gives none.
int defaultWidth(int attribute, int length);
int defaultCsvWidth(const std::string& name);

}  // namespace tmo
