// Shared strings of read files: the SST record and its CONTINUE records.
#include <gtest/gtest.h>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "core/reader/SstReader.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

using namespace testing_support;
using xls::ByteWriter;

namespace {

// Goes by way of code page 932, so the text may only hold characters that page has.
std::u16string wide(const std::string& utf8) { return platform::cp932ToUtf16(platform::utf8ToCp932(utf8)); }

Bytes counts(uint32_t total, uint32_t unique) { return ByteWriter().u32(total).u32(unique).take(); }
Bytes narrowString(const std::string& s) { return ByteWriter().u16(static_cast<uint32_t>(s.size())).u8(0).text(s).take(); }
// The count is in UTF-16 units, not bytes: りんご is written as 3 followed by 6 bytes. Option byte 1
// marks two bytes per character, 0 one byte.
Bytes wideString(const std::u16string& s) { return ByteWriter().u16(static_cast<uint32_t>(s.size())).u8(1).raw(u16le(s)).take(); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct SstCase {
    const char* name;
    // Record bodies without their headers: the SST first, then each CONTINUE.
    std::vector<Bytes> parts;
    // Strings finished before an error still count, so this can be filled when complete is false.
    std::vector<std::u16string> strings;  // what must be read, in order
    bool complete;                        // parsed without error
};

// A cut inside the characters makes the next part begin with a fresh option byte, which sets the
// width for the rest of that string. A cut between strings, or inside the run and Far East bytes,
// adds no such byte. In the case with both, 2 runs of 4 bytes plus 3 make 11 bytes, 5 before the
// cut and 6 after it.
std::vector<SstCase> sstCases() {
    const Bytes two = cat({narrowString("apple"), wideString(wide("りんご"))});
    std::vector<SstCase> all;
    all.push_back({"strings in the SST itself", {cat({counts(2, 2), two})}, {u"apple", wide("りんご")}, true});
    all.push_back({"strings from the second part on", {counts(2, 2), two}, {u"apple", wide("りんご")}, true});
    // The count of 6 spans both widths: 4 single-byte characters, then 2 of two bytes each.
    all.push_back({"8-bit before the cut, UTF-16 after",
                   {cat({counts(1, 1), ByteWriter().u16(6).u8(0).text("abcd").take()}),
                    cat({Bytes{1}, u16le(wide("漢字"))})},
                   {u"abcd" + wide("漢字")}, true});
    all.push_back({"UTF-16 before the cut, 8-bit after",
                   {cat({counts(1, 1), ByteWriter().u16(4).u8(1).raw(u16le(wide("漢字"))).take()}), cat({Bytes{0}, Bytes{'x', 'y'}})},
                   {wide("漢字") + u"xy"}, true});
    // The 5 characters come as 2, 1 and 2, with the width changing at both cuts.
    all.push_back({"cut twice",
                   {cat({counts(2, 2), ByteWriter().u16(5).u8(0).text("ab").take()}), Bytes{1, 'c', 0},
                    cat({Bytes{0}, Bytes{'d', 'e'}, narrowString("next")})},
                   {u"abcde", u"next"}, true});
    // Rich-text runs (2 runs, 8 bytes) and Far East data (3 bytes) that run into the next part.
    all.push_back({"runs and Far East data across parts",
                   {cat({counts(2, 2), ByteWriter().u16(3).u8(0x0C).u16(2).u32(3).text("abc").raw(Bytes(5, 0xEE)).take()}),
                    cat({Bytes(6, 0xEE), narrowString("after")})},
                   {u"abc", u"after"}, true});
    // The two 9s belong to the announcement, not to the text, and the parse is still expected to
    // succeed although no run data follows.
    all.push_back({"a continued string whose new option byte announces more",
                   {cat({counts(1, 1), ByteWriter().u16(4).u8(0).text("ab").take()}), cat({Bytes{0x08, 9, 9}, Bytes{'c', 'd'}})},
                   {u"abcd"}, true});
    // Without a usable length the start of the next string is unknown, so "three" is not expected
    // even though it is well formed.
    all.push_back({"an impossible character count stops the parse",
                   {cat({counts(3, 3), narrowString("one"), ByteWriter().u16(0x8000).u8(0).take(), narrowString("three")})},
                   {u"one"}, false});
    // The end of the data has to stop the parse, not the count; what was read by then is kept.
    all.push_back({"more strings announced than there are",
                   {cat({counts(0xFFFFFFFF, 0xFFFFFFFF), narrowString("only"), narrowString("two")})},
                   {u"only", u"two"}, false});
    // A string with only 3 of its 10 characters is dropped, not kept in part.
    all.push_back({"characters missing at the end", {cat({counts(1, 1), ByteWriter().u16(10).u8(0).text("abc").take()})}, {}, false});
    // The lone 5 is half of a two-byte character count.
    all.push_back({"a count cut by the record end", {cat({counts(2, 2), narrowString("a"), Bytes{5}})}, {u"a"}, false});
    all.push_back({"no counts", {Bytes{1, 0, 0}}, {}, false});
    return all;
}

TEST(SstParse, Cases) {
    for (const auto& c : sstCases()) {
        SCOPED_TRACE(c.name);
        xls::SharedStrings strings;
        EXPECT_EQ(xls::parseSst(c.parts, strings), c.complete);
        // Sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(strings.fileStrings.size(), c.strings.size());
        for (size_t i = 0; i < c.strings.size(); ++i) {
            EXPECT_TRUE(strings.fileStrings[i] == c.strings[i]) << i;
        }
    }
}

// The same strings through a file, with the SST either holding its first
// strings or only its counts.
TEST(SstParse, HeaderOnlySstReadsLikeAFullOne) {
    TempDir tmp;
    const std::u16string kanji = wide("東京都");
    for (bool headerOnly : {false, true}) {
        SCOPED_TRACE(headerOnly ? "header only" : "strings in the SST");
        BiffBuilder b(true);
        b.boundSheet("S");
        // The last string announces 7 characters but has 3 here; the other 4 follow in rest as
        // UTF-16, behind their own option byte.
        Bytes body = cat({narrowString("first"), wideString(kanji), ByteWriter().u16(7).u8(0).text("spl").take()});
        Bytes rest = cat({Bytes{1}, u16le(u"it!!")});
        if (headerOnly) {
            // 0x00FC is the SST and 0x003C a CONTINUE. Here the first CONTINUE opens with a string
            // header and the second with an option byte, so the reader must tell the two apart.
            b.global(0x00FC, counts(3, 3)).global(0x003C, body).global(0x003C, rest);
        } else {
            b.global(0x00FC, cat({counts(3, 3), body})).global(0x003C, rest);
        }
        // Cell i refers to string i; the table holds 3 strings, so the fourth cell points past its
        // end.
        for (int i = 0; i < 4; ++i) b.record(0, 0x00FD, labelSst(i, 0, 15, static_cast<uint32_t>(i)));
        std::string path = tmp.path(headerOnly ? "h.xls" : "f.xls");
        ASSERT_TRUE(writeCompound(path, "Workbook", b.build()));
        int h = XM_ReadOpen(path.c_str());
        ASSERT_GE(h, 0);
        char text[64];
        int kind = -1;
        ASSERT_EQ(XM_Read(h, 0, 0, 0, &kind, nullptr, text, sizeof text), 0);
        EXPECT_EQ(kind, 1);
        EXPECT_STREQ(text, "first");
        ASSERT_EQ(XM_Read(h, 0, 0, 1, &kind, nullptr, text, sizeof text), 0);
        EXPECT_EQ(std::string(text), sjis("東京都"));
        ASSERT_EQ(XM_Read(h, 0, 0, 2, &kind, nullptr, text, sizeof text), 0);
        EXPECT_STREQ(text, "split!!");
        // An index the table does not hold reads as an empty text.
        ASSERT_EQ(XM_Read(h, 0, 0, 3, &kind, nullptr, text, sizeof text), 0);
        EXPECT_EQ(kind, 1);
        EXPECT_STREQ(text, "");
        // Iteration must give the same strings as the single reads, but its text is compared with
        // the plain literal, where XM_Read's was compared with the sjis() form. The cell with the
        // missing string is still listed.
        auto cells = iterateSheet(h, 0);
        ASSERT_EQ(cells.size(), 4u);
        EXPECT_EQ(cells[1].text, "東京都");
        EXPECT_EQ(cells[2].text, "split!!");
        EXPECT_EQ(cells[3].text, "");
        XM_ReadClose(h);
    }
}

}  // namespace
