// The cell iterator over sheets built record by record, in both versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

using namespace testing_support;
using xls::ByteWriter;
using xls::ByteWriter;

namespace {

struct Expected {
    int col, row, xf, kind;
    double number;
    int integer;
    std::string text;
};

std::vector<Expected> expectedKinds(bool biff8) {
    (void)biff8;
    return {
        {0, 0, 20, 2, 1.25, 0, ""},
        {2, 1, 21, 3, 1, 1, ""},
        {3, 1, 22, 3, 1.5, 1, ""},
        {4, 1, 23, 2, 0.07, 0, ""},
        {5, 1, 24, 3, -2.0, -2, ""},
        {6, 1, 25, 3, -5, -5, ""},
        {0, 2, 30, 0, 0, 0, ""},
        {1, 2, 31, 0, 0, 0, ""},
        {2, 2, 32, 0, 0, 0, ""},
        {0, 3, 40, 1, 0, 0, "formula text"},
        {1, 3, 41, 3, 3.0, 3, ""},
        {2, 3, 42, 2, 0.1, 0, ""},
        {3, 3, 43, 1, 0, 0, "TRUE "},
        {4, 3, 44, 1, 0, 0, "#DIV/0!"},
        {5, 3, 45, 1, 0, 0, ""},
        {6, 3, 46, 1, 0, 0, "共有"},
        {7, 3, 47, 1, 0, 0, ""},
        {8, 3, 48, 2, 8.0, 0, ""},
        {0, 4, 50, 1, 0, 0, "TRUE "},
        {1, 4, 51, 1, 0, 0, "FALSE"},
        {2, 4, 52, 1, 0, 0, "#N/A   "},
        {3, 4, 53, 1, 0, 0, "#NULL! "},
        {0, 5, 60, 3, 0x1FFFFFFF, 0x1FFFFFFF, ""},
        {1, 5, 61, 3, 0, INT_MAX, ""},  // the number is the RK's, checked apart
        {2, 5, 62, 2, -123.45, 0, ""},
        {3, 5, 63, 2, 1e10, 0, ""},
        {4, 5, 64, 3, -1099511627776.0, INT_MIN, ""},
        {0, 6, 70, 1, 0, 0, std::string(300, 'L')},
        {255, 7, 72, 0, 0, 0, ""},
    };
}

class CellIterator : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        BiffBuilder b = cellKindsBook(GetParam());
        path_ = tmp_.path("kinds.xls");
        ASSERT_TRUE(writeCompound(path_, GetParam() ? "Workbook" : "Book", b.build()));
        book_ = XM_ReadOpen(path_.c_str());
        ASSERT_GE(book_, 0);
    }
    void TearDown() override {
        if (book_ >= 0) XM_ReadClose(book_);
    }
    TempDir tmp_;
    std::string path_;
    int book_ = -1;
};

TEST_P(CellIterator, EveryKindOfCell) {
    bool ok = false;
    auto cells = iterateSheet(book_, 1, &ok);
    EXPECT_TRUE(ok);
    auto expected = expectedKinds(GetParam());
    ASSERT_EQ(cells.size(), expected.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const Expected& e = expected[i];
        const ReadCell& c = cells[i];
        SCOPED_TRACE(testing::Message() << "cell " << i << " at " << e.col << "," << e.row);
        EXPECT_EQ(c.col, e.col);
        EXPECT_EQ(c.row, e.row);
        EXPECT_EQ(c.xf, e.xf);
        EXPECT_EQ(c.kind, e.kind);
        if (e.kind >= 2 && i != 23) {
            EXPECT_DOUBLE_EQ(c.number, e.number);
        }
        if (e.kind == 3) {
            EXPECT_EQ(c.integer, e.integer);
        }
        if (e.kind == 1) {
            EXPECT_EQ(c.text, e.text);
        }
    }
    EXPECT_GT(cells[23].number, 1e299);
}

TEST_P(CellIterator, MulRkGivesOneCellPerCallAtTheSamePosition) {
    auto cells = iterateSheet(book_, 1);
    ASSERT_GE(cells.size(), 9u);
    // NUMBER at the sheet start, then the five MULRK entries.
    const int mulRkAt = cells[0].position;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(cells[static_cast<size_t>(i)].position, mulRkAt) << i;
    EXPECT_EQ(cells[5].position, mulRkAt + 4 + 6 + 5 * 6);
    // MULBLANK: three entries, twice the same position.
    EXPECT_EQ(cells[6].position, cells[5].position);
    EXPECT_EQ(cells[7].position, cells[5].position);
    EXPECT_EQ(cells[8].position, cells[5].position + 4 + 6 + 3 * 2);
}

TEST_P(CellIterator, PositionsZeroAndMinusOne) {
    int col = -1, row = -1, xf = -1, kind = -1, integer = 0;
    double number = 0;
    char text[64] = "untouched";
    auto call = [&](int sheet, int position) {
        return XM_GetReadBin(book_, sheet, &col, &row, &xf, text, sizeof text, &kind, &number, &integer, position);
    };
    // 0 starts each sheet at its own BOF.
    const int first = call(1, 0);
    ASSERT_GT(first, 0);
    EXPECT_EQ(number, 1.25);
    EXPECT_STREQ(text, "untouched");  // text is written for texts only
    const int zero = call(0, 0);
    ASSERT_GT(zero, 0);
    EXPECT_EQ(number, -1.0);
    EXPECT_LT(zero, first);
    EXPECT_EQ(call(0, zero), 0);  // the end of sheet 0
    EXPECT_EQ(call(0, -1), 0);    // which forgets the position

    // Into the MULRK, then -1: the position passed last, and the MULRK starts over.
    ASSERT_EQ(call(1, 0), first);
    const int mulRk = call(1, first);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(call(1, mulRk), mulRk);
    EXPECT_EQ(col, 3);
    col = -7;
    EXPECT_EQ(call(1, -1), mulRk);
    EXPECT_EQ(col, -7);  // nothing read
    EXPECT_EQ(call(1, mulRk), mulRk);
    EXPECT_EQ(col, 2);
    // Another sheet in between drops the pending entries as well.
    EXPECT_EQ(call(1, mulRk), mulRk);
    EXPECT_EQ(col, 3);
    call(0, 0);
    EXPECT_EQ(call(1, mulRk), mulRk);
    EXPECT_EQ(col, 2);
}

TEST_P(CellIterator, AnotherPositionDropsThePendingCells) {
    int col = -1, row, xf, kind, integer;
    double number;
    auto call = [&](int position) {
        return XM_GetReadBin(book_, 1, &col, &row, &xf, nullptr, 0, &kind, &number, &integer, position);
    };
    const int first = call(0);
    const int mulRk = call(first);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(call(mulRk), mulRk);
    EXPECT_EQ(col, 3);
    // Back to the NUMBER before it: that cell, not the MULRK's next.
    EXPECT_EQ(call(0), first);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(number, 1.25);
    EXPECT_EQ(call(first), mulRk);
    EXPECT_EQ(col, 2);
}

// A chart embedded in a sheet is a substream of its own; its EOF does not end the sheet.
TEST(CellIteratorEmbedded, ChartSubstreamsArePassedOver) {
    for (bool biff8 : {true, false}) {
        TempDir tmp;
        BiffBuilder b(biff8);
        b.boundSheet("WithChart");
        Bytes chartBof = ByteWriter().u16(biff8 ? 0x0600 : 0x0500).u16(0x0020).u16(0).u16(0).raw(biff8 ? Bytes(8, 0) : Bytes{}).take();
        b.record(0, 0x0203, numberCell(0, 0, 15, 1));
        b.record(0, 0x0809, chartBof);
        b.record(0, 0x0203, numberCell(0, 5, 15, 99));  // inside the chart: not a cell of the sheet
        b.record(0, 0x000A, {});
        b.record(0, 0x0203, numberCell(1, 0, 15, 2));
        std::string path = tmp.path("chart.xls");
        ASSERT_TRUE(writeCompound(path, biff8 ? "Workbook" : "Book", b.build()));
        int h = XM_ReadOpen(path.c_str());
        ASSERT_GE(h, 0);
        bool ok = false;
        auto cells = iterateSheet(h, 0, &ok);
        EXPECT_TRUE(ok);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[1].number, 2.0);
        double v = 0;
        EXPECT_EQ(XM_Read(h, 0, 0, 1, nullptr, &v, nullptr, 0), 0);
        EXPECT_EQ(v, 2.0);
        EXPECT_EQ(XM_Read(h, 0, 5, 0, nullptr, &v, nullptr, 0), -7);
        XM_ReadClose(h);
    }
}

TEST_P(CellIterator, TextIsCutToTheBuffer) {
    int col, row, xf, kind, integer;
    double number;
    auto cells = iterateSheet(book_, 1);
    ASSERT_FALSE(cells.empty());
    int labelAt = 0;
    for (size_t i = 1; i < cells.size(); ++i)
        if (cells[i].row == 6 && cells[i].col == 0) labelAt = cells[i - 1].position;
    ASSERT_GT(labelAt, 0);
    char text[11];
    std::memset(text, 'x', sizeof text);
    EXPECT_GT(XM_GetReadBin(book_, 1, &col, &row, &xf, text, sizeof text, &kind, &number, &integer, labelAt), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(text, "LLLLLLLLLL");
    // Without a buffer the cell is still reported.
    EXPECT_GT(XM_GetReadBin(book_, 1, &col, &row, &xf, nullptr, 0, &kind, nullptr, nullptr, labelAt), 0);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(row, 6);
}

TEST_P(CellIterator, BadArguments) {
    int col;
    EXPECT_EQ(XM_GetReadBin(book_, 2, &col, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0), -34);
    EXPECT_EQ(XM_GetReadBin(book_, -1, &col, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0), -34);
    EXPECT_EQ(XM_GetReadBin(book_ + 1, 0, &col, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0), -3);
    EXPECT_EQ(XM_GetReadBin(32, 0, &col, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0), -2);
    EXPECT_EQ(XM_GetReadBin(book_, 0, &col, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -5), -1);
    // A position past the stream is a read error.
    EXPECT_EQ(XM_GetReadBin(book_, 0, &col, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1 << 30), -1);
    int writable = XM_Create97(tmp_.path("new.xls").c_str(), 1);
    ASSERT_GE(writable, 0);
    EXPECT_EQ(XM_GetReadBin(writable, 0, &col, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0), -6);
    XM_Cancel(writable);
}

INSTANTIATE_TEST_SUITE_P(Versions, CellIterator, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "biff8" : "biff5"; });

}  // namespace

namespace {

// What XE_GetValueExtent must answer for a sheet: the cells the iterator
// hands out with a value, their last column and whether they come in order.
struct IteratedExtent {
    int result = 0;
    int lastCol = -1;
    int inOrder = 1;
};
IteratedExtent iteratedExtent(int book, int sheet) {
    bool ok = false;
    IteratedExtent e;
    int row = -1, col = -1;
    for (const ReadCell& c : iterateSheet(book, sheet, &ok)) {
        if (c.kind == 0) continue;
        if (c.row < row || (c.row == row && c.col <= col)) e.inOrder = 0;
        row = c.row;
        col = c.col;
        e.lastCol = std::max(e.lastCol, c.col);
    }
    e.result = ok ? 0 : -1;
    return e;
}

Bytes cut(Bytes record, size_t length) {
    record.resize(length);
    return record;
}

void expectExtentOfIterator(const std::string& path) {
    SCOPED_TRACE(path);
    const int h = XM_ReadOpen(path.c_str());
    ASSERT_GE(h, 0);
    char name[64];
    for (int sheet = 0; XM_GetSheetName(h, sheet, name, sizeof name) == 0; ++sheet) {
        SCOPED_TRACE(sheet);
        const IteratedExtent want = iteratedExtent(h, sheet);
        int lastCol = -7, inOrder = -7;
        const int r = XE_GetValueExtent(h, sheet, &lastCol, &inOrder);
        EXPECT_EQ(r, want.result);
        if (r != 0) continue;
        EXPECT_EQ(lastCol, want.lastCol);
        EXPECT_EQ(inOrder, want.inOrder);
    }
    XM_ReadClose(h);
}

}  // namespace

// The extent xlsdump prints by before it reads the cells must be the one
// the iterator then hands out, for every record the iterator passes over.
TEST(CellIteratorExtent, AgreesWithTheIterator) {
    TempDir tmp;
    for (bool biff8 : {true, false}) {
        SCOPED_TRACE(biff8 ? "biff8" : "biff5");
        const std::string kinds = tmp.path(biff8 ? "kinds8.xls" : "kinds5.xls");
        ASSERT_TRUE(writeCompound(kinds, biff8 ? "Workbook" : "Book", cellKindsBook(biff8).build()));
        expectExtentOfIterator(kinds);

        BiffBuilder b(biff8);
        // Sheet 0: short records the iterator passes over, cells outside the
        // grid, blanks past the last value, a MULRK running off the grid.
        b.boundSheet("Damaged");
        b.record(0, 0x0203, numberCell(0, 1, 15, 1));
        b.record(0, 0x0201, cellHead(0, 9, 15));                    // BLANK
        b.record(0, 0x00BE, mulBlank(1, 3, {15, 15, 15, 15, 15}));  // up to column 7
        b.record(0, 0x0203, cut(numberCell(1, 12, 15, 2), 10));  // NUMBER cut short
        b.record(0, 0x027E, cut(rkCell(1, 13, 15, rkInt(3)), 8));
        b.record(0, 0x0205, cut(boolErr(1, 14, 15, 1, false), 7));
        b.record(0, 0x00BD, cut(mulRk(1, 15, {{15, rkInt(1)}}), 8));
        b.record(0, 0x0203, numberCell(biff8 ? 70000 : 20000, 2, 15, 4));  // past the last row
        b.record(0, 0x0203, numberCell(2, 4, 15, 5));
        b.record(0, 0x00BD, mulRk(3, 250, {{15, rkInt(1)}, {15, rkInt(2)}, {15, rkInt(3)}, {15, rkInt(4)},
                                           {15, rkInt(5)}, {15, rkInt(6)}, {15, rkInt(7)}}));
        // Sheet 1: a value before the one it follows in the same row.
        b.boundSheet("Unordered");
        b.record(1, 0x0203, numberCell(0, 2, 15, 1));
        b.record(1, 0x0201, cellHead(0, 0, 15));
        b.record(1, 0x0203, numberCell(0, 1, 15, 2));
        // Sheet 2: a later row first.
        b.boundSheet("Rows back");
        b.record(2, 0x0203, numberCell(4, 0, 15, 1));
        b.record(2, 0x0203, numberCell(3, 5, 15, 2));
        // Sheet 3: only blanks.
        b.boundSheet("Blank");
        b.record(3, 0x0201, cellHead(0, 0, 15));
        const std::string built = tmp.path(biff8 ? "extent8.xls" : "extent5.xls");
        ASSERT_TRUE(writeCompound(built, biff8 ? "Workbook" : "Book", b.build()));
        expectExtentOfIterator(built);
    }
    for (const char* name : {"dimensions.xls", "formula-old-opcodes.xls", "long-formula-string.xls", "long-sst.xls",
                             "merge-order.xls", "numbers.xls", "cp1252-biff5.xls"})
        expectExtentOfIterator(std::string(XLS_TEST_FIXTURE_DIR) + "/foreign/" + name);
    if (const std::string& xlwt = producedBook(Producer::Xlwt); !xlwt.empty()) expectExtentOfIterator(xlwt);
}

// The pass over the cell headers reads a sheet through the book's stream
// window; a record that crosses the window's end is read as one inside it.
// On a jump back to a sheet's start the window is read anew from the
// stream's start, and its first block ends 16 KB in: each case puts one
// record across that point, at every shift.
TEST(CellIteratorExtent, RecordsAcrossTheWindowsEnd) {
    constexpr size_t kWindowEnd = 16 * 1024;
    constexpr int kMark = 0x5A5A;  // the xf that tells the record looked for
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, Bytes>> records;  // the first one crosses the window's end
    };
    const Case cases[] = {
        {"value at the last column", {{0x0203, numberCell(2000, 200, kMark, 1)}}},
        {"value out of order", {{0x0203, numberCell(5, 100, kMark, 1)}}},
        {"text cell", {{0x00FD, labelSst(2000, 180, kMark, 0)}}},
        {"record cut short", {{0x0203, cut(numberCell(2000, 210, kMark, 1), 10)}}},
        {"cell outside the grid", {{0x0203, numberCell(2000, 300, kMark, 1)}}},
        {"MULRK to the last column",
         {{0x00BD, mulRk(2000, 250, {{kMark, rkInt(1)}, {15, rkInt(2)}, {15, rkInt(3)}, {15, rkInt(4)},
                                     {15, rkInt(5)}, {15, rkInt(6)}, {15, rkInt(7)}})}}},
        {"MULRK cut short", {{0x00BD, cut(mulRk(2000, 220, {{kMark, rkInt(1)}}), 10)}}},
        {"record passed over", {{0x0208, cellHead(2000, 0, kMark)}}},  // ROW
        {"substream",
         {{0x0809, ByteWriter().u16(0x0600).u16(0x0020).u16(kMark).u16(0).take()},
          {0x0203, numberCell(2001, 240, 15, 1)},
          {0x000A, {}}}},
        {"too long a record", {{0x0203, ByteWriter().u16(2000).u16(1).u16(kMark).raw(Bytes(8300, 0)).take()}}},
    };
    TempDir tmp;
    for (bool biff8 : {true, false}) {
        for (const Case& c : cases) {
            // Sheet 0: filler values in order up to the marked record, a
            // record of any length before it to set where it lies, and a
            // value after it; sheet 1 follows.
            auto stream = [&](int fillers, size_t pad) {
                BiffBuilder b(biff8);
                b.boundSheet("Across");
                b.boundSheet("After");
                for (int i = 0; i < fillers; ++i) b.record(0, 0x0203, numberCell(i, i % 8, 15, i));
                b.record(0, 0x0FF0, Bytes(pad, 0));
                for (const auto& [opcode, data] : c.records) b.record(0, opcode, data);
                b.record(0, 0x0203, numberCell(3000, 3, 15, 9));
                // Enough of it for the window to move on from the first block.
                for (int i = 0; i < 2000; ++i) b.record(1, 0x0203, numberCell(i, 99, 15, i));
                return b.build();
            };
            // Where the marked record lies.
            auto markAt = [&](const Bytes& bytes) {
                const Bytes& data = c.records.front().second;
                Bytes head = ByteWriter().u16(c.records.front().first).u16(static_cast<uint32_t>(data.size())).take();
                head.insert(head.end(), data.begin(), data.begin() + 6);
                return static_cast<size_t>(std::search(bytes.begin(), bytes.end(), head.begin(), head.end()) -
                                           bytes.begin());
            };
            const size_t bare = markAt(stream(0, 0));
            const int fillers = static_cast<int>((kWindowEnd - bare - 64) / 18);
            const size_t base = markAt(stream(fillers, 0));
            ASSERT_LT(base + 40, kWindowEnd);
            const size_t length = 4 + c.records.front().second.size();
            for (size_t shift = 1; shift <= std::min<size_t>(length, 24); ++shift) {
                SCOPED_TRACE(std::string(biff8 ? "biff8 " : "biff5 ") + c.name + ", " + std::to_string(shift) +
                             " bytes before the window's end");
                const Bytes bytes = stream(fillers, kWindowEnd - shift - base);
                ASSERT_EQ(markAt(bytes), kWindowEnd - shift);
                const std::string path = tmp.path("across.xls");
                ASSERT_TRUE(writeCompound(path, biff8 ? "Workbook" : "Book", bytes));
                const int h = XM_ReadOpen(path.c_str());
                ASSERT_GE(h, 0);
                for (int sheet : {0, 1}) {
                    int lastCol = -7, inOrder = -7;
                    const int r = XE_GetValueExtent(h, sheet, &lastCol, &inOrder);
                    const IteratedExtent want = iteratedExtent(h, sheet);
                    EXPECT_EQ(r, want.result) << "sheet " << sheet;
                    if (r != 0) continue;
                    EXPECT_EQ(lastCol, want.lastCol) << "sheet " << sheet;
                    EXPECT_EQ(inOrder, want.inOrder) << "sheet " << sheet;
                }
                XM_ReadClose(h);
            }
        }
    }
}

TEST(CellIteratorExtent, BadArguments) {
    int lastCol = -7, inOrder = -7;
    EXPECT_EQ(XE_GetValueExtent(-1, 0, &lastCol, &inOrder), -2);
    EXPECT_EQ(XE_GetValueExtent(5, 0, &lastCol, &inOrder), -3);
    EXPECT_EQ(lastCol, -7);
}
