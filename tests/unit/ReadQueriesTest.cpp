// Cell values, extents, widths, heights and page set-up of read books.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "core/reader/ReadState.h"
#include "xlsqrb2.h"

using namespace testing_support;
using xls::ByteWriter;

namespace {

// Writes a built book to disk, opens it for reading and closes it again on leaving scope. Declare
// it after the TempDir it uses, so that the book is closed before the folder object is destroyed.
class Opened {
public:
    Opened(const TempDir& tmp, const BiffBuilder& b, const char* name = "book.xls") {
        path = tmp.path(name);
        // The main stream is called Workbook in BIFF8 files and Book in BIFF5 files. A constructor
        // cannot use ASSERT, so a failed write or open is reported and leaves handle negative.
        EXPECT_TRUE(writeCompound(path, b.biff8() ? "Workbook" : "Book", b.build()));
        handle = XM_ReadOpen(path.c_str());
        EXPECT_GE(handle, 0);
    }
    ~Opened() {
        if (handle >= 0) XM_ReadClose(handle);
    }
    std::string path;
    int handle = -1;
};

// ---- XM_Read on every kind of cell record ----

struct ReadCase {
    // The expected answer for one cell. Status 0 is a value, -7 no value and -8 a cached formula
    // error. Kind 0 is a number, 1 a text, 2 a boolean and -1 nothing.
    int col, row;
    int status, kind;
    double value;
    const char* text;  // UTF-8; null: not checked
};

TEST(ReadCell, EveryKindOfCell) {
    const ReadCase cases[] = {
        {0, 0, 0, 0, 1.25, nullptr},
        {2, 1, 0, 0, 1, nullptr},      // MULRK entries
        {4, 1, 0, 0, 0.07, nullptr},
        {6, 1, 0, 0, -5, nullptr},
        {7, 1, -7, -1, 0, nullptr},    // just past the MULRK
        {1, 1, -7, -1, 0, nullptr},    // just before it
        {1, 2, -7, -1, 0, nullptr},    // blank cells have no value
        {0, 3, 0, 1, 0, "formula text"},
        {1, 3, 0, 0, 3.0, nullptr},
        {3, 3, 0, 2, -1.0, nullptr},   // TRUE
        {4, 3, -8, 1, 2.0, "#DIV/0!"},
        {5, 3, 0, 1, 0, ""},
        {6, 3, 0, 1, 0, "共有"},
        {7, 3, 0, 1, 0, ""},
        {8, 3, 0, 0, 8.0, nullptr},
        {0, 4, 0, 2, -1.0, nullptr},
        {1, 4, 0, 2, 0.0, nullptr},
        {2, 4, 0, 1, 0, "#N/A   "},    // an error cell is a text, not a cached error
        {0, 5, 0, 0, 0x1FFFFFFF, nullptr},
        {2, 5, 0, 0, -123.45, nullptr},
        {0, 6, 0, 1, 0, nullptr},
        {9, 3, -7, -1, 0, nullptr},    // an empty cell in a row with others
        {0, 9, -7, -1, 0, nullptr},    // a row without cells
        {256, 0, -7, -1, 0, nullptr},
        {0, 70000, -7, -1, 0, nullptr},
        {-1, 0, -7, -1, 0, nullptr},
    };
    for (bool biff8 : {true, false}) {
        SCOPED_TRACE(biff8 ? "biff8" : "biff5");
        TempDir tmp;
        Opened book(tmp, cellKindsBook(biff8));
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
            // The cells under test are on sheet 1. Sheet 0 holds a different value at A1, checked
            // after the loop, so a mix-up of sheets is noticed.
            ReadResult r = readAt(book.handle, 1, c.col, c.row);
            EXPECT_EQ(r.status, c.status);
            // Without a value the status is all that is compared; the kind and value columns of
            // those rows are not used.
            if (c.status != 0 && c.status != -8) continue;
            EXPECT_EQ(r.kind, c.kind);
            // A text has no number to compare, except for a cached error, which gives both:
            // #DIV/0! comes with the number 2.
            if (c.kind != 1 || c.status == -8) {
                EXPECT_DOUBLE_EQ(r.value, c.value);
            }
            if (c.text) {
                EXPECT_EQ(utf8(r.text), c.text);
            }
        }
        EXPECT_EQ(readAt(book.handle, 0, 0, 0).value, -1.0);
    }
}

TEST(ReadCell, TextIsCutAndTerminated) {
    TempDir tmp;
    BiffBuilder b(true);
    b.boundSheet("S");
    b.record(0, 0x0204, labelCell(0, 0, 15, std::string(300, 'a'), true));
    // A BIFF8 label built by hand: three characters, then the flag 1 for two bytes per character,
    // then the UTF-16 text.
    Bytes wide = ByteWriter().raw(cellHead(0, 1, 15)).u16(3).u8(1).raw(u16le(u"\u6f22\u5b57\u304b")).take();  // 漢字か
    b.record(0, 0x0204, wide);
    Opened book(tmp, b);
    // The size includes the terminator: 11 bytes leave room for ten letters, and a size of 1 gives
    // an empty text.
    EXPECT_EQ(readAt(book.handle, 0, 0, 0, 11).text, std::string(10, 'a'));
    EXPECT_EQ(readAt(book.handle, 0, 0, 0, 1).text, "");
    EXPECT_EQ(readAt(book.handle, 0, 0, 0, 0).status, 0);  // no room: nothing written
    EXPECT_EQ(readAt(book.handle, 0, 0, 0, 400).text, std::string(300, 'a'));
    // A double-byte character that does not fit is left out whole.
    EXPECT_EQ(readAt(book.handle, 0, 1, 0, 6).text, sjis("漢字"));
    // The three characters take six bytes, and the terminator makes seven. With a size of 6, five
    // bytes are usable, so two characters fit and the odd byte stays unused.
    EXPECT_EQ(readAt(book.handle, 0, 1, 0, 7).text, sjis("漢字か"));
}

TEST(ReadCell, BadHandlesAndSheets) {
    TempDir tmp;
    Opened book(tmp, cellKindsBook(true));
    int kind;
    // Numbers outside the range of handles give -2, while a number in range that has no open book
    // gives -3.
    EXPECT_EQ(XM_Read(32, 0, 0, 0, &kind, nullptr, nullptr, 0), -2);
    EXPECT_EQ(XM_Read(-1, 0, 0, 0, &kind, nullptr, nullptr, 0), -2);
    EXPECT_EQ(XM_Read(book.handle + 1, 0, 0, 0, &kind, nullptr, nullptr, 0), -3);
    // The book has sheets 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(XM_Read(book.handle, 2, 0, 0, &kind, nullptr, nullptr, 0), -34);
    EXPECT_EQ(XM_Read(book.handle, -1, 0, 0, &kind, nullptr, nullptr, 0), -34);
    // A handle opened for writing is in use but cannot be read from, which has its own status, -6.
    int writable = XM_Create97(tmp.path("w.xls").c_str(), 1);
    EXPECT_EQ(XM_Read(writable, 0, 0, 0, &kind, nullptr, nullptr, 0), -6);
    XM_Cancel(writable);
}

// ---- Books our writer made ----

struct Written {
    // One cell to write and later expect. Integers are held in number as well, which is exact
    // because a double can hold every 32-bit int; text is used for Text cells alone.
    int col, row;
    enum { Int, Double, Text } type;
    double number;
    std::string text;  // code page 932
};

std::vector<Written> writtenCells(bool biff8) {
    // Keep this list in row order, and in column order within a row: the iterator check compares
    // it with the sheet index by index. The long text has 300 characters in BIFF8, but 255 in
    // BIFF5, which is as long as that format keeps.
    std::vector<Written> cells = {
        {0, 0, Written::Text, 0, "Name"},
        {1, 0, Written::Text, 0, sjis("数量")},
        {2, 0, Written::Text, 0, std::string(biff8 ? 300 : 255, 'x')},
        {0, 1, Written::Int, 100, ""},
        {1, 1, Written::Int, -536870912, ""},
        {2, 1, Written::Int, 2000000000, ""},
        {3, 1, Written::Double, 1.25, ""},
        {4, 1, Written::Double, -1.5e-7, ""},
        {5, 1, Written::Double, 123456789.123, ""},
        {255, 2, Written::Text, 0, sjis("右端")},
    };
    // Rows over several blocks, some far apart.
    for (int r = 10; r < 200; r += 3) cells.push_back({r % 7, r, Written::Int, static_cast<double>(r), ""});
    // The last row the format has, so the extent has to reach 65536 or 16384 rows.
    cells.push_back({9, biff8 ? 65535 : 16383, Written::Text, 0, "last row"});
    return cells;
}

// Makes three sheets: the full list on the first, one cell on the second and nothing on the third,
// so that tests can ask about each of these cases.
std::string writeOwnBook(const TempDir& tmp, bool biff8) {
    std::string path = tmp.path(biff8 ? "own8.xls" : "own5.xls");
    int h = biff8 ? XM_Create97(path.c_str(), 3) : XM_Create(path.c_str(), 3);
    EXPECT_GE(h, 0);
    for (const auto& c : writtenCells(biff8)) {
        int r = c.type == Written::Text  ? XM_WriteStr(h, 0, c.col, c.row, c.text.c_str())
                : c.type == Written::Int ? XM_WriteInt(h, 0, c.col, c.row, static_cast<int>(c.number))
                                         : XM_WriteDouble(h, 0, c.col, c.row, c.number);
        EXPECT_EQ(r, 0);
    }
    EXPECT_EQ(XM_WriteStr(h, 1, 0, 0, "second"), 0);
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

// The parameter chooses the format: true for BIFF8, false for BIFF5.
class OwnBooks : public ::testing::TestWithParam<bool> {};

TEST_P(OwnBooks, EveryCellReadsBack) {
    const bool biff8 = GetParam();
    TempDir tmp;
    int h = XM_ReadOpen(writeOwnBook(tmp, biff8).c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_GetVersion(h), biff8 ? 1 : 0);
    for (const auto& c : writtenCells(biff8)) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        ReadResult r = readAt(h, 0, c.col, c.row);
        ASSERT_EQ(r.status, 0);
        if (c.type == Written::Text) {
            EXPECT_EQ(r.kind, 1);
            EXPECT_EQ(r.text, c.text);
        } else {
            EXPECT_EQ(r.kind, 0);
            // Exact equality is meant here: a stored number must come back with the same bits,
            // whether it went out as a short integer or as a full double.
            EXPECT_EQ(r.value, c.number);
        }
    }
    // Empty cells: in a row with others, in a row without, above and below the rows.
    EXPECT_EQ(readAt(h, 0, 6, 1).status, -7);
    // Row 11 lies between the written rows 10 and 13, and row 5 between 2 and 10, so both fall
    // inside the used range but hold no cells.
    EXPECT_EQ(readAt(h, 0, 0, 11).status, -7);
    EXPECT_EQ(readAt(h, 0, 0, 5).status, -7);
    EXPECT_EQ(readAt(h, 1, 0, 1).status, -7);
    EXPECT_EQ(readAt(h, 2, 0, 0).status, -7);  // a sheet without rows
    EXPECT_EQ(readAt(h, 1, 0, 0).text, "second");
    // The row blocks of our files hold together: no walk was needed.
    const auto& caches = xls::BookTable::instance().find(h)->file->readState->sheets;
    // These flags mean something only after the reads above, which are what fill the cache. A walk
    // would still find every cell, so without this check a broken row block in our own files would
    // go unnoticed.
    EXPECT_TRUE(caches[0].hasIndex);
    EXPECT_FALSE(caches[0].indexBroken);
    EXPECT_FALSE(caches[0].walked);

    // The iterator meets the same cells in row order.
    auto cells = iterateSheet(h, 0);
    auto written = writtenCells(biff8);
    // Equal sizes are needed before both lists are indexed together.
    ASSERT_EQ(cells.size(), written.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const Written& w = written[i];
        SCOPED_TRACE(testing::Message() << w.col << "," << w.row);
        EXPECT_EQ(cells[i].col, w.col);
        EXPECT_EQ(cells[i].row, w.row);
        // The cells were written without a look of their own, which gives them the default cell
        // format, 15.
        EXPECT_EQ(cells[i].xf, 15);
        if (w.type == Written::Text) {
            EXPECT_EQ(cells[i].kind, 1);
            EXPECT_EQ(cells[i].text, utf8(w.text));
        } else {
            EXPECT_EQ(cells[i].number, w.number);
            // Integers that fit an RK come in the short form.
            if (w.type == Written::Int && std::abs(w.number) < (1 << 29)) {
                // 2000000000 is too large for this branch. -536870912 is left out too, because its
                // absolute value equals 1 << 29 and the comparison is strict.
                EXPECT_EQ(cells[i].kind, 3);
                EXPECT_EQ(cells[i].integer, static_cast<int>(w.number));
            }
        }
    }

    int cols = -1, rows = -1;
    EXPECT_EQ(XM_GetMaxData(h, 0, &cols, &rows), 0);
    // The extent is a count, the last index plus one: the cell in column 255 makes it 256. A sheet
    // without cells gives 0 and 0.
    EXPECT_EQ(cols, 256);
    EXPECT_EQ(rows, biff8 ? 65536 : 16384);
    EXPECT_EQ(XM_GetMaxData(h, 1, &cols, &rows), 0);
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(XM_GetMaxData(h, 2, &cols, &rows), 0);
    EXPECT_EQ(cols, 0);
    EXPECT_EQ(rows, 0);
    // Sheet 3 is one past the last and gives -1, while an index further out gives 1.
    EXPECT_EQ(XM_GetMaxData(h, 3, &cols, &rows), -1);
    EXPECT_EQ(XM_GetMaxData(h, 4, &cols, &rows), 1);

    char name[32];
    EXPECT_EQ(XM_GetSheetName(h, 2, name, sizeof name), 0);
    EXPECT_STREQ(name, "Sheet3");
    // No column has a width of its own in this book, so the first and the last both give the
    // default.
    EXPECT_EQ(XM_GetColWidth(h, 0, 0), 2208);
    EXPECT_EQ(XM_GetColWidth(h, 0, 255), 2208);
    EXPECT_EQ(XM_GetRowHeight(h, 0, 0), 13.5);
    EXPECT_EQ(XM_GetRowHeight(h, 0, 11), 13.5);

    int paper = 0, scale = 0, options = 0, margins[4] = {};
    EXPECT_EQ(XM_GetPageMode(h, 0, &paper, &scale, &options, margins), 0);
    EXPECT_EQ(paper, 9);
    EXPECT_EQ(scale, 100);
    EXPECT_EQ(options & 0x0002, 0x0002);  // portrait
    // Margins come in millimetres, in the order left, top, right, bottom.
    EXPECT_EQ(margins[0], 20);
    EXPECT_EQ(margins[1], 25);
    EXPECT_EQ(margins[2], 20);
    EXPECT_EQ(margins[3], 25);
    EXPECT_EQ(XM_ReadClose(h), 0);
}

// Row blocks whose DBCELL offsets, back distances or INDEX positions lead
// elsewhere: every cell is still found, by the block or by a walk.
TEST_P(OwnBooks, BrokenRowBlocksStillFindEveryCell) {
    const bool biff8 = GetParam();
    TempDir tmp;
    const std::string path = writeOwnBook(tmp, biff8);
    std::string stream;
    // The sound stream is read once, and each kind of damage starts from a fresh copy, so faults
    // do not add up.
    const Bytes good = readWorkbookStream(path, &stream);
    // One field to overwrite: width bytes at offset in the data of every record with this opcode,
    // on all sheets, lowest byte first.
    struct Damage {
        const char* name;
        uint16_t opcode;
        size_t offset;  // inside the record's data
        uint32_t value;
        int width;
    };
    // INDEX has 4-byte row fields in BIFF8 and 2-byte ones in BIFF5, so the end of the row range
    // is at offset 8 or 6, and the list of block positions starts at 16 or 12.
    const Damage damages[] = {
        {"DBCELL offsets", 0x00D7, 4, 0xFFFF, 2},
        {"second DBCELL offset", 0x00D7, 6, 0x1234, 2},
        {"DBCELL back distance", 0x00D7, 0, 0x7FFFFFFF, 4},
        {"DBCELL back distance into the head", 0x00D7, 0, 24, 4},
        {"INDEX position", 0x020B, biff8 ? 16u : 12u, 40, 4},
        {"INDEX row range cut short", 0x020B, biff8 ? 8u : 6u, 2, biff8 ? 4 : 2},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes bad = good;
        int hits = 0;
        // Each record is a 2-byte opcode, a 2-byte length and then the data, so the next one
        // starts at 4 plus the length.
        for (size_t at = 0; at + 4 <= bad.size(); at += 4u + xls::getU16(&bad[at + 2])) {
            // A record too short for the field is skipped. The second DBCELL offset, for example,
            // needs 8 bytes of data, which a block with a single row may not have.
            if (xls::getU16(&bad[at]) != d.opcode || d.offset + static_cast<size_t>(d.width) > xls::getU16(&bad[at + 2])) continue;
            for (int b = 0; b < d.width; ++b) bad[at + 4 + d.offset + static_cast<size_t>(b)] = static_cast<uint8_t>(d.value >> (8 * b));
            ++hits;
        }
        // Without a hit the file would be undamaged and the reads below would prove nothing.
        ASSERT_GT(hits, 0);
        const std::string damaged = tmp.path("damaged.xls");
        ASSERT_TRUE(writeCompound(damaged, stream, bad));
        int h = XM_ReadOpen(damaged.c_str());
        ASSERT_GE(h, 0);
        for (const auto& c : writtenCells(biff8)) {
            ReadResult r = readAt(h, 0, c.col, c.row);
            // The INDEX's row range is believed: rows past it have no cells.
            if (d.opcode == 0x020B && d.value == 2 && c.row >= 2) {
                // With the end of the range set to 2, rows 0 and 1 can still be read and all later
                // rows count as empty.
                EXPECT_EQ(r.status, -7);
                continue;
            }
            ASSERT_EQ(r.status, 0) << c.col << "," << c.row;
            if (c.type == Written::Text) {
                EXPECT_EQ(r.text, c.text);
            } else {
                EXPECT_EQ(r.value, c.number);
            }
        }
        // Damage must not produce a value in an empty cell either.
        EXPECT_EQ(readAt(h, 0, 6, 1).status, -7);
        // Each round writes to the same file name, so the book has to be closed before the next
        // one.
        XM_ReadClose(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, OwnBooks, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "biff8" : "biff5"; });

// ---- Column widths and row heights ----

Bytes colInfo(int first, int last, int width, int options) {
    // The fields of COLINFO: first and last column, width in 1/256 of a character, cell format,
    // options (bit 0 hides the columns) and a reserved word.
    return ByteWriter().u16(static_cast<uint32_t>(first)).u16(static_cast<uint32_t>(last)).u16(static_cast<uint32_t>(width))
        .u16(15).u16(static_cast<uint32_t>(options)).u16(0).take();
}
Bytes rowRecord(int row, int height, int options) {
    // The fields of ROW: row, first column, last column plus one, height in twips, two unused
    // words, options and cell format. Bit 0x0020 of the options hides the row, so 0x0160 is 0x0140
    // with the row hidden.
    return ByteWriter().u16(static_cast<uint32_t>(row)).u16(0).u16(1).u16(static_cast<uint32_t>(height)).u16(0).u16(0)
        .u16(static_cast<uint32_t>(options)).u16(15).take();
}
// A record's data made of a single 2-byte value, as the two default width records need.
Bytes word(int v) { return ByteWriter().u16(static_cast<uint32_t>(v)).take(); }

// Sheet 0: COLINFO for 0, 1 (hidden), 3..5, 9; rows 0 (300 twips), 2
// (hidden), 5 (600), default 320. Sheet 1: nothing. Sheet 2: STANDARDWIDTH
// at the end, as our writer puts it. Sheet 3: STANDARDWIDTH before COLINFO.
BiffBuilder sizesBook(bool biff8) {
    BiffBuilder b(biff8);
    b.boundSheet("Sizes").boundSheet("Plain").boundSheet("Tail").boundSheet("Head");
    b.record(0, 0x0225, ByteWriter().u16(0).u16(320).take());
    b.record(0, 0x0055, word(8));
    b.record(0, 0x007D, colInfo(0, 0, 5000, 0));
    b.record(0, 0x007D, colInfo(1, 1, 4000, 1));
    b.record(0, 0x007D, colInfo(3, 5, 3000, 0));
    b.record(0, 0x007D, colInfo(9, 9, 100, 0));
    b.record(0, 0x0208, rowRecord(0, 300, 0x0140));
    // The hidden bit wins over the stored height: this row reads as 0, not as 255 twips.
    b.record(0, 0x0208, rowRecord(2, 255, 0x0160));
    // The top bit of the height word is a flag, not part of the height. Unless it is masked off,
    // the row would not read as 600 twips.
    b.record(0, 0x0208, rowRecord(5, 600 | 0x8000, 0x0140));
    b.record(0, 0x0203, numberCell(0, 0, 15, 1));
    b.record(0, 0x0203, numberCell(5, 0, 15, 2));
    b.record(1, 0x0203, numberCell(0, 0, 15, 3));
    b.record(2, 0x007D, colInfo(2, 2, 1234, 0));
    b.record(2, 0x0203, numberCell(0, 0, 15, 4));
    // This comes after the cells, so the reader has to look past them before it can answer for a
    // column without a COLINFO.
    b.record(2, 0x0099, word(3000));
    b.record(3, 0x0099, word(2500));
    b.record(3, 0x007D, colInfo(4, 4, 999, 0));
    return b;
}

int widthOf(int h, int sheet, int col) { return XM_GetColWidth(h, sheet, col); }

TEST(ColWidth, InAnyOrder) {
    for (bool biff8 : {true, false}) {
        TempDir tmp;
        Opened book(tmp, sizesBook(biff8));
        const int h = book.handle;
        // Column 1 is hidden and gives 0. Columns 2, 6 and 255 lie outside every COLINFO range and
        // give the default; 4 is inside the range 3 to 5.
        const std::map<int, int> expected = {{0, 5000}, {1, 0}, {2, 2208}, {3, 3000}, {4, 3000}, {5, 3000},
                                             {6, 2208}, {9, 100}, {255, 2208}};
        // Ascending, descending, then jumping about.
        for (auto [col, width] : expected) EXPECT_EQ(widthOf(h, 0, col), width) << col;
        // Going backwards shows that an answer does not depend on an earlier question about a
        // lower column.
        for (auto it = expected.rbegin(); it != expected.rend(); ++it) EXPECT_EQ(widthOf(h, 0, it->first), it->second) << it->first;
        for (int col : {4, 0, 9, 1, 5, 3, 0, 6}) EXPECT_EQ(widthOf(h, 0, col), expected.at(col)) << col;
        // Another sheet in between.
        EXPECT_EQ(widthOf(h, 0, 5), 3000);
        // The same column on another sheet has to give that sheet's default, and the next question
        // about sheet 0 must not be answered from sheet 1.
        EXPECT_EQ(widthOf(h, 1, 5), 2208);
        EXPECT_EQ(widthOf(h, 0, 3), 3000);
        // STANDARDWIDTH wherever the sheet holds it.
        EXPECT_EQ(widthOf(h, 2, 2), 1234);
        // Column 0 has no COLINFO, so the standard width applies, while column 2 above keeps its
        // own.
        EXPECT_EQ(widthOf(h, 2, 0), 3000);
        EXPECT_EQ(widthOf(h, 3, 4), 999);
        EXPECT_EQ(widthOf(h, 3, 5), 2500);
        // Bad columns and sheets.
        EXPECT_EQ(widthOf(h, 0, 256), -32);
        EXPECT_EQ(widthOf(h, 0, -1), -32);
        // The book has four sheets: index 4 is just past the last and gives -1, and 5 is further
        // out and gives 1.
        EXPECT_EQ(widthOf(h, 5, 0), 1);
        EXPECT_EQ(widthOf(h, 4, 0), -1);
        EXPECT_EQ(widthOf(h + 1, 0, 0), -3);
        // Here a number outside the handle range gives -3 as well, unlike XM_Read, which answers
        // -2.
        EXPECT_EQ(widthOf(99, 0, 0), -3);
    }
}

TEST(RowHeight, InAnyOrder) {
    for (bool biff8 : {true, false}) {
        TempDir tmp;
        Opened book(tmp, sizesBook(biff8));
        const int h = book.handle;
        // Heights are in points, a twentieth of the stored twips: 300 gives 15, 600 gives 30 and
        // the default 320 gives 16. The hidden row 2 gives 0.
        const std::map<int, double> expected = {{0, 15.0}, {1, 16.0}, {2, 0.0}, {3, 16.0}, {5, 30.0}, {6, 16.0}, {65535, 16.0}};
        for (auto [row, height] : expected) EXPECT_EQ(XM_GetRowHeight(h, 0, row), height) << row;
        for (auto it = expected.rbegin(); it != expected.rend(); ++it) EXPECT_EQ(XM_GetRowHeight(h, 0, it->first), it->second);
        EXPECT_EQ(XM_GetRowHeight(h, 1, 0), 13.5);  // no DEFAULTROWHEIGHT, no ROW
        EXPECT_EQ(XM_GetRowHeight(h, 0, 5), 30.0);
        // Errors come back through the same double as the height, as negative numbers or 1.
        EXPECT_EQ(XM_GetRowHeight(h, 5, 0), 1.0);
        EXPECT_EQ(XM_GetRowHeight(h, 4, 0), -1.0);
        EXPECT_EQ(XM_GetRowHeight(h + 1, 0, 0), -3.0);
    }
}

TEST(RowHeight, OwnBookWithHeightsOverManyBlocks) {
    TempDir tmp;
    std::string path = tmp.path("rows.xls");
    int w = XM_Create97(path.c_str(), 1);
    // Odd rows get no cell, so the questions below also fall on gaps inside the row blocks.
    for (int r = 0; r < 500; r += 2) XM_WriteInt(w, 0, 0, r, r);
    ASSERT_EQ(XM_Close(w), 0);
    // Heights written as ROW records of the blocks: patch two of them.
    std::string stream;
    Bytes bytes = readWorkbookStream(path, &stream);
    int patched = 0;
    // The patches change bytes in place and keep every length, so the positions stored in the
    // INDEX and DBCELL records still hold.
    for (size_t at = 0; at + 4 <= bytes.size();) {
        uint16_t op = xls::getU16(&bytes[at]), len = xls::getU16(&bytes[at + 2]);
        if (op == 0x0208) {
            int row = xls::getU16(&bytes[at + 4]);
            // Height is at offset 6 of the ROW data: 400 twips are 20 points. The options are at
            // offset 12, where 0x0160 hides the row.
            if (row == 100) xls::putU16(&bytes[at + 4 + 6], 400), ++patched;
            if (row == 402) xls::putU16(&bytes[at + 4 + 12], 0x0160), ++patched;
        }
        at += 4u + len;
    }
    // Both rows must have been found, or the file would still hold default heights.
    ASSERT_EQ(patched, 2);
    ASSERT_TRUE(writeCompound(path, stream, bytes));
    int h = XM_ReadOpen(path.c_str());
    ASSERT_GE(h, 0);
    // The last written row is 498, so this also asks about rows past the end, which take the
    // default height.
    for (int r = 0; r < 520; ++r) {
        double want = r == 100 ? 20.0 : r == 402 ? 0.0 : 13.5;
        ASSERT_EQ(XM_GetRowHeight(h, 0, r), want) << r;
    }
    EXPECT_EQ(XM_GetRowHeight(h, 0, 402), 0.0);
    EXPECT_EQ(XM_GetRowHeight(h, 0, 100), 20.0);
    // The heights have to be found through the row blocks; a walk over the whole sheet would give
    // the same answers and hide a fault in that path.
    EXPECT_FALSE(xls::BookTable::instance().find(h)->file->readState->sheets[0].walked);
    XM_ReadClose(h);
}

// Writers leave DIMENSIONS too small (Apache POI's SimpleWithColours.xls
// claims no column at all): the extent still covers every cell.
TEST(MaxData, CoversCellsTheDimensionsLeaveOut) {
    struct Claim {
        uint32_t rows, cols;  // last + 1 as the record gives them
        int wantCols, wantRows;
    };
    // The cells fill 6 columns and 3 rows. The result is the larger of claim and cells in each
    // direction: a claim of 2 rows and 3 columns still gives 6 and 3, while 10 rows and 9 columns
    // are kept as claimed.
    for (const Claim& claim : {Claim{3, 0, 6, 3}, Claim{0, 0, 6, 3}, Claim{2, 3, 6, 3}, Claim{10, 9, 9, 10}}) {
        for (bool biff8 : {true, false}) {
            SCOPED_TRACE(testing::Message() << claim.rows << " rows, " << claim.cols << " columns, biff8 " << biff8);
            BiffBuilder b(biff8);
            b.boundSheet("S");
            ByteWriter dims;
            // The first and last row are 4 bytes each in BIFF8 and 2 in BIFF5; the column fields
            // that follow are 2 bytes in both.
            if (biff8) dims.u32(0).u32(claim.rows);
            else dims.u16(0).u16(claim.rows);
            b.record(0, 0x0200, dims.u16(0).u16(claim.cols).u16(0).take());
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 6; ++col) b.record(0, 0x0203, numberCell(row, col, 15, row * 10 + col));
            TempDir tmp;
            Opened book(tmp, b);
            int cols = -1, rows = -1;
            EXPECT_EQ(XM_GetMaxData(book.handle, 0, &cols, &rows), 0);
            EXPECT_EQ(cols, claim.wantCols);
            EXPECT_EQ(rows, claim.wantRows);
        }
    }
}

// Our own books: the ROW records found through the INDEX agree with
// DIMENSIONS, so the extent needs no pass over the cells; the order and the
// standard width take one pass over their headers, never the whole walk.
// Where the ROW records and DIMENSIONS disagree, the cells decide.
TEST(MaxData, FromTheRowRecordsWhenTheyAgreeWithTheDimensions) {
    enum class Patch { None, DimensionsShort, DimensionsLong, RowShort, RowLong };
    // One patch, the extent expected after it, and whether finding that extent has to scan the
    // cells.
    struct Case {
        Patch patch;
        int wantCols, wantRows;
        bool cellsLookedAt;
    };
    const Case cases[] = {
        {Patch::None, 6, 3000, false},
        {Patch::DimensionsShort, 6, 3000, true},   // cells beyond DIMENSIONS still count
        {Patch::DimensionsLong, 9, 3000, true},    // DIMENSIONS may claim more than the cells
        {Patch::RowShort, 6, 3000, true},        // no ROW record reaches the last column
        {Patch::RowLong, 6, 3000, true},
    };
    TempDir tmp;
    std::string path = tmp.path("rows.xls");
    int w = XM_Create97(path.c_str(), 1);
    for (int r = 0; r < 3000; ++r) {
        XM_WriteStr(w, 0, 0, r, ("text " + std::to_string(r % 50)).c_str());
        // The numbers move through columns 2 to 5, so the sheet is 6 columns wide, and only rows
        // with r % 4 == 3 reach the last column.
        XM_WriteDouble(w, 0, 2 + r % 4, r, r * 0.25);
    }
    ASSERT_EQ(XM_Close(w), 0);
    std::string stream;
    const Bytes written = readWorkbookStream(path, &stream);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.patch));
        Bytes bytes = written;
        int patched = 0;
        for (size_t at = 0; at + 4 <= bytes.size();) {
            const uint16_t op = xls::getU16(&bytes[at]), len = xls::getU16(&bytes[at + 2]);
            uint8_t* d = &bytes[at + 4];
            // Offset 10 in BIFF8 DIMENSIONS is the last column plus one, after two 4-byte row
            // fields and the 2-byte first column.
            if (op == 0x0200 && c.patch == Patch::DimensionsShort) xls::putU16(d + 10, 3), ++patched;
            if (op == 0x0200 && c.patch == Patch::DimensionsLong) xls::putU16(d + 10, 9), ++patched;
            // Offset 4 of ROW is the last column plus one. Every row that reaches column 5 has it
            // cut from 6 to 5, so no ROW record supports the 6 in DIMENSIONS.
            if (op == 0x0208 && xls::getU16(d) % 4 == 3 && c.patch == Patch::RowShort) xls::putU16(d + 4, 5), ++patched;
            // Row 2000 ends at column 2, since 2000 % 4 is 0. A claim of 7 goes beyond DIMENSIONS,
            // and that single disagreement is enough to make the cells decide.
            if (op == 0x0208 && xls::getU16(d) == 2000 && c.patch == Patch::RowLong) xls::putU16(d + 4, 7), ++patched;
            at += 4u + len;
        }
        // A quarter of the 3000 rows, 750, are cut short; each of the other patches changes one
        // record.
        ASSERT_EQ(patched, c.patch == Patch::None ? 0 : c.patch == Patch::RowShort ? 750 : 1);
        const std::string name = "patched" + std::to_string(static_cast<int>(c.patch)) + ".xls";
        ASSERT_TRUE(writeCompound(tmp.path(name.c_str()), stream, bytes));
        const int h = XM_ReadOpen(tmp.path(name.c_str()).c_str());
        ASSERT_GE(h, 0);
        // Taken by reference before the first question, so the flags can be watched as they
        // change. It must not be used after the close.
        const xls::SheetCache& cache = xls::BookTable::instance().find(h)->file->readState->sheets[0];
        int cols = -1, rows = -1;
        EXPECT_EQ(XM_GetMaxData(h, 0, &cols, &rows), 0);
        EXPECT_EQ(cols, c.wantCols);
        EXPECT_EQ(rows, c.wantRows);
        // Looked at right after the first question, because the calls below scan the cells in any
        // case.
        EXPECT_EQ(cache.cellsScanned, c.cellsLookedAt);
        EXPECT_EQ(XM_GetCellOrder(h, 0), 1);
        EXPECT_EQ(XM_GetColWidth(h, 0, 3), 2208);
        EXPECT_TRUE(cache.cellsScanned);
        EXPECT_FALSE(cache.walked);
        // Asked again after the pass, the answer stays.
        EXPECT_EQ(XM_GetMaxData(h, 0, &cols, &rows), 0);
        // This matters most for the long DIMENSIONS: the pass finds 6 columns of cells, but the
        // answer must stay 9.
        EXPECT_EQ(cols, c.wantCols);
        EXPECT_EQ(rows, c.wantRows);
        XM_ReadClose(h);
    }
}

// A row's height is found through a few of the row blocks, whatever the
// sheet's size; an INDEX whose blocks are not in row order is read whole.
TEST(RowHeight, FromTheBlocksThatHoldTheRow) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "blocks listed backwards" : "blocks as written");
        TempDir tmp;
        std::string path = tmp.path("rows.xls");
        int w = XM_Create97(path.c_str(), 1);
        // A row block holds 32 rows, so 4000 rows make 125 blocks.
        for (int r = 0; r < 4000; ++r) XM_WriteInt(w, 0, 0, r, r);
        XM_SetRowHeight(w, 0, 3000, 25.0);
        // Row 31 is the last row of the first block, which tests the edge between two blocks.
        XM_SetRowHeight(w, 0, 31, 0.0);
        ASSERT_EQ(XM_Close(w), 0);
        if (reversed) {
            std::string stream;
            Bytes bytes = readWorkbookStream(path, &stream);
            int indexes = 0;
            for (size_t at = 0; at + 4 <= bytes.size();) {
                uint16_t op = xls::getU16(&bytes[at]), len = xls::getU16(&bytes[at + 2]);
                if (op == 0x020B) {
                    ++indexes;
                    // The positions start 16 bytes into the BIFF8 INDEX data and take 4 bytes
                    // each, so the rest of the record divided by 4 is the number of blocks.
                    const size_t first = at + 4 + 16, count = (len - 16u) / 4;
                    // Swaps the entries from both ends towards the middle, byte by byte. With 125
                    // entries there are 62 swaps and the middle one stays, so the positions remain
                    // correct but out of row order.
                    for (size_t i = 0; i < count / 2; ++i)
                        for (size_t b = 0; b < 4; ++b) std::swap(bytes[first + 4 * i + b], bytes[first + 4 * (count - 1 - i) + b]);
                }
                at += 4u + len;
            }
            // The book has one sheet and so one INDEX; finding none would leave the blocks in
            // their written order.
            ASSERT_EQ(indexes, 1);
            ASSERT_TRUE(writeCompound(path, stream, bytes));
        }
        int h = XM_ReadOpen(path.c_str());
        ASSERT_GE(h, 0);
        const auto& cache = xls::BookTable::instance().find(h)->file->readState->sheets[0];
        EXPECT_EQ(XM_GetRowHeight(h, 0, 3000), 25.0);
        EXPECT_EQ(XM_GetRowHeight(h, 0, 31), 0.0);
        EXPECT_EQ(XM_GetRowHeight(h, 0, 0), 13.5);
        EXPECT_EQ(XM_GetRowHeight(h, 0, 3999), 13.5);
        // Row 4000 is one past the last block and takes the default height.
        EXPECT_EQ(XM_GetRowHeight(h, 0, 4000), 13.5);
        // Counted after all five questions: they may load at most 40 of the 125 blocks, whereas
        // the reversed list has to be loaded in full.
        if (!reversed) EXPECT_LE(cache.blocks.size(), 40u);
        else EXPECT_EQ(cache.blocks.size(), 125u);
        EXPECT_FALSE(cache.walked);
        XM_ReadClose(h);
    }
}

// ---- Page set-up ----

Bytes setup(int paper, int scale, int options) {
    // The fields of SETUP: paper, scale, first page, pages wide and high to fit, options, two
    // print resolutions, the header and footer margins in inches, and copies.
    return ByteWriter().u16(static_cast<uint32_t>(paper)).u16(static_cast<uint32_t>(scale)).u16(1).u16(1).u16(1)
        .u16(static_cast<uint32_t>(options)).u16(300).u16(300).f64(0.5).f64(0.5).u16(1).take();
}
Bytes inches(double v) { return ByteWriter().f64(v).take(); }

TEST(PageMode, Cases) {
    TempDir tmp;
    BiffBuilder b(true);
    b.boundSheet("Margins").boundSheet("NoPrinter").boundSheet("None").boundSheet("LateSetup");
    // The records are given as left, top, right and bottom, which is the order of the results and
    // not that of the opcodes.
    b.record(0, 0x0026, inches(1.0)).record(0, 0x0028, inches(1.5)).record(0, 0x0027, inches(0.5)).record(0, 0x0029, inches(2.0));
    b.record(0, 0x00A1, setup(8, 75, 0x0000));
    b.record(1, 0x0027, inches(0.25));
    b.record(1, 0x00A1, setup(5, 50, 0x0004));
    // The SETUP stands after a cell, where the search has already stopped.
    b.record(2, 0x0055, word(8)).record(2, 0x0203, numberCell(0, 0, 15, 1)).record(2, 0x00A1, setup(1, 1, 0));
    b.record(3, 0x007D, colInfo(0, 0, 100, 0)).record(3, 0x00A1, setup(9, 80, 0x0002));
    Opened book(tmp, b);
    int paper, scale, options, m[4];
    auto ask = [&](int sheet) {
        // -9 marks a result that was not touched, so the test can tell a cleared value from one
        // left alone.
        paper = scale = options = -9;
        std::fill(m, m + 4, -9);
        return XM_GetPageMode(book.handle, sheet, &paper, &scale, &options, m);
    };
    ASSERT_EQ(ask(0), 0);
    EXPECT_EQ(paper, 8);
    EXPECT_EQ(scale, 75);
    EXPECT_EQ(options, 0);
    EXPECT_EQ(m[0], 25);  // 25.4 mm
    EXPECT_EQ(m[1], 38);  // 38.1
    // Millimetres are cut, not rounded: 12.7 gives 12.
    EXPECT_EQ(m[2], 12);  // 12.7
    EXPECT_EQ(m[3], 50);  // 50.8
    // "No printer settings": A4 at 100 %; margins not given take their defaults.
    ASSERT_EQ(ask(1), 0);
    EXPECT_EQ(paper, 9);
    EXPECT_EQ(scale, 100);
    // The paper and scale of this SETUP are ignored, but its options are still handed back as
    // stored.
    EXPECT_EQ(options, 4);
    EXPECT_EQ(m[0], 20);
    EXPECT_EQ(m[1], 25);
    EXPECT_EQ(m[2], 6);
    EXPECT_EQ(m[3], 25);
    // No SETUP before the cells: nothing but the cleared margins.
    EXPECT_EQ(ask(2), -1);
    // The paper keeps its mark because nothing was stored, while the margins are set to 0 even
    // though the call fails.
    EXPECT_EQ(paper, -9);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[3], 0);
    // A SETUP after the COLINFO records, as xlwt writes it.
    ASSERT_EQ(ask(3), 0);
    EXPECT_EQ(scale, 80);
    EXPECT_EQ(ask(4), -34);
    EXPECT_EQ(XM_GetPageMode(book.handle + 1, 0, &paper, &scale, &options, m), -3);
}

// ---- Looks, fonts and formats of our own books ----

class OwnLooks : public ::testing::TestWithParam<bool> {};

TEST_P(OwnLooks, ReadBackAsWritten) {
    const bool biff8 = GetParam();
    TempDir tmp;
    std::string path = tmp.path("looks.xls");
    int w = biff8 ? XM_Create97(path.c_str(), 1) : XM_Create(path.c_str(), 1);
    ASSERT_GE(w, 0);
    const int arial = XM_FontNo(w, "Arial", 14, 10, 1 | 2 | 8, 1);
    const int mincho = XM_FontNo(w, sjis("ＭＳ 明朝").c_str(), 9.5, 0, 4 | 16, 2);
    const int format = XM_FmtNo(w, sjis("[赤]#,##0.000").c_str());
    ASSERT_GE(arial, 5);
    ASSERT_GE(format, 176);
    short look[25];
    // Fills in the defaults first, since only some fields are set below. The bottom colour, for
    // one, is never set and reads back as 64.
    XM_InitAttr(look);
    look[XA_FONT] = static_cast<short>(arial);
    look[XA_FORMAT] = static_cast<short>(format);
    look[XA_HORZ_ALIGN] = 3;
    look[XA_VERT_ALIGN] = 0;
    look[XA_WRAP_TEXT] = 1;
    look[XA_TOP_STYLE] = 2;
    look[XA_TOP_COLOR] = 10;
    look[XA_BOTTOM_STYLE] = 5;
    look[XA_LEFT_STYLE] = 1;
    look[XA_RIGHT_STYLE] = 7;
    look[XA_RIGHT_COLOR] = 12;
    look[XA_PATTERN] = 1;
    look[XA_BACK_COLOR] = 13;
    // Angle, diagonal lines and shrinking go with BIFF8; BIFF5 has the simpler orientation field
    // in their place.
    if (biff8) {
        look[XA_ROTATION] = 45;
        look[XA_DIAGONAL] = 3;
        look[XA_DIAG_STYLE] = 4;
        look[XA_DIAG_COLOR] = 50;
        look[XA_SHRINK_TO_FIT] = 1;
    } else {
        look[XA_ORIENTATION] = 2;
    }
    const int xf = XM_GetAttrNo2(w, look);
    ASSERT_GE(xf, 21);
    short second[25];
    XM_InitAttr(second);
    // The second look uses a pattern with two explicit colours, so swapped foreground and
    // background colours would show.
    second[XA_HORZ_ALIGN] = 1;
    second[XA_PATTERN] = 3;
    second[XA_PATTERN_COLOR] = 20;
    second[XA_BACK_COLOR] = 30;
    if (biff8) second[XA_INDENT] = 4;
    const int xf2 = XM_GetAttrNo2(w, second);
    XM_WriteStr2(w, 0, 0, 0, "looks", xf);
    XM_WriteStr2(w, 0, 1, 0, "more", xf2);
    ASSERT_EQ(XM_Close(w), 0);

    int h = XM_ReadOpen(path.c_str());
    ASSERT_GE(h, 0);
    short got[25];
    // Marks every field, so that those the reader does not fill can be recognised by -99.
    std::fill(got, got + 25, static_cast<short>(-99));
    ASSERT_EQ(XM_GetAttr(h, xf, got), 0);
    EXPECT_EQ(got[XA_FONT], arial);
    EXPECT_EQ(got[XA_FORMAT], format);
    EXPECT_EQ(got[XA_HORZ_ALIGN], 3);
    EXPECT_EQ(got[XA_VERT_ALIGN], 0);
    EXPECT_EQ(got[XA_WRAP_TEXT], 1);
    EXPECT_EQ(got[XA_TOP_STYLE], 2);
    EXPECT_EQ(got[XA_TOP_COLOR], 10);
    EXPECT_EQ(got[XA_BOTTOM_STYLE], 5);
    EXPECT_EQ(got[XA_BOTTOM_COLOR], 64);
    EXPECT_EQ(got[XA_LEFT_STYLE], 1);
    EXPECT_EQ(got[XA_RIGHT_STYLE], 7);
    EXPECT_EQ(got[XA_RIGHT_COLOR], 12);
    EXPECT_EQ(got[XA_PATTERN], 1);
    EXPECT_EQ(got[XA_BACK_COLOR], 13);
    EXPECT_EQ(got[XA_PATTERN_COLOR], 64);
    EXPECT_EQ(got[XA_PROTECTION], -99);  // not among the fields read
    if (biff8) {
        EXPECT_EQ(got[XA_ROTATION], 45);
        EXPECT_EQ(got[XA_DIAGONAL], 3);
        EXPECT_EQ(got[XA_DIAG_STYLE], 4);
        EXPECT_EQ(got[XA_DIAG_COLOR], 50);
        EXPECT_EQ(got[XA_SHRINK_TO_FIT], 1);
        // Each version fills its own field for turned text and leaves the other's untouched.
        EXPECT_EQ(got[XA_ORIENTATION], -99);
    } else {
        EXPECT_EQ(got[XA_ORIENTATION], 2);
        EXPECT_EQ(got[XA_ROTATION], -99);
    }
    // The array is not reset here. The alignment, pattern and colours checked next all differ from
    // those of the first look, so old values cannot pass.
    ASSERT_EQ(XM_GetAttr(h, xf2, got), 0);
    EXPECT_EQ(got[XA_HORZ_ALIGN], 1);
    EXPECT_EQ(got[XA_PATTERN], 3);
    EXPECT_EQ(got[XA_PATTERN_COLOR], 20);
    EXPECT_EQ(got[XA_BACK_COLOR], 30);
    if (biff8) {
        EXPECT_EQ(got[XA_INDENT], 4);
    }
    // The default cell look for a negative index; nothing for an index past the last.
    ASSERT_EQ(XM_GetAttr(h, -1, got), 0);
    EXPECT_EQ(got[XA_FONT], 0);
    EXPECT_EQ(got[XA_VERT_ALIGN], 2);
    std::fill(got, got + 25, static_cast<short>(-99));
    // The second look was the last one added, so the next index is past the end. The array has to
    // stay as it was.
    EXPECT_EQ(XM_GetAttr(h, xf2 + 1, got), -33);
    EXPECT_EQ(got[XA_FONT], -99);
    EXPECT_EQ(XM_GetAttr(h, 0, nullptr), -34);

    char name[64] = {};
    double points = 0;
    int colour = -1, style = -1, underline = -1;
    ASSERT_EQ(XM_GetFont(h, arial, name, sizeof name, &points, &colour, &style, &underline), 0);
    EXPECT_STREQ(name, "Arial");
    EXPECT_EQ(points, 14.0);
    EXPECT_EQ(colour, 10);
    EXPECT_EQ(style, 1 | 2 | 8);
    EXPECT_EQ(underline, 1);
    std::memset(name, 0, sizeof name);
    ASSERT_EQ(XM_GetFont(h, mincho, name, sizeof name, &points, &colour, &style, &underline), 0);
    EXPECT_EQ(std::string(name), sjis("ＭＳ 明朝"));
    EXPECT_EQ(points, 9.5);
    EXPECT_EQ(colour, 0);  // automatic
    EXPECT_EQ(style, 4 | 16);
    EXPECT_EQ(underline, 2);
    char tiny[4] = {};
    // Four bytes are too few for the name. A font name or format that does not fit gives -31,
    // unlike a cell text, which is cut.
    EXPECT_EQ(XM_GetFont(h, mincho, tiny, sizeof tiny, &points, &colour, &style, &underline), -31);
    // BIFF files have no font with index 4: the numbering goes from 3 to 5. The index is refused
    // although 0 is accepted and more than four fonts exist.
    EXPECT_EQ(XM_GetFont(h, 4, name, sizeof name, &points, &colour, &style, &underline), -33);
    EXPECT_EQ(XM_GetFont(h, 0, name, sizeof name, &points, &colour, &style, &underline), 0);
    EXPECT_EQ(XM_GetFont(h, 99, name, sizeof name, &points, &colour, &style, &underline), -33);

    char text[64] = {};
    ASSERT_EQ(XM_GetFormat(h, format, text, sizeof text), 0);
    // The colour tag went in with its Japanese name and comes back with the English one that the
    // file stores.
    EXPECT_STREQ(text, "[Red]#,##0.000");
    EXPECT_EQ(XM_GetFormat(h, format, text, 5), -31);
    EXPECT_EQ(XM_GetFormat(h, format + 1, text, sizeof text), -33);

    int xfs = 0, formats = 0, fonts = 0;
    ASSERT_EQ(XM_GetAttrCnt(h, &xfs, &formats, &fonts), 0);
    // Indexes start at 0 and xf2 is the last, so the count is one more.
    EXPECT_EQ(xfs, xf2 + 1);
    EXPECT_EQ(fonts, 7);  // five defaults and two more
    EXPECT_EQ(formats, 13);
    EXPECT_EQ(XM_GetAttrCnt(h + 1, &xfs, &formats, &fonts), -3);
    XM_ReadClose(h);
}

INSTANTIATE_TEST_SUITE_P(Versions, OwnLooks, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "biff8" : "biff5"; });

}  // namespace
