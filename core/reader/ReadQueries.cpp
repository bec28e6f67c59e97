/*
 * Answers questions about a book opened for reading out of the records of its workbook stream. A
 * query first validates its arguments, and a sheet that passes becomes the book's current one.
 * Cell values are then looked for between the stream positions locateRow gives, column widths and
 * page set-up in a walk over the sheet's head, and extent and cell order in a scan of the cells.
 * What is learned on the way stays in the sheet's cache and, for column widths, in the book's
 * readPosition[0], where later queries pick it up.
 */
#include "core/reader/ReadQueries.h"

#include <climits>
#include <cmath>
#include <optional>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/reader/CellValues.h"
#include "core/reader/ReadText.h"
#include "core/reader/RecordReader.h"
#include "core/reader/RowBlocks.h"
#include "core/reader/SheetLayout.h"
#include "core/reader/WorkbookReader.h"
#include "core/records/Opcodes.h"
#include "core/records/SheetRecords.h"

namespace xls {
namespace {

// A read book and one of its sheets, validated as readCell does.
int checkSheet(Book& book, int sheet) {
    if (int r = checkReadBook(book); r != kOk) return r;
    if (sheet < 0 || sheet >= book.sheetCount()) return kBadParameter;
    // Set only once both checks have passed, so a refused query leaves the current sheet as it
    // was.
    book.currentSheet = sheet;
    return kOk;
}

// Validation of the queries that answer 1 for a sheet above the count.
int checkSheetLoose(Book& book, int sheet) {
    if (int r = checkReadBook(book); r != kOk) return r;
    // The sheet just past the last one gets a different answer from those further out: with 3
    // sheets (0 to 2), sheet 4 gives 1, while sheet 3 and negative numbers fall through to
    // kCannotOpen.
    if (sheet > book.sheetCount()) return 1;
    if (sheet < 0 || sheet >= book.sheetCount()) return kCannotOpen;
    book.currentSheet = sheet;
    return kOk;
}

// Values of the first result byte of a FORMULA whose result is not a number. The value 0, a text
// kept in a STRING record of its own, is handled as a plain case in cellValue.
constexpr uint8_t kFormulaBoolean = 1, kFormulaError = 2, kFormulaEmpty = 3;

// The text of the STRING record that follows a formula with a text result;
// shared or array formula records may come between.
std::string formulaString(RecordReader& in, TextForm form) {
    // Reads on from the formula, so the reader has moved past it afterwards; readCell returns
    // right after a hit and does not depend on the position. A record that neither is a STRING nor
    // may follow a formula ends the search with an empty text.
    while (in.read()) {
        if (in.opcode == op::STRING) return stringRecordText(in, form);
        if (!followsFormula(in.opcode)) break;
    }
    return {};
}

// Error is a hit as well: the cell is there, but its formula's cached result is an error, which
// readCell reports with a code of its own.
enum class Found { No, Yes, Error };

// The value of the cell record just read when it holds (col, row).
Found cellValue(Book& book, RecordReader& in, int col, int row, CellValue& out) {
    const RecordData d = recordData(in);
    // Row, column and format index take the first 6 bytes of a cell record; a shorter one cannot
    // be matched and counts as another cell.
    if (!d.has(6) || d.u16(0) != row) return Found::No;
    const int first = d.u16(2);
    const TextForm form = textForm(*book.file);
    const uint16_t opcode = cellOpcode(in.opcode);
    if (opcode == op::MULRK) {
        // The record holds row and first column (4 bytes), 6 bytes per entry (format index, then
        // RK number) and the last column (2 bytes). With 24 bytes of data there are (24 - 6) / 6 =
        // 3 entries, and the number of the third starts at 4 + 12 + 2 = 18.
        const int count = static_cast<int>((d.n - 6) / 6);
        if (col < first || col >= first + count) return Found::No;
        out.kind = 0;
        out.value = rkValue(d.u32(4 + 6 * static_cast<size_t>(col - first) + 2));
        return Found::Yes;
    }
    // Past this point a record stands for one cell, so its column has to match exactly.
    if (first != col) return Found::No;
    switch (opcode) {
    case op::NUMBER:
        if (!d.has(14)) return Found::No;
        out.kind = 0;
        out.value = d.f64(6);
        return Found::Yes;
    case op::RK:
        if (!d.has(10)) return Found::No;
        out.kind = 0;
        out.value = rkValue(d.u32(6));
        return Found::Yes;
    case op::LABEL:
    case op::RSTRING:
        out.kind = 1;
        out.text = lengthPrefixedText(d, 6, form);
        return Found::Yes;
    case op::LABELSST: {
        if (!d.has(10)) return Found::No;
        out.kind = 1;
        out.text = sharedString(*book.file, d.u32(6));
        return Found::Yes;
    }
    case op::BOOLERR:
        if (!d.has(8)) return Found::No;
        // Byte 7 tells whether byte 6 is an error code or a boolean. An error constant comes back
        // as ordinary text with Found::Yes, unlike a formula's error below; true is -1.0 here and
        // for formulas.
        if (d.u8(7)) {
            out.kind = 1;
            out.text = errorLiteral(d.u8(6));
        } else {
            out.kind = 2;
            out.value = d.u8(6) ? -1.0 : 0.0;
        }
        return Found::Yes;
    case op::FORMULA: {
        if (!d.has(14)) return Found::No;
        // The 8 result bytes at offset 6 are a double unless their top two are 0xFFFF. That
        // pattern would be a NaN as a double, so it is free to mark a text, boolean, error or
        // empty result.
        if (d.u16(12) != 0xFFFF) {
            out.kind = 0;
            out.value = d.f64(6);
            return Found::Yes;
        }
        const uint8_t result = d.u8(6), detail = d.u8(8);
        // Text is the kind for every case but the boolean. An empty or unknown result therefore
        // answers with the empty text that readCell put into out beforehand.
        out.kind = 1;
        switch (result) {
        case kFormulaBoolean:
            out.kind = 2;
            out.value = detail ? -1.0 : 0.0;
            return Found::Yes;
        case kFormulaError:
            out.text = errorLiteral(detail);
            out.value = errorNumber(detail);
            return Found::Error;
        case 0:
            out.text = formulaString(in, form);
            return Found::Yes;
        case kFormulaEmpty:
        default:
            return Found::Yes;
        }
    }
    default:
        return Found::No;
    }
}

}  // namespace

// Walks the records of the range locateRow gives for the row and asks cellValue about the cell
// records in it. The first one that holds the cell ends the walk.
int readCell(Book& book, int sheet, int col, int row, CellValue& out) {
    if (int r = checkSheet(book, sheet); r != kOk) return r;
    if (col < 0 || col >= kColumnLimit || row < 0 || row >= book.rowLimit()) return kCellNotFound;
    std::optional<CellScan> scan = locateRow(book, sheet, row);
    if (!scan) return kCellNotFound;
    const int64_t start = sheetStart(book, sheet);
    RecordReader in(*book.file);
    in.seek(scan->begin);
    while (in.position() < scan->end && in.read()) {
        const uint16_t opcode = in.opcode;
        // A DBCELL closes a row block, but it ends the search only when the scan says so;
        // otherwise the walk goes on past it.
        if (opcode == op::EOF_ || (opcode == op::DBCELL && scan->stopAtDbCell)) break;
        if (opcode == op::BOF) {
            // The BOF at start is the sheet's own and is stepped over. One elsewhere opens an
            // embedded substream, such as a chart, whose records must not be taken for cells of
            // the sheet.
            if (in.at != start && !in.skipSubstream()) break;
            continue;
        }
        if (!isCellRecord(opcode)) continue;
        // Cleared before each try, so nothing from an earlier record can show through in fields
        // that cellValue leaves alone.
        out = CellValue{};
        switch (cellValue(book, in, col, row, out)) {
        case Found::Yes: return kOk;
        case Found::Error: return kCachedError;
        case Found::No: break;
        }
    }
    return kCellNotFound;
}

int sheetName(Book& book, int sheet, std::string& name) {
    if (int r = checkSheetLoose(book, sheet); r != kOk) return r;
    name = book.file->sheetEntries[static_cast<size_t>(sheet)].name;
    return kOk;
}

// Takes the limits from DIMENSIONS and then widens them by the cells if need be. If DIMENSIONS
// says 10 rows and the last cell stands in row index 11, cellRows is 12 and the answer is 12.
int maxData(Book& book, int sheet, int& colCount, int& rowCount) {
    if (int r = checkSheetLoose(book, sheet); r != kOk) return r;
    const bool biff8 = book.isBiff8();
    const int64_t start = sheetStart(book, sheet);
    RecordReader in(*book.file);
    in.seek(start);
    bool found = false;
    // Only headers are read here; the data of a record is fetched for DIMENSIONS alone. One that
    // cannot be decoded is passed over and the search goes on.
    while (!found && in.header()) {
        if (in.opcode == op::EOF_) break;
        if (in.opcode == op::BOF) {
            if (in.at != start && !in.skipSubstream()) break;
            continue;
        }
        if (in.opcode != op::DIMENSIONS) continue;
        if (!in.fetch()) break;
        const auto dims = records::decodeDimensions(in.data(), in.fetched, biff8);
        if (!dims) continue;
        // Limits past the sheet's grid are cut to it.
        rowCount = static_cast<int>(std::min<uint32_t>(dims->lastRowPlus1, static_cast<uint32_t>(book.rowLimit())));
        colCount = static_cast<int>(std::min<uint32_t>(dims->lastColPlus1, kColumnLimit));
        found = true;
    }
    // Writers leave DIMENSIONS out or make it too small: the extent covers
    // every cell the sheet holds as well. The ROW records vouch for it when
    // they agree with DIMENSIONS; else the cells are looked at.
    SheetCache& cache = sheetCache(book, sheet);
    if (found && !cache.cellsScanned && rowsConfirmExtent(book, sheet, rowCount, colCount)) return kOk;
    scanCells(book, sheet);
    // cache is a reference, so it shows what scanCells has just filled in. With neither DIMENSIONS
    // nor a cell inside the grid, the caller's counts are left untouched.
    if (!found && cache.cellRows == 0) return kCannotOpen;
    // Without DIMENSIONS the counts still hold whatever the caller had in them, which must not win
    // in the std::max below.
    if (!found) rowCount = colCount = 0;
    rowCount = std::max(rowCount, cache.cellRows);
    colCount = std::max(colCount, cache.cellCols);
    return kOk;
}

int cellOrder(Book& book, int sheet) {
    if (int r = checkSheetLoose(book, sheet); r != kOk) return r;
    scanCells(book, sheet);
    return sheetCache(book, sheet).cellsInOrder ? 1 : 0;
}

int rowBlock(Book& book, int sheet, int row, int& firstRow, int& rowLimit) {
    if (int r = checkSheet(book, sheet); r != kOk) return r;
    if (row < 0 || row >= book.rowLimit()) return kBadPosition;
    const std::optional<BlockRows> rows = blockRows(book, sheet, row);
    // No block answering for the row is not an error: 0 sends the caller to the start of the
    // sheet, and firstRow and rowLimit stay unset.
    if (!rows) return 0;
    firstRow = rows->firstRow;
    rowLimit = rows->rowLimit;
    return static_cast<int>(rows->position);
}

namespace {

// The width COLINFO gives col, scanning from position to the sheet's first row.
std::optional<int> colInfoWidth(Book& book, int sheet, int col, int64_t position) {
    // Stays empty when no COLINFO from position on covers the column; the callback ends the walk
    // by returning false. A STANDARDWIDTH met on the way is noted for standardWidth, so a failed
    // search here still helps the fallback.
    std::optional<int> width;
    walkSheetHead(book, sheet, position, [&](RecordReader& in) {
        if (in.opcode == op::COLINFO) {
            if (!in.fetch(10)) return false;
            const RecordData d = recordData(in);
            const auto info = records::decodeColInfo(d.p, d.n);
            if (!info || !info->covers(col)) return true;
            // Ascending queries start again from this record.
            book.readPosition[0] = in.at <= INT32_MAX ? static_cast<int32_t>(in.at) : 0;
            width = info->hidden() ? 0 : info->width;
            return false;
        }
        if (in.opcode == op::STANDARDWIDTH) {
            if (!in.fetch(2)) return false;
            if (in.fetched < 2) return true;
            uint16_t standard = recordData(in).u16(0);
            book.sheets[static_cast<size_t>(sheet)].standardWidth = static_cast<int16_t>(standard);
            sheetCache(book, sheet).standardWidth = standard;
        }
        return true;
    });
    return width;
}

// The width of a column without COLINFO: the sheet's STANDARDWIDTH wherever
// it stands, else that of a read book. A sheet whose cells all lie in its
// row blocks has it before or after them: the blocks are not read for it.
int standardWidth(Book& book, int sheet) {
    SheetCache& cache = sheetCache(book, sheet);
    if (!cache.standardWidth && !blocksFrameCells(book, sheet)) scanCells(book, sheet);
    // Tested again because scanCells may just have found the record. A width of 0 from either
    // source counts as not given.
    int width = cache.standardWidth ? *cache.standardWidth : book.sheets[static_cast<size_t>(sheet)].standardWidth;
    return width == 0 ? kReadStandardWidth : width;
}

}  // namespace

// Searches from the COLINFO that answered the last query, then from the sheet's start, then falls
// back on the standard width. After column 5, column 6 goes on from the record found for 5, while
// column 2 may need the second search.
int colWidth(Book& book, int sheet, int col) {
    if (int r = checkSheetLoose(book, sheet); r != kOk) return r;
    if (col < 0 || col >= kColumnLimit) return kBadPosition;
    ReadState& state = *book.file->readState;
    // The remembered position belongs to one sheet; used for another it would start the walk among
    // the wrong records.
    if (state.widthSheet != sheet) {
        book.readPosition[0] = 0;
        state.widthSheet = sheet;
    }
    const int64_t start = sheetStart(book, sheet);
    const int64_t from = book.readPosition[0] > 0 ? book.readPosition[0] : start;
    if (auto width = colInfoWidth(book, sheet, col, from)) return *width;
    // The column's COLINFO may lie before where the last query stopped.
    if (from != start)
        if (auto width = colInfoWidth(book, sheet, col, start)) return *width;
    book.readPosition[0] = 0;
    return standardWidth(book, sheet);
}

double rowHeight(Book& book, int sheet, int row) {
    if (int r = checkSheetLoose(book, sheet); r != kOk) return r;
    // Heights are in twips, 20 to the point: 270 gives 13.5. Without a ROW record the sheet's
    // default height applies, and without that 13.5 points.
    if (const std::optional<RowInfo> found = rowRecord(book, sheet, row))
        return (found->options & 0x0020) ? 0.0 : found->height / 20.0;
    const SheetCache& cache = sheetCache(book, sheet);
    return cache.defaultRowHeight ? *cache.defaultRowHeight / 20.0 : 13.5;
}

// Collects margins until SETUP, which completes the answer and stops the walk; a margin record
// after SETUP is therefore not looked at.
int pageMode(Book& book, int sheet, PageMode& out) {
    if (int r = checkSheet(book, sheet); r != kOk) return r;
    out.margins = {};
    std::array<bool, 4> seen{};
    int result = kCannotOpen;
    walkSheetHead(book, sheet, sheetStart(book, sheet), [&](RecordReader& in) {
        const uint16_t opcode = in.opcode;
        int margin = opcode == op::LEFTMARGIN ? 0 : opcode == op::TOPMARGIN ? 1 : opcode == op::RIGHTMARGIN ? 2
                   : opcode == op::BOTTOMMARGIN ? 3 : -1;
        if (margin >= 0) {
            if (!in.fetch(8)) return false;
            if (in.fetched < 8) return true;
            // The file holds inches: 0.75 becomes 19.05 millimetres before truncatedInt turns it
            // into an int.
            out.margins[static_cast<size_t>(margin)] = truncatedInt(recordData(in).f64(0) * 25.4);
            // Kept apart from the value, since a margin of 0 in the file is a real setting and
            // must not be replaced by the default.
            seen[static_cast<size_t>(margin)] = true;
        } else if (opcode == op::SETUP) {
            if (!in.fetch(12)) return false;
            const auto setup = records::decodeSetup(in.data(), in.fetched);
            if (!setup) return true;
            out.options = setup->options;
            // The "no printer settings" flag means A4 at 100 %.
            const bool noPrinter = setup->options & records::Setup::kNoPrinterData;
            out.paperSize = noPrinter ? 9 : setup->paper;
            out.scale = noPrinter ? 100 : setup->scale;
            const int defaults[4] = {20, 25, 20, 25};
            for (size_t i = 0; i < 4; ++i)
                if (!seen[i]) out.margins[i] = defaults[i];
            result = kOk;
            return false;
        }
        return true;
    });
    return result;
}

int bookVersion(Book& book) {
    if (int r = checkReadBook(book); r != kOk) return r;
    return book.isBiff8() ? 1 : 0;
}

}  // namespace xls
