/*
 * Turns caller values into cell records and places them in a sheet. Each writer picks the record
 * kind and passes a lambda that builds the record once the final XF index is known; insertCell and
 * insertCellAt do the placing. Integers too large for an RK record pass on to writeDouble, and
 * writeBin bypasses cells by appending a raw record to the sheet's tail.
 */
#include "core/engine/CellWriter.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/records/BiffText.h"
#include "core/records/TextEncoding.h"
#include "core/records/CellRecords.h"

namespace xls {

int writeString(Book& book, int sheetIndex, int col, int row, const char* text, int xf) {
    CellPosition at;
    if (int rc = locateCell(book, sheetIndex, col, row, at); rc != kOk) return rc;
    // Null text means an empty cell with a look; an empty string goes on as text.
    if (!text) return insertCellAt(at, xf, op::BLANK, [&](int x) { return records::blank(row, col, x); });

    // The smallest int has no positive counterpart, so negating it below would overflow.
    if (xf == std::numeric_limits<int>::min()) return kBadAttribute;
    std::string_view s(text);
    if (at.book->templateMode && s.starts_with("**")) {
        // A marker left in a template becomes an empty cell that keeps its look.
        int keep = xf < 0 ? -xf : xf;
        // XF 15 gives way to the look already there: if the cell has XF 30, the blank keeps 30.
        // The stored record may start at an earlier column, so the offset is worked out from its
        // first column.
        if (keep == 15)
            if (const StoredRecord* old = at.sheet->cells.find(row, col))
                keep = getU16(old->payload() + records::xfOffset(old->opcode(), old->firstCol(), col));
        at.sheet->cells.insert(op::BLANK, records::blank(row, col, keep), row, col, col);
        return kOk;
    }
    // One apostrophe is dropped, so "''a" is stored as "'a". As this follows the marker test,
    // "'**x" in a template book is stored as the text "**x".
    if (s.starts_with('\'')) s.remove_prefix(1);

    if (at.book->isBiff8()) {
        SharedStrings& strings = at.book->file->strings;
        // strings.add sits inside the lambda, so the text joins the shared strings only when the
        // record is really built.
        return insertCellAt(at, xf, op::LABELSST,
                            [&](int x) { return records::labelSst(row, col, x, strings.add(s)); });
    }
    // Cut to what a cell holds, keeping double-byte characters whole.
    const std::string stored = biff5Text(s);
    // s now views stored, which must therefore live until the record is built.
    s = cutCp932(stored, 255);
    return insertCellAt(at, xf, op::LABEL, [&](int x) { return records::label(row, col, x, s); });
}

int writeInt(Book& book, int sheetIndex, int col, int row, int32_t value, int xf) {
    // A double holds every 32-bit integer exactly, so nothing is lost on this path.
    if (value > records::kRkMax || value < records::kRkMin)
        return writeDouble(book, sheetIndex, col, row, static_cast<double>(value), xf);
    return insertCell(book, sheetIndex, col, row, xf, op::RK,
                      [&](int x) { return records::rk(row, col, x, records::rkFromInt(value)); });
}

namespace {
// One switch for the whole process, off at the start. Relaxed order is enough because no other
// data depends on it.
std::atomic<bool> rkNumbersOn{false};
}  // namespace

void setRkNumbers(bool on) { rkNumbersOn.store(on, std::memory_order_relaxed); }
bool rkNumbers() { return rkNumbersOn.load(std::memory_order_relaxed); }

int writeDouble(Book& book, int sheetIndex, int col, int row, double value, int xf) {
    if (value == 0 || std::isnan(value)) value = 0.0;  // -0.0 and NaN are stored as +0.0
    // Even when the switch is on, a value without an RK form falls through to a NUMBER record.
    if (rkNumbers())
        if (const auto rk = records::rkFromDouble(value))
            return insertCell(book, sheetIndex, col, row, xf, op::RK,
                              [&](int x) { return records::rk(row, col, x, *rk); });
    return insertCell(book, sheetIndex, col, row, xf, op::NUMBER,
                      [&](int x) { return records::number(row, col, x, value); });
}

// The sheet becomes current even if the length is then refused. A length of 8224 is accepted and
// 8225 is not; null data is allowed only with length 0.
int writeBin(Book& book, int sheetIndex, int opcode, int length, const void* data) {
    if (int rc = selectSheet(book, sheetIndex); rc != kOk) return rc;
    if (length < 0 || length > 8224 || (length > 0 && !data)) return kBadLength;
    book.sheets[sheetIndex].tail.append(static_cast<uint16_t>(opcode), data, static_cast<size_t>(length));
    return kOk;
}

}  // namespace xls
