#include "core/reader/RowBlocks.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/engine/Book.h"
#include "core/reader/CellValues.h"
#include "core/reader/RecordReader.h"
#include "core/reader/SheetLayout.h"
#include "core/reader/WorkbookReader.h"
#include "core/records/Opcodes.h"

namespace xls {
namespace {

// Whether the block's ROW records come in ascending row order.
bool rowsAscend(const RowBlock& block) {
    for (size_t k = 1; k < block.rows.size(); ++k)
        if (block.rows[k].first <= block.rows[k - 1].first) return false;
    return true;
}

// Whether the records from the sheet's BOF meet a ROW or cell record first
// at firstRow, passing over substreams and noting STANDARDWIDTH.
bool headEndsAt(Book& book, int sheet, int64_t firstRow) {
    SheetCache& cache = sheetCache(book, sheet);
    const int64_t start = sheetStart(book, sheet);
    RecordReader in(*book.file);
    in.seek(start);
    const OpcodeSet wanted = cellRecordsAnd({op::ROW, op::DBCELL, op::BOF, op::EOF_, op::STANDARDWIDTH});
    for (;;) {
        const bool stopped = in.scan(2, wanted, [&](const RecordView& r) {
            if (r.opcode != op::STANDARDWIDTH) return false;
            if (!cache.standardWidth && r.fetched >= 2) cache.standardWidth = r.bytes().u16(0);
            return true;
        });
        if (!stopped) return false;
        if (in.opcode != op::BOF) break;
        if (in.at != start && !in.skipSubstream()) return false;
    }
    return in.opcode != op::EOF_ && in.at == firstRow;
}

// Whether the records from position reach the sheet's EOF without a ROW,
// DBCELL or cell record; the STANDARDWIDTH among them is noted then.
bool tailHoldsNoCells(Book& book, int sheet, int64_t position) {
    const int64_t start = sheetStart(book, sheet);
    RecordReader in(*book.file);
    in.seek(position);
    bool clean = true;
    std::optional<uint16_t> standard;
    const bool whole = scanToEof(in, start, 2, cellRecordsAnd({op::ROW, op::DBCELL, op::STANDARDWIDTH}),
                                 [&](const RecordView& r) {
                                     if (r.opcode != op::STANDARDWIDTH) clean = false;
                                     else if (!standard && r.fetched >= 2) standard = r.bytes().u16(0);
                                 });
    if (!whole || !clean) return false;
    SheetCache& cache = sheetCache(book, sheet);
    if (!cache.standardWidth) cache.standardWidth = standard;
    return true;
}

// Whether the records between block's ROW records and its DBCELL at dbCell
// are cells of rows firstRow up to the block's last row, in row and column
// order, each inside the columns of its row's ROW record where it has one
// (writers put formatted blank cells in rows without one), and end right at
// the DBCELL.
bool cellsInBlock(Book& book, const RowBlock& block, int64_t dbCell, int firstRow) {
    const int rowLimit = book.rowLimit();
    RecordReader in(*book.file);
    in.seek(block.rowsEnd);
    size_t k = 0;  // the ROW record of the row met last
    int lastRow = -1, lastCol = -1;
    bool ordered = true;
    const OpcodeSet wanted = cellRecordsAnd({op::ROW, op::DBCELL, op::INDEX, op::BOF, op::EOF_});
    const bool stopped = in.scan(4, wanted, [&](const RecordView& r) {
        if (!isCellRecord(r.opcode)) return false;
        // Records the iterator passes over are passed over here too.
        const std::optional<CellPlace> place = cellPlace(r.opcode, r.length, r.bytes(), rowLimit);
        if (!place) return true;
        const int row = place->row, col = place->col, last = place->lastCol;
        while (k < block.rows.size() && block.rows[k].first < row) ++k;
        const bool hasRow = k < block.rows.size() && block.rows[k].first == row;
        if (row < std::max(lastRow, firstRow) || (row == lastRow && col <= lastCol) ||
            row > block.rows.back().first || (hasRow && last >= block.rows[k].second.colLimit)) {
            ordered = false;
            return false;
        }
        lastRow = row;
        lastCol = last;
        return true;
    });
    return stopped && ordered && in.opcode == op::DBCELL && in.at == dbCell;
}

// The first block whose last row is row or later (dbCells.size() when none),
// by a binary search in which every block looked at must hold its rows in
// order and lie between the blocks looked at on either side.
std::optional<size_t> blockAt(Book& book, int sheet, int row) {
    const std::vector<uint32_t>& dbCells = sheetCache(book, sheet).dbCells;
    size_t low = 0, high = dbCells.size();
    int below = -1, above = INT_MAX;
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const std::optional<RowBlock>& block = readBlock(book, sheet, dbCells[mid]);
        if (!block || !rowsAscend(*block)) return std::nullopt;
        const int first = block->rows.front().first, last = block->rows.back().first;
        if (first <= below || last >= above) return std::nullopt;
        if (last < row) {
            low = mid + 1;
            below = last;
        } else {
            high = mid;
            above = first;
        }
    }
    return low;
}

// Whether block k of the sheet holds together: it starts right after the
// DBCELL of the block before it (the first one where the sheet's rows
// start), above that block's rows, and holds its own cells. Checked once.
bool blockHolds(Book& book, int sheet, size_t k) {
    SheetCache& cache = sheetCache(book, sheet);
    const uint32_t dbCell = cache.dbCells[k];
    if (auto known = cache.blocksChecked.find(dbCell); known != cache.blocksChecked.end()) return known->second;
    bool holds = false;
    const std::optional<RowBlock>& block = readBlock(book, sheet, dbCell);
    if (block && rowsAscend(*block)) {
        holds = true;
        int firstRow = 0;
        if (k > 0) {
            const std::optional<RowBlock>& before = readBlock(book, sheet, cache.dbCells[k - 1]);
            holds = before && before->dbCellEnd == block->firstRow &&
                    before->rows.back().first < block->rows.front().first;
            if (holds) firstRow = before->rows.back().first + 1;
        }
        holds = holds && cellsInBlock(book, *block, dbCell, firstRow);
    }
    cache.blocksChecked.emplace(dbCell, holds);
    return holds;
}

}  // namespace

bool blocksFrameCells(Book& book, int sheet) {
    readSheetHead(book, sheet);
    SheetCache& cache = sheetCache(book, sheet);
    if (cache.blocksFrame) return *cache.blocksFrame;
    bool frame = cache.hasIndex && !cache.indexBroken && !cache.dbCells.empty() &&
                 std::is_sorted(cache.dbCells.begin(), cache.dbCells.end()) &&
                 std::adjacent_find(cache.dbCells.begin(), cache.dbCells.end()) == cache.dbCells.end() &&
                 cache.dbCells.back() <= INT_MAX;
    if (frame) {
        const std::optional<RowBlock>& first = readBlock(book, sheet, cache.dbCells.front());
        frame = first && headEndsAt(book, sheet, first->firstRow);
    }
    if (frame) {
        const std::optional<RowBlock>& last = readBlock(book, sheet, cache.dbCells.back());
        frame = last && tailHoldsNoCells(book, sheet, last->dbCellEnd);
    }
    cache.blocksFrame = frame;
    return frame;
}

std::optional<BlockRows> blockRows(Book& book, int sheet, int row) {
    if (row < 0 || row >= book.rowLimit() || !blocksFrameCells(book, sheet)) return std::nullopt;
    const std::vector<uint32_t>& dbCells = sheetCache(book, sheet).dbCells;
    const std::optional<size_t> k = blockAt(book, sheet, row);
    if (!k) return std::nullopt;
    // The rows after the block before, or from the sheet's first row.
    int firstRow = 0;
    if (*k > 0) {
        const std::optional<RowBlock>& before = readBlock(book, sheet, dbCells[*k - 1]);
        if (!before || before->dbCellEnd > INT_MAX) return std::nullopt;
        firstRow = before->rows.back().first + 1;
        // Past the last block no cell is left: the iterator goes on to the EOF.
        if (*k == dbCells.size()) {
            if (!blockHolds(book, sheet, *k - 1)) return std::nullopt;
            return BlockRows{firstRow, book.rowLimit(), before->dbCellEnd};
        }
    }
    if (!blockHolds(book, sheet, *k)) return std::nullopt;
    const RowBlock& block = *readBlock(book, sheet, dbCells[*k]);
    return BlockRows{firstRow, block.rows.back().first + 1, block.firstRow};
}

}  // namespace xls
