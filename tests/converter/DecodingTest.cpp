// Decoding of every attribute from record bytes and CSV text, and conditions.
#include <gtest/gtest.h>

#include <cstring>

#include "ConverterSupport.h"
#include "converter/Attributes.h"
#include "converter/FieldDecoder.h"

using namespace converter_testing;
using namespace tmo;

namespace {

// The length goes through normalisedLength, so tests may pass 0 for attributes whose size is
// fixed, such as kShort or kCurr.
FieldDef field(int attribute, int length, int decimals = 0, int offset = 0) {
    FieldDef f;
    f.attribute = attribute;
    f.length = normalisedLength(attribute, length);
    f.decimals = decimals;
    f.offset = offset;
    return f;
}

// Decodes one field of one record with a fresh slot, so nothing carries over from an earlier case.
// The record's real size goes along, which lets a test place a field partly outside it. The
// default-built table is shared by all calls and is enough for the EBCDIC letters and digits used
// here.
ValueSlot decode(const FieldDef& f, const std::string& record, bool ebcdic = false, int kanji = 0) {
    static const CodeTable table;
    const FieldDecoder decoder(ebcdic, kanji, table);
    ValueSlot slot;
    decoder.decodeFixed(f, reinterpret_cast<const uint8_t*>(record.data()), record.size(), slot);
    return slot;
}

// The field starts at offset 0; a test that needs another offset builds the FieldDef itself and
// calls decode.
double number(int attribute, int length, const std::string& bytes, int decimals = 0, bool ebcdic = false) {
    return decode(field(attribute, length, decimals), bytes, ebcdic).number;
}

}  // namespace

// The low half of each byte is a digit and the high half of the last byte can carry the sign. F1
// F2 D3 gives the digits 123; with one decimal and zone D as minus that is -12.3 in an EBCDIC
// file. In other files D is no sign, while zones 7 and B are.
TEST(Decoding, ZonedDecimal) {
    struct Case {
        std::string bytes;
        int decimals;
        bool ebcdic;
        double want;
    } cases[] = {
        {"\xF1\xF2\xD3", 1, true, -12.3},
        {"\xF1\xF2\xD3", 1, false, 12.3},
        {"\x31\x32\x73", 1, false, -12.3},
        {"\x31\x32\xB3", 0, false, -123},
        {"\x31\x32\x33", 0, false, 123},
        {"\xF1\xF2\xC3", 2, true, 1.23},
        {"\x31\x32\x73", 0, true, 123},  // zone 7 is no sign in EBCDIC files
        {"\x3A\x3F", 0, false, 5},       // digits above 9 count modulo 10
        {"\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF1", 15, true, 1e-15},
        {"\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9", 0, true, 999999999999999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_DOUBLE_EQ(number(kNum, static_cast<int>(c.bytes.size()), c.bytes, c.decimals, c.ebcdic), c.want);
    }
}

// Each byte holds two halves and the very last half is the sign: D, 7 and B make the value
// negative, C and F leave it positive. 12 34 5D is therefore 12345 with a minus, and two decimals
// make it -123.45.
TEST(Decoding, PackedDecimal) {
    struct Case {
        std::string bytes;
        int digits, decimals;
        double want;
    } cases[] = {
        {"\x12\x34\x5D", 5, 0, -12345},
        {"\x12\x34\x5D", 5, 2, -123.45},
        {"\x01\x23\x4C", 4, 0, 1234},
        {"\x12\x34\x5C", 5, 2, 123.45},
        {"\x12\x34\x5F", 5, 0, 12345},
        {"\x12\x34\x57", 5, 0, -12345},
        {"\x12\x34\x5B", 5, 0, -12345},
        {"\x0C", 1, 0, 0},
        {"\x99\x99\x99\x99\x99\x99\x99\x9C", 15, 15, 0.999999999999999},
        {"\xAB\xCD", 3, 0, -12},  // halves above 9 count modulo 10: 0, 1, 2; D is the sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        // The length of a packed field counts digits, not bytes. Five digits and the sign fill 3
        // bytes; four digits need 3 as well, with the first half left over; 15 digits need 8.
        EXPECT_EQ(byteLength(kPack, c.digits), static_cast<int>(c.bytes.size()));
        EXPECT_DOUBLE_EQ(number(kPack, c.digits, c.bytes, c.decimals), c.want);
    }
    // One rounding: the decimal value itself, not a neighbour of it.
    EXPECT_EQ(number(kPack, 5, "\x12\x34\x5C", 2), 123.45);
    // EXPECT_DOUBLE_EQ would accept a close neighbour, so these two checks compare exactly.
    EXPECT_EQ(number(kNum, 3, "\x31\x32\x33", 2), 1.23);
}

// Integers are stored with the low byte first: FE FF is 0xFFFE, which is -2 as kShort and 65534 as
// kUShort. kCurr is a signed 8-byte count of ten-thousandths, so 10 27 followed by zeros is 10000
// and reads as 1.0. Byte strings that hold a zero are built with an explicit length, because a
// plain literal would end at the first zero.
TEST(Decoding, IntegersDoublesAndCurrency) {
    double d = 3.25;
    std::string doubleBytes(8, '\0');
    std::memcpy(doubleBytes.data(), &d, 8);
    struct Case {
        int attribute;
        std::string bytes;
        double want;
    } cases[] = {
        {kChar, "\xFF", -1},
        {kChar, "\x7F", 127},
        {kByte, "\xFF", 255},
        {kShort, "\xFE\xFF", -2},
        {kShort, std::string("\x00\x80", 2), -32768},
        {kUShort, "\xFE\xFF", 65534},
        {kLong, "\xFF\xFF\xFF\x7F", 2147483647},
        {kLong, std::string("\x00\x00\x00\x80", 4), -2147483648.0},
        {kULong, "\xFF\xFF\xFF\xFF", 4294967295.0},
        {kDouble, doubleBytes, 3.25},
        {kCurr, std::string("\x10\x27\x00\x00\x00\x00\x00\x00", 8), 1.0},
        {kCurr, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", -0.0001},
        {kCurr, std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 8), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(attributeKeyword(c.attribute)) + " " + std::to_string(c.want));
        EXPECT_DOUBLE_EQ(number(c.attribute, 0, c.bytes), c.want);
    }
}

// Hex and BCD fields show two characters per byte, and a zero byte is shown as 00 instead of
// ending the text.
TEST(Decoding, HexAndText) {
    EXPECT_EQ(decode(field(kHex, 2), "\x0A\xFF").text, "0AFF");
    EXPECT_EQ(decode(field(kBcd, 3), std::string("\x12\x00\x9F", 3)).text, "12009F");
    // Text ends at the first zero byte in files that are not EBCDIC.
    EXPECT_EQ(decode(field(kAnk, 6), std::string("ab\0cd ", 6)).text, "ab");
    // Offset 2 skips the two x bytes, so the four bytes taken are ABCD.
    EXPECT_EQ(decode(field(kAnk, 4, 0, 2), "xxABCD").text, "ABCD");
    EXPECT_EQ(decode(field(kKnj, 4), sjis("漢字")).text, sjis("漢字"));
    // EBCDIC: translated, control bytes become blanks.
    EXPECT_EQ(decode(field(kAnk, 5), "\xC1\xC2\xC3\x40\x40", true).text, "ABC  ");
    // In an EBCDIC file a zero byte does not end the text as it does above; it turns into a blank
    // and the C2 after it is still read.
    EXPECT_EQ(decode(field(kAnk, 3), std::string("\xC1\x00\xC2", 3), true).text, "A B");
}

// The characters are read as a decimal number, with leading blanks and an exponent allowed; text
// without a number gives 0. In EBCDIC files the bytes are translated first, so 4B is the point and
// 60 the minus.
TEST(Decoding, NumbersWrittenInCharacters) {
    EXPECT_DOUBLE_EQ(number(kNumJ, 7, "  -12.5"), -12.5);
    EXPECT_DOUBLE_EQ(number(kNumJ, 5, "1.5e2"), 150);
    EXPECT_DOUBLE_EQ(number(kNumJ, 3, "abc"), 0);
    // The literal is split because \034 in one piece would be a single octal escape. The zero byte
    // ends the number, so 34 is not read.
    EXPECT_DOUBLE_EQ(number(kNumJ, 5, std::string("12\0" "34", 5)), 12);
    EXPECT_DOUBLE_EQ(number(kNumJ, 4, "\xF1\xF2\x4B\xF5", 0, true), 12.5);
    EXPECT_DOUBLE_EQ(number(kNumJ, 5, "\x60\xF1\xF2\xF3\x40", 0, true), -123);
    ValueSlot slot;
    FieldDecoder::decodeCsv(kNumJ, "1e3", slot);
    EXPECT_DOUBLE_EQ(slot.number, 1000);
    // The slot still holds 1000 from the call before, so this also shows that unreadable text
    // overwrites the old number with 0.
    FieldDecoder::decodeCsv(kNumJ, "x", slot);
    EXPECT_DOUBLE_EQ(slot.number, 0);
    FieldDecoder::decodeCsv(kAnk, sjis("漢字"), slot);
    EXPECT_EQ(slot.text, sjis("漢字"));
}

// The field covers bytes 8 to 11 of a 10-byte record: 05 00 are there, the other two count as
// zero, and the value is 5.
TEST(Decoding, FieldsBeyondTheRecordReadAsZero) {
    FieldDef f = field(kLong, 4, 0, 8);
    EXPECT_DOUBLE_EQ(decode(f, std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x05\x00", 10)).number, 5);
    // Now the two bytes before the record count as zero and 01 02 become the high bytes, which
    // gives 0x02010000.
    f.offset = -2;
    EXPECT_DOUBLE_EQ(decode(f, std::string("\x01\x02\x00\x00", 4)).number, 0x02010000);
}

// A condition that holds gives 0 and one that fails gives -1. ANK, HEX and KNJ compare the text,
// the numeric attributes compare the number, and a SKIP field passes here although 99 is not 5.
TEST(Conditions, TextAndNumbers) {
    struct Case {
        int attribute;
        int op;
        std::string condition;
        std::string text;
        double number;
        int want;
    } cases[] = {
        {kAnk, kOpNone, "", "x", 0, 0},
        {kAnk, kOpEqual, "AB", "ABCD", 0, 0},  // the first bytes as long as the condition
        {kAnk, kOpEqual, "ABC", "AB", 0, -1},  // padded with zero bytes
        {kAnk, kOpLess, "ABC", "AB", 0, 0},
        {kAnk, kOpNotEqual, "AB", "AC", 0, 0},
        {kAnk, kOpGreater, "A", "\xB1", 0, 0},  // unsigned bytes
        {kAnk, kOpGreaterEqual, "B", "B", 0, 0},
        {kAnk, kOpLessEqual, "B", "C", 0, -1},
        {kAnk, kOpEqual, "", "anything", 0, 0},
        {kHex, kOpEqual, "0A", "0AFF", 0, 0},
        {kKnj, kOpEqual, sjis("漢"), sjis("漢字"), 0, 0},
        {kNum, kOpEqual, "", "", 5, 0},
        {kNum, kOpNotEqual, "", "", 5, -1},
        {kPack, kOpGreater, "", "", 5.5, 0},
        {kCurr, kOpGreaterEqual, "", "", 4.9, -1},
        {kLong, kOpLess, "", "", -1, 0},
        {kDouble, kOpLessEqual, "", "", 5, 0},
        {kNumJ, kOpLessEqual, "", "", 5.01, -1},
        {kSkip, kOpEqual, "", "", 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(attributeKeyword(c.attribute)) + " op " + std::to_string(c.op) + " " + c.text);
        FieldDef f;
        f.attribute = c.attribute;
        f.op = c.op;
        f.textValue = c.condition;
        // The number cases are all measured against 5, so 4.9 fails >= and 5.01 fails <=. The text
        // cases carry the number 0, so an equal text could not pass if the numbers were compared.
        f.numberValue = 5;
        ValueSlot slot;
        slot.text = c.text;
        slot.number = c.number;
        EXPECT_EQ(FieldDecoder::test(f, slot), c.want);
    }
}
