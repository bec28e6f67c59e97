#include "core/reader/SheetLayout.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/engine/Book.h"
#include "core/reader/CellValues.h"
#include "core/reader/RecordReader.h"
#include "core/reader/WorkbookReader.h"
#include "core/records/Opcodes.h"

namespace xls {
namespace {

constexpr size_t kMaxBlocks = 2048;  // 65536 rows in blocks of 32
constexpr size_t kRowsPerBlock = 32;
constexpr int64_t kRowRecordSize = 20;

RowInfo rowInfo(RecordData d) { return {static_cast<uint16_t>(d.u16(6) & 0x7FFF), d.u16(12), d.u16(2), d.u16(4)}; }

// Where the ROW records of the block whose DBCELL at dbCell has the data d
// (at least its first 4 bytes) and length start; nothing when the DBCELL
// leads nowhere inside the sheet that starts at sheetStart.
std::optional<int64_t> blockStart(int64_t dbCell, uint16_t length, RecordData d, int64_t sheetStart) {
    const uint32_t back = d.u32(0);
    if (dbCell <= sheetStart || length < 4 || back == 0 || back >= dbCell - sheetStart) return std::nullopt;
    return dbCell - back;
}

// Reads the ROW records of a block from firstRow as they lie back to back,
// at most kRowsPerBlock + 1 of them, giving row each one's row number,
// fields and end. False when a ROW record's data could not be read.
template <typename Row>
bool readBlockRows(RecordReader& in, int64_t firstRow, Row&& row) {
    in.seek(firstRow);
    for (size_t count = 0; count <= kRowsPerBlock && in.header() && in.opcode == op::ROW; ++count) {
        if (!in.fetch(16)) return false;
        const RecordData d = recordData(in);
        row(static_cast<int>(d.u16(0)), rowInfo(d), in.end());
    }
    return true;
}

std::optional<RowBlock> loadBlock(Book& book, int sheet, int64_t dbCell) {
    RecordReader in(*book.file);
    in.seek(dbCell);
    if (!in.read() || in.opcode != op::DBCELL) return std::nullopt;
    const RecordData d = recordData(in);
    const std::optional<int64_t> firstRow = blockStart(dbCell, in.length, d, sheetStart(book, sheet));
    if (!firstRow) return std::nullopt;
    RowBlock block;
    block.dbCellEnd = in.end();
    for (size_t k = 0; k < std::min<size_t>((d.n - 4) / 2, kRowsPerBlock); ++k) block.offsets.push_back(d.u16(4 + 2 * k));
    block.firstRow = *firstRow;
    const bool read = readBlockRows(in, *firstRow, [&](int row, const RowInfo& info, int64_t end) {
        block.rows.emplace_back(row, info);
        block.rowsEnd = end;
    });
    if (!read || block.rows.empty()) return std::nullopt;
    return block;
}

}  // namespace

std::optional<CellPlace> cellPlace(uint16_t opcode, size_t length, RecordData d, int rowLimit) {
    if (!d.has(4) || length < 6) return std::nullopt;
    CellPlace place{d.u16(0), d.u16(2), d.u16(2)};
    if (place.row >= rowLimit || place.col >= kColumnLimit) return std::nullopt;
    if (opcode == op::MULRK || opcode == op::MULBLANK) {
        const size_t count = (length - 6) / (opcode == op::MULRK ? 6 : 2);
        if (count == 0) return std::nullopt;
        place.lastCol = static_cast<int>(std::min<size_t>(static_cast<size_t>(place.col) + count, kColumnLimit)) - 1;
    }
    return place;
}

BlockNote noteBlock(BookFile& file, const RecordView& dbCell, int64_t sheetStart) {
    BlockNote note;
    note.dbCell = static_cast<uint32_t>(dbCell.at);
    const std::optional<int64_t> firstRow = blockStart(dbCell.at, dbCell.length, dbCell.bytes(), sheetStart);
    if (!firstRow) {
        note.state = BlockNote::kUnreadable;
        return note;
    }
    RecordReader in(file, RecordReader::WindowOnly{});
    int low = INT_MAX, high = -1, rowsReached = 0, colsReached = 0;
    const bool read = readBlockRows(in, *firstRow, [&](int row, const RowInfo& info, int64_t) {
        low = std::min(low, row);
        high = std::max(high, row);
        if (info.colLimit <= info.firstCol) return;  // a row without cells
        rowsReached = std::max(rowsReached, row + 1);
        colsReached = std::max(colsReached, std::min<int>(info.colLimit, kColumnLimit));
    });
    if (in.missed) return note;
    if (!read || high < 0) {
        note.state = BlockNote::kUnreadable;
        return note;
    }
    note.lowRow = static_cast<uint16_t>(low);
    note.highRow = static_cast<uint16_t>(high);
    note.rowsReached = static_cast<uint32_t>(rowsReached);
    note.colsReached = static_cast<uint16_t>(colsReached);
    note.state = BlockNote::kRead;
    return note;
}

const std::optional<RowBlock>& readBlock(Book& book, int sheet, uint32_t dbCell) {
    auto& blocks = sheetCache(book, sheet).blocks;
    auto found = blocks.find(dbCell);
    if (found == blocks.end()) found = blocks.emplace(dbCell, loadBlock(book, sheet, dbCell)).first;
    return found->second;
}

namespace {

// The row of the cell record at position, or -1.
int cellRowAt(Book& book, int64_t position) {
    RecordReader in(*book.file);
    in.seek(position);
    if (!in.header() || !isCellRecord(in.opcode) || !in.fetch(2) || in.fetched < 2) return -1;
    return recordData(in).u16(0);
}

// The sheet's cell extent and order while a pass notes cell after cell,
// kept in locals and handed back to the cache at the end.
class CellNotes {
public:
    CellNotes(const Book& book, SheetCache& cache)
        : cache_(cache), rowLimit_(book.rowLimit()), rows_(cache.cellRows), cols_(cache.cellCols),
          lastRow_(cache.lastRow), lastCol_(cache.lastCol), inOrder_(cache.cellsInOrder) {}
    ~CellNotes() {
        cache_.cellRows = rows_;
        cache_.cellCols = cols_;
        cache_.lastRow = lastRow_;
        cache_.lastCol = lastCol_;
        cache_.cellsInOrder = inOrder_;
    }
    CellNotes(const CellNotes&) = delete;
    CellNotes& operator=(const CellNotes&) = delete;

    // Widens the extent by the cell record whose first bytes are d (the
    // cells the iterator hands out, multi-cell records up to their last
    // entry) and notes a cell that comes out of row and column order.
    void note(uint16_t opcode, size_t length, RecordData d) {
        const std::optional<CellPlace> place = cellPlace(opcode, length, d, rowLimit_);
        if (!place) return;
        if (place->row < lastRow_ || (place->row == lastRow_ && place->col <= lastCol_)) inOrder_ = false;
        lastRow_ = place->row;
        lastCol_ = place->lastCol;
        rows_ = std::max(rows_, place->row + 1);
        cols_ = std::max(cols_, place->lastCol + 1);
    }

private:
    SheetCache& cache_;
    const int rowLimit_;
    int rows_, cols_, lastRow_, lastCol_;
    bool inOrder_;
};

enum class InBlock { No, Yes, Broken };

InBlock findInBlock(Book& book, int sheet, uint32_t dbCell, int row, CellScan& scan) {
    const std::optional<RowBlock>& block = readBlock(book, sheet, dbCell);
    if (!block) return InBlock::Broken;
    size_t k = 0;
    while (k < block->rows.size() && block->rows[k].first != row) ++k;
    if (k == block->rows.size()) return InBlock::No;
    scan = {block->rowsEnd, dbCell, true};
    if (k < block->offsets.size()) {
        // The second ROW record plus the offsets up to this row's.
        int64_t at = block->firstRow + kRowRecordSize;
        for (size_t i = 0; i <= k; ++i) at += block->offsets[i];
        // Offsets that lead elsewhere leave the scan over the whole block.
        if (at >= block->rowsEnd && at < dbCell && cellRowAt(book, at) == row) scan.begin = at;
    }
    return InBlock::Yes;
}

}  // namespace

void walkSheetHead(Book& book, int sheet, int64_t from, const std::function<bool(RecordReader&)>& visit) {
    const int64_t start = sheetStart(book, sheet);
    RecordReader in(*book.file);
    in.seek(from);
    while (in.header()) {
        const uint16_t opcode = in.opcode;
        if (opcode == op::EOF_ || opcode == op::ROW || isCellRecord(opcode)) return;
        if (opcode == op::BOF) {
            if (in.at != start && !in.skipSubstream()) return;
            continue;
        }
        if (!visit(in)) return;
    }
}

void readSheetHead(Book& book, int sheet) {
    SheetCache& cache = sheetCache(book, sheet);
    if (cache.headRead) return;
    cache.headRead = true;
    const bool biff8 = book.isBiff8();
    walkSheetHead(book, sheet, sheetStart(book, sheet), [&](RecordReader& in) {
        if (in.opcode == op::INDEX && !cache.hasIndex) {
            if (!in.fetch()) return false;
            const RecordData d = recordData(in);
            const size_t first = biff8 ? 16 : 12;
            if (!d.has(first)) return true;
            cache.hasIndex = true;
            cache.indexFirstRow = biff8 ? d.u32(4) : d.u16(4);
            cache.indexRowLimit = biff8 ? d.u32(8) : d.u16(6);
            for (size_t at = first; at + 4 <= d.n && cache.dbCells.size() < kMaxBlocks; at += 4) {
                uint32_t position = d.u32(at);
                if (position & 0x80000000u) break;  // a negative position ends the list
                cache.dbCells.push_back(position);
            }
        } else if (in.opcode == op::DEFAULTROWHEIGHT && !cache.defaultRowHeight) {
            if (!in.fetch(4)) return false;
            if (in.fetched >= 4) cache.defaultRowHeight = recordData(in).u16(2);
        }
        return true;
    });
    // Rows without a single block cannot be found through the index.
    if (cache.hasIndex && cache.dbCells.empty() && !(cache.indexFirstRow == 0 && cache.indexRowLimit == 0))
        cache.indexBroken = true;
}

namespace {

// Notes the STANDARDWIDTH record r.
void noteStandardWidth(const RecordView& r, SheetCache& cache) {
    if (!cache.standardWidth && r.fetched >= 2) cache.standardWidth = r.bytes().u16(0);
}

// Passes over the sheet's records from its BOF, substreams left out, calling
// visit for those in wanted until the sheet's EOF.
template <typename Visit>
void passSheet(Book& book, int sheet, size_t peek, const OpcodeSet& wanted, Visit&& visit) {
    const int64_t start = sheetStart(book, sheet);
    RecordReader in(*book.file);
    in.seek(start);
    scanToEof(in, start, peek, wanted, visit);
}

}  // namespace

void scanCells(Book& book, int sheet) {
    SheetCache& cache = sheetCache(book, sheet);
    if (cache.cellsScanned) return;
    cache.cellsScanned = true;
    CellNotes notes(book, cache);
    passSheet(book, sheet, 4, cellRecordsAnd({op::STANDARDWIDTH}), [&](const RecordView& r) {
        // Past BOF and EOF, only cell records and STANDARDWIDTH come here.
        if (r.opcode == op::STANDARDWIDTH) noteStandardWidth(r, cache);
        else notes.note(r.opcode, r.length, r.bytes());
    });
}

void walkSheet(Book& book, int sheet) {
    SheetCache& cache = sheetCache(book, sheet);
    if (cache.walked) return;
    cache.walked = true;
    // The extent and order are noted once, whichever pass comes first.
    const bool noteCells = !cache.cellsScanned;
    cache.cellsScanned = true;
    CellNotes notes(book, cache);
    int lastCellRow = -1;
    // Cells come row by row: the span of the row met last is at hand.
    auto lastSpan = cache.cellSpans.end();
    const OpcodeSet wanted = cellRecordsAnd({op::STANDARDWIDTH, op::ROW}).add(kFormulaFollowers);
    passSheet(book, sheet, 16, wanted, [&](const RecordView& r) {
        const uint16_t opcode = r.opcode;
        if (isCellRecord(opcode)) {
            if (r.fetched < 2) return;
            lastCellRow = r.bytes().u16(0);
            if (noteCells) notes.note(opcode, r.length, r.bytes());
            if (lastSpan == cache.cellSpans.end() || lastSpan->first != lastCellRow) {
                // Rows mostly come in order: a new one goes at the end without a search.
                const size_t spans = cache.cellSpans.size();
                lastSpan = cache.cellSpans.try_emplace(cache.cellSpans.end(), lastCellRow, CellSpan{r.at, r.end()});
                if (cache.cellSpans.size() != spans) return;
            }
            lastSpan->second.begin = std::min(lastSpan->second.begin, r.at);
            lastSpan->second.end = std::max(lastSpan->second.end, r.end());
        } else if (followsFormula(opcode)) {
            if (lastSpan != cache.cellSpans.end() && lastSpan->first == lastCellRow)
                lastSpan->second.end = std::max(lastSpan->second.end, r.end());
        } else if (opcode == op::ROW) {
            if (r.fetched >= 2)
                cache.walkedRows.try_emplace(cache.walkedRows.end(), r.bytes().u16(0), rowInfo(r.bytes()));
        } else if (opcode == op::STANDARDWIDTH) {
            noteStandardWidth(r, cache);
        }
    });
}

const std::map<int, RowInfo>& sheetRows(Book& book, int sheet) {
    readSheetHead(book, sheet);
    SheetCache& cache = sheetCache(book, sheet);
    if (cache.rowsRead) return cache.rows;
    cache.rowsRead = true;
    if (cache.hasIndex && !cache.indexBroken) {
        if (cache.indexFirstRow == 0 && cache.indexRowLimit == 0) return cache.rows;  // no rows at all
        bool whole = true;
        for (uint32_t dbCell : cache.dbCells) {
            const std::optional<RowBlock>& block = readBlock(book, sheet, dbCell);
            if (!block) {
                whole = false;
                break;
            }
            for (const auto& [row, info] : block->rows) cache.rows.try_emplace(row, info);
        }
        if (whole) return cache.rows;
        cache.indexBroken = true;
    }
    walkSheet(book, sheet);
    cache.rows = cache.walkedRows;
    return cache.rows;
}

namespace {

// What rowsConfirmExtent answers, from the notes the pass at open made, when
// they tell it for every block of the INDEX; nothing otherwise.
std::optional<bool> notesConfirmExtent(const SheetCache& cache, int rows, int cols) {
    if (!cache.blockNotesKnown) return std::nullopt;
    const std::vector<BlockNote>& notes = cache.blockNotes;
    int rowsReached = 0, colsReached = 0;
    // The INDEX mostly lists the blocks in stream order: the next note is
    // looked at before the notes are searched.
    auto next = notes.begin();
    for (uint32_t dbCell : cache.dbCells) {
        const auto note = next != notes.end() && next->dbCell == dbCell
                              ? next
                              : std::lower_bound(notes.begin(), notes.end(), dbCell,
                                                 [](const BlockNote& n, uint32_t at) { return n.dbCell < at; });
        if (note == notes.end() || note->dbCell != dbCell || note->state == BlockNote::kUnknown) return std::nullopt;
        next = note + 1;
        if (note->state == BlockNote::kUnreadable || note->lowRow < cache.indexFirstRow ||
            note->highRow >= cache.indexRowLimit)
            return false;
        rowsReached = std::max(rowsReached, static_cast<int>(note->rowsReached));
        colsReached = std::max(colsReached, static_cast<int>(note->colsReached));
    }
    return rowsReached == rows && colsReached == cols;
}

}  // namespace

bool rowsConfirmExtent(Book& book, int sheet, int rows, int cols) {
    readSheetHead(book, sheet);
    const SheetCache& cache = sheetCache(book, sheet);
    if (!cache.hasIndex || cache.indexBroken || cache.dbCells.empty()) return false;
    if (const std::optional<bool> noted = notesConfirmExtent(cache, rows, cols)) return *noted;
    int rowsReached = 0, colsReached = 0;
    for (uint32_t dbCell : cache.dbCells) {
        const std::optional<RowBlock>& block = readBlock(book, sheet, dbCell);
        if (!block) return false;
        for (const auto& [row, info] : block->rows) {
            if (static_cast<uint32_t>(row) < cache.indexFirstRow || static_cast<uint32_t>(row) >= cache.indexRowLimit)
                return false;
            if (info.colLimit <= info.firstCol) continue;  // a row without cells
            rowsReached = std::max(rowsReached, row + 1);
            colsReached = std::max(colsReached, std::min<int>(info.colLimit, kColumnLimit));
        }
    }
    return rowsReached == rows && colsReached == cols;
}

namespace {

enum class Search { Found, Absent, Unknown };

// Looks for row in the row blocks by a binary search over their rows. Every
// block looked at must hold its rows in order and lie between the blocks
// before and after it; anything else answers Unknown.
Search searchBlocks(Book& book, int sheet, int row, RowInfo& info) {
    const std::vector<uint32_t>& dbCells = sheetCache(book, sheet).dbCells;
    size_t low = 0, high = dbCells.size();  // the blocks that may hold row
    int below = -1, above = INT32_MAX;       // rows of the blocks looked at on either side
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const std::optional<RowBlock>& block = readBlock(book, sheet, dbCells[mid]);
        if (!block) return Search::Unknown;
        const auto& rows = block->rows;
        for (size_t k = 1; k < rows.size(); ++k)
            if (rows[k].first <= rows[k - 1].first) return Search::Unknown;
        const int first = rows.front().first, last = rows.back().first;
        if (first <= below || last >= above) return Search::Unknown;
        if (row < first) {
            high = mid;
            above = first;
        } else if (row > last) {
            low = mid + 1;
            below = last;
        } else {
            for (const auto& [r, found] : rows)
                if (r == row) {
                    info = found;
                    return Search::Found;
                }
            return Search::Absent;
        }
    }
    return Search::Absent;
}

}  // namespace

std::optional<RowInfo> rowRecord(Book& book, int sheet, int row) {
    readSheetHead(book, sheet);
    SheetCache& cache = sheetCache(book, sheet);
    if (!cache.rowsRead && cache.hasIndex && !cache.indexBroken) {
        RowInfo info;
        switch (searchBlocks(book, sheet, row, info)) {
        case Search::Found: return info;
        case Search::Absent: return std::nullopt;
        case Search::Unknown: break;
        }
    }
    const std::map<int, RowInfo>& rows = sheetRows(book, sheet);
    auto found = rows.find(row);
    if (found == rows.end()) return std::nullopt;
    return found->second;
}

std::optional<CellScan> locateRow(Book& book, int sheet, int row) {
    readSheetHead(book, sheet);
    SheetCache& cache = sheetCache(book, sheet);
    if (cache.hasIndex && !cache.indexBroken) {
        const uint32_t first = cache.indexFirstRow, limit = cache.indexRowLimit;
        if ((first == 0 && limit == 0) || static_cast<uint32_t>(row) < first || static_cast<uint32_t>(row) >= limit)
            return std::nullopt;
        CellScan scan;
        const size_t b = (static_cast<uint32_t>(row) - first) / kRowsPerBlock;
        InBlock found = b < cache.dbCells.size() ? findInBlock(book, sheet, cache.dbCells[b], row, scan) : InBlock::No;
        for (size_t i = 0; found == InBlock::No && i < cache.dbCells.size(); ++i)
            if (i != b) found = findInBlock(book, sheet, cache.dbCells[i], row, scan);
        if (found == InBlock::Yes) return scan;
        if (found == InBlock::No) return std::nullopt;
        cache.indexBroken = true;
    }
    walkSheet(book, sheet);
    auto span = cache.cellSpans.find(row);
    if (span == cache.cellSpans.end()) return std::nullopt;
    return CellScan{span->second.begin, span->second.end, false};
}

}  // namespace xls
