#include <gtest/gtest.h>

#include "TestSupport.h"
#include <unistd.h>

#include <cmath>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine/Book.h"
#include "core/records/BookRecords.h"
#include "core/api/BookTable.h"
#include "core/records/FontRecord.h"
#include "core/records/Opcodes.h"
#include "core/styles/Fonts.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

using namespace xls;
using testing_support::sjis;
using testing_support::TempDir;

namespace {

// Font i of the book as the writer stores it.
Bytes fontBody(const Book& b, size_t i) { return records::encodeFont(b.fonts[i], b.isBiff8()); }
// The bytes the book's FONT records take in the stream, headers included.
uint64_t fontBytes(const Book& b) {
    uint64_t total = 0;
    for (size_t i = 0; i < b.fonts.size(); ++i) total += 4 + fontBody(b, i).size();
    return total;
}


// Head of a font as the caller built it: 14 fixed bytes.
struct HeadCase {
    const char* what;
    double size;
    int colour;
    int style;
    int underline;
    const char* head;  // hex
};

class FontBookTest : public testing_support::BooksTest {};

// Puts the process-wide default fonts back however the test ends.
class DefaultFontsRestorer {
public:
    DefaultFontsRestorer() : saved_(defaultFontTable()) {}
    ~DefaultFontsRestorer() { replaceDefaultFontTable(saved_); }

private:
    DefaultFontTable saved_;
};

Bytes head(const Bytes& body) { return Bytes(body.begin(), body.begin() + 14); }

// "ＭＳ Ｐゴシック" as a BIFF8 name: 8 characters, UTF-16LE.
const char* kGothicBiff8 = "08 01 2D FF 33 FF 20 00 30 FF B4 30 B7 30 C3 30 AF 30";

}  // namespace

TEST(FontRecordTest, LayoutOfBothVersions) {
    records::FontHead h;
    h.height = 200;
    h.options = 0x000A;
    h.colour = 10;
    h.weight = 700;
    h.escapement = 1;
    h.underline = 2;
    h.family = 1;
    h.reserved = 162;
    const std::string mincho = sjis("明朝");
    struct Case {
        bool biff8;
        std::string name;
        const char* body;
    } cases[] = {
        {false, "Arial", "C8 00 0A 00 0A 00 BC 02 01 00 02 01 80 A2 05 41 72 69 61 6C"},
        {false, mincho, "C8 00 0A 00 0A 00 BC 02 01 00 02 01 80 A2 04 96 BE 92 A9"},
        {true, "Arial", "C8 00 0A 00 0A 00 BC 02 01 00 02 01 80 A2 05 00 41 72 69 61 6C"},
        {true, mincho, "C8 00 0A 00 0A 00 BC 02 01 00 02 01 80 A2 02 01 0E 66 1D 67"},
        {true, "", "C8 00 0A 00 0A 00 BC 02 01 00 02 01 80 A2 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.biff8 ? "BIFF8 " : "BIFF5 ") + c.body);
        Bytes body = records::encodeFont(records::makeFont(h, c.name, c.biff8), c.biff8);
        EXPECT_EQ(body, hexBytes(c.body));
        auto back = records::decodeFont(body.data(), body.size(), c.biff8);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->head, h);
        EXPECT_EQ(*back, records::makeFont(h, c.name, c.biff8));
    }
    EXPECT_FALSE(records::decodeFont(Bytes(13, 0).data(), 13, true).has_value());
}

TEST(FontRecordTest, EqualityIgnoresNothingButTheFlagByte) {
    records::FontHead h;
    const records::Font a = records::makeFont(h, "Arial", true);
    EXPECT_TRUE(records::sameFont(a, records::makeFont(h, "Arial", true)));
    EXPECT_FALSE(records::sameFont(a, records::makeFont(h, "Arian", true)));
    EXPECT_FALSE(records::sameFont(a, records::makeFont(h, "Arial Black", true)));
    records::FontHead other = h;
    other.reserved = 162;
    EXPECT_FALSE(records::sameFont(a, records::makeFont(other, "Arial", true)));
    // The option byte's other bits and bytes after the name do not count.
    records::Font padded = a;
    padded.name.options |= 0x08;
    padded.tail = {0, 0};
    EXPECT_TRUE(records::sameFont(a, padded));
    // The same stored bytes read as another number of characters do.
    records::Font wide = a;
    wide.name.text.charCount = 2;
    EXPECT_FALSE(records::sameFont(a, wide));
}

TEST(FontBuildTest, SizeStyleColourAndUnderline) {
    const HeadCase cases[] = {
        {"size 0 is 11 points", 0, 0, 0, 0, "DC 00 00 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"negative size is 11 points", -3, 0, 0, 0, "DC 00 00 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"NaN size is 11 points", std::nan(""), 0, 0, 0, "DC 00 00 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"below 1 point is 1 point", 0.5, 0, 0, 0, "14 00 00 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"above 409 points is 409", 500, 0, 0, 0, "F4 1F 00 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"twips truncate", 10.99, 0, 0, 0, "DB 00 00 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"bold sets the weight and the bold bit", 11, 0, 1, 0, "DC 00 01 00 FF 7F BC 02 00 00 00 00 80 A2"},
        {"italic", 11, 0, 2, 0, "DC 00 02 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"struck out", 11, 0, 4, 0, "DC 00 08 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"superscript", 11, 0, 8, 0, "DC 00 00 00 FF 7F 90 01 01 00 00 00 80 A2"},
        {"subscript", 11, 0, 16, 0, "DC 00 00 00 FF 7F 90 01 02 00 00 00 80 A2"},
        {"subscript wins", 11, 0, 24, 0, "DC 00 00 00 FF 7F 90 01 02 00 00 00 80 A2"},
        {"negative style is none", 11, 0, -1, 0, "DC 00 00 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"only the low style byte", 11, 0, 0x102, 0, "DC 00 02 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"colour kept", 11, 10, 0, 0, "DC 00 00 00 0A 00 90 01 00 00 00 00 80 A2"},
        {"negative colour is automatic", 11, -5, 0, 0, "DC 00 00 00 FF 7F 90 01 00 00 00 00 80 A2"},
        {"double underline", 11, 0, 0, 2, "DC 00 00 00 FF 7F 90 01 00 00 02 00 80 A2"},
        {"underline stored as given", 11, 0, 0, 0x21, "DC 00 00 00 FF 7F 90 01 00 00 21 00 80 A2"},
        {"negative underline is none", 11, 0, 0, -2, "DC 00 00 00 FF 7F 90 01 00 00 00 00 80 A2"},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool biff8 : {false, true}) {
            records::Font font;
            ASSERT_EQ(buildFont(biff8, "Arial", c.size, c.colour, c.style, c.underline, font), 0);
            EXPECT_EQ(head(records::encodeFont(font, biff8)), hexBytes(c.head));
        }
    }
}

TEST(FontBuildTest, NameRules) {
    records::Font font;
    auto body = [&font](bool biff8) { return records::encodeFont(font, biff8); };
    auto name = [&body](bool biff8) {
        const Bytes b = body(biff8);
        return Bytes(b.begin() + 14, b.end());
    };
    ASSERT_EQ(buildFont(true, "", 11, 0, 0, 0, font), 0);
    EXPECT_EQ(name(true), hexBytes("02 01 0E 66 1D 67"));  // 明朝
    ASSERT_EQ(buildFont(false, "", 11, 0, 0, 0, font), 0);
    EXPECT_EQ(name(false), hexBytes("04 96 BE 92 A9"));

    EXPECT_EQ(buildFont(false, std::string(32, 'a'), 11, 0, 0, 0, font), 0);
    EXPECT_EQ(body(false).size(), 15u + 32u);
    EXPECT_EQ(buildFont(true, std::string(32, 'a'), 11, 0, 0, 0, font), 0);
    EXPECT_EQ(body(true).size(), 16u + 32u);
    EXPECT_EQ(buildFont(false, std::string(33, 'a'), 11, 0, 0, 0, font), -31);
    EXPECT_EQ(buildFont(true, std::string(33, 'a'), 11, 0, 0, 0, font), -31);
}

TEST(FontIndexTest, IndexFourIsSkipped) {
    const int expected[] = {0, 1, 2, 3, 5, 6, 7};
    for (size_t p = 0; p < std::size(expected); ++p) EXPECT_EQ(fontIndexOfPosition(p), expected[p]) << p;
}

TEST_F(FontBookTest, NewBiff5BookHasTheDefaultRows) {
    Book& b = book(create(95));
    ASSERT_EQ(b.fonts.size(), 5u);
    const char* rows[] = {
        "DC 00 00 00 FF 7F 90 01 00 00 00 00 80 00 04 96 BE 92 A9",
        "DC 00 01 00 FF 7F BC 02 00 00 00 00 80 00 04 96 BE 92 A9",
        "DC 00 02 00 FF 7F 90 01 00 00 00 00 80 00 04 96 BE 92 A9",
        "DC 00 03 00 FF 7F BC 02 00 00 00 00 80 00 04 96 BE 92 A9",
        "DC 00 00 00 FF 7F 90 01 00 00 00 00 80 00 04 96 BE 92 A9",
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(fontBody(b, i), hexBytes(rows[i])) << "row " << i;
    }
    EXPECT_EQ(fontBytes(b), 5u * (4 + 19));
}

TEST_F(FontBookTest, NewBiff8BookHasTheDefaultRowsWithGothic) {
    Book& b = book(create(97));
    ASSERT_EQ(b.fonts.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        std::string expected = std::string(i == 4 ? "78 00" : "DC 00") + " 00 00 FF 7F 90 01 00 00 00 03 80 00 " + kGothicBiff8;
        EXPECT_EQ(fontBody(b, i), hexBytes(expected)) << "row " << i;
    }
    EXPECT_EQ(fontBytes(b), 5u * (4 + 32));
}

TEST_F(FontBookTest, FirstRequestedFontIsIndexSixAndEqualFontsAreReused) {
    for (int version : {95, 97}) {
        SCOPED_TRACE(version);
        int h = create(version);
        Book& b = book(h);
        // Same name and size as the built-in row 0, yet a built font differs in family and reserved byte.
        EXPECT_EQ(XM_FontNo(h, "", -1.0, 0, 0, 0), 6);
        EXPECT_EQ(b.fonts.size(), 6u);
        const records::FontHead& first = b.fonts[5].head;
        EXPECT_EQ(first.height, 220);
        EXPECT_EQ(first.reserved, 162);
        EXPECT_EQ(fontBody(b, 5).size(), version == 97 ? 32u : 19u);

        EXPECT_EQ(XM_FontNo(h, "Arial", 10, 0, 1, 0), 7);
        EXPECT_EQ(XM_FontNo(h, "Arial", 10, 0, 2, 0), 8);
        EXPECT_EQ(XM_FontNo(h, "Arial", 10, 0, 1, 0), 7);
        // Sizes that clamp to the same height are the same font.
        EXPECT_EQ(XM_FontNo(h, "Arial", 10.01, 0, 1, 0), 7);
        // Naming the book's default font outright is the same font as leaving the name out.
        std::string named = version == 97 ? sjis("ＭＳ Ｐゴシック") : sjis("明朝");
        EXPECT_EQ(XM_FontNo(h, named.c_str(), 11, 0, 0, 0), 6);
        EXPECT_EQ(b.fonts.size(), 8u);
    }
}

TEST_F(FontBookTest, DefaultsComeFromTheBook) {
    int h = create(97);
    Book& b = book(h);
    b.defaultFontSize = 9.0;
    b.defaultFontName = "Arial";
    EXPECT_EQ(XM_FontNo(h, nullptr, -1.0, 0, 0, 0), 6);
    EXPECT_EQ(fontBody(b, 5), hexBytes("B4 00 00 00 FF 7F 90 01 00 00 00 00 80 A2 05 00 41 72 69 61 6C"));
    // Only exactly -1 stands for the book's size; other non-positive sizes are 11 points.
    EXPECT_EQ(XM_FontNo(h, "Arial", -2.0, 0, 0, 0), 7);
    EXPECT_EQ(getU16(fontBody(b, 6).data()), 220);
}

TEST_F(FontBookTest, Errors) {
    int h = create(97);
    size_t before = book(h).fonts.size();
    EXPECT_EQ(XM_FontNo(-1, "Arial", 10, 0, 0, 0), -3);
    EXPECT_EQ(XM_FontNo(32, "Arial", 10, 0, 0, 0), -3);
    int empty = h == 31 ? 30 : 31;
    ASSERT_EQ(BookTable::instance().find(empty), nullptr);
    EXPECT_EQ(XM_FontNo(empty, "Arial", 10, 0, 0, 0), -3);
    EXPECT_EQ(XM_FontNo(h, std::string(33, 'x').c_str(), 10, 0, 0, 0), -31);
    EXPECT_EQ(book(h).fonts.size(), before);
}

TEST_F(FontBookTest, SetDefFontChangesOnlyBooksCreatedAfterwards) {
    DefaultFontsRestorer restore;
    int before97 = create(97);
    Bytes oldRow4 = fontBody(book(before97), 4);

    EXPECT_EQ(XE_SetDefFont(5, "Arial", 8, 0, 0, 0), -34);
    EXPECT_EQ(XE_SetDefFont(-1, "Arial", 8, 0, 0, 0), -34);
    EXPECT_EQ(XE_SetDefFont(4, std::string(33, 'x').c_str(), 8, 0, 0, 0), -31);
    EXPECT_EQ(defaultFontTable(), initialDefaultFontTable());

    ASSERT_EQ(XE_SetDefFont(4, "Arial", 8, 12, 2, 1), 0);
    ASSERT_EQ(XE_SetDefFont(0, nullptr, 0, 0, 1, 0), 0);
    EXPECT_EQ(fontBody(book(before97), 4), oldRow4);

    Book& b8 = book(create(97));
    EXPECT_EQ(fontBody(b8, 4), hexBytes("A0 00 02 00 0C 00 90 01 00 00 01 00 80 A2 05 00 41 72 69 61 6C"));
    // A row set without a name is 明朝, not the book's Gothic.
    EXPECT_EQ(fontBody(b8, 0), hexBytes("DC 00 01 00 FF 7F BC 02 00 00 00 00 80 A2 02 01 0E 66 1D 67"));
    EXPECT_EQ(fontBody(b8, 1), hexBytes(std::string("DC 00 00 00 FF 7F 90 01 00 00 00 03 80 00 ") + kGothicBiff8));
    Book& b5 = book(create(95));
    EXPECT_EQ(fontBody(b5, 4), hexBytes("A0 00 02 00 0C 00 90 01 00 00 01 00 80 A2 05 41 72 69 61 6C"));

    // The row a new book gets is a font like any other: asking for it finds index 5.
    int h = create(97);
    EXPECT_EQ(XM_FontNo(h, "Arial", 8, 12, 2, 1), 5);
}

TEST_F(FontBookTest, BookDefaultFontBiff5RewritesTheFirstFontOnly) {
    Book& b = book(create(95));
    Bytes second = fontBody(b, 1);
    ASSERT_EQ(setBookDefaultFont(b, "Arial", 12), 0);
    EXPECT_EQ(fontBody(b, 0), hexBytes("F0 00 00 00 FF 7F 90 01 00 00 00 00 80 00 05 41 72 69 61 6C"));
    EXPECT_EQ(fontBody(b, 1), second);
    EXPECT_EQ(fontBytes(b), 4u * (4 + 19) + (4 + 20));
    EXPECT_EQ(b.defaultFontName, "Arial");
    EXPECT_EQ(b.defaultFontSize, 12.0);

    // No name and size -1 keep what the book has; the size is clamped.
    ASSERT_EQ(setBookDefaultFont(b, nullptr, 1000), 0);
    EXPECT_EQ(b.defaultFontName, "Arial");
    EXPECT_EQ(b.defaultFontSize, 409.0);
    ASSERT_EQ(setBookDefaultFont(b, "", -1.0), 0);
    EXPECT_EQ(getU16(fontBody(b, 0).data()), 8180);
    EXPECT_EQ(setBookDefaultFont(b, std::string(33, 'x').c_str(), 10), -31);
}

TEST_F(FontBookTest, BookDefaultFontBiff8FollowsMinchoOrGothic) {
    Book& b = book(create(97));
    Bytes second = fontBody(b, 1);
    std::string pMincho = sjis("ＭＳ Ｐ明朝");
    const char* pMinchoBiff8 = "06 01 2D FF 33 FF 20 00 30 FF 0E 66 1D 67";

    ASSERT_EQ(setBookDefaultFont(b, pMincho.c_str(), 12), 0);
    EXPECT_EQ(fontBody(b, 0), hexBytes(std::string("F0 00 00 00 FF 7F 90 01 00 00 00 01 80 00 ") + pMinchoBiff8));
    EXPECT_EQ(fontBody(b, 4), hexBytes(std::string("8C 00 00 00 FF 7F 90 01 00 00 00 01 80 00 ") + pMinchoBiff8));
    EXPECT_EQ(fontBody(b, 1), second);
    EXPECT_EQ(fontBytes(b), 3u * (4 + 32) + 2u * (4 + 28));
    EXPECT_EQ(b.defaultFontName, pMincho);

    // Another name brings back the small Gothic; the family stays as it was.
    ASSERT_EQ(setBookDefaultFont(b, "Arial", 10), 0);
    EXPECT_EQ(fontBody(b, 0), hexBytes("C8 00 00 00 FF 7F 90 01 00 00 00 01 80 00 05 00 41 72 69 61 6C"));
    EXPECT_EQ(fontBody(b, 4), hexBytes(std::string("78 00 00 00 FF 7F 90 01 00 00 00 01 80 00 ") + kGothicBiff8));
    EXPECT_EQ(b.defaultFontSize, 10.0);
}
