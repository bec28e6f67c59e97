// The notes the pass at open makes of each row block: the extent check they
// answer gives what the row blocks read afresh give, for our own books and
// for books whose blocks lead elsewhere; where the notes cannot tell, the
// blocks are read.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "core/engine/Book.h"
#include "core/reader/ReadState.h"
#include "core/reader/SheetLayout.h"
#include "xlsqrb2.h"

using namespace testing_support;

namespace {

constexpr uint16_t kDbCell = 0x00D7, kIndex = 0x020B, kRow = 0x0208;

// Our book of rows x cols numbers on its first sheet.
Bytes ownStream(const TempDir& tmp, bool biff8, int rows, int cols, std::string& streamName) {
    const std::string path = tmp.path("own.xls");
    const int h = biff8 ? XM_Create97(path.c_str(), 1) : XM_Create(path.c_str(), 1);
    EXPECT_GE(h, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = r % 3; c < cols; ++c) EXPECT_EQ(XM_WriteDouble(h, 0, c, r, r + c * 0.5), 0);
    EXPECT_EQ(XM_Close(h), 0);
    return readWorkbookStream(path, &streamName);
}

// A field of every record with opcode (from the nth such record on) set to
// value, or moved by it; how many records were changed. The offset counts
// from the record's data: -4 is its opcode.
struct Damage {
    const char* name;
    uint16_t opcode;
    int offset;
    int64_t value;
    int width;
    bool moveBy = false;
    int from = 0;
    bool blocksRead = false;  // the INDEX names a block the pass did not note
};

int apply(const Damage& d, Bytes& stream) {
    int hits = 0, seen = 0;
    for (size_t at = 0; at + 4 <= stream.size(); at += 4u + xls::getU16(&stream[at + 2])) {
        const int length = xls::getU16(&stream[at + 2]);
        if (xls::getU16(&stream[at]) != d.opcode || d.offset + d.width > length) continue;
        if (seen++ < d.from) continue;
        uint8_t* field = &stream[at + 4] + d.offset;
        int64_t value = d.value;
        if (d.moveBy) value += d.width == 4 ? xls::getU32(field) : xls::getU16(field);
        for (int b = 0; b < d.width; ++b) field[b] = static_cast<uint8_t>(value >> (8 * b));
        ++hits;
    }
    return hits;
}

struct Noted {
    bool known = false;
    int unknown = 0;  // blocks the notes could not tell
    bool blocksRead = false;  // the check from the notes read blocks
};

// For each claimed extent, the check from the notes made at open and from
// the blocks read afresh; they must agree. What the notes were like.
Noted expectNotesAgree(const std::string& path, const std::vector<std::pair<int, int>>& claims) {
    const int h = XM_ReadOpen(path.c_str());
    EXPECT_GE(h, 0);
    if (h < 0) return {};
    xls::Book& book = *xls::BookTable::instance().find(h);
    xls::SheetCache& cache = book.file->readState->sheets[0];
    Noted noted{cache.blockNotesKnown, 0};
    for (const xls::BlockNote& n : cache.blockNotes) noted.unknown += n.state == xls::BlockNote::kUnknown;
    std::vector<bool> fromNotes;
    for (const auto& [rows, cols] : claims) fromNotes.push_back(xls::rowsConfirmExtent(book, 0, rows, cols));
    noted.blocksRead = !cache.blocks.empty();
    cache.blockNotesKnown = false;
    for (size_t k = 0; k < claims.size(); ++k) {
        SCOPED_TRACE(testing::Message() << claims[k].first << " rows, " << claims[k].second << " columns");
        EXPECT_EQ(fromNotes[k], xls::rowsConfirmExtent(book, 0, claims[k].first, claims[k].second));
    }
    XM_ReadClose(h);
    return noted;
}

}  // namespace

TEST(BlockNotes, AgreeWithTheBlocksReadAfresh) {
    for (bool biff8 : {true, false}) {
        SCOPED_TRACE(biff8 ? "BIFF8" : "BIFF5");
        TempDir tmp;
        std::string streamName;
        const int rows = 200, cols = 7;
        const Bytes good = ownStream(tmp, biff8, rows, cols, streamName);
        const int indexFirst = biff8 ? 16 : 12;
        const Damage damages[] = {
            {"none", kDbCell, 0, 0, 4, true},
            {"DBCELL back distance far away", kDbCell, 0, 0x7FFFFFFF, 4},
            {"DBCELL back distance into the head", kDbCell, 0, 24, 4},
            {"DBCELL back distance zero", kDbCell, 0, 0, 4, false, 3},
            {"DBCELL leading to the second ROW record", kDbCell, 0, -20, 4, true},
            {"DBCELL leading to a cell", kDbCell, 0, 20, 4, true, 2},
            {"DBCELL no longer a DBCELL", kDbCell, -4, 0x0001, 2, false, 4, true},
            {"INDEX naming a cell", kIndex, indexFirst, -30, 4, true, 0, true},
            {"INDEX naming a position past the stream", kIndex, indexFirst + 8, 0x7FFF0000, 4, false, 0, true},
            {"INDEX row range cut short", kIndex, biff8 ? 8 : 6, 2, biff8 ? 4 : 2},
            {"INDEX rows starting late", kIndex, 4, 5, biff8 ? 4 : 2},
            {"ROW columns cut short", kRow, 4, 5, 2, false, 100},
            {"ROW columns past the grid", kRow, 4, 300, 2, false, 150},
            {"ROW without cells", kRow, 2, 7, 2, false, 199},
            {"ROW number moved", kRow, 0, 250, 2, false, 120},
        };
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.name);
            Bytes bad = good;
            if (d.value != 0 || !d.moveBy) {
                ASSERT_GT(apply(d, bad), 0);
            }
            const std::string path = tmp.path("damaged.xls");
            ASSERT_TRUE(writeCompound(path, streamName, bad));
            const Noted noted = expectNotesAgree(
                path, {{rows, cols}, {rows, cols + 1}, {rows - 1, cols}, {rows, cols - 1}, {251, cols}, {rows, 256}, {0, 0}});
            EXPECT_TRUE(noted.known);
            EXPECT_EQ(noted.unknown, 0);
            EXPECT_EQ(noted.blocksRead, d.blocksRead);
        }
    }
}

// Blocks far longer than the stream window keeps behind the record it reads:
// the notes leave such blocks to be read, with the same answers.
TEST(BlockNotes, BlocksOutOfTheWindowAreReadAfresh) {
    TempDir tmp;
    std::string streamName;
    const Bytes stream = ownStream(tmp, true, 100, 256, streamName);
    const std::string path = tmp.path("wide.xls");
    ASSERT_TRUE(writeCompound(path, streamName, stream));
    const Noted noted = expectNotesAgree(path, {{100, 256}, {100, 255}, {99, 256}});
    EXPECT_TRUE(noted.known);
    EXPECT_GT(noted.unknown, 0);
    EXPECT_TRUE(noted.blocksRead);
    const int h = XM_ReadOpen(path.c_str());
    int cols = 0, rows = 0;
    EXPECT_EQ(XM_GetMaxData(h, 0, &cols, &rows), 0);
    EXPECT_EQ(cols, 256);
    EXPECT_EQ(rows, 100);
    XM_ReadClose(h);
}

// A sheet whose records run past the stream's end before its EOF: the pass
// does not reach the EOF, so nothing is noted and the blocks are read.
TEST(BlockNotes, NothingNotedWhereTheSheetHasNoEnd) {
    BiffBuilder b(true);
    b.boundSheet("S");
    b.record(0, 0x0203, numberCell(0, 0, 15, 1.0));
    b.rawRecord(0, 0x0203, 400, numberCell(1, 0, 15, 2.0));
    Bytes bytes = b.build();
    // The EOF the builder puts last is cut off: the claimed length runs past the end.
    bytes.resize(bytes.size() - 4);
    TempDir tmp;
    const std::string path = tmp.path("endless.xls");
    ASSERT_TRUE(writeCompound(path, "Workbook", bytes));
    const int h = XM_ReadOpen(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_FALSE(xls::BookTable::instance().find(h)->file->readState->sheets[0].blockNotesKnown);
    XM_ReadClose(h);
}
