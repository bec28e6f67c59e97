// Giving cells a look: one cell, rectangles, merged areas, and the XF of a
// value record about to be written.
#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/records/CellRecords.h"
#include "core/records/Opcodes.h"
#include "core/styles/AttrMode.h"
#include "core/styles/AttrTable.h"

namespace xls {

namespace {

// A full record body takes 2 + 8 * 1024 = 8194 bytes, which stays under the 8224 bytes BIFF8
// allows.
constexpr int kMergedAreasPerRecord = 1024;
// Bit in the ROW option word at offset 12; without it the XF index at offset 14 does not apply.
constexpr uint16_t kRowHasFormat = 0x0080;

// Orders positions row by row: column 3 of row 2 gives 3 + 2 * 256 = 515.
int simpleKey(int col, int row) { return col + row * 256; }

void growKeys(Sheet& sheet, int col, int row) {
    const int k = simpleKey(col, row);
    sheet.minKey = std::min(sheet.minKey, k);
    sheet.maxKey = std::max(sheet.maxKey, k);
}

// The cell record covering (col, row) when it carries an XF, else null.
StoredRecord* cellAt(Sheet& sheet, int col, int row) {
    StoredRecord* r = sheet.cells.find(row, col);
    if (!r || !records::carriesXf(r->opcode())) return nullptr;
    // In a record over several columns the XF offset depends on col, so a payload cut short can
    // hold the XF of one column and not that of the next.
    if (records::xfOffset(r->opcode(), r->firstCol(), col) + 2 > r->payloadLength()) return nullptr;
    return r;
}

// Points into the record's payload, so a write through it changes the cell at once. It checks
// nothing: call it after cellAt found the record, or after the same opcode and length tests.
uint8_t* xfSlot(StoredRecord& r, int col) { return r.payload() + records::xfOffset(r.opcode(), r.firstCol(), col); }

// The row's format XF, or -1 when the row has none (or has XF 15).
int rowFormatXf(Sheet& sheet, int row) {
    const auto recs = sheet.rowFormats.rowRecords(row);
    if (!recs) return -1;
    for (const StoredRecord& r : *recs) {
        if (r.opcode() != op::ROW || r.payloadLength() < 16) continue;
        const uint16_t options = getU16(r.payload() + 12);
        const int xf = getU16(r.payload() + 14) & 0x0FFF;
        // XF 15 counts as no format, which lets the column's format through in defaultXfAt.
        return (options & kRowHasFormat) && xf != kDefaultCellXf ? xf : -1;
    }
    return -1;
}

// The XF of the COLINFO record covering col, or 15.
int columnXf(Sheet& sheet, int col) {
    const records::ColInfo* c = sheet.colInfoOf(col);
    return c ? c->xf : kDefaultCellXf;
}

// Needs at least 1024 entries in merges, as it reads them by index. It moves the oldest 1024 into
// a finished record.
void appendMergedCellsRecord(Sheet& sheet) {
    ByteWriter w(2 + 8 * kMergedAreasPerRecord);
    w.u16(kMergedAreasPerRecord);
    for (int i = 0; i < kMergedAreasPerRecord; ++i) {
        const MergedArea& m = sheet.merges[static_cast<size_t>(i)];
        w.u16(m.firstRow).u16(m.lastRow).u16(m.firstCol).u16(m.lastCol);
    }
    sheet.keptBeforeMerge.append(op::MERGEDCELLS, w.take());
    // Erased only after the append, so the areas are still listed if building the record throws.
    sheet.merges.erase(sheet.merges.begin(), sheet.merges.begin() + kMergedAreasPerRecord);
}

// Remembers a merged area for the MERGEDCELLS record. The same area given
// twice in a row is kept once: Excel rejects overlapping merged areas.
void recordMergedArea(Sheet& sheet, int col1, int row1, int col2, int row2) {
    const std::array<uint16_t, 4> area{static_cast<uint16_t>(row1), static_cast<uint16_t>(row2),
                                       static_cast<uint16_t>(col1), static_cast<uint16_t>(col2)};
    // An all-zero mergeState also equals the area of the single cell (0, 0), so it counts as a
    // recorded area only while merges has entries.
    const bool recordedBefore = !sheet.merges.empty() || sheet.mergeState != std::array<uint16_t, 4>{};
    if (recordedBefore && sheet.mergeState == area) return;
    sheet.merges.push_back({area[0], area[1], area[2], area[3]});
    sheet.mergeState = area;
    if (sheet.merges.size() >= kMergedAreasPerRecord) appendMergedCellsRecord(sheet);
}

}  // namespace

int defaultXfAt(Sheet& sheet, int col, int row) {
    const int xf = rowFormatXf(sheet, row);
    return xf >= 0 ? xf : columnXf(sheet, col);
}

int cellXfAt(Sheet& sheet, int col, int row) {
    if (StoredRecord* cell = cellAt(sheet, col, row)) return getU16(xfSlot(*cell, col));
    return defaultXfAt(sheet, col, row);
}

// A cell that exists has its XF overwritten in place; otherwise a BLANK record is inserted. In
// both cases the look is registered first, so a negative code from attrMerge returns before the
// sheet changes.
int setCellAttr(Book& book, Sheet& sheet, int col, int row, const CellAttr& attr, Combine mode) {
    if (StoredRecord* cell = cellAt(sheet, col, row)) {
        // Replace, or the attribute mode, starts from the default look, so nothing of the cell's
        // old look survives; otherwise attr is laid over the look the cell has now.
        const int xf = (mode == Combine::Replace || attributeMode())
                           ? attrMerge(book, defaultAttr(book), attr, Combine::Replace)
                           : attrMerge(book, attrOfXf(book, getU16(xfSlot(*cell, col))), attr, Combine::Merge);
        if (xf < 0) return xf;
        putU16(xfSlot(*cell, col), static_cast<uint32_t>(xf));
        return kOk;
    }
    const int d = defaultXfAt(sheet, col, row);
    // XF 15 means that neither row nor column brings a format of its own to keep, so it forces
    // Replace whatever mode says.
    const int xf = attrMerge(book, attrOfXf(book, d), attr, d == kDefaultCellXf ? Combine::Replace : mode);
    if (xf < 0) return xf;
    try {
        sheet.cells.insert(op::BLANK, records::blank(row, col, xf), row, col, col);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    growKeys(sheet, col, row);
    return kOk;
}

// Works row by row: first the XFs blank cells would get, then the cells that exist, then the gaps
// between them. A failure inside the row loop, from attrMerge or from memory, comes back as
// kWriteFailed.
int setRangeAttr(Book& book, Sheet& sheet, int col1, int row1, int col2, int row2, const CellAttr& attr,
                 Combine mode) {
    // The top-left corner has the lowest key of the rectangle and the bottom-right the highest, so
    // two calls cover it all.
    growKeys(sheet, col1, row1);
    growKeys(sheet, col2, row2);

    const size_t width = static_cast<size_t>(col2 - col1 + 1);
    std::vector<int> columnDefaults(width);
    for (size_t i = 0; i < width; ++i) columnDefaults[i] = columnXf(sheet, col1 + static_cast<int>(i));

    // Within one call the result depends only on the look started from.
    std::unordered_map<int, int> blankXfs, mergedXfs;
    auto blankXfFor = [&](int d) {
        auto it = blankXfs.find(d);
        if (it != blankXfs.end()) return it->second;
        const int xf = attrMerge(book, attrOfXf(book, d), attr, mode);
        if (xf >= 0) blankXfs.emplace(d, xf);
        return xf;
    };
    auto mergedXfFor = [&](int cellXf) {
        auto it = mergedXfs.find(cellXf);
        if (it != mergedXfs.end()) return it->second;
        const int xf = attrMerge(book, attrOfXf(book, cellXf), attr, Combine::Merge);
        if (xf >= 0) mergedXfs.emplace(cellXf, xf);
        return xf;
    };

    try {
        if (book.isBiff8() && attr.mergeCells == 1) recordMergedArea(sheet, col1, row1, col2, row2);
        // Blank-cell XFs: one set for the rows without a format, made when
        // first needed, so that the looks are registered in the same order
        // as when every row computes its own.
        std::vector<uint16_t> plainXfs, formattedXfs;
        std::vector<bool> hasCell(width);
        for (int row = row1; row <= row2; ++row) {
            const std::vector<uint16_t>* xfs = &plainXfs;
            // A row format outranks the column formats, so one XF fills the whole width.
            if (const int rowXf = rowFormatXf(sheet, row); rowXf >= 0) {
                const int xf = blankXfFor(rowXf);
                if (xf < 0) return kWriteFailed;
                formattedXfs.assign(width, static_cast<uint16_t>(xf));
                xfs = &formattedXfs;
            } else if (plainXfs.empty()) {
                // Empty can only mean not built yet: width is at least 1, and a failure halfway
                // leaves the function.
                plainXfs.resize(width);
                for (size_t i = 0; i < width; ++i) {
                    const int xf = blankXfFor(columnDefaults[i]);
                    if (xf < 0) return kWriteFailed;
                    plainXfs[i] = static_cast<uint16_t>(xf);
                }
            }

            std::fill(hasCell.begin(), hasCell.end(), false);
            if (const auto recs = sheet.cells.rowRecords(row)) {
                for (const StoredRecord& seen : *recs) {  // sorted by column
                    if (seen.lastCol() < col1) continue;
                    if (seen.firstCol() > col2) break;
                    StoredRecord* rec = sheet.cells.findExact(row, seen.firstCol(), seen.lastCol());
                    // A record may reach past the rectangle: columns 2..8 against 4..6 are clipped
                    // to 4..6.
                    const int from = std::max(col1, seen.firstCol()), to = std::min(col2, seen.lastCol());
                    for (int col = from; col <= to; ++col) {
                        const size_t i = static_cast<size_t>(col - col1);
                        hasCell[i] = true;  // a record we cannot give an XF is left alone
                        if (!rec || !records::carriesXf(rec->opcode()) ||
                            records::xfOffset(rec->opcode(), rec->firstCol(), col) + 2 > rec->payloadLength())
                            continue;
                        // In Merge mode each cell keeps what attr leaves open; otherwise it gets
                        // the XF a blank cell at that place would get.
                        const int xf = mode == Combine::Merge ? mergedXfFor(getU16(xfSlot(*rec, col))) : (*xfs)[i];
                        if (xf < 0) return kWriteFailed;
                        putU16(xfSlot(*rec, col), static_cast<uint32_t>(xf));
                    }
                }
            }

            // Runs of columns without a cell become one BLANK or MULBLANK each.
            for (size_t i = 0; i < width;) {
                if (hasCell[i]) {
                    ++i;
                    continue;
                }
                // With five columns and a cell only in the third, the runs are 0..1 and 3..4, so
                // two MULBLANK records follow.
                size_t j = i;
                while (j + 1 < width && !hasCell[j + 1]) ++j;
                const int first = col1 + static_cast<int>(i), last = col1 + static_cast<int>(j);
                if (first == last) {
                    sheet.cells.insert(op::BLANK, records::blank(row, first, (*xfs)[i]), row, first, last);
                } else {
                    // Row, first column, one XF a column, last column: a run of 3 takes 6 + 2 * 3
                    // = 12 bytes.
                    ByteWriter w(6 + 2 * (j - i + 1));
                    w.u16(static_cast<uint32_t>(row)).u16(static_cast<uint32_t>(first));
                    for (size_t k = i; k <= j; ++k) w.u16((*xfs)[k]);
                    w.u16(static_cast<uint32_t>(last));
                    sheet.cells.insert(op::MULBLANK, w.take(), row, first, last);
                }
                i = j + 1;
            }
        }
    } catch (const std::bad_alloc&) {
        return kWriteFailed;
    }
    return kOk;
}

// Checks before it swaps, so the arguments are unchanged when it returns kBadPosition. Corners (5,
// 9) and (2, 3) come back as (2, 3) and (5, 9).
int orderRectangle(const Book& book, int& col1, int& row1, int& col2, int& row2) {
    auto colOk = [](int c) { return c >= 0 && c < kColumnLimit; };
    auto rowOk = [&](int r) { return r >= 0 && r < book.rowLimit(); };
    if (!colOk(col1) || !colOk(col2) || !rowOk(row1) || !rowOk(row2)) return kBadPosition;
    if (col1 > col2) std::swap(col1, col2);
    if (row1 > row2) std::swap(row1, row2);
    return kOk;
}

int applyRangeAttr(Book& book, int sheetNo, int col1, int row1, int col2, int row2, const CellAttr& attr,
                   Combine mode) {
    if (int rc = orderRectangle(book, col1, row1, col2, row2); rc != kOk) return rc;
    if (int rc = selectSheet(book, sheetNo); rc != kOk) return rc;
    return setRangeAttr(book, book.sheets[static_cast<size_t>(sheetNo)], col1, row1, col2, row2, attr, mode);
}

int resolveCellXf(Book& book, Sheet& sheet, int col, int row, int xf, bool merge) {
    const int k = simpleKey(col, row);
    const bool inRange = k >= sheet.minKey && k <= sheet.maxKey;
    if (inRange && merge && !attributeMode()) {
        if (StoredRecord* cell = cellAt(sheet, col, row)) {
            const int cellXf = getU16(xfSlot(*cell, col));
            // XF 15 stands for no look of the caller's own, and an equal XF has nothing to add;
            // both keep the cell's XF without registering anything.
            if (xf != kDefaultCellXf && xf != cellXf) {
                xf = attrMerge(book, attrOfXf(book, cellXf), attrOfXf(book, xf), Combine::Merge);
                if (xf < 0) return xf;
            } else {
                xf = cellXf;
            }
        }
    }
    // Also reached with a cell's own XF: if that is 15, the row's or column's format applies to it
    // too.
    if (xf == kDefaultCellXf) xf = defaultXfAt(sheet, col, row);
    growKeys(sheet, col, row);
    return xf;
}

}  // namespace xls
