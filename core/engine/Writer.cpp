/*
 * Turns a book in memory into its BIFF5 or BIFF8 stream, working out sizes before the first byte
 * goes out so that position fields need no seeking back. writeBook lays out each sheet's row
 * blocks and builds its head and tail lists, sizes the globals, turns relative offsets into stream
 * positions, and last sends everything through StreamWriter. forEachRowBlock drives both the
 * measuring in layRowBlocks and the output in writeSheet, so rows and cells must not change
 * between the two. A record added to the output must also enter the size sums, or the positions
 * after it go wrong.
 */
#include "core/engine/Writer.h"

#include <array>
#include <cmath>
#include <cstring>

#include "core/records/BiffText.h"
#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"
#include "core/records/FixedRecords.h"
#include "core/records/Opcodes.h"
#include "core/records/BookRecords.h"
#include "core/records/SheetRecords.h"
#include "core/records/XfRecord.h"

namespace xls {
namespace {

constexpr int kRowsPerBlock = 32;

// One ROW record of a sheet, made when it is needed, and the row's cells.
struct RowEntry {
    // Body of the ROW record without its 4-byte header: row, first column, last column plus 1,
    // then height, reserved words, options and XF.
    std::array<uint8_t, 16> data;
    KeyedRecordList::Row cells;  // empty for a row with a format only
    uint32_t cellBytes() const { return cells.byteSize(); }
};

// Everything about a sheet's row blocks that is known before positions are.
struct RowLayout {
    int firstRow = 0;
    int lastRowPlus1 = 0;
    // Cell records are left out here because writeBook counts them through sheet.cells.size();
    // adding them would count them twice.
    uint64_t rowAndDbCellBytes = 0;      // of every ROW and DBCELL record
    std::vector<uint32_t> indexOffsets;  // from the first ROW record to each DBCELL
};

// Builds the body for a row that has cells. The columns come from the cells; the height, options
// and XF are copied from the stored format if there is one, else they follow from the sheet's
// default height.
std::array<uint8_t, 16> rowRecordFor(int row, int firstCol, int lastColPlus1, const StoredRecord* format,
                                     const Sheet& sheet) {
    std::array<uint8_t, 16> b{};
    putU16(b.data(), static_cast<uint32_t>(row));
    putU16(b.data() + 2, static_cast<uint32_t>(firstCol));
    if (format) {
        const uint8_t* f = format->payload();
        // The stored format may reach further right than the cells, and the wider end wins: cells
        // ending at 5 with a stored 9 give 9.
        putU16(b.data() + 4, static_cast<uint32_t>(std::max<int>(lastColPlus1, getU16(f + 4))));
        std::memcpy(b.data() + 6, f + 6, 10);  // height, two reserved words, options, XF
    } else {
        putU16(b.data() + 4, static_cast<uint32_t>(lastColPlus1));
        putU16(b.data() + 6, static_cast<uint16_t>(sheet.defRowHeight));
        putU16(b.data() + 12, sheet.defRowHeight > 270 ? 0x0140 : 0x0100);
    }
    return b;
}

// Decides whether a row without cells gets a ROW record at all. It is asked only for rows up to
// the last cell row; format rows below that are written regardless. A height of 270 with bit
// 0x0020 clear drops the row, a height of 300 keeps it.
bool formatWorthARow(const StoredRecord& r) {
    const uint8_t* f = r.payload();
    return (getU16(f + 12) & 0x0020) || getU16(f + 6) != 270;
}

// Calls block(entries, n) for every run of up to 32 ROW records of the sheet,
// in ascending row order.
template <typename Block>
void forEachRowBlock(const Sheet& sheet, Block&& block) {
    // One buffer serves every block, so a callback must finish with the entries before it returns.
    std::array<RowEntry, kRowsPerBlock> entries;
    size_t n = 0;
    auto add = [&](const RowEntry& e) {
        entries[n++] = e;
        if (n == kRowsPerBlock) {
            block(entries.data(), n);
            n = 0;
        }
    };
    const int lastCellRow = sheet.cells.lastRow();
    auto formats = sheet.rowFormats.rows().begin();
    const auto formatsEnd = sheet.rowFormats.rows().end();
    // Shares its iterator with the loop below, which makes the whole a merge of two ascending
    // lists: each call consumes the format rows below limit and leaves the iterator at limit or
    // beyond.
    auto takeFormatsBefore = [&](int limit) {  // rows without cells below limit
        for (; formats != formatsEnd && formats.row() < limit; ++formats) {
            const StoredRecord& r = (*formats).records.front();
            if (formats.row() > lastCellRow || formatWorthARow(r)) {
                RowEntry e;
                // A stored record may be shorter than 16 bytes; the rest is zeroed so that no
                // indeterminate bytes reach the stream.
                std::memcpy(e.data.data(), r.payload(), std::min<size_t>(16, r.length()));
                if (r.length() < 16) std::fill(e.data.begin() + r.length(), e.data.end(), 0);
                add(e);
            }
        }
    };
    for (const auto& [row, cells] : sheet.cells.rows()) {
        takeFormatsBefore(row);
        const StoredRecord* format = nullptr;
        // The format rows below this one are already consumed, so a format for this row can only
        // be the current one. Stepping past it keeps the row from being emitted a second time.
        if (formats != formatsEnd && formats.row() == row) {
            format = &(*formats).records.front();
            ++formats;
        }
        // Records are in column order and do not overlap: the last one ends the row.
        add({rowRecordFor(row, cells.front().firstCol(), cells.back().lastCol() + 1, format, sheet), cells});
    }
    // Row numbers are 16-bit, so this limit takes all format rows left after the last row with
    // cells.
    takeFormatsBefore(0x10000);
    // The last block may hold fewer than 32 rows; a sheet without ROW records gets no block at
    // all.
    if (n) block(entries.data(), n);
}

// DBCELL data of a block of n rows.
Bytes dbCellFor(const RowEntry* rows, size_t n) {
    uint32_t cellBytes = 0;
    for (size_t k = 0; k < n; ++k) cellBytes += rows[k].cellBytes();
    ByteWriter dbcell(4 + 2 * n);
    // The first number is the distance from the DBCELL back to the block's first ROW, the second
    // that from the second ROW to the first cell. Three rows with 28, 14 and 10 cell bytes give 60
    // + 52 = 112, then 40, then 28 and 14 from the loop.
    dbcell.u32(20 * static_cast<uint32_t>(n) + cellBytes).u16(20 * static_cast<uint32_t>(n - 1));
    for (size_t k = 1; k < n; ++k) {
        const uint32_t bytes = rows[k - 1].cellBytes();
        // The field has 16 bits, so a row with 65536 or more bytes of cells is entered as 0
        // instead of a truncated number.
        dbcell.u16(bytes >= 65536 ? 0 : bytes);
    }
    return dbcell.take();
}

// Counts the ROW and DBCELL records and finds the INDEX offsets; also the sheet's used columns.
RowLayout layRowBlocks(Sheet& sheet) {
    RowLayout layout;
    int colMic = 255, colMac = 0, rowCount = 0, blocks = 0;
    bool anyCell = false;
    uint32_t distance = 0;  // from the sheet's first ROW record
    forEachRowBlock(sheet, [&](const RowEntry* rows, size_t n) {
        if (rowCount == 0) layout.firstRow = getU16(rows[0].data.data());
        // Each block overwrites this, so the last block's last row stands in the end. Without
        // blocks both row bounds stay 0.
        layout.lastRowPlus1 = getU16(rows[n - 1].data.data()) + 1;
        uint32_t cellBytes = 0;
        for (size_t k = 0; k < n; ++k) {
            cellBytes += rows[k].cellBytes();
            if (!rows[k].cells.empty()) {
                anyCell = true;
                colMic = std::min<int>(colMic, getU16(rows[k].data.data() + 2));
                // Taken from the cells and not from the ROW body, whose end column may have been
                // widened by a stored format.
                colMac = std::max<int>(colMac, rows[k].cells.back().lastCol() + 1);
            }
        }
        rowCount += static_cast<int>(n);
        ++blocks;
        distance += 20 * static_cast<uint32_t>(n) + cellBytes;
        // The offset must point at the DBCELL itself, so it is noted before that record's own size
        // is added. Two rows with 28 cell bytes give 40 + 28 = 68, and the next block starts at 68
        // + 12 = 80.
        layout.indexOffsets.push_back(distance);
        distance += 8 + 2 * static_cast<uint32_t>(n);
        layout.rowAndDbCellBytes += 20 * n + 8 + 2 * n;
    });
    sheet.rowRecordCount = rowCount;
    sheet.blockCount = blocks;
    // Without cells the used columns are 0..1 when rows exist, else none.
    sheet.colMic = static_cast<int16_t>(anyCell ? colMic : 0);
    sheet.colMac = static_cast<int16_t>(anyCell ? colMac : (rowCount ? 1 : 0));
    return layout;
}

// The sheet holds margins in inches while the defaults are in millimetres; the tolerance absorbs
// the rounding of the conversion, so that a default of 20 mm still counts as equal.
bool marginDiffers(double inches, double mm) { return std::fabs(inches * 25.4 - mm) > 1e-9; }

// Rebuilds the records before the sheet's rows. It needs the layout and the used columns that
// layRowBlocks stores in the sheet, so that must run first. INDEX has to stay the second record,
// because writeBook patches it as head[1].
void buildHead(const Book& book, Sheet& sheet, const RowLayout& layout) {
    const bool b8 = book.isBiff8();
    RecordList& h = sheet.head;
    h.clear();
    h.append(op::BOF, hexBytes(b8 ? fixed::kBof8Sheet : fixed::kBof5Sheet));
    ByteWriter index;
    // The row bounds take 32 bits in BIFF8 and 16 in BIFF5, so the block offsets start at byte 16
    // or 12; writeBook relies on the same two numbers.
    if (b8)
        index.u32(0).u32(layout.firstRow).u32(layout.lastRowPlus1).u32(0);
    else
        index.u32(0).u16(layout.firstRow).u16(layout.lastRowPlus1).u32(0);
    // These are still relative to the first ROW record. Writing them now fixes the record's size,
    // and writeBook later adds the base in place.
    for (uint32_t offset : layout.indexOffsets) index.u32(offset);
    h.append(op::INDEX, index.take());
    h.appendWord(op::CALCMODE, 1);
    h.appendWord(op::CALCCOUNT, 100);
    h.appendWord(op::REFMODE, 1);
    h.appendWord(op::ITERATION, 0);
    h.append(op::DELTA, hexBytes(fixed::kDelta));
    h.appendWord(op::SAVERECALC, 1);
    h.appendWord(op::PRINTHEADERS, static_cast<uint16_t>(sheet.printHeaders));
    h.appendWord(op::PRINTGRIDLINES, static_cast<uint16_t>(sheet.printGridlines));
    h.appendWord(op::GRIDSET, 1);
    h.append(op::GUTS, hexBytes(fixed::kGuts));
    h.append(op::DEFAULTROWHEIGHT, ByteWriter(4).u16(static_cast<uint16_t>(sheet.defRowFlags))
                                       .u16(static_cast<uint16_t>(sheet.defRowHeight)).take());
    if (!b8) h.append(op::COUNTRY, hexBytes(fixed::kCountryBiff5Sheet));
    if (sheet.fitToPage == 1) sheet.wsBool = static_cast<int16_t>(sheet.wsBool | 0x0100);
    h.appendWord(op::WSBOOL, static_cast<uint16_t>(sheet.wsBool));
    // A BIFF8 entry also carries the span the break covers. Two breaks thus take 2 + 2 * 6 = 14
    // bytes in BIFF8 and 2 + 2 * 2 = 6 in BIFF5; an empty list writes no record.
    auto breaks = [&](uint16_t opcode, const std::vector<int32_t>& list, uint32_t from, uint32_t to) {
        if (list.empty()) return;
        ByteWriter w;
        w.u16(static_cast<uint32_t>(list.size()));
        for (int32_t at : list) {
            w.u16(static_cast<uint32_t>(at));
            if (b8) w.u16(from).u16(to);
        }
        h.append(opcode, w.take());
    };
    breaks(op::HORIZONTALPAGEBREAKS, sheet.hBreaks, 0, 255);
    breaks(op::VERTICALPAGEBREAKS, sheet.vBreaks, 0, 0xFFFF);
    if (book.templateMode) {
        for (const auto& r : sheet.headerFooter)
            if (r.opcode == op::HEADER || r.opcode == op::FOOTER) h.append(r.opcode, r.data);
    } else if (b8) {
        h.appendEmpty(op::HEADER);
        h.appendEmpty(op::FOOTER);
    } else {
        h.append(op::HEADER, hexBytes(fixed::kHeaderBiff5));
        h.append(op::FOOTER, hexBytes(fixed::kFooterBiff5));
    }
    h.appendWord(op::HCENTER, static_cast<uint16_t>(sheet.hCenter));
    h.appendWord(op::VCENTER, static_cast<uint16_t>(sheet.vCenter));
    const uint16_t marginOps[4] = {op::LEFTMARGIN, op::RIGHTMARGIN, op::TOPMARGIN, op::BOTTOMMARGIN};
    const double defaults[4] = {20, 20, 25, 25};
    // A margin equal to its default is left out of the stream.
    for (int i = 0; i < 4; ++i)
        if (marginDiffers(sheet.margins[i], defaults[i])) h.append(marginOps[i], ByteWriter(8).f64(sheet.margins[i]).take());
    h.append(op::SETUP, records::encodeSetup(sheet.setup));
    h.appendWord(op::DEFCOLWIDTH, static_cast<uint16_t>(sheet.defColWidth));
    for (const auto& c : sheet.colInfos) h.append(op::COLINFO, records::encodeColInfo(c));
    for (const auto& r : sheet.keptSettings) h.append(r.opcode, r.data);
    const records::Dimensions dims{static_cast<uint32_t>(layout.firstRow), static_cast<uint32_t>(layout.lastRowPlus1),
                                   static_cast<uint16_t>(sheet.colMic), static_cast<uint16_t>(sheet.colMac)};
    h.append(op::DIMENSIONS, records::encodeDimensions(dims, b8));
}

// Appends the records after the sheet's rows, up to its EOF. It does not clear the list itself;
// the caller has to do that first.
void buildTail(const Book& book, Sheet& sheet, bool active) {
    const bool b8 = book.isBiff8();
    RecordList& t = sheet.tail;
    // A copy, so the adjustments below affect the stream but not the sheet's own window settings.
    records::Window2 window = sheet.window;
    window.selected = window.active = active;
    if (!active) {  // only the active sheet keeps the upper option bits
        window.frozenNoSplit = window.pageBreakPreview = false;
        window.otherOptions = 0;
    }
    // A template's grid colour and zoom are not carried over.
    window.gridColour = b8 ? 0x40 : 0;
    window.zoomPageBreak = window.zoomNormal = 0;
    t.append(op::WINDOW2, records::encodeWindow2(window, b8));
    if (sheet.pane.split()) t.append(op::PANE, records::encodePane(sheet.pane));
    // At least one SELECTION is written, with default values when the sheet has none of its own.
    if (sheet.selections.empty())
        t.append(op::SELECTION, records::encodeSelection(records::Selection{}));
    else
        for (const auto& s : sheet.selections) t.append(op::SELECTION, records::encodeSelection(s));
    if (b8) {
        for (const auto& r : sheet.keptBeforeMerge) t.append(r.opcode, r.data);
        if (!sheet.merges.empty()) {
            ByteWriter m(2 + 8 * sheet.merges.size());
            m.u16(static_cast<uint32_t>(sheet.merges.size()));
            for (const auto& a : sheet.merges) m.u16(a.firstRow).u16(a.lastRow).u16(a.firstCol).u16(a.lastCol);
            t.append(op::MERGEDCELLS, m.take());
        }
        t.append(op::PHONETIC, hexBytes(fixed::kPhonetic));
    }
    for (const auto& r : sheet.keptAfterMerge) t.append(r.opcode, r.data);
    if (sheet.codeName && sheet.codeName->name.text.charCount != 0)
        t.append(op::CODENAME, records::encodeCodeName(*sheet.codeName, b8));
    if (sheet.gcw && sheet.gcw->size != 0) t.append(op::GCW, records::encodeGcw(*sheet.gcw));
    if (sheet.standardWidth != 0) t.appendWord(op::STANDARDWIDTH, static_cast<uint16_t>(sheet.standardWidth));
    t.appendEmpty(op::EOF_);
}

// The entry's first four bytes are the sheet's stream position, which is not known yet; writeBook
// fills them in once the sizes before the sheet are settled.
Bytes boundSheetFor(const Book& book, const Sheet& sheet) {
    records::BoundSheet entry;
    // Two values share sheetOptions: 0x0102 gives visibility 2 from the low byte and kind 1 from
    // the high byte.
    entry.visibility = static_cast<uint8_t>(sheet.sheetOptions);
    entry.kind = static_cast<uint8_t>(static_cast<uint16_t>(sheet.sheetOptions) >> 8);
    entry.name = sheet.storedName ? *sheet.storedName : records::storedText(sheet.name, book.isBiff8());
    return records::encodeBoundSheet(entry, book.isBiff8());
}

// Writes records in order; remembers the first failure.
class StreamWriter {
public:
    explicit StreamWriter(BookFile& file) : file_(file) {}
    void list(const RecordList& records) {
        for (const auto& r : records) record(r.opcode, r.data);
    }
    void record(uint16_t opcode, const Bytes& data) { record(opcode, data.data(), data.size()); }
    void record(uint16_t opcode, const uint8_t* data, size_t n) {
        // After a failure later records are skipped, so callers can write on unchecked and ask
        // ok() once at the end.
        if (ok_) ok_ = file_.writeRecord(opcode, data, n);
    }
    void raw(const uint8_t* bytes, size_t n) {
        if (ok_) ok_ = file_.writeBytes(bytes, n) == n;
    }
    bool ok() const { return ok_; }

private:
    BookFile& file_;
    bool ok_ = true;
};

void writeGlobalsHead(StreamWriter& out, const Book& book) {
    for (const auto& r : book.globalsHead) {
        if (r.opcode == op::OBPROJ && book.hasVbaProject != 1) continue;
        // The active sheet may have changed since this record was stored, so both words are set in
        // a copy. Its length stays the same and the computed positions hold; a record under 14
        // bytes lacks the words and goes out unchanged.
        if (r.opcode == op::WINDOW1 && r.data.size() >= 14) {
            Bytes data = r.data;
            putU16(data.data() + 10, static_cast<uint16_t>(book.activeSheet));
            putU16(data.data() + 12, static_cast<uint16_t>(book.activeSheet));
            out.record(r.opcode, data);
            continue;
        }
        out.record(r.opcode, r.data);
        // In BIFF5 the external references belong right after this record; for BIFF8 writeBook
        // writes them after the sheet list.
        if (r.opcode == op::FNGROUPCOUNT && !book.isBiff8()) out.list(book.externals);
    }
}

// The order here is part of the position arithmetic: the first ROW record must directly follow
// head and externRefs, as writeBook assumes for the INDEX offsets.
void writeSheet(StreamWriter& out, const Sheet& sheet) {
    out.list(sheet.head);
    out.list(sheet.externRefs);
    forEachRowBlock(sheet, [&](const RowEntry* rows, size_t n) {
        // The block's ROW records in one piece.
        std::array<uint8_t, kRowsPerBlock * 20> rowRecords;
        for (size_t k = 0; k < n; ++k) {
            uint8_t* r = rowRecords.data() + 20 * k;
            putU16(r, op::ROW);
            putU16(r + 2, 16);
            std::memcpy(r + 4, rows[k].data.data(), 16);
        }
        out.raw(rowRecords.data(), 20 * n);
        // Rows whose records lie back to back in memory (a sheet filled row
        // by row) go out in one piece.
        for (size_t k = 0; k < n;) {
            const uint8_t* start = rows[k].cells.data();
            size_t bytes = rows[k].cells.byteSize();
            // A row without cells adds no bytes and does not end a run, so the rows on either side
            // of it can still be joined.
            for (++k; k < n && (rows[k].cells.empty() || rows[k].cells.data() == start + bytes); ++k)
                bytes += rows[k].cells.byteSize();
            if (bytes) out.raw(start, bytes);
        }
        out.record(op::DBCELL, dbCellFor(rows, n));
    });
    out.list(sheet.embedded);
    out.list(sheet.tail);
}

// The FONT, FORMAT and XF records in their stream order, encoded from the book's fields.
RecordList lookRecords(const Book& book) {
    const bool b8 = book.isBiff8();
    RecordList out;
    for (const records::Font& f : book.fonts) out.append(op::FONT, records::encodeFont(f, b8));
    for (const records::Format& f : book.formats) out.append(op::FORMAT, records::encodeFormat(f, b8));
    for (const records::XfFields& x : book.xfs) out.append(op::XF, records::encodeXfFields(x, b8));
    return out;
}

}  // namespace

// Stores the results of the layout in the book and its sheets as it goes, and changes the active
// sheet if that was hidden. Any failed write is reported only after all lists have been passed to
// the writer.
int writeBook(Book& book) {
    const bool b8 = book.isBiff8();

    // A hidden active sheet hands over to the next visible one; with none, the
    // book stays open untouched.
    int active = book.activeSheet;
    while (active < book.sheetCount() && book.sheets[active].hidden()) ++active;
    if (active >= book.sheetCount()) return kCannotOpen;
    // Must be set before the tails are built, since it decides which sheet's window is marked
    // active, and before WINDOW1 is written.
    book.activeSheet = static_cast<int16_t>(active);

    SharedStrings& strings = book.file->strings;
    if (b8) strings.finish();
    for (Sheet& sheet : book.sheets) sheet.cells.releaseSpare();

    // Filled again in sheet order, so entry i belongs to sheet i when the positions are patched
    // below.
    book.boundSheets.clear();
    for (int i = 0; i < book.sheetCount(); ++i) {
        Sheet& sheet = book.sheets[i];
        RowLayout layout = layRowBlocks(sheet);
        sheet.rowBlockBytes = layout.rowAndDbCellBytes;
        buildHead(book, sheet, layout);
        sheet.tail.clear();
        buildTail(book, sheet, i == book.activeSheet);
        // Leaves out the ROW and DBCELL records, which are held in rowBlockBytes and added when
        // the positions are assigned.
        sheet.streamSize = sheet.head.size() + sheet.externRefs.size() + sheet.cells.size() + sheet.tail.size() +
                           sheet.embedded.size();
        book.boundSheets.append(op::BOUNDSHEET, boundSheetFor(book, sheet));
    }

    const RecordList looks = lookRecords(book);
    uint64_t total = book.globalsHead.size() + looks.size() + book.boundSheets.size() + book.styles.size() +
                     book.globalsTail.size() + book.palette.size() + book.externals.size();
    book.useSelfs.clear();
    book.countryRecalc.clear();
    book.extSst.clear();
    if (b8) {
        total += book.drawingGroup.size();
        if (!book.externSheets.empty()) {
            ByteWriter w(2 + 6 * book.externSheets.size());
            w.u16(static_cast<uint32_t>(book.externSheets.size()));
            for (const auto& e : book.externSheets) w.u16(e[0]).u16(e[1]).u16(e[2]);
            book.externals.append(op::EXTERNSHEET, w.take());
            // The size of externals was added before this record existed, so it is counted by
            // hand: a 4-byte header, a 2-byte count and 6 bytes per entry, or 18 bytes for two
            // entries.
            total += 6 * book.externSheets.size() + 6;
        }
        book.useSelfs.append(op::USESELFS, hexBytes(fixed::kUseSelfs));
        total += book.useSelfs.size();
        book.countryRecalc.append(op::COUNTRY, hexBytes(fixed::kCountryBiff8Globals));
        if (!book.file->recalcId.empty())
            book.countryRecalc.append(op::RECALCID, book.file->recalcId);
        else if (book.file->versionNumber == 2000)
            book.countryRecalc.append(op::RECALCID, hexBytes(fixed::kRecalcId2000));
        else if (book.file->versionNumber == 2002)
            book.countryRecalc.append(op::RECALCID, hexBytes(fixed::kRecalcId2002));
        total += book.countryRecalc.size();
        uint64_t sstBase = total;
        total += strings.records().size();
        book.extSst.append(op::EXTSST, strings.buildExtSst(static_cast<uint32_t>(sstBase)));
        total += book.extSst.size();
    }

    // Starts only when the globals are fully sized: total is then the position of the first sheet,
    // and each turn moves it on by one sheet.
    for (int i = 0; i < book.sheetCount(); ++i) {
        Sheet& sheet = book.sheets[i];
        putU32(book.boundSheets[i].data.data(), static_cast<uint32_t>(total));
        uint32_t rowsStart = static_cast<uint32_t>(total + sheet.head.size() + sheet.externRefs.size());
        Bytes& index = sheet.head[1].data;
        size_t first = b8 ? 16 : 12;
        for (int k = 0; k < sheet.blockCount; ++k) {
            uint8_t* slot = index.data() + first + 4 * static_cast<size_t>(k);
            // With the sheet at 2000 and 500 bytes of head and externRefs, a relative offset of 68
            // becomes 2568.
            putU32(slot, getU32(slot) + rowsStart);
        }
        total += sheet.streamSize + sheet.rowBlockBytes;
    }

    // By now total covers the globals and all sheets.
    book.file->expectStreamSize(total);
    StreamWriter out(*book.file);
    writeGlobalsHead(out, book);
    out.list(looks);
    out.list(book.styles);
    out.list(book.palette);
    if (b8) out.list(book.useSelfs);
    out.list(book.boundSheets);
    out.list(book.countryRecalc);
    if (b8) {
        out.list(book.externals);
        out.list(book.drawingGroup);
        out.list(strings.records());
        out.list(book.extSst);
    }
    out.list(book.globalsTail);
    for (const auto& sheet : book.sheets) writeSheet(out, sheet);

    if (!out.ok()) return kWriteFailed;
    // Reached only when every write succeeded; a failed book is not marked as written.
    book.closedAfterWrite = 1;
    return kOk;
}

}  // namespace xls
