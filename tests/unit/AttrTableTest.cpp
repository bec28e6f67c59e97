/*
 * Checks how a cell look becomes an XF number and which XF a cell ends up with. A look is
 * normalised for the book's version, searched for in the book's table and added if it is new;
 * entry p of xfDescriptions belongs to XF 21 + p, behind the 21 built-in ones. Later tests merge
 * looks, resolve the XF for a value written over a cell, row or column format, and set looks on
 * single cells. They work on open books and inspect the tables and records in memory. The
 * attribute mode is shared by the whole process, so tests that set it hold a guard that puts it
 * back.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "core/engine/Book.h"
#include "core/api/BookTable.h"
#include "core/records/CellRecords.h"
#include "core/records/Opcodes.h"
#include "core/records/XfRecord.h"
#include "core/styles/AttrMode.h"
#include "core/styles/AttrTable.h"
#include "xlsqrb2.h"

using namespace xls;
using testing_support::TempBook;

namespace {

// XF i of the book as the writer stores it.
Bytes xfBody(const Book& b, size_t i) { return records::encodeXfFields(b.xfs[i], b.isBiff8()); }

// Restores the process-wide attribute mode.
struct AttrModeGuard {
    // Read when the guard is constructed, so the guard must be declared before the test changes
    // the mode.
    bool saved = attributeMode();
    ~AttrModeGuard() { setAttributeMode(saved); }
};

// Goes through the public call, so a look built with named fields takes the same path as a
// caller's array of shorts.
int getAttrNo2(int handle, const CellAttr& a) { return XM_GetAttrNo2(handle, a.fields()); }

// The XF of the cell record covering (col, row), or -1.
int cellXf(Sheet& sheet, int col, int row) {
    // The cell store takes the row first, while this helper and the API calls take the column
    // first.
    StoredRecord* r = sheet.cells.find(row, col);
    if (!r) return -1;
    // One record may cover several columns with an XF for each, so the offset depends on the
    // record type and on how far col lies from its first column.
    return getU16(r->payload() + records::xfOffset(r->opcode(), r->firstCol(), col));
}

// Stores a NUMBER record directly, without the XF resolution of the write calls. The key range has
// to be widened by hand, because cells outside it are taken as never written and are not combined
// with. Cell (5, 5) has the key 5 + 5 * 256 = 1285.
void putCell(Sheet& sheet, int col, int row, int xf) {
    sheet.cells.insert(op::NUMBER, records::number(row, col, xf, 1.5), row, col, col);
    const int k = col + row * 256;
    sheet.minKey = std::min(sheet.minKey, k);
    sheet.maxKey = std::max(sheet.maxKey, k);
}

// Stores a ROW record of eight 16-bit fields. Only the row, the options and the XF vary between
// tests; bit 0x0080 of the options says that the XF counts.
void putRowFormat(Sheet& sheet, int row, int options, int xf) {
    Bytes data = ByteWriter(16).u16(row).u16(0).u16(0).u16(300).u16(0).u16(0).u16(options).u16(xf).take();
    sheet.rowFormats.insert(op::ROW, data, row, 0, 0);
}

// Both column ends are included: 2 to 3 formats columns 2 and 3, and column 4 stays plain.
void putColumnFormat(Sheet& sheet, int first, int last, int xf) {
    records::ColInfo c;
    c.firstCol = static_cast<uint16_t>(first);
    c.lastCol = static_cast<uint16_t>(last);
    c.width = 2560;
    c.xf = static_cast<uint16_t>(xf);
    sheet.putColInfo(c);
}

}  // namespace

// The later tests build on these counts: the first XF added to a new book gets number 21 only
// because 0 to 20 are taken here.
TEST(AttrTable, NewBookHolds21BuiltInXfsAndSixStyles) {
    for (int version : {95, 97, 2002}) {
        SCOPED_TRACE(version);
        TempBook b(version);
        Book& book = b.book();
        const bool biff8 = version != 95;
        ASSERT_EQ(book.xfs.size(), 21u);
        for (int i = 0; i < 21; ++i) {
            EXPECT_EQ(book.xfs[i], records::builtInXf(i, biff8, version == 2002));
        }
        // The vertical alignment sits in this byte from bit 4 up, so default 1 gives 0x10 and
        // default 2 gives 0x20. It matches defaultVertAlign below.
        EXPECT_EQ(xfBody(book, 0)[6], version == 2002 ? 0x10 : 0x20);
        ASSERT_EQ(book.styles.count(), 6u);
        EXPECT_EQ(book.styles[0].opcode, op::STYLE);
        EXPECT_EQ(book.styles[0].data, hexBytes("10 80 05 ff"));
        EXPECT_EQ(book.styles[5].data, hexBytes("00 80 00 ff"));
        // The built-in XFs have no entry here, which is why positions in this table are 21 behind
        // the XF numbers.
        EXPECT_TRUE(book.xfDescriptions.empty());
        EXPECT_EQ(book.defaultVertAlign, version == 2002 ? 1 : 2);
    }
}

// Asking twice for the same look must not grow the tables, and changing a single field must give
// the next number.
TEST(AttrTable, InitialisedLookGets21AndIsReused) {
    for (int version : {95, 97}) {
        TempBook b(version);
        short raw[25];
        ASSERT_EQ(XM_InitAttr(raw), 0);
        for (int i = 0; i < 25; ++i) EXPECT_EQ(raw[i], i == 23 ? 999 : -1);
        EXPECT_EQ(XM_GetAttrNo2(b.handle(), raw), 21);
        EXPECT_EQ(XM_GetAttrNo2(b.handle(), raw), 21);
        EXPECT_EQ(b.book().xfDescriptions.size(), 1u);
        // 21 built-in XFs and one added: both tables grow by one together.
        EXPECT_EQ(b.book().xfs.size(), 22u);
        raw[0] = 3;
        EXPECT_EQ(XM_GetAttrNo2(b.handle(), raw), 22);
        EXPECT_EQ(b.book().xfs.size(), 23u);
    }
}

// Each case starts from a look with nothing given, sets a few fields and normalises it for a book
// of the stated version.
TEST(AttrTable, NormalisationRules) {
    struct Case {
        const char* name;
        int version;
        void (*set)(CellAttr&);
        // Gives a plain yes or no, so a failure is identified by the case name in the trace.
        bool (*check)(const CellAttr&);
    };
    // Negative angles are stored in BIFF8 as 90 minus the angle: -45 gives 135 and -165 gives 255,
    // the code for stacked text. 200 and -32768 have no valid form and become 0, while BIFF5
    // leaves the field alone. Line styles end at 13 in BIFF8 and at 7 in BIFF5, and a style above
    // that counts as not given. 255 passes through, because a later merge must tell an explicit
    // "no line" from "not given". Automatic colours are 64 for lines and patterns and 65 for
    // backgrounds.
    const Case cases[] = {
        {"negatives get defaults", 97, [](CellAttr& a) { a.font = -5; a.format = -2; a.horzAlign = -3; a.vertAlign = -1; },
         [](const CellAttr& a) { return a.font == 0 && a.format == 0 && a.horzAlign == 0 && a.vertAlign == 2; }},
        {"wrap 2 not given", 97, [](CellAttr& a) { a.wrapText = 2; }, [](const CellAttr& a) { return a.wrapText == -1; }},
        {"protection", 97, [](CellAttr& a) { a.protection = -7; }, [](const CellAttr& a) { return a.protection == 1; }},
        {"top 1 colour 0 is automatic", 97, [](CellAttr& a) { a.topStyle = 1; a.topColor = 0; },
         [](const CellAttr& a) { return a.topStyle == 1 && a.topColor == 64; }},
        {"top 0 colour 10 is cleared", 97, [](CellAttr& a) { a.topStyle = 0; a.topColor = 10; },
         [](const CellAttr& a) { return a.topColor == 0; }},
        {"no line keeps its colour", 97, [](CellAttr& a) { a.leftStyle = 255; a.leftColor = 12; },
         [](const CellAttr& a) { return a.leftStyle == 255 && a.leftColor == 12; }},
        {"BIFF8 style 14 not given", 97, [](CellAttr& a) { a.rightStyle = 14; a.rightColor = 9; },
         [](const CellAttr& a) { return a.rightStyle == -1 && a.rightColor == 0; }},
        {"BIFF5 style 8 not given", 95, [](CellAttr& a) { a.rightStyle = 8; },
         [](const CellAttr& a) { return a.rightStyle == -1; }},
        {"BIFF5 style 7 kept", 95, [](CellAttr& a) { a.rightStyle = 7; },
         [](const CellAttr& a) { return a.rightStyle == 7 && a.rightColor == 64; }},
        {"background makes a solid fill", 97, [](CellAttr& a) { a.backColor = 10; },
         [](const CellAttr& a) { return a.pattern == 1 && a.backColor == 10 && a.patternColor == 64; }},
        {"colours outside the palette", 97, [](CellAttr& a) { a.patternColor = 7; a.backColor = 64; a.pattern = 3; },
         [](const CellAttr& a) { return a.patternColor == 64 && a.backColor == 65 && a.pattern == 3; }},
        {"rotation -45", 97, [](CellAttr& a) { a.rotation = -45; }, [](const CellAttr& a) { return a.rotation == 135; }},
        {"rotation 200", 97, [](CellAttr& a) { a.rotation = 200; }, [](const CellAttr& a) { return a.rotation == 0; }},
        {"rotation 255", 97, [](CellAttr& a) { a.rotation = 255; }, [](const CellAttr& a) { return a.rotation == 255; }},
        {"rotation -165 is stacked", 97, [](CellAttr& a) { a.rotation = -165; },
         [](const CellAttr& a) { return a.rotation == 255; }},
        {"rotation -32768", 97, [](CellAttr& a) { a.rotation = -32768; }, [](const CellAttr& a) { return a.rotation == 0; }},
        {"BIFF5 keeps rotation", 95, [](CellAttr& a) { a.rotation = -45; },
         [](const CellAttr& a) { return a.rotation == -45; }},
        {"indent needs left alignment", 97, [](CellAttr& a) { a.indent = 3; a.horzAlign = 2; },
         [](const CellAttr& a) { return a.indent == 0; }},
        {"indent with left alignment", 97, [](CellAttr& a) { a.indent = 3; a.horzAlign = 1; },
         [](const CellAttr& a) { return a.indent == 3; }},
        {"indent 16", 97, [](CellAttr& a) { a.indent = 16; a.horzAlign = 1; }, [](const CellAttr& a) { return a.indent == 0; }},
        {"merge, shrink, diagonal out of range", 97, [](CellAttr& a) { a.mergeCells = 2; a.shrinkToFit = 5; a.diagonal = 4; },
         [](const CellAttr& a) { return a.mergeCells == 0 && a.shrinkToFit == -1 && a.diagonal == 0; }},
        {"diagonal colour 0 with a line", 97, [](CellAttr& a) { a.diagonal = 1; a.diagStyle = 2; a.diagColor = 0; },
         [](const CellAttr& a) { return a.diagColor == 64; }},
        {"diagonal colour without direction", 97, [](CellAttr& a) { a.diagonal = 0; a.diagStyle = 0; a.diagColor = 20; },
         [](const CellAttr& a) { return a.diagColor == 0; }},
        {"diagonal colour kept", 97, [](CellAttr& a) { a.diagonal = 2; a.diagStyle = 1; a.diagColor = 20; },
         [](const CellAttr& a) { return a.diagColor == 20; }},
        {"horizontal beyond 7", 97, [](CellAttr& a) { a.horzAlign = 9; }, [](const CellAttr& a) { return a.horzAlign == 0; }},
        {"BIFF5 orientation beyond 3", 95, [](CellAttr& a) { a.orientation = 4; },
         [](const CellAttr& a) { return a.orientation == 0; }},
        {"BIFF5 orientation", 95, [](CellAttr& a) { a.orientation = -1; },
         [](const CellAttr& a) { return a.orientation == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new book for each case, since the version decides which limits apply.
        TempBook b(c.version);
        CellAttr a = initialAttr();
        c.set(a);
        // Changes the look in place; nothing is added to the book's table.
        normalizeAttr(b.book(), a);
        EXPECT_TRUE(c.check(a));
    }
}

// Follows one look through the whole path: raw fields, the normalised entry in the table, the
// encoded record, and the look read back by XF number.
TEST(AttrTable, RegisteringStoresTheNormalisedLookAndItsRecord) {
    TempBook b(97);
    CellAttr a = initialAttr();
    a.backColor = 10;
    a.topStyle = 255;
    a.topColor = 12;
    a.protection = 0;  // never taken
    const int xf = getAttrNo2(b.handle(), a);
    ASSERT_EQ(xf, 21);
    // The first added look is entry 0 and belongs to XF 21.
    const CellAttr& stored = b.book().xfDescriptions[0];
    EXPECT_EQ(stored.pattern, 1);
    EXPECT_EQ(stored.topStyle, 0);  // explicit "no line" is stored as none
    EXPECT_EQ(stored.topColor, 12);
    EXPECT_EQ(stored.protection, 1);
    // The "not given" mark 999 does not reach the table; it is stored as no rotation.
    EXPECT_EQ(stored.rotation, 0);
    const Bytes rec = xfBody(b.book(), 21);
    ASSERT_EQ(rec.size(), 20u);
    EXPECT_EQ(rec, records::xfBiff8(stored, 2));
    // The low 7 bits hold the pattern colour and the bits above them the background. The entry has
    // pattern colour 64 and background 10, and the record has them swapped: 10 + 64 * 128 = 8202.
    EXPECT_EQ(getU16(&rec[18]) & 0x7F, 10);  // the solid fill's colour goes into the pattern bits
    EXPECT_EQ(getU16(&rec[18]) >> 7, 64);
    // Reading by number gives the stored form, not the look as it was passed in.
    EXPECT_EQ(attrOfXf(b.book(), 21), stored);
}

// BIFF5 has no room for these fields, so two looks that differ only there must share an XF, while
// a BIFF8 book must keep them apart.
TEST(AttrTable, Biff8OnlyFieldsSplitLooksOnlyInBiff8Books) {
    struct Case {
        const char* name;
        // A plain function pointer, which can be compared; the loop uses that to recognise the
        // indent case.
        void (*set)(CellAttr&);
    };
    const Case cases[] = {
        {"shrink", [](CellAttr& a) { a.shrinkToFit = 1; }},
        {"merge", [](CellAttr& a) { a.mergeCells = 1; }},
        {"diagonal", [](CellAttr& a) { a.diagonal = 1; a.diagStyle = 1; }},
        {"indent", [](CellAttr& a) { a.horzAlign = 1; a.indent = 2; }},
        {"rotation", [](CellAttr& a) { a.rotation = 45; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellAttr plain = initialAttr();
        CellAttr changed = plain;
        c.set(changed);
        // The indent case also sets the alignment, which BIFF5 does store. Without the same
        // alignment in the plain look, the two would differ in BIFF5 for a reason other than the
        // indent.
        if (c.set == cases[3].set) plain.horzAlign = 1;
        TempBook b5(95), b8(97);
        // The return values are compared with each other, not with a fixed number, so only sharing
        // or splitting matters.
        EXPECT_EQ(getAttrNo2(b5.handle(), plain), getAttrNo2(b5.handle(), changed));
        EXPECT_NE(getAttrNo2(b8.handle(), plain), getAttrNo2(b8.handle(), changed));
    }
}

// Registers the same empty look in all three versions. The record has 16 bytes in BIFF5 and 20 in
// BIFF8, and the book supplies the vertical alignment that the look leaves open.
TEST(AttrTable, BookVersionDecidesTheRecordSize) {
    TempBook b5(95), b8(97), b2(2002);
    CellAttr a = initialAttr();
    getAttrNo2(b5.handle(), a);
    getAttrNo2(b8.handle(), a);
    getAttrNo2(b2.handle(), a);
    EXPECT_EQ(xfBody(b5.book(), 21), hexBytes("00 00 00 00 01 00 20 00 c0 20 00 00 00 00 00 00"));
    EXPECT_EQ(xfBody(b8.book(), 21).size(), 20u);
    // Vertical alignment 2 from bit 4 up: 2 * 16 = 0x20.
    EXPECT_EQ(xfBody(b8.book(), 21)[6], 0x20);
    EXPECT_EQ(xfBody(b2.book(), 21)[6], 0x10);  // centred by default in version 2002
    // The default is filled in when the look is stored, so the table entry holds 1 and no longer
    // "not given".
    EXPECT_EQ(b2.book().xfDescriptions[0].vertAlign, 1);
}

// The short form packs four edge styles into one number and four colours into another, one byte
// each in the order top, bottom, left, right. Alignment, font and format follow as separate
// arguments.
TEST(AttrTable, ShortFormTakesLinesFromTheTopByteDown) {
    for (int version : {95, 97}) {
        SCOPED_TRACE(version);
        TempBook b(version);
        // Top 1, bottom none, left none, right 1; colours top 10, right 12.
        const int xf = XM_GetAttrNo(b.handle(), 0x01FFFF01, 0x0A00000C, 2, 1, 3);
        ASSERT_GE(xf, 21);
        const CellAttr a = attrOfXf(b.book(), xf);
        EXPECT_EQ(a.topStyle, 1);
        EXPECT_EQ(a.rightStyle, 1);
        // The byte FF is 255, the explicit "no line", which is stored as 0.
        EXPECT_EQ(a.bottomStyle, 0);
        EXPECT_EQ(a.leftStyle, 0);
        EXPECT_EQ(a.topColor, 10);
        EXPECT_EQ(a.rightColor, 12);
        EXPECT_EQ(a.horzAlign, 2);
        EXPECT_EQ(a.font, 1);
        EXPECT_EQ(a.format, 3);
        // Style bytes are cut to the version's bits.
        const CellAttr wide = attrOfXf(b.book(), XM_GetAttrNo(b.handle(), 0x1D000000, 0, -1, -1, -1));
        // 0x1D is 29. Three bits leave 29 - 24 = 5 in BIFF5, four bits leave 29 - 16 = 13 in
        // BIFF8.
        EXPECT_EQ(wide.topStyle, version == 95 ? 5 : 13);
        EXPECT_EQ(wide.horzAlign, 0);
    }
}

// Built-in XFs, numbers past the end and negative numbers have no table entry and all give the
// default look. In a new book 21 is already past the end.
TEST(AttrTable, LookOfXf) {
    TempBook b(97);
    const CellAttr d = defaultAttr(b.book());
    EXPECT_EQ(d.vertAlign, 2);
    // The default look fills in the vertical alignment but leaves wrap and rotation as "not
    // given".
    EXPECT_EQ(d.wrapText, -1);
    // Rotation needs a mark of its own, because negative numbers are valid angles there.
    EXPECT_EQ(d.rotation, 999);
    for (int xf : {0, 15, 20, 21, 5000, -1}) EXPECT_EQ(attrOfXf(b.book(), xf), d) << xf;
}

// Registers enough looks to show that searching stays exact and numbers stay in step with the
// records as the table grows.
TEST(AttrTable, XfNumberIsRecordNumberOverManyLooks) {
    TempBook b(97);
    CellAttr a = initialAttr();
    std::vector<int> first;
    // 30 fonts with 20 background colours, 8 to 27, give 600 different pairs, so each pass must
    // add an entry.
    for (int i = 0; i < 600; ++i) {
        a.font = static_cast<int16_t>(i % 30);
        a.backColor = static_cast<int16_t>(8 + i / 30);
        first.push_back(getAttrNo2(b.handle(), a));
    }
    for (int i = 0; i < 600; ++i) EXPECT_EQ(first[static_cast<size_t>(i)], 21 + i);
    for (int i = 599; i >= 0; --i) {  // every look found again, nothing added
        a.font = static_cast<int16_t>(i % 30);
        a.backColor = static_cast<int16_t>(8 + i / 30);
        ASSERT_EQ(getAttrNo2(b.handle(), a), 21 + i);
    }
    Book& book = b.book();
    // 21 built-in and 600 added. The backward pass must not have changed this.
    ASSERT_EQ(book.xfs.size(), 621u);
    for (size_t p = 0; p < book.xfDescriptions.size(); ++p)
        ASSERT_EQ(xfBody(book, 21 + p), records::xfBiff8(book.xfDescriptions[p], 2));
}

// The search must also find entries that were put into the table without going through it;
// otherwise the look would be stored twice.
TEST(AttrTable, EntriesAddedBehindTheIndexAreFound) {
    TempBook b(97);
    CellAttr a = attrOfXf(b.book(), 0);
    // Table entries are in normalised form, so the look must be normalised before it is stored and
    // searched for.
    normalizeAttr(b.book(), a);
    a.font = 7;
    // A template loader fills the table directly.
    b.book().xfDescriptions.push_back(a);
    // Both tables have to grow together, or entry 0 would no longer belong to XF 21.
    b.book().xfs.push_back(records::xfFields(a, true, 2));
    EXPECT_EQ(internAttr(b.book(), a, 25), 21);
    EXPECT_EQ(b.book().xfDescriptions.size(), 1u);
}

// A merge lays a second look over a first one and returns the XF of the result. Merge takes over
// only what the second look gives; Replace also drops edges and fills that it does not give.
TEST(AttrTable, MergeRules) {
    struct Case {
        const char* name;
        Combine mode;
        void (*base)(CellAttr&);
        void (*next)(CellAttr&);
        bool (*check)(const CellAttr&);
    };
    // A field has its own sign for "leave it": font 0, edge colour 64 or rotation 999. Removal is
    // explicit: edge style 255, background 0 or diagonal 0. Diagonal directions are bits that add
    // up, 1 and 2 giving 3, and removing them leaves the diagonal's line style in place.
    const Case cases[] = {
        {"font taken when above 0", Combine::Merge, [](CellAttr& a) { a.font = 3; }, [](CellAttr& a) { a.font = 0; },
         [](const CellAttr& a) { return a.font == 3; }},
        {"edges kept and added", Combine::Merge, [](CellAttr& a) { a.topStyle = 1; a.topColor = 10; },
         [](CellAttr& a) { a.bottomStyle = 2; },
         [](const CellAttr& a) { return a.topStyle == 1 && a.topColor == 10 && a.bottomStyle == 2 && a.bottomColor == 64; }},
        {"edge colour 64 not taken", Combine::Merge, [](CellAttr& a) { a.topStyle = 1; a.topColor = 10; },
         [](CellAttr& a) { a.topStyle = 2; a.topColor = 64; },
         [](const CellAttr& a) { return a.topStyle == 2 && a.topColor == 10; }},
        {"no line removes the edge", Combine::Merge, [](CellAttr& a) { a.leftStyle = 1; },
         [](CellAttr& a) { a.leftStyle = 255; }, [](const CellAttr& a) { return a.leftStyle == 0 && a.leftColor == 0; }},
        {"background 0 removes the fill", Combine::Merge, [](CellAttr& a) { a.backColor = 10; a.pattern = 1; },
         [](CellAttr& a) { a.backColor = 0; },
         [](const CellAttr& a) { return a.pattern == 0 && a.patternColor == 64 && a.backColor == 65; }},
        {"wrap from not given", Combine::Merge, [](CellAttr&) {}, [](CellAttr& a) { a.wrapText = 1; },
         [](const CellAttr& a) { return a.wrapText == 1; }},
        {"wrap kept", Combine::Merge, [](CellAttr& a) { a.wrapText = 1; }, [](CellAttr&) {},
         [](const CellAttr& a) { return a.wrapText == 1; }},
        {"diagonals add up", Combine::Merge, [](CellAttr& a) { a.diagonal = 1; a.diagStyle = 1; },
         [](CellAttr& a) { a.diagonal = 2; }, [](const CellAttr& a) { return a.diagonal == 3 && a.diagStyle == 1; }},
        {"diagonal removed", Combine::Merge, [](CellAttr& a) { a.diagonal = 3; a.diagStyle = 1; },
         [](CellAttr& a) { a.diagonal = 0; }, [](const CellAttr& a) { return a.diagonal == 0 && a.diagStyle == 1; }},
        {"rotation taken", Combine::Merge, [](CellAttr&) {}, [](CellAttr& a) { a.rotation = -45; },
         [](const CellAttr& a) { return a.rotation == 135; }},
        {"rotation 999 not taken", Combine::Merge, [](CellAttr& a) { a.rotation = 30; }, [](CellAttr&) {},
         [](const CellAttr& a) { return a.rotation == 30; }},
        {"replace clears edges", Combine::Replace, [](CellAttr& a) { a.topStyle = 1; a.backColor = 10; },
         [](CellAttr& a) { a.bottomStyle = 2; },
         [](const CellAttr& a) {
             // Only the bottom edge was given, so the top edge and the fill of the first look are
             // gone and the background is automatic again.
             return a.topStyle == 0 && a.topColor == 0 && a.bottomStyle == 2 && a.pattern == 0 && a.backColor == 65;
         }},
        {"replace keeps a font it does not give", Combine::Replace, [](CellAttr& a) { a.font = 3; }, [](CellAttr&) {},
         [](const CellAttr& a) { return a.font == 3 && a.wrapText == 0 && a.shrinkToFit == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempBook b(97);
        CellAttr base = defaultAttr(b.book());
        c.base(base);
        // The first look is brought into the form it would have in the table. The second one stays
        // raw, so that its "not given" and "remove" marks reach the merge.
        normalizeAttr(b.book(), base);
        CellAttr next = initialAttr();
        c.next(next);
        const int xf = attrMerge(b.book(), base, next, c.mode);
        ASSERT_GE(xf, 21);
        // The merge returns only a number, so the result is looked up through the table.
        EXPECT_TRUE(c.check(attrOfXf(b.book(), xf)));
        // The same merge finds the same entry.
        EXPECT_EQ(attrMerge(b.book(), base, next, c.mode), xf);
    }
}

// Writing a value asks for an XF, but the cell may already have one. With the mode off, the
// default XF 15 keeps the cell's own and any other look is merged over it; with the mode on, or
// when the exact XF is asked for, the requested number is used as it is.
TEST(AttrTable, ValueOverCellKeepsOrCombinesItsXf) {
    AttrModeGuard guard;
    TempBook b(97);
    Book& book = b.book();
    Sheet& sheet = b.sheet();
    CellAttr topped = initialAttr();
    topped.topStyle = 1;
    CellAttr bottomed = initialAttr();
    bottomed.bottomStyle = 2;
    const int top = getAttrNo2(b.handle(), topped);
    const int bottom = getAttrNo2(b.handle(), bottomed);
    // Adds looks until XF 30 exists. Two were added above, so the size starts at 23, and using the
    // size as the font makes every look new. A repeated look would not grow the table and the loop
    // would not end.
    while (static_cast<int>(book.xfs.size()) <= 30) getAttrNo2(b.handle(), [&] {
        CellAttr a = initialAttr();
        a.font = static_cast<int16_t>(book.xfs.size());
        return a;
    }());
    putCell(sheet, 0, 0, 30);
    putCell(sheet, 5, 5, top);

    setAttributeMode(false);
    EXPECT_EQ(resolveCellXf(book, sheet, 0, 0, 15, true), 30);
    EXPECT_EQ(resolveCellXf(book, sheet, 0, 0, 30, true), 30);
    EXPECT_EQ(resolveCellXf(book, sheet, 0, 0, 15, false), 15);  // exact XF
    // The cell at (5, 5) has only a top line and the requested XF only a bottom line; the result
    // must have both.
    const int combined = resolveCellXf(book, sheet, 5, 5, bottom, true);
    const CellAttr c = attrOfXf(book, combined);
    EXPECT_EQ(c.topStyle, 1);
    EXPECT_EQ(c.bottomStyle, 2);
    setAttributeMode(true);
    // The same request gave 30 with the mode off.
    EXPECT_EQ(resolveCellXf(book, sheet, 0, 0, 15, true), 15);
    EXPECT_EQ(resolveCellXf(book, sheet, 5, 5, bottom, true), bottom);
}

// Resolving an XF also widens the sheet's key range to take in the cell about to be written.
TEST(AttrTable, ValueOutsideTheWrittenRangeIsNotCombinedAndGrowsIt) {
    AttrModeGuard guard;
    setAttributeMode(false);
    TempBook b(95);
    Sheet& sheet = b.sheet();
    // The sheet is still empty, so there is nothing to combine with and 22 comes back as passed.
    EXPECT_EQ(resolveCellXf(b.book(), sheet, 3, 2, 22, true), 22);
    // Column plus 256 times row: 3 + 512 = 515. The first cell sets both ends of the range.
    EXPECT_EQ(sheet.minKey, 3 + 2 * 256);
    EXPECT_EQ(sheet.maxKey, 3 + 2 * 256);
    EXPECT_EQ(resolveCellXf(b.book(), sheet, 1, 7, 15, true), 15);
    // 1 + 7 * 256 = 1793 moves only the upper end.
    EXPECT_EQ(sheet.maxKey, 1 + 7 * 256);
}

// A cell without a record takes its XF from the row format, then from the column format, and
// otherwise gets 15.
TEST(AttrTable, RowAndColumnFormatsGiveTheDefaultXf) {
    TempBook b(97);
    Sheet& sheet = b.sheet();
    // 0x0180 contains the format flag 0x0080. Only the low 12 bits are the XF, so 0x112C gives
    // 0x12C, which is 300.
    putRowFormat(sheet, 4, 0x0180, 0x1000 | 300);  // high bits are not part of the XF
    putRowFormat(sheet, 6, 0x0100, 300);           // no format flag
    // The flag is set, but the row names the plain default XF 15, so a column format still
    // applies.
    putRowFormat(sheet, 8, 0x0080, 15);
    putColumnFormat(sheet, 2, 3, 40);
    struct Case {
        int col, row, xf;
    };
    // At (2, 4) the row wins over the column. At (2, 6) the row has no flag and at (3, 8) it names
    // 15, so the column's 40 is used. At (4, 8) neither gives anything.
    const Case cases[] = {{0, 4, 300}, {2, 4, 300}, {0, 6, 15}, {2, 6, 40}, {3, 8, 40}, {4, 8, 15}, {2, 0, 40}};
    for (const Case& c : cases) {
        // Puts column and row into one number: 2004 is column 2, row 4.
        SCOPED_TRACE(c.col * 1000 + c.row);
        EXPECT_EQ(defaultXfAt(sheet, c.col, c.row), c.xf);
        // Asking for 15 on an empty cell must give the same XF as the direct query.
        EXPECT_EQ(resolveCellXf(b.book(), sheet, c.col, c.row, 15, true), c.xf);
    }
}

// Pins the error codes: -33 for a null array, -2 and -3 for the book, -4 for the sheet, -32 for a
// cell outside the sheet.
TEST(AttrTable, ApiErrors) {
    TempBook b(95);
    short raw[25];
    XM_InitAttr(raw);
    EXPECT_EQ(XM_InitAttr(nullptr), -33);
    EXPECT_EQ(XM_GetAttrNo2(b.handle(), nullptr), -33);
    EXPECT_EQ(XM_SetAttr2(b.handle(), 0, 0, 0, nullptr), -33);
    EXPECT_EQ(XM_SetAttrExt2(b.handle(), 0, 0, 0, 1, 1, nullptr), -33);
    EXPECT_EQ(XM_GetAttrNo2(32, raw), -2);
    EXPECT_EQ(XM_GetAttrNo(-1, 0, 0, 0, 0, 0), -2);
    // The cell calls answer -3 for a number that can never be a book, where the look calls above
    // answer -2.
    EXPECT_EQ(XM_SetAttr(32, 0, 0, 0, 21), -3);
    EXPECT_EQ(XM_SetAttr(b.handle(), 2, 0, 0, 21), -4);
    EXPECT_EQ(XM_SetAttr(b.handle(), 0, 256, 0, 21), -32);
    // A BIFF5 sheet has rows 0 to 16383 and columns 0 to 255, so both values are the first ones
    // outside.
    EXPECT_EQ(XM_SetAttr(b.handle(), 0, 0, 16384, 21), -32);
    EXPECT_EQ(XM_SetAttr2(b.handle(), 0, -1, 0, raw), -32);
    // Kept before closing, because the calls below need the number of a book that is no longer
    // open.
    const int handle = b.handle();
    b.close();
    EXPECT_EQ(XM_GetAttrNo2(handle, raw), -3);
    EXPECT_EQ(XM_GetAttrNo(handle, 0, 0, 0, 0, 0), -3);
    EXPECT_EQ(XM_SetAttr(handle, 0, 0, 0, 21), -3);
}

// Sets looks on single cells and follows the cell's XF after each step. The steps build on each
// other: cell (3, 1) gets a line, then a fill, then loses the line, then the fill.
TEST(AttrTable, OneCellGetsABlankOrANewXf) {
    AttrModeGuard guard;
    setAttributeMode(false);
    TempBook b(97);
    Book& book = b.book();
    Sheet& sheet = b.sheet();
    CellAttr top = initialAttr();
    top.topStyle = 2;
    CellAttr fill = initialAttr();
    fill.backColor = 12;

    // A new cell becomes a blank cell.
    ASSERT_EQ(XM_SetAttr2(b.handle(), 0, 3, 1, top.fields()), 0);
    StoredRecord* r = sheet.cells.find(1, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->opcode(), op::BLANK);
    EXPECT_EQ(attrOfXf(book, cellXf(sheet, 3, 1)).topStyle, 2);
    // Column 3, row 1: 3 + 256 = 259. A blank cell counts as written.
    EXPECT_EQ(sheet.minKey, 3 + 256);
    EXPECT_EQ(sheet.maxKey, 3 + 256);

    // Merging keeps the edge; replacing with a negative XF drops it.
    const int fillXf = getAttrNo2(b.handle(), fill);
    ASSERT_EQ(XM_SetAttr(b.handle(), 0, 3, 1, fillXf), 0);
    CellAttr merged = attrOfXf(book, cellXf(sheet, 3, 1));
    EXPECT_EQ(merged.topStyle, 2);
    EXPECT_EQ(merged.backColor, 12);
    // The minus sign is only the request to replace; the XF used is its absolute value.
    ASSERT_EQ(XM_SetAttr(b.handle(), 0, 3, 1, -fillXf), 0);
    CellAttr replaced = attrOfXf(book, cellXf(sheet, 3, 1));
    EXPECT_EQ(replaced.topStyle, 0);
    EXPECT_EQ(replaced.backColor, 12);

    // A value cell keeps its value; the attribute mode makes the call replace.
    putCell(sheet, 0, 0, 21);
    ASSERT_EQ(XM_SetAttr2(b.handle(), 0, 0, 0, top.fields()), 0);
    EXPECT_EQ(sheet.cells.find(0, 0)->opcode(), op::NUMBER);
    setAttributeMode(true);
    // The same call merged while the mode was off; now the line set just before is dropped.
    ASSERT_EQ(XM_SetAttr2(b.handle(), 0, 0, 0, fill.fields()), 0);
    EXPECT_EQ(attrOfXf(book, cellXf(sheet, 0, 0)).topStyle, 0);

    // Removing a fill with an explicit background colour 0.
    setAttributeMode(false);
    // 0 asks for the fill to be removed, while the initial -1 would leave the fill 12 as it is.
    CellAttr noFill = initialAttr();
    noFill.backColor = 0;
    ASSERT_EQ(XM_SetAttr2(b.handle(), 0, 3, 1, noFill.fields()), 0);
    EXPECT_EQ(attrOfXf(book, cellXf(sheet, 3, 1)).pattern, 0);
    // 65 is the automatic background, which stands for no colour chosen.
    EXPECT_EQ(attrOfXf(book, cellXf(sheet, 3, 1)).backColor, 65);
}

// A cell without a record in a formatted row must not lose the row's look when only a line is
// added.
TEST(AttrTable, OneCellInAFormattedRowStartsFromTheRowFormat) {
    TempBook b(97);
    Book& book = b.book();
    Sheet& sheet = b.sheet();
    // Using the table size as font and format makes each look new, so the loop ends, and gives XF
    // n the format n. XF 300 therefore has format 300, which the last check relies on.
    while (book.xfs.size() <= 300) {
        CellAttr a = initialAttr();
        a.font = static_cast<int16_t>(book.xfs.size() % 2000);
        a.format = static_cast<int16_t>(book.xfs.size());
        getAttrNo2(b.handle(), a);
    }
    putRowFormat(sheet, 9, 0x0080, 300);
    CellAttr top = initialAttr();
    top.topStyle = 1;
    // Nothing is stored at column 2, row 9, so the merge starts from the look of the row's XF 300.
    ASSERT_EQ(XM_SetAttr2(b.handle(), 0, 2, 9, top.fields()), 0);
    CellAttr got = attrOfXf(book, cellXf(sheet, 2, 9));
    EXPECT_EQ(got.topStyle, 1);
    EXPECT_EQ(got.format, 300);  // from XF 300's look
}
