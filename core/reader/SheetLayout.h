#pragma once
// Where things are in a sheet of a read book: the row blocks named by the
// INDEX record, the ROW records, and where each row's cells lie. Learned on
// first need and kept in the sheet's cache.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "core/reader/ReadState.h"

namespace xls {

struct Book;
class BookFile;
class RecordReader;
struct RecordData;
struct RecordView;

// Visits the sheet's records from position from up to its first ROW or cell
// record (or its EOF), passing over embedded substreams such as charts;
// visit returns false to stop.
void walkSheetHead(Book& book, int sheet, int64_t from, const std::function<bool(RecordReader&)>& visit);

// The row block of the DBCELL at dbCell, read once per sheet; nothing when
// that is no DBCELL leading back to ROW records.
const std::optional<RowBlock>& readBlock(Book& book, int sheet, uint32_t dbCell);

// The note of the row block whose DBCELL a scan of the sheet that starts at
// sheetStart hands out (with at least 4 bytes of its data), made from the
// bytes the book's stream window holds now: what readBlock would find there.
BlockNote noteBlock(BookFile& file, const RecordView& dbCell, int64_t sheetStart);

// Reads the records before the sheet's first row: INDEX and DEFAULTROWHEIGHT.
void readSheetHead(Book& book, int sheet);

// The sheet's ROW records by row: through the INDEX and DBCELL records when
// they hold together, else from a walk over the whole sheet.
const std::map<int, RowInfo>& sheetRows(Book& book, int sheet);

// The ROW record of row, when the sheet has one: from the row blocks of the
// INDEX, searched by the rows they hold, when those blocks are in row order;
// else from sheetRows.
std::optional<RowInfo> rowRecord(Book& book, int sheet, int row);

// Walks the whole sheet once: where each row's cells lie, the ROW records
// and the STANDARDWIDTH record; the cell extent and order as scanCells.
void walkSheet(Book& book, int sheet);

// Where a cell record stands as the cell iterator hands it out: its row, its
// first column and, for a multi-cell record, its last entry's column (the
// first column otherwise). Nothing for a record the iterator passes over:
// too short, outside a grid of rowLimit rows, or a multi-cell record without
// entries. d holds the record's first bytes, length its full length.
struct CellPlace {
    int row = 0;
    int col = 0;
    int lastCol = 0;
};
std::optional<CellPlace> cellPlace(uint16_t opcode, size_t length, RecordData d, int rowLimit);

// Passes once over the sheet's record headers and cell addresses alone: the
// rows and columns its cells reach, whether they come in row and column
// order, and the STANDARDWIDTH record wherever it stands.
void scanCells(Book& book, int sheet);

// Whether the sheet's ROW records, found through its INDEX, say that its
// cells reach exactly rows rows and cols columns (counts as DIMENSIONS
// gives them): every block of the INDEX readable, every ROW record inside
// the INDEX's rows, and the last row with cells and the largest column end
// of the records matching. False when any of these is missing or differs.
bool rowsConfirmExtent(Book& book, int sheet, int rows, int cols);

// Stream positions between which the cells of a row are to be found.
struct CellScan {
    int64_t begin = 0;
    int64_t end = 0;
    bool stopAtDbCell = false;  // the scan is inside one row block
};
// Nothing when the sheet certainly has no cell in row.
std::optional<CellScan> locateRow(Book& book, int sheet, int row);

}  // namespace xls
