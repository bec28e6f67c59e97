// EBCDIC text and every kanji code, checked against known characters and,
// for the IBM code, against the C library's own conversion.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <optional>
#include <set>

#include "ConverterSupport.h"
#include "converter/CodeTable.h"
#include "converter/EbcdicTable.h"
#include "converter/KanjiCodes.h"

using namespace converter_testing;
using namespace tmo;

namespace {

// What iconv makes of bytes; nullopt when it refuses them.
std::optional<std::string> iconvConvert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // A three-byte UTF-8 kanji becomes four bytes in IBM930 once shift bytes surround it, so the
    // output can outgrow the input. If the buffer were too small, iconv would fail and the text
    // would look refused.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    // The second call, with null input, writes out what the converter still holds, such as the
    // closing shift byte of IBM930. Without it a text that ends in kanji would stay in double-byte
    // mode. Other results than -1 are counts, not errors.
    const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) &&
                    iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    // dstLeft is the unused rest of the buffer, so this drops the zero bytes behind the text.
    out.resize(out.size() - dstLeft);
    return out;
}

// The table is loaded once, on first use, and every later call gets the same object. The lambda
// lets the load be checked during that initialisation: a failure is reported in whichever test
// asks first, and the later ones go on with the same table.
const CodeTable& ibmTable() {
    static const CodeTable table = [] {
        CodeTable t;
        EXPECT_EQ(t.load(XLSTMO2_TEST_CODE_TABLE), 0);
        return t;
    }();
    return table;
}

// A new converter is built for each call, so no shift state carries over from one check to the
// next. The length comes from the string, so input with zero bytes must be built with an explicit
// length.
std::string ank(int code, const std::string& bytes) {
    return KanjiConverter(code, ibmTable()).convertAnk(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
std::string knj(int code, const std::string& bytes) {
    return KanjiConverter(code, ibmTable()).convertKnj(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
// Only single-byte blanks go. A double-byte blank is 81 40 and ends in 40, so it survives.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
// High byte first, the order of Shift_JIS text: 0x889F becomes the bytes 88 9F.
std::string pairText(uint16_t code) { return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

}  // namespace

TEST(EbcdicTable, IsAPermutationWithTheKnownLetters) {
    // A set drops duplicates, so 256 distinct values mean that no byte value is produced twice.
    std::set<int> seen(kEbcdicTable.begin(), kEbcdicTable.end());
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(fromEbcdic(0x40), ' ');
    EXPECT_EQ(fromEbcdic(0xC1), 'A');
    EXPECT_EQ(fromEbcdic(0xE9), 'Z');
    EXPECT_EQ(fromEbcdic(0xF0), '0');
    EXPECT_EQ(fromEbcdic(0x4B), '.');
    EXPECT_EQ(fromEbcdic(0x81), 0xB1);  // ｱ
    // Lower-case letters are not at 81 and up as in common EBCDIC, because katakana stand there.
    EXPECT_EQ(fromEbcdic(0x57), 'a');
    // The shift byte translates to itself, so it is still a control byte after translation.
    EXPECT_EQ(fromEbcdic(0x0E), 0x0E);
}

TEST(EbcdicTable, AgreesWithIconvForLettersDigitsAndKatakana) {
    // The text has only single-byte characters, so IBM930 needs no shift bytes and the byte table
    // alone must give the result. It has no lower-case letters, so the agreement says nothing
    // about them.
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 .,()+-*/ ｱｲｳｴｵｶｷｸｹｺﾝｧｯｰﾞﾟ";
    const auto ebcdic = iconvConvert("IBM930", "UTF-8", text);
    ASSERT_TRUE(ebcdic);
    EXPECT_EQ(ank(kKanjiNone, *ebcdic), sjis(text));
}

TEST(JisToShiftJis, AgreesWithIconvOverJisX0208) {
    int compared = 0;
    for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            // EUC-JP is the JIS pair with the high bit set in both bytes: 30 21 becomes B0 A1.
            const std::string euc = {static_cast<char>(j1 | 0x80), static_cast<char>(j2 | 0x80)};
            const auto viaIconv = iconvConvert("CP932", "EUC-JP", euc);
            // Cells without a character in either code are skipped, not failed.
            if (!viaIconv || viaIconv->size() != 2) continue;
            ++compared;
            ASSERT_EQ(pairText(jisToShiftJis(j1, j2)), *viaIconv) << std::hex << j1 << " " << j2;
        }
    }
    // The loops visit 94 * 94 = 8836 cells. Without a lower bound, an iconv that refused every
    // cell would let the test pass with nothing compared.
    EXPECT_GT(compared, 6800);
    EXPECT_EQ(jisToShiftJis(0x21, 0x21), 0x8140);
    EXPECT_EQ(jisToShiftJis(0x30, 0x21), 0x889F);
    EXPECT_EQ(jisToShiftJis(0x7F, 0x21), 0xF040);  // user-defined area
}

TEST(KanjiCodes, CodeZeroTranslatesBytesOnly) {
    EXPECT_EQ(ank(kKanjiNone, "\xC1\xC2\xC3\x40\x40"), "ABC  ");
    // With no kanji code, 45 and 41 are two separate characters, not a pair, and five bytes in
    // give five out.
    EXPECT_EQ(ank(kKanjiNone, "\xC1\x0E\x45\x41\x0F"), "A \xA5\xA1 ");  // shift bytes are control bytes: blanks
    EXPECT_EQ(knj(kKanjiNone, "\x45\x41"), "\x45\x41");
}

TEST(KanjiCodes, IbmUsesTheCodeTable) {
    // A, the entry of index (0x45 - 0x41) * 190 = 760, B, then blanks up to the input's 6 bytes.
    const std::string out = ank(kIbm, "\xC1\x0E\x45\x41\x0F\xC2");
    EXPECT_EQ(out, "A" + pairText(ibmTable().at(760)) + "B  ");
    // iconv needs the shift bytes to read 45 41 as a pair. substr(1, 2) steps over the A to reach
    // the converted pair.
    EXPECT_EQ(out.substr(1, 2), *iconvConvert("CP932", "IBM930", "\x0E\x45\x41\x0F"));
    // The pair 7F7F would have index 62 * 190 + 62 = 11842, past the last entry 7599, and gives
    // the double-byte blank 8140, as 4040 does.
    EXPECT_EQ(knj(kIbm, "\x45\x41\x40\x40\x7F\x7F\x67\x6B"), pairText(ibmTable().at(760)) + "\x81\x40\x81\x40\x8D\x82");
    EXPECT_EQ(utf8(knj(kIbm, "\x67\x6B")), "高");  // the one fixed pair
}

TEST(KanjiCodes, IbmTextConvertsAsIconvDoes) {
    // The mixture makes the converter enter and leave kanji mode several times, and puts
    // single-byte and double-byte blanks next to the shifts.
    const std::string text = "ABC 123 ｱｲｳ 漢字テスト 東京都千代田区 ＡＢＣ １２３ 　全角空白";
    const auto ebcdic = iconvConvert("IBM930", "UTF-8", text);
    ASSERT_TRUE(ebcdic);
    const auto viaIconv = iconvConvert("CP932", "IBM930", *ebcdic);
    ASSERT_TRUE(viaIconv);
    const std::string ours = ank(kIbm, *ebcdic);
    EXPECT_EQ(ours.size(), ebcdic->size());  // the shift bytes come back as blanks at the end
    // Both sides are trimmed because only our output is filled up to the input's length.
    EXPECT_EQ(trimmed(ours), trimmed(*viaIconv));
    EXPECT_EQ(utf8(trimmed(ours)), text);
}

TEST(KanjiCodes, TheCodeTableFileHoldsIconvsConversion) {
    // Opening at the end makes tellg give the file's size.
    std::ifstream in(XLSTMO2_TEST_CODE_TABLE, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(in);
    EXPECT_EQ(static_cast<size_t>(in.tellg()), CodeTable::kFileBytes);
    int mapped = 0;
    // 40 first bytes, 41 to 68, times 190 second bytes, 41 to FE, make the 7600 entries. The index
    // counts row by row, so 4141 is 0 and 4241 is 190.
    for (int b1 = 0x41; b1 < 0x41 + 40; ++b1) {
        for (int b2 = 0x41; b2 < 0x41 + 190; ++b2) {
            const int index = (b1 - 0x41) * 190 + (b2 - 0x41);
            const std::string shifted = {0x0E, static_cast<char>(b1), static_cast<char>(b2), 0x0F};
            auto want = iconvConvert("CP932", "IBM930", shifted);
            // IBM939 is asked only where IBM930 has no answer, so IBM930 wins if the two differ. A
            // pair that neither turns into two bytes must hold the double-byte blank.
            if (!want) want = iconvConvert("CP932", "IBM939", shifted);
            if (want && want->size() == 2) {
                ++mapped;
                ASSERT_EQ(pairText(ibmTable().at(index)), *want) << std::hex << b1 << " " << b2;
            } else {
                ASSERT_EQ(ibmTable().at(index), 0x8140) << std::hex << b1 << " " << b2;
            }
        }
    }
    EXPECT_GT(mapped, 7000);
}

TEST(KanjiCodes, AShortOrMissingTableFile) {
    Scratch scratch;
    // The full table is 7600 * 2 = 15200 bytes, so this file is one byte short. Loading still
    // returns 0, but even entry 0, whose two bytes are present, comes out as blanks and not as xx.
    writeFile(scratch.path("short.tbl"), std::string(15199, 'x'));
    CodeTable table;
    EXPECT_EQ(table.load(scratch.path("short.tbl")), 0);
    EXPECT_EQ(table.at(0), 0x2020);
    EXPECT_EQ(table.at(7599), 0x2020);
    EXPECT_EQ(table.load(scratch.path("missing.tbl")), 102);
    // The table can be used after the failed load: the pair becomes two blanks from its entry, and
    // the two shift bytes come back as two more.
    const std::string out = KanjiConverter(kIbm, table).convertAnk(reinterpret_cast<const uint8_t*>("\x0E\x45\x41\x0F"), 4);
    EXPECT_EQ(out, "    ");
}

TEST(KanjiCodes, EveryShiftCode) {
    const std::string a = sjis("亜"), b = sjis("唖");  // JIS 3021, 3022
    // Each wanted text is as long as its input: JIPS E has 10 bytes in, A, two pairs and B take 6,
    // and 4 blanks follow. The count of kJisCounted is in bytes, so 04 covers two pairs. The HAYAC
    // input has zero bytes inside, hence its explicit length. Literals are split before A, which
    // would otherwise be read as one more hex digit.
    struct Case {
        int code;
        std::string bytes;
        std::string want;
    } cases[] = {
        {kJipsE, "\xC1\x3F\x75\xF0\x4F\xF0\x7F\x3F\x76\xC2", "A" + a + b + "B    "},
        {kJef9, "\xC1\x38\xB0\xA1\xB0\xA2\x29\xC2", "A" + a + b + "B  "},
        {kJef12, "\xC1\x28\xB0\xA1\x40\x40\x29\xC2", "A" + a + sjis("　") + "B  "},
        {kKeis, "\x0A\x42\xB0\xA1\x0A\x41\xC1", a + "A    "},
        {kMelcom, "\x0A\xF0\xB0\xA2\x0A\xF1\xC1", b + "A    "},
        {kHayac, std::string("\x1C\x2D\x00\x30\x21\x1C\x2E\x00\xC1", 9), a + "A      "},
        {kJis, "\x1B\x4B\x30\x21\x30\x22\x1B\x48\xC1", a + b + "A    "},
        {kJisCounted, "\x1B\x81\x04\x30\x21\x30\x22\xC1\xC2", a + b + "AB   "},
        {kJisCounted, "\x1B\x81\x03\x30\x21\x30\x22\xC1", a + "\x90\x82" "A   "},  // 3 bytes hold one pair
        {kJisCounted, "\x1B\x81", "\x8F\xB1"},  // no count: two single bytes
        {kIbm, "\x0E\x45\x41", pairText(ibmTable().at(760)) + " "},  // no kanji-out needed
        {kIbm, "\x0E\x45", "  "},  // half a pair is not converted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + ": " + utf8(c.want));
        std::string want = c.want;
        // The cast matters where char is signed: the bytes of a kanji from 80 up would be negative
        // there and be taken for control bytes.
        for (char& ch : want)
            if (static_cast<uint8_t>(ch) < 0x20) ch = ' ';
        EXPECT_EQ(ank(c.code, c.bytes), want);
    }
}

TEST(KanjiCodes, FixedPairsOfJef) {
    // convertPair is called directly, so neither shift bytes nor padding play a part. Both JEF
    // codes must give the same fixed pairs, and two sources may share one result: 76DC and 76E5
    // both give 8760.
    const KanjiConverter jef9(kJef9, ibmTable()), jef12(kJef12, ibmTable()), keis(kKeis, ibmTable());
    struct Case {
        uint16_t source, want;
    } cases[] = {
        {0x76A8, 0x879A}, {0x76A9, 0x8790}, {0x76AA, 0x8791}, {0x76BE, 0x8771}, {0x76DC, 0x8760}, {0x76E5, 0x8760},
        {0x76E4, 0x876B}, {0x78D5, 0x878A}, {0x77C9, 0x8740}, {0x77DC, 0x8753}, {0x77DE, 0x8754}, {0x77E7, 0x875D},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jef9.convertPair(c.source >> 8, c.source & 0xFF), c.want) << std::hex << c.source;
        EXPECT_EQ(jef12.convertPair(c.source >> 8, c.source & 0xFF), c.want) << std::hex << c.source;
    }
    EXPECT_EQ(utf8(pairText(jef9.convertPair(0x77, 0xC9))), "①");
    // KEIS has no fixed pairs: the general rule.
    EXPECT_NE(keis.convertPair(0x77, 0xC9), 0x8740);
    // The general rule takes off the high bits and converts the JIS pair: B0A1 is 3021, which is
    // 889F.
    EXPECT_EQ(keis.convertPair(0xB0, 0xA1), 0x889F);
    EXPECT_EQ(keis.convertPair(0x40, 0x40), 0x8140);
}

TEST(KanjiCodes, DoubleByteFieldsWithoutShifts) {
    // The same character 亜, JIS 3021, comes in three forms: B0A1 with high bits, plain 3021, and
    // F04F, whose bytes translate through the EBCDIC table to 30 and 21.
    EXPECT_EQ(knj(kJef9, "\xB0\xA1\x40\x40"), sjis("亜　"));
    EXPECT_EQ(knj(kKeis, "\xB0\xA2"), sjis("唖"));
    EXPECT_EQ(knj(kHayac, "\x30\x21"), sjis("亜"));
    EXPECT_EQ(knj(kJis, "\x30\x22"), sjis("唖"));
    EXPECT_EQ(knj(kJisCounted, "\x30\x22"), sjis("唖"));
    EXPECT_EQ(knj(kJipsE, "\xF0\x4F"), sjis("亜"));
}

// This code has no shift bytes, so the first byte decides: C1 is a single A, while 79 opens a
// pair.
TEST(KanjiCodes, NecInternal) {
    // 79 and 4F translate to 60 and 21: JIS 2121, the double-byte blank.
    EXPECT_EQ(ank(kNecInternal, "\x79\x4F"), "\x81\x40");
    // A translated second byte from A1 to FE gives 8194.
    EXPECT_EQ(ank(kNecInternal, "\x79\x41"), "\x81\x94");
    // Row 76 and up moves to the user-defined area from F040.
    EXPECT_EQ(ank(kNecInternal, "\xED\x4F"), "\xF0\x40");
    // Single-byte characters stay; a lone last byte is translated.
    EXPECT_EQ(ank(kNecInternal, "\xC1\x79\x4F\xC2"), "A\x81\x40" "B");
    EXPECT_EQ(knj(kNecInternal, "\x79\x4F"), "\x81\x40");
}

TEST(KanjiCodes, CodesOutsideTheListGiveEmptyText) {
    // Not even padding is returned: two bytes in give no text, where a known code would give at
    // least blanks.
    EXPECT_EQ(ank(11, "\xC1\xC2"), "");
    EXPECT_EQ(ank(-1, "\xC1\xC2"), "");
    EXPECT_EQ(knj(11, "\x30\x21"), "");
}

TEST(KanjiCodes, OutputIsCutAt256Bytes) {
    std::string in = "\x0E";
    for (int i = 0; i < 127; ++i) in += "\x45\x41";
    in += "\x0F\xC1\xC1";  // 258 bytes in, kanji fill 254 output bytes
    in += std::string(10, '\xC1');
    // The input has 1 + 254 + 1 + 12 = 268 bytes. The kanji fill 254 output bytes, so only two of
    // the twelve A still fit.
    const std::string out = ank(kIbm, in);
    EXPECT_EQ(out.size(), 256u);
}
