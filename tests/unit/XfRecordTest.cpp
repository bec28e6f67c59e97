/*
 * Checks, byte by byte, how cell looks are packed into BIFF5 and BIFF8 XF records, and which "used
 * attribute" flags go with them. Built-in records are made by number through builtInXf and
 * encodeXfFields, while a cell's look goes from a CellAttr through xfBiff5, xfBiff8 or xf. Most
 * tests start from the same plain look and change a few fields, so a differing byte points at the
 * field that moved. The last argument of the packing functions is the book's default vertical
 * alignment, against which the alignment flag is decided. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "core/records/Bytes.h"
#include "core/records/XfRecord.h"

using namespace xls;
using namespace xls::records;

namespace {

// A look with every field 0 except the ones set, as a normalised table entry looks.
CellAttr plain() {
    // Colours 64 and 65 are what ends most of the expected records below: 64 + (65 << 7) = 0x20C0,
    // stored low byte first as c0 20.
    CellAttr a{};
    a.vertAlign = 2;
    a.patternColor = 64;
    a.backColor = 65;
    a.protection = 1;
    return a;
}

// Both record formats begin with the font and the format as two-byte words, low byte first, so the
// tables need to list only the bytes from offset 4 on. Font 5 and format 9 give 05 00 09 00 in
// front of `rest`.
Bytes withFontAndFormat(int font, int format, std::string_view rest) {
    Bytes out = ByteWriter(4).u16(static_cast<uint32_t>(font)).u16(static_cast<uint32_t>(format)).take();
    Bytes tail = hexBytes(rest);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

}  // namespace

TEST(XfRecord, BuiltInRecordsOfANewBook) {
    // The font has a column for each format because records 16 to 20 use font 5 in BIFF5 and font
    // 1 in BIFF8.
    struct Case {
        int xf, font5, font8, format;
        const char* biff5;
        const char* biff8;
    };
    const char* style5 = "f5 ff 20 f4 c0 20 00 00 00 00 00 00";
    const char* style8 = "f5 ff 20 00 00 f4 00 00 00 00 00 00 00 00 c0 20";
    const char* number5 = "f5 ff 20 f8 c0 20 00 00 00 00 00 00";
    const char* number8 = "f5 ff 20 00 00 f8 00 00 00 00 00 00 00 00 c0 20";
    const Case cases[] = {
        {0, 0, 0, 0, "f5 ff 20 00 c0 20 00 00 00 00 00 00", "f5 ff 20 00 00 00 00 00 00 00 00 00 00 00 c0 20"},
        {1, 1, 1, 0, style5, style8},
        {2, 1, 1, 0, style5, style8},
        {3, 2, 2, 0, style5, style8},
        {4, 2, 2, 0, style5, style8},
        {5, 0, 0, 0, style5, style8},
        {14, 0, 0, 0, style5, style8},
        {15, 0, 0, 0, "01 00 20 00 c0 20 00 00 00 00 00 00", "01 00 20 00 00 00 00 00 00 00 00 00 00 00 c0 20"},
        {16, 5, 1, 9, number5, number8},
        {17, 5, 1, 38, number5, number8},
        {18, 5, 1, 40, number5, number8},
        {19, 5, 1, 6, number5, number8},
        {20, 5, 1, 8, number5, number8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xf);
        auto bytes = [](int xf, bool biff8, bool centred) { return encodeXfFields(builtInXf(xf, biff8, centred), biff8); };
        EXPECT_EQ(bytes(c.xf, false, false), withFontAndFormat(c.font5, c.format, c.biff5));
        EXPECT_EQ(bytes(c.xf, true, false), withFontAndFormat(c.font8, c.format, c.biff8));
        // Version 2002 centres vertically, in BIFF8 records only.
        Bytes centred = withFontAndFormat(c.font8, c.format, c.biff8);
        // Byte 6 holds the vertical alignment from bit 4 up: 0x20 is alignment 2, 0x10 is
        // alignment 1. The horizontal and wrap bits below are 0 in all these records, so the whole
        // byte can be replaced.
        centred[6] = 0x10;
        EXPECT_EQ(bytes(c.xf, true, true), centred);
        EXPECT_EQ(bytes(c.xf, false, true), withFontAndFormat(c.font5, c.format, c.biff5));
    }
}

TEST(XfRecord, BuiltInStyles) {
    // The loop runs to kStyleCount, so this list needs an entry for each built-in style.
    const BuiltInStyle expected[] = {{16, 5}, {17, 6}, {18, 3}, {19, 7}, {20, 4}, {0, 0}};
    for (int i = 0; i < kStyleCount; ++i) {
        EXPECT_EQ(builtInStyle(i).xf, expected[i].xf);
        EXPECT_EQ(builtInStyle(i).style, expected[i].style);
    }
    // The first word is the XF index with the top bit set to mark a built-in style: 16 becomes
    // 0x8010, stored as 10 80.
    EXPECT_EQ(style(16, 5), hexBytes("10 80 05 ff"));
    EXPECT_EQ(style(0, 0), hexBytes("00 80 00 ff"));
}

TEST(XfRecord, PlainLookPacksToTheDefaultBytes) {
    EXPECT_EQ(xfBiff5(plain(), 2), hexBytes("00 00 00 00 01 00 20 00 c0 20 00 00 00 00 00 00"));
    // BIFF8 always sets the alignment flag; protection bit 0 sets its flag.
    EXPECT_EQ(xfBiff8(plain(), 2), hexBytes("00 00 00 00 01 00 20 00 00 90 00 00 00 00 00 00 00 00 c0 20"));
    // A "not given" wrap, shrink and edge style is written as 0.
    CellAttr a = plain();
    // Cutting -1 down to the width of its field would set all its bits, for example style 7 in a
    // three-bit edge, so these have to be turned into 0 before packing.
    a.wrapText = a.shrinkToFit = a.topStyle = a.bottomStyle = a.leftStyle = a.rightStyle = a.diagStyle = -1;
    EXPECT_EQ(xfBiff5(a, 2), xfBiff5(plain(), 2));
    EXPECT_EQ(xfBiff8(a, 2), xfBiff8(plain(), 2));
}

TEST(XfRecord, Biff5FieldBits) {
    struct Case {
        const char* name;
        void (*set)(CellAttr&);
        const char* bytes;
    };
    // The upper six bits of byte 7 are the flags and the lower two the orientation: orientation 2
    // with the alignment flag gives 0x10 + 2 = 0x12. The bottom edge has a word of its own at
    // offset 10: (5 << 6) + (10 << 9) = 0x1540, stored as 40 15.
    const Case cases[] = {
        {"font and format", [](CellAttr& a) { a.font = 5; a.format = 176; },
         "05 00 b0 00 01 00 20 0c c0 20 00 00 00 00 00 00"},
        {"horizontal, wrap", [](CellAttr& a) { a.horzAlign = 3; a.wrapText = 1; },
         "00 00 00 00 01 00 2b 10 c0 20 00 00 00 00 00 00"},
        {"vertical top, orientation", [](CellAttr& a) { a.vertAlign = 0; a.orientation = 2; },
         "00 00 00 00 01 00 00 12 c0 20 00 00 00 00 00 00"},
        {"bottom edge", [](CellAttr& a) { a.bottomStyle = 5; a.bottomColor = 10; },
         "00 00 00 00 01 00 20 20 c0 20 40 15 00 00 00 00"},
        {"top, left, right", [](CellAttr& a) { a.topStyle = 1; a.leftStyle = 2; a.rightStyle = 7; a.topColor = 8; },
         "00 00 00 00 01 00 20 20 c0 20 00 00 d1 11 00 00"},
        {"left and right colours", [](CellAttr& a) { a.leftColor = 63; a.rightColor = 9; },
         "00 00 00 00 01 00 20 20 c0 20 00 00 00 00 bf 04"},
        {"pattern", [](CellAttr& a) { a.pattern = 18; a.patternColor = 12; a.backColor = 13; },
         "00 00 00 00 01 00 20 40 8c 06 12 00 00 00 00 00"},
        {"protection not flagged", [](CellAttr& a) { a.protection = 3; },
         "00 00 00 00 03 00 20 00 c0 20 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellAttr a = plain();
        // Each case changes a fresh plain look, so none depends on the one before.
        c.set(a);
        EXPECT_EQ(xfBiff5(a, 2), hexBytes(c.bytes));
    }
}

TEST(XfRecord, Biff8FieldBits) {
    struct Case {
        const char* name;
        void (*set)(CellAttr&);
        const char* bytes;
    };
    // The flags are in byte 9, where 0x90 is alignment and protection together. A diagonal line
    // does not add the border flag, so that byte stays 0x90 in its case. Its colour and style
    // share the four bytes at 14: (14 << 14) + (9 << 21) = 0x01238000, stored low byte first.
    const Case cases[] = {
        {"font and format", [](CellAttr& a) { a.font = 5; a.format = 176; },
         "05 00 b0 00 01 00 20 00 00 9c 00 00 00 00 00 00 00 00 c0 20"},
        {"alignment and rotation", [](CellAttr& a) { a.horzAlign = 7; a.wrapText = 1; a.vertAlign = 4; a.rotation = 135; },
         "00 00 00 00 01 00 4f 87 00 90 00 00 00 00 00 00 00 00 c0 20"},
        {"stacked", [](CellAttr& a) { a.rotation = 255; },
         "00 00 00 00 01 00 20 ff 00 90 00 00 00 00 00 00 00 00 c0 20"},
        {"indent, shrink, merge", [](CellAttr& a) { a.indent = 15; a.shrinkToFit = 1; a.mergeCells = 1; },
         "00 00 00 00 01 00 20 00 3f 90 00 00 00 00 00 00 00 00 c0 20"},
        {"left and right", [](CellAttr& a) { a.leftStyle = 13; a.rightStyle = 2; a.leftColor = 8; a.rightColor = 63; },
         "00 00 00 00 01 00 20 00 00 b0 2d 00 88 1f 00 00 00 00 c0 20"},
        {"top and bottom", [](CellAttr& a) { a.topStyle = 1; a.bottomStyle = 6; a.topColor = 10; a.bottomColor = 11; },
         "00 00 00 00 01 00 20 00 00 b0 00 61 00 00 8a 05 00 00 c0 20"},
        {"diagonal", [](CellAttr& a) { a.diagonal = 3; a.diagStyle = 9; a.diagColor = 14; },
         "00 00 00 00 01 00 20 00 00 90 00 00 00 c0 00 80 23 01 c0 20"},
        {"pattern", [](CellAttr& a) { a.pattern = 18; a.patternColor = 12; a.backColor = 13; },
         "00 00 00 00 01 00 20 00 00 d0 00 00 00 00 00 00 00 48 8c 06"},
        {"unlocked", [](CellAttr& a) { a.protection = 0; },
         "00 00 00 00 00 00 20 00 00 10 00 00 00 00 00 00 00 00 c0 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellAttr a = plain();
        c.set(a);
        EXPECT_EQ(xfBiff8(a, 2), hexBytes(c.bytes));
    }
}

TEST(XfRecord, SolidFillExchangesTheColoursAfterTheFlags) {
    CellAttr a = plain();
    a.pattern = 1;
    a.backColor = 10;  // patternColor stays 64
    for (bool biff8 : {false, true}) {
        Bytes r = xf(a, biff8, 2);
        // The colour word is at offset 18 in BIFF8 and 8 in BIFF5, with seven bits for each
        // colour. Exchanged, it reads 10 + (64 << 7) = 0x200A.
        const uint16_t colours = getU16(&r[biff8 ? 18 : 8]);
        EXPECT_EQ(colours & 0x7F, 10);
        EXPECT_EQ(colours >> 7, 64);
        EXPECT_TRUE(xfUsedFlags(a, biff8, 2) & kUsedBackground);
    }
    // Any other pattern keeps them where they are.
    a.pattern = 2;
    Bytes r = xfBiff8(a, 2);
    EXPECT_EQ(getU16(&r[18]) & 0x7F, 64);
    EXPECT_EQ(getU16(&r[18]) >> 7, 10);
}

TEST(XfRecord, UsedAttributeFlags) {
    struct Case {
        const char* name;
        void (*set)(CellAttr&);
        unsigned biff5, biff8;
    };
    // BIFF5 flags only what differs from the plain look, while BIFF8 adds alignment to every row.
    // Protection follows bit 0 alone, so the value 2 drops that flag. An edge colour counts as a
    // border even without a line style.
    const Case cases[] = {
        {"plain", [](CellAttr&) {}, 0, kUsedAlignment | kUsedProtection},
        {"format", [](CellAttr& a) { a.format = 1; }, kUsedFormat, kUsedFormat | kUsedAlignment | kUsedProtection},
        {"font", [](CellAttr& a) { a.font = 1; }, kUsedFont, kUsedFont | kUsedAlignment | kUsedProtection},
        {"vertical centre", [](CellAttr& a) { a.vertAlign = 1; }, kUsedAlignment, kUsedAlignment | kUsedProtection},
        {"orientation", [](CellAttr& a) { a.orientation = 1; }, kUsedAlignment, kUsedAlignment | kUsedProtection},
        {"edge colour alone", [](CellAttr& a) { a.rightColor = 64; }, kUsedBorder,
         kUsedBorder | kUsedAlignment | kUsedProtection},
        {"pattern colour", [](CellAttr& a) { a.patternColor = 10; }, kUsedBackground,
         kUsedBackground | kUsedAlignment | kUsedProtection},
        {"unlocked", [](CellAttr& a) { a.protection = 2; }, 0, kUsedAlignment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellAttr a = plain();
        c.set(a);
        EXPECT_EQ(xfUsedFlags(a, false, 2), c.biff5);
        EXPECT_EQ(xfUsedFlags(a, true, 2), c.biff8);
    }
    // The default vertical alignment is the book's.
    CellAttr centred = plain();
    centred.vertAlign = 1;
    // With 1 as the book's default, centring is no departure and raises nothing; the same look
    // against a default of 2 raises the alignment flag, as in the table above.
    EXPECT_EQ(xfUsedFlags(centred, false, 1), 0u);
}

TEST(XfRecord, WideValuesDoNotSpillIntoTheirNeighbours) {
    CellAttr a = plain();
    // Each value has one bit too many for its field. The extra bit of 9 would land on the wrap
    // bit, that of 5 on the lowest flag, and that of 0x1F on the style of the right edge.
    a.horzAlign = 9;     // 3 bits
    a.orientation = 5;   // 2 bits
    a.leftStyle = 0x1F;  // 3 bits in BIFF5, 4 in BIFF8
    Bytes r5 = xfBiff5(a, 2);
    EXPECT_EQ(r5[6] & 0x08, 0);        // wrap bit untouched
    // Exactly these two flags may be set; an orientation that spilled over would add a third.
    EXPECT_EQ(getU16(&r5[6]) >> 10, (kUsedAlignment | kUsedBorder));
    // The left style owns bits 3 to 5 of this word, so nothing outside 0x38 may be set.
    EXPECT_EQ(getU16(&r5[12]) & ~0x38u, 0u);
    Bytes r8 = xfBiff8(a, 2);
    EXPECT_EQ(r8[6] & 0x08, 0);
    // The left style fills the low half of the byte and the right style, in the high half, stays
    // 0.
    EXPECT_EQ(r8[10], 0x0F);
}
