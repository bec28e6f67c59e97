#pragma once
// What a book opened for reading keeps between queries: the record buffer,
// the cell iterator's place inside a multi-cell record, and per sheet the
// positions and values the queries have learned. Everything is per book, so
// reading two books in turn never disturbs either.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/records/Bytes.h"

namespace xls {

struct BookFormats;  // the number formats of the book, read on first use

constexpr size_t kMaxRecordLength = 8224;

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

// A ROW record: height in twips (bit 15 is not part of it) and option flags.
struct RowInfo {
    uint16_t height = 0;
    uint16_t options = 0;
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
    std::vector<std::pair<int, RowInfo>> rows;
    std::vector<uint16_t> offsets;
};

struct SheetCache {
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

    // The ROW records, from the row blocks or from a walk of the sheet.
    bool rowsRead = false;
    std::map<int, RowInfo> rows;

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

struct ReadState {
    std::array<uint8_t, kMaxRecordLength> record{};
    std::vector<SheetCache> sheets;  // one per sheet entry

    // Cell iterator.
    int iteratorSheet = -1;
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
