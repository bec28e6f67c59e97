#pragma once
// What a book opened for reading keeps between queries: the stream window,
// the cell iterator's place inside a multi-cell record, and per sheet the
// positions and values the queries have learned. Everything is per book, so
// reading two books in turn never disturbs either.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/reader/CellIterator.h"
#include "core/records/Bytes.h"
#include "platform/ByteStream.h"

namespace xls {

struct BookFormats;  // the number formats of the book, read on first use

constexpr size_t kMaxRecordLength = 8224;

// The bytes of the workbook stream the record reader holds: one window,
// moved along the stream as records are read. Reads that go on where the
// last one ended take ever larger blocks (up to kMaxReadAhead); a jump
// elsewhere starts again with a small one, so queries that hop around the
// stream read little.
struct StreamWindow {
    static constexpr size_t kMinReadAhead = 16 * 1024;
    static constexpr size_t kMaxReadAhead = 512 * 1024;
    static constexpr size_t kLookBehind = 16 * 1024;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kMaxReadAhead + kLookBehind + kMaxRecordLength + 4);
    int64_t start = 0;
    size_t length = 0;
    size_t readAhead = kMinReadAhead;
};

// A MULRK or MULBLANK record whose cells the iterator hands out one per call.
struct PendingCells {
    bool active = false;
    bool mulrk = false;
    int64_t position = 0;  // the record's header
    uint32_t size = 0;     // length + 4
    int row = 0;
    int firstCol = 0;
    int count = 0;  // entries in the record
    int next = 0;   // entry handed out next
    Bytes data;     // the record's data
};

// A ROW record: height in twips (bit 15 is not part of it), option flags,
// and the columns its cells take as the record gives them (first, last + 1).
struct RowInfo {
    uint16_t height = 0;
    uint16_t options = 0;
    uint16_t firstCol = 0;
    uint16_t colLimit = 0;
};

// Stream positions of a row's cell records: from the first one's header to
// the end of the last one.
struct CellSpan {
    int64_t begin = 0;
    int64_t end = 0;
};

// One row block as its DBCELL describes it.
struct RowBlock {
    int64_t firstRow = 0;  // the first ROW record
    int64_t rowsEnd = 0;   // just after the last ROW record
    int64_t dbCellEnd = 0;  // just after the DBCELL
    std::vector<std::pair<int, RowInfo>> rows;
    std::vector<uint16_t> offsets;
};

// A row block as the pass at open met it: its DBCELL, and the ROW records
// that DBCELL leads back to as readBlock reads them (SheetLayout.h).
struct BlockNote {
    enum State : uint8_t {
        kRead,        // the fields below say what the ROW records hold
        kUnreadable,  // readBlock finds no block there
        kUnknown,     // the bytes were not at hand: readBlock has to tell
    };
    uint32_t dbCell = 0;  // the DBCELL's position
    uint16_t lowRow = 0;   // the smallest and the largest row number
    uint16_t highRow = 0;
    uint32_t rowsReached = 0;  // the last row with cells + 1
    uint16_t colsReached = 0;  // the largest column end of those rows, at most 256
    State state = kUnknown;
};

struct SheetCache {
    // From the pass at open, which reads the sheet to its EOF: a note for
    // each DBCELL among the sheet's own records, in stream order. Known when
    // that pass reached the EOF.
    bool blockNotesKnown = false;
    std::vector<BlockNote> blockNotes;

    // From the records before the first row: the INDEX and DEFAULTROWHEIGHT.
    bool headRead = false;
    bool hasIndex = false;
    uint32_t indexFirstRow = 0;
    uint32_t indexRowLimit = 0;  // last row + 1
    std::vector<uint32_t> dbCells;
    std::optional<uint16_t> defaultRowHeight;  // twips
    // The block layout did not hold together; the whole sheet is walked instead.
    bool indexBroken = false;
    std::map<uint32_t, std::optional<RowBlock>> blocks;  // by DBCELL position; nothing when unreadable
    // Whether no cell lies outside the row blocks (RowBlocks.h); unknown until asked.
    std::optional<bool> blocksFrame;
    std::map<uint32_t, bool> blocksChecked;  // by DBCELL position: whether the block holds together

    // The ROW records, from the row blocks or from a walk of the sheet.
    bool rowsRead = false;
    std::map<int, RowInfo> rows;

    // From one pass over the sheet's record headers and cell addresses
    // (alone, or as part of the walk): the cell extent and order below and
    // the STANDARDWIDTH record.
    bool cellsScanned = false;

    // From one walk over the whole sheet, made when a query needs it.
    bool walked = false;
    std::map<int, CellSpan> cellSpans;
    std::map<int, RowInfo> walkedRows;
    std::optional<uint16_t> standardWidth;
    // The rows and columns the cells inside the grid reach (last + 1).
    int cellRows = 0;
    int cellCols = 0;
    // Whether every cell follows the one before it: a later row, or the same
    // row and a later column. Writers may store a cell after later rows.
    bool cellsInOrder = true;
    int lastRow = -1, lastCol = -1;
};

// The file's shared strings in the interfaces' encoding, each converted on
// first use; kept for the encoding they were converted to.
struct SharedTexts {
    int codePage = 0;
    std::vector<std::string> texts;
    std::vector<uint8_t> ready;  // 1 where texts holds the conversion
};

struct ReadState {
    // The workbook stream, read past the book's page cache; null when the
    // book has none of its own (the page cache is read then).
    platform::ByteStream* stream = nullptr;
    StreamWindow window;
    SharedTexts sharedTexts;
    std::vector<SheetCache> sheets;  // one per sheet entry

    // Cell iterator.
    IteratedCell cell;  // the cell handed out last
    int iteratorSheet = -1;
    int64_t iteratorStart = 0;  // where its BOF stands
    int64_t lastPosition = 0;
    PendingCells pending;
    // The last scan: from scanFrom, every record before scanFound was passed
    // over. A caller that asks again from the same place (the viewer does,
    // row after row, while the next cell belongs to a later row) starts at
    // scanFound instead of reading the same run of records again.
    int scanSheet = -1;
    int64_t scanFrom = -1;
    int64_t scanFound = -1;

    // Column widths: the sheet asked last; the scan position is the book's readPosition[0].
    int widthSheet = -1;

    std::shared_ptr<BookFormats> formats;
};

}  // namespace xls
