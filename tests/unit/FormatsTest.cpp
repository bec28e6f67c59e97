#include <gtest/gtest.h>

#include "TestSupport.h"
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine/Book.h"
#include "core/records/BookRecords.h"
#include "core/api/BookTable.h"
#include "core/records/Opcodes.h"
#include "core/styles/Formats.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

using namespace xls;
using testing_support::sjis;
using testing_support::TempDir;

namespace {

// Format i of the book as the writer stores it.
Bytes formatBody(const Book& b, size_t i) { return records::encodeFormat(b.formats[i], b.isBiff8()); }


class FormatBookTest : public testing_support::BooksTest {};

// The stored text of a FORMAT body of a book whose texts are all single-byte.
std::string storedText(const Bytes& body, bool biff8) {
    size_t start = biff8 ? 5 : 3;
    return std::string(body.begin() + static_cast<std::ptrdiff_t>(start), body.end());
}

}  // namespace

TEST(FormatRecordTest, LayoutOfBothVersions) {
    struct Case {
        bool biff8;
        uint16_t index;
        std::string text;
        const char* body;
    } cases[] = {
        {false, 176, "0.0", "B0 00 03 30 2E 30"},
        {true, 176, "0.0", "B0 00 03 00 00 30 2E 30"},
        {false, 0x1234, sjis("0円"), "34 12 03 30 89 7E"},
        {true, 0x1234, sjis("0円"), "34 12 02 00 01 30 00 86 51"},
        {true, 5, "\\", "05 00 01 00 00 5C"},  // the yen byte stays a single byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const records::Format made = records::makeFormat(c.index, c.text, c.biff8);
        const Bytes body = records::encodeFormat(made, c.biff8);
        EXPECT_EQ(body, hexBytes(c.body));
        auto back = records::decodeFormat(body.data(), body.size(), c.biff8);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, made);
        EXPECT_TRUE(records::sameCode(made, records::makeFormat(7, c.text, c.biff8)));
        EXPECT_FALSE(records::sameCode(made, records::makeFormat(c.index, c.text + "0", c.biff8)));
    }
    EXPECT_FALSE(records::decodeFormat(Bytes{1}.data(), 1, false).has_value());
    const Bytes cut{0, 0, 9, 'a'};
    EXPECT_FALSE(records::decodeFormat(cut.data(), cut.size(), false).has_value());
}

TEST_F(FormatBookTest, NewBooksCarryTheTwelveFormatsInOrder) {
    const uint16_t order[] = {5, 6, 7, 8, 42, 41, 44, 43, 23, 24, 25, 26};
    for (int version : {95, 97}) {
        SCOPED_TRACE(version);
        bool biff8 = version == 97;
        Book& b = book(create(version));
        ASSERT_EQ(b.formats.size(), 12u);
        for (size_t i = 0; i < 12; ++i) {
            EXPECT_EQ(getU16(formatBody(b, i).data()), order[i]);
        }
        // Index 5: yen sign, number; yen sign, minus, number.
        EXPECT_EQ(storedText(formatBody(b, 0), biff8), "\"\\\"#,##0;\"\\\"\\-#,##0");
        EXPECT_EQ(formatBody(b, 0)[2], 19);
        EXPECT_EQ(storedText(formatBody(b, 3), biff8), "\"\\\"#,##0.00;[Red]\"\\\"\\-#,##0.00");
        // Trailing spaces belong to the texts.
        EXPECT_EQ(storedText(formatBody(b, 4), biff8), "_ \"\\\"* #,##0_ ;_ \"\\\"* \\-#,##0_ ;_ \"\\\"* \"-\"_ ;_ @_ ");
        EXPECT_EQ(storedText(formatBody(b, 7), biff8), "_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ ");
        EXPECT_EQ(storedText(formatBody(b, 11), biff8), "\\$#,##0.00_);[Red]\\(\\$#,##0.00\\)");
        if (biff8) {
            const Bytes first = formatBody(b, 0);
            EXPECT_EQ(Bytes(first.begin(), first.begin() + 5), hexBytes("05 00 13 00 00"));
        }
        EXPECT_EQ(b.nextFormatIndex, 176);
    }
}

TEST_F(FormatBookTest, BuiltInTextsAreFoundAndUserFormatsNumberedFrom176) {
    for (int version : {95, 97}) {
        SCOPED_TRACE(version);
        int h = create(version);
        Book& b = book(h);
        EXPECT_EQ(XM_FmtNo(h, "\"\\\"#,##0;\"\\\"\\-#,##0"), 5);
        EXPECT_EQ(XM_FmtNo(h, "\\$#,##0_);[Red]\\(\\$#,##0\\)"), 24);
        EXPECT_EQ(b.formats.size(), 12u);

        EXPECT_EQ(XM_FmtNo(h, "0.0"), 176);
        EXPECT_EQ(XM_FmtNo(h, "0.00%"), 177);
        EXPECT_EQ(XM_FmtNo(h, "0.0"), 176);
        EXPECT_EQ(b.formats.size(), 14u);
        EXPECT_EQ(b.formats[12], records::makeFormat(176, "0.0", version == 97));
        EXPECT_EQ(b.nextFormatIndex, 178);
    }
}

TEST(FormatWordsTest, ColourWordsAfterAnOpenBracketOutsideQuotes) {
    struct Case {
        const char* given;  // UTF-8, converted to code page 932
        const char* expected;
    } cases[] = {
        {"[赤]0", "[Red]0"},
        {"[青]0;[緑]-0", "[Blue]0;[Green]-0"},
        {"[黄][白][黒][水][紫]", "[Yellow][White][Black][Cyan][Magenta]"},
        {"[色1]0", "[Color1]0"},
        {"\"[赤]\"0", "\"[赤]\"0"},
        {"\"a\"[赤]0", "\"a\"[Red]0"},
        {"[赤色]", "[RedColor]"},
        {"[色赤]", "[Color赤]"},  // the table is scanned once, in its order
        {"[赤赤]", "[Red赤]"},
        {"赤0", "赤0"},
        {"[ 赤]", "[ 赤]"},
        {"[", "["},
        {"ー赤", "ー赤"},  // the trail byte of ー is the byte of "["
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(translateFormatWords(sjis(c.given)), sjis(c.expected));
    }
    // A lone lead byte at the end is copied as it is.
    EXPECT_EQ(translateFormatWords("0\x90"), "0\x90");
}

TEST_F(FormatBookTest, TranslatedTextIsWhatIsStoredAndCompared) {
    for (int version : {95, 97}) {
        SCOPED_TRACE(version);
        int h = create(version);
        Book& b = book(h);
        EXPECT_EQ(XM_FmtNo(h, sjis("[赤]0.0").c_str()), 176);
        EXPECT_EQ(XM_FmtNo(h, "[Red]0.0"), 176);
        EXPECT_EQ(storedText(formatBody(b, 12), version == 97), "[Red]0.0");
        // The built-in index 6 written with the Japanese word.
        EXPECT_EQ(XM_FmtNo(h, sjis("\"\\\"#,##0;[赤]\"\\\"\\-#,##0").c_str()), 6);
    }
}

TEST_F(FormatBookTest, WideBiff8TextIsStoredAsUtf16AndFoundAgain) {
    int h = create(97);
    Book& b = book(h);
    std::string yen = sjis("#,##0円");
    EXPECT_EQ(XM_FmtNo(h, yen.c_str()), 176);
    EXPECT_EQ(formatBody(b, 12), hexBytes("B0 00 06 00 01 23 00 2C 00 23 00 23 00 30 00 86 51"));
    EXPECT_EQ(XM_FmtNo(h, yen.c_str()), 176);
    EXPECT_EQ(b.formats.size(), 13u);

    // BIFF5 keeps the code page bytes.
    int h5 = create(95);
    EXPECT_EQ(XM_FmtNo(h5, yen.c_str()), 176);
    EXPECT_EQ(formatBody(book(h5), 12), hexBytes("B0 00 07 23 2C 23 23 30 89 7E"));
}

TEST_F(FormatBookTest, LengthLimits) {
    int h5 = create(95);
    EXPECT_EQ(XM_FmtNo(h5, std::string(127, '0').c_str()), 176);
    EXPECT_EQ(XM_FmtNo(h5, std::string(128, '0').c_str()), -31);
    EXPECT_EQ(XM_FmtNo(h5, std::string(256, '0').c_str()), -31);
    // 126 bytes given, 127 after translation: accepted; one more byte is too long.
    std::string red = sjis("[赤]");
    EXPECT_EQ(XM_FmtNo(h5, (red + std::string(122, '1')).c_str()), 177);
    EXPECT_EQ(XM_FmtNo(h5, (red + std::string(123, '1')).c_str()), -31);

    int h8 = create(97);
    EXPECT_EQ(XM_FmtNo(h8, std::string(255, '0').c_str()), 176);
    EXPECT_EQ(XM_FmtNo(h8, std::string(256, '0').c_str()), -31);
    EXPECT_EQ(XM_FmtNo(h8, std::string(257, '0').c_str()), -31);
    EXPECT_EQ(XM_FmtNo(h8, (red + std::string(250, '1')).c_str()), 177);
    EXPECT_EQ(XM_FmtNo(h8, (red + std::string(251, '1')).c_str()), -31);

    EXPECT_EQ(XM_FmtNo(h8, ""), -31);
    EXPECT_EQ(XM_FmtNo(h8, nullptr), -31);
    // Failed calls take no number.
    EXPECT_EQ(book(h5).nextFormatIndex, 178);
    EXPECT_EQ(book(h8).nextFormatIndex, 178);
    EXPECT_EQ(book(h8).formats.size(), 14u);
}

TEST_F(FormatBookTest, BadHandles) {
    int h = create(97);
    EXPECT_EQ(XM_FmtNo(-1, "0.0"), -3);
    EXPECT_EQ(XM_FmtNo(32, "0.0"), -3);
    int empty = h == 31 ? 30 : 31;
    ASSERT_EQ(BookTable::instance().find(empty), nullptr);
    EXPECT_EQ(XM_FmtNo(empty, "0.0"), -3);
    EXPECT_EQ(XM_FmtNo(empty, nullptr), -3);
}
