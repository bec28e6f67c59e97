// What we write, read back by independent programs: xlrd, gnumeric, LibreOffice.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

using namespace testing_support;
using nlohmann::json;

namespace {


// Each kana takes two bytes in code page 932, so cutting at chars * 2 bytes cannot split a
// character. For 6000 characters the 20-byte run is added 600 times, giving 12000 bytes.
std::string longJapanese(int chars) {
    std::string out;
    const std::string kana = sjis("あいうえおかきくけこ");
    while (static_cast<int>(out.size()) < chars * 2) out += kana;
    return out.substr(0, static_cast<size_t>(chars) * 2);
}

// A book with a bit of everything on its first sheet and long texts on its second.
std::string writeValuesBook(const TempDir& tmp, const BookVersion& v) {
    std::string path = tmp.path(std::string("values-") + v.name + ".xls");
    int h = v.create(path.c_str(), 2);
    // EXPECT is used throughout because ASSERT needs a function that returns void. A failed create
    // therefore shows up here and again in the writes that follow.
    EXPECT_GE(h, 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 0, 0, "Name"), 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 1, 0, sjis("数量").c_str()), 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 2, 0, sjis("単価").c_str()), 0);
    const char* items[] = {"apple", "banana", "cherry"};
    const char* kanji[] = {"りんご", "バナナ", "さくらんぼ"};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(XM_WriteStr(h, 0, 0, r, items[r - 1]), 0);
        EXPECT_EQ(XM_WriteInt(h, 0, 1, r, r * 100), 0);
        EXPECT_EQ(XM_WriteDouble(h, 0, 2, r, r + 0.25), 0);
        EXPECT_EQ(XM_WriteStr(h, 0, 3, r, sjis(kanji[r - 1]).c_str()), 0);
    }
    // -536870912 is -2^29, the lowest integer that the 30-bit field of an RK value can hold.
    // 2000000000 is beyond that field and has to be stored another way.
    EXPECT_EQ(XM_WriteInt(h, 0, 4, 5, -536870912), 0);
    EXPECT_EQ(XM_WriteInt(h, 0, 5, 5, 2000000000), 0);
    EXPECT_EQ(XM_WriteDouble(h, 0, 6, 5, -1.5e-7), 0);
    // Column by column, so the cell list is filled out of order.
    for (int c = 9; c >= 7; --c)
        for (int r = 9; r >= 7; --r) EXPECT_EQ(XM_WriteInt(h, 0, c, r, c * 10 + r), 0);
    // Both texts are longer than the 255 characters kept in the older format, so the two versions
    // read back differently.
    EXPECT_EQ(XM_WriteStr(h, 1, 0, 0, std::string(10000, 'x').c_str()), 0);
    EXPECT_EQ(XM_WriteStr(h, 1, 0, 1, longJapanese(6000).c_str()), 0);
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

TEST(ReadBack, XlrdSeesEveryValue) {
    TempDir tmp;
    for (const auto& v : kBookVersions) {
        SCOPED_TRACE(v.name);
        json book = readWithXlrd(writeValuesBook(tmp, v));
        ASSERT_FALSE(book.contains("error")) << book.dump();
        EXPECT_EQ(book["biff"].get<int>(), v.create == XM_Create97 ? 80 : 70);  // Excel 95 files are what xlrd calls BIFF 7
        ASSERT_EQ(book["sheets"].size(), 2u);
        // Keys are (row, column). The lookup goes through operator[], so a cell that was not read
        // gives a null value and a failed comparison instead of an exception.
        std::map<std::pair<int, int>, json> cells;
        auto at = [&](int r, int c) { return cells[{r, c}]; };
        for (const auto& c : book["sheets"][0]["cells"]) cells[{c["row"].get<int>(), c["col"].get<int>()}] = c["value"];
        EXPECT_EQ(at(0, 1), "数量");
        EXPECT_EQ(at(2, 0), "banana");
        EXPECT_EQ(at(3, 3), "さくらんぼ");
        EXPECT_EQ(at(3, 1), 300.0);
        EXPECT_EQ(at(1, 2), 1.25);
        EXPECT_EQ(at(5, 4), -536870912.0);
        EXPECT_EQ(at(5, 5), 2000000000.0);
        EXPECT_EQ(at(5, 6), -1.5e-7);
        // Row 8, column 9 of the block filled backwards: 9 * 10 + 8 = 98.
        EXPECT_EQ(at(8, 9), 98.0);
        const auto& longs = book["sheets"][1]["cells"];
        ASSERT_EQ(longs.size(), 2u);
        std::string narrow = longs[0]["value"], wide = longs[1]["value"];
        if (v.create == XM_Create97) {
            EXPECT_EQ(narrow, std::string(10000, 'x'));
            // The JSON text is UTF-8, so it goes back to code page 932 before being compared with
            // the bytes that were written.
            EXPECT_EQ(platform::utf8ToCp932(wide), longJapanese(6000));
        } else {
            // The older format keeps the first 255 characters. The Japanese text is not compared
            // for this version.
            EXPECT_EQ(narrow, std::string(255, 'x'));
        }
    }
}

TEST(ReadBack, GnumericAndLibreOfficeSeeTheSameTable) {
    if (!haveProgram("ssconvert") || !haveProgram("soffice")) GTEST_SKIP() << "oracles not installed";
    TempDir tmp;
    // The first four rows as displayed text, numbers included. The loop below compares columns 0
    // to 3.
    const Table expected = {
        {"Name", "数量", "単価", "", "", "", "", "", "", ""},
        {"apple", "100", "1.25", "りんご", "", "", "", "", "", ""},
        {"banana", "200", "2.25", "バナナ", "", "", "", "", "", ""},
        {"cherry", "300", "3.25", "さくらんぼ", "", "", "", "", "", ""},
    };
    for (const auto& v : kBookVersions) {
        SCOPED_TRACE(v.name);
        std::string path = writeValuesBook(tmp, v);
        auto gnumeric = readWithGnumeric(path);
        ASSERT_EQ(gnumeric.size(), 2u);
        auto lo = readWithLibreOffice(path);
        ASSERT_EQ(lo.size(), 2u);
        const Table& fromLo = lo["Sheet1"];
        // The cast gives both list entries the same pointer type; without it the type of the
        // braced list could not be deduced.
        for (const Table* t : {static_cast<const Table*>(&gnumeric[0]), &fromLo}) {
            // The last written row is 9, so a full table has at least ten rows. The check also
            // guards the indexing of rows 5 and 8 below.
            ASSERT_GE(t->size(), 10u);
            for (size_t r = 0; r < expected.size(); ++r)
                for (size_t c = 0; c < 4; ++c) EXPECT_EQ((*t)[r][c], expected[r][c]) << r << "," << c;
            EXPECT_EQ((*t)[8][9], "98");
            EXPECT_EQ((*t)[5][5], "2000000000");
        }
    }
}

TEST(ReadBack, ManyDistinctStringsAndBigBooks) {
    TempDir tmp;
    std::string path = tmp.path("many.xls");
    int h = XM_Create97(path.c_str(), 255);
    // Enough strings for the EXTSST to need buckets of 16.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(XM_WriteStr(h, 0, i % 10, i / 10, ("s" + std::to_string(i)).c_str()), 0);
    // Sheet s holds the number s in column s and row s, so a sheet stored in the wrong place shows
    // up by its value.
    for (int s = 1; s < 255; ++s) ASSERT_EQ(XM_WriteInt(h, s, s % 256, s, s), 0);
    // 70000 rows asked for: the first 65536 exist.
    int refused = 0;
    // Each comparison adds 1 for a refused row. Rows 65536 to 69999 give -32, which makes 4464
    // refusals.
    for (int r = 0; r < 70000; ++r) refused += XM_WriteInt(h, 1, 0, r, r) == -32;
    EXPECT_EQ(refused, 70000 - 65536);
    ASSERT_EQ(XM_Close(h), 0);
    json book = readWithXlrd(path);
    ASSERT_FALSE(book.contains("error")) << book.dump();
    ASSERT_EQ(book["sheets"].size(), 255u);
    const auto& first = book["sheets"][0]["cells"];
    ASSERT_EQ(first.size(), 3000u);
    // String i went to column i % 10 and row i / 10, so in row order it is also cell number i:
    // s1719 is in row 171, column 9.
    EXPECT_EQ(first[1719]["value"], "s1719");
    EXPECT_EQ(first[2999]["value"], "s2999");
    EXPECT_EQ(book["sheets"][1]["nrows"], 65536);
    EXPECT_EQ(book["sheets"][254]["name"], "Sheet255");
    EXPECT_EQ(book["sheets"][254]["cells"][0]["value"], 254.0);
    if (haveProgram("ssconvert")) {
        auto gnumeric = readWithGnumeric(path);
        ASSERT_EQ(gnumeric.size(), 255u);
        EXPECT_EQ(gnumeric[0][299][9], "s2999");
        EXPECT_EQ(gnumeric[1][65535][0], "65535");
    }
}

}  // namespace
