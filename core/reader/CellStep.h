#pragma once
// The cell iterator's common step, inline so that the exported iterator
// reads on through a sheet without a call per cell: the plain cell records
// (BLANK, NUMBER, RK, LABELSST) lying whole in the stream window are
// decoded straight from it, as the general path would decode them.
// Everything else goes to nextCell (CellIterator.h).
#include <climits>
#include <cstdint>

#include "core/engine/Book.h"
#include "core/engine/BookFile.h"
#include "core/reader/CellIterator.h"
#include "core/reader/CellValues.h"
#include "core/reader/ReadState.h"
#include "core/reader/ReadText.h"
#include "core/records/TextEncoding.h"

namespace xls {

// The shortest record of a kind with a fixed-size value that still holds the
// value; records shorter than this are passed over.
constexpr size_t valueRecordMinimum(uint16_t opcode) {
    switch (opcode) {
    case op::NUMBER:
    case op::FORMULA: return 14;
    case op::RK:
    case op::LABELSST: return 10;
    case op::BOOLERR: return 8;
    default: return 6;
    }
}

// sharedString, answered here when the text was converted before.
[[gnu::always_inline]] inline std::string_view knownSharedString(BookFile& file, uint32_t index) {
    const SharedTexts& cache = file.readState->sharedTexts;
    if (index < cache.ready.size() && cache.ready[index] && cache.codePage == textCodePage() &&
        cache.ready.size() == file.strings.fileStrings.size())
        return cache.texts[index];
    return sharedString(file, index);
}

// Decodes the record at `at` into cell when it is a plain cell record lying
// whole in the window, with its cell inside the grid; next is then where the
// record after it starts. False leaves the record to the general path.
[[gnu::always_inline]] inline bool quickCell(BookFile& file, int64_t at, IteratedCell& cell, int64_t& next) {
    const StreamWindow& w = file.readState->window;
    if (at < w.start) return false;
    const size_t offset = static_cast<size_t>(at - w.start);
    if (offset + 10 > w.length) return false;
    const uint8_t* head = w.bytes.data() + offset;
    const uint16_t opcode = getU16(head), length = getU16(head + 2);
    if (offset + 4 + length > w.length || length > kMaxRecordLength) return false;
    switch (opcode) {
    case op::BLANK:
    case op::NUMBER:
    case op::RK:
    case op::LABELSST:
        if (length < valueRecordMinimum(opcode)) return false;
        break;
    default:
        return false;
    }
    const uint8_t* d = head + 4;
    const int row = getU16(d), col = getU16(d + 2);
    if (row >= file.rowLimit || col >= kColumnLimit) return false;
    cell.row = row;
    cell.col = col;
    cell.xf = getU16(d + 4);
    cell.number = 0.0;
    cell.integer = 0;
    cell.text = {};
    switch (opcode) {
    case op::BLANK:
        cell.kind = 0;
        break;
    case op::NUMBER:
        cell.kind = 2;
        cell.number = getF64(d + 6);
        break;
    case op::RK: {
        const uint32_t rk = getU32(d + 6);
        cell.number = rkValue(rk);
        cell.kind = rkIsShort(rk) ? 3 : 2;
        if (cell.kind == 3) cell.integer = truncatedInt(cell.number);
        break;
    }
    default:
        cell.kind = 1;
        cell.text = knownSharedString(file, getU32(d + 6));
        break;
    }
    next = at + 4 + length;
    return true;
}

// nextCell, with the step from a cell of the sheet read last to the plain
// cell record after it done here.
[[gnu::always_inline]] inline int stepCell(Book& book, int sheet, int position, const IteratedCell*& read) {
    if (book.readOnly && book.file && book.file->readState) {
        ReadState& state = *book.file->readState;
        int64_t next = 0;
        if (sheet == state.iteratorSheet && position >= state.iteratorStart && position > 0 &&
            !state.pending.active && quickCell(*book.file, position, state.cell, next) && next <= INT_MAX) {
            state.lastPosition = position;
            read = &state.cell;
            return static_cast<int>(next);
        }
    }
    return nextCell(book, sheet, position, read);
}

}  // namespace xls
