#include "core/reader/CellIterator.h"

#include <algorithm>
#include <array>
#include <climits>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/reader/CellStep.h"
#include "core/reader/CellValues.h"
#include "core/reader/ReadText.h"
#include "core/reader/RecordReader.h"
#include "core/reader/WorkbookReader.h"
#include "core/records/Opcodes.h"

namespace xls {
namespace {

constexpr int kReadError = -1;
constexpr int kEndOfSheet = 0;

int asPosition(int64_t position) { return position > 0 && position <= INT_MAX ? static_cast<int>(position) : kReadError; }

// Hands out the next entry of a pending MULRK or MULBLANK.
int nextPending(PendingCells& p, IteratedCell& cell) {
    const size_t k = static_cast<size_t>(p.next);
    cell.row = p.row;
    cell.col = p.firstCol + p.next;
    if (p.mulrk) {
        const size_t at = 4 + 6 * k;
        cell.xf = getU16(p.data.data() + at);
        const uint32_t rk = getU32(p.data.data() + at + 2);
        cell.number = rkValue(rk);
        cell.kind = rkIsShort(rk) ? 3 : 2;
        if (cell.kind == 3) cell.integer = truncatedInt(cell.number);
    } else {
        cell.xf = getU16(p.data.data() + 4 + 2 * k);
        cell.kind = 0;
    }
    if (++p.next < p.count) return asPosition(p.position);
    p.active = false;
    return asPosition(p.position + p.size);
}

enum class Decoded { Skip, Cell, Pending };

// The cell of the record just read. For a formula with a text result the
// records up to its STRING are read as well.
Decoded decode(Book& book, RecordReader& in, PendingCells& pending, IteratedCell& cell) {
    const RecordData d = recordData(in);
    const uint16_t opcode = cellOpcode(in.opcode);
    if (!isCellRecord(opcode) || !d.has(6)) return Decoded::Skip;
    cell.row = d.u16(0);
    cell.col = d.u16(2);
    cell.xf = d.u16(4);
    // Cells outside the grid cannot be asked for anywhere; they are passed over.
    if (cell.row >= book.rowLimit() || cell.col >= kColumnLimit || !d.has(valueRecordMinimum(opcode)))
        return Decoded::Skip;
    switch (opcode) {
    case op::BLANK:
        cell.kind = 0;
        return Decoded::Cell;
    case op::NUMBER:
        cell.kind = 2;
        cell.number = d.f64(6);
        return Decoded::Cell;
    case op::RK: {
        const uint32_t rk = d.u32(6);
        cell.number = rkValue(rk);
        cell.kind = rkIsShort(rk) ? 3 : 2;
        if (cell.kind == 3) cell.integer = truncatedInt(cell.number);
        return Decoded::Cell;
    }
    case op::LABEL:
    case op::RSTRING:
        cell.kind = 1;
        cell.setText(lengthPrefixedText(d, 6, textForm(*book.file)));
        return Decoded::Cell;
    case op::LABELSST:
        cell.kind = 1;
        cell.text = sharedString(*book.file, d.u32(6));
        return Decoded::Cell;
    case op::BOOLERR:
        cell.kind = 1;
        cell.text = d.u8(7) ? errorLiteral(d.u8(6)) : booleanText(d.u8(6) != 0);
        return Decoded::Cell;
    case op::FORMULA: {
        if (d.u16(12) != 0xFFFF) {
            cell.number = d.f64(6);
            cell.kind = formulaResultIsShort(d.p + 6) ? 3 : 2;
            if (cell.kind == 3) cell.integer = truncatedInt(cell.number);
            return Decoded::Cell;
        }
        cell.kind = 1;
        const uint8_t result = d.u8(6), detail = d.u8(8);
        if (result == 1) {
            cell.text = booleanText(detail != 0);
        } else if (result == 2) {
            cell.text = errorLiteral(detail);
        } else if (result == 0) {
            // The text is in the STRING record that follows; a cell record
            // in its place is left for the next call.
            RecordReader ahead(*book.file);
            ahead.seek(in.end());
            while (ahead.read() && followsFormula(ahead.opcode)) {
                in.seek(ahead.end());
                if (ahead.opcode == op::STRING) {
                    cell.setText(stringRecordText(ahead, textForm(*book.file)));
                    in.seek(ahead.position());
                    break;
                }
            }
        }
        return Decoded::Cell;
    }
    case op::MULRK:
    case op::MULBLANK: {
        const size_t entry = opcode == op::MULRK ? 6 : 2;
        int count = static_cast<int>((d.n - 6) / entry);
        count = std::min(count, kColumnLimit - cell.col);
        if (count <= 0) return Decoded::Skip;
        Bytes keep = std::move(pending.data);  // its memory serves the next record too
        pending = PendingCells{};
        pending.data = std::move(keep);
        pending.active = true;
        pending.mulrk = opcode == op::MULRK;
        pending.position = in.at;
        pending.size = 4u + in.length;
        pending.row = cell.row;
        pending.firstCol = cell.col;
        pending.count = count;
        pending.data.assign(d.p, d.p + d.n);
        return Decoded::Pending;
    }
    default:
        return Decoded::Skip;
    }
}

// For the pass over a sheet's cell headers: the records decode makes cells
// that are not blank of, tagged with the length that holds their value; a
// MULRK and the bounds of a substream are tagged kSpecial besides.
constexpr uint8_t kSpecial = 0x80;
constexpr RecordReader::OpcodeTags kValueTags = [] {
    RecordReader::OpcodeTags tags{};
    for (uint16_t opcode : {op::NUMBER, op::FORMULA, op::FORMULA3, op::FORMULA4, op::RK, op::LABELSST, op::BOOLERR,
                            op::LABEL, op::RSTRING})
        tags[opcode] = static_cast<uint8_t>(
            valueRecordMinimum(opcode == op::FORMULA3 || opcode == op::FORMULA4 ? op::FORMULA : opcode));
    tags[op::MULRK] = kSpecial | valueRecordMinimum(op::MULRK);
    tags[op::BOF] = tags[op::EOF_] = kSpecial;
    return tags;
}();
// The same for the loop over the records that lie whole in the window, as
// one number: a value record's tag, kStop for the others the visit is
// given, kPass for those passed over. Records at least as long as their
// number are plain values; a record is never as long as kStop.
constexpr uint16_t kPass = 0xFFFF, kStop = 0xFFFE;
static_assert(kStop > kMaxRecordLength);
constexpr std::array<uint16_t, 0x1000> kQuickTags = [] {
    std::array<uint16_t, 0x1000> quick{};
    for (size_t opcode = 0; opcode < quick.size(); ++opcode) {
        const uint8_t tag = kValueTags[opcode];
        quick[opcode] = tag == 0 ? kPass : tag >= kSpecial ? kStop : tag;
    }
    return quick;
}();
// Each record with a value holds its row and first column.
static_assert(valueRecordMinimum(op::LABEL) >= 4 && valueRecordMinimum(op::MULRK) >= 4);

}  // namespace

int valueExtent(Book& owner, int sheet, int& lastCol, bool& inOrder) {
    lastCol = -1;
    inOrder = true;
    Book* const book = &owner;
    if (int r = checkReadBook(owner); r != kOk) return r;
    if (sheet < 0 || sheet >= book->sheetCount()) return kBadParameter;
    const int64_t start = sheetStart(*book, sheet);
    RecordReader in(*book->file);
    in.seek(start);
    // The row and the first column read as one word, row below: a cell lies
    // outside the grid when any of these bits is set (the row limit is a
    // power of two).
    static_assert(kColumnLimit == 256);
    const uint32_t rowLimit = static_cast<uint32_t>(book->rowLimit());
    if (rowLimit == 0 || rowLimit > 0x10000 || (rowLimit & (rowLimit - 1)) != 0) return kReadError;
    const uint32_t outside = 0xFF000000u | (0xFFFFu & ~(rowLimit - 1));
    // A cell's place as one number, row after row: the word above turned
    // round, row above. nextPlace: the place after the last cell of the
    // record before.
    uint32_t nextPlace = 0;
    int maxCol = -1;
    constexpr uint32_t kTooLong = (kMaxRecordLength + 1) << 16;
    bool ordered = true, whole = false;
    for (;;) {
        // The cells from word's place on, count of them.
        auto note = [&](uint32_t word, uint32_t count) {
            const uint32_t place = (word << 16) | (word >> 16);
            if (place < nextPlace) [[unlikely]] ordered = false;
            nextPlace = place + count;
            maxCol = std::max(maxCol, static_cast<int>((word >> 16) + count - 1));
        };
        // The plain value records, in a loop of their own that keeps
        // what it has learned in registers; it leaves every other tagged
        // record, and a header that cannot be read, to the visit below.
        auto quick = [&](const uint8_t* base, size_t offset, size_t safe) {
            uint32_t next = nextPlace;
            int max = maxCol;
            bool keepsOrder = ordered;
            while (offset < safe) {
                const uint32_t head = getU32(base + offset);
                if (head >= kTooLong) break;
                const uint16_t code = static_cast<uint16_t>(head);
                const uint16_t tag = code < kQuickTags.size() ? kQuickTags[code] : kPass;
                const uint32_t size = head >> 16;
                if (size >= tag) {
                    const uint32_t word = getU32(base + offset + 4);
                    if (!(word & outside)) {
                        const uint32_t place = (word << 16) | (word >> 16);
                        if (place < next) keepsOrder = false;
                        next = place + 1;
                        max = std::max(max, static_cast<int>(word >> 16));
                    }
                } else if (tag == kStop) {
                    break;
                }
                offset += 4 + size;
            }
            nextPlace = next;
            maxCol = max;
            ordered = keepsOrder;
            return offset;
        };
        const bool stopped = in.scanTagged(kValueTags, quick, [&](const RecordView& r, uint8_t tag) {
            if (tag >= kSpecial && r.opcode != op::MULRK) [[unlikely]]
                return false;  // a BOF or an EOF
            if (r.length < (tag & ~kSpecial)) return true;
            const uint32_t word = getU32(r.data);
            if (word & outside) return true;
            int count = 1;
            if (r.opcode == op::MULRK) [[unlikely]]
                count = std::min(static_cast<int>((r.length - 6) / 6), kColumnLimit - static_cast<int>(word >> 16));
            if (count > 0) note(word, static_cast<uint32_t>(count));
            return true;
        });
        if (!stopped) break;
        if (in.opcode == op::EOF_) {
            whole = true;
            break;
        }
        // A BOF: the sheet's own, or one that starts a substream inside it.
        if (in.at != start && !in.skipSubstream()) break;
    }
    lastCol = maxCol;
    inOrder = ordered;
    return whole ? kOk : kReadError;
}

namespace {

// nextCell for every case: positions relative to the sheet, the entries of
// a MULRK or MULBLANK, records outside the window, records passed over.
int nextCellInFile(Book& owner, int sheet, int position, IteratedCell& cell, bool& cellRead) {
    cellRead = false;
    Book* const book = &owner;
    if (int r = checkReadBook(owner); r != kOk) return r;
    if (sheet < 0 || sheet >= book->sheetCount()) return kBadParameter;
    ReadState& state = *book->file->readState;
    if (state.iteratorSheet != sheet) {
        state.pending = PendingCells{};
        state.iteratorSheet = sheet;
        state.iteratorStart = sheetStart(*book, sheet);
    }
    if (position == -1) {
        state.pending = PendingCells{};
        return static_cast<int>(std::min<int64_t>(state.lastPosition, INT_MAX));
    }
    if (position < 0) return kReadError;
    const int64_t start = sheetStart(*book, sheet);
    int64_t at = position < start ? start + position : position;
    state.lastPosition = at;

    cell.reset();
    PendingCells& pending = state.pending;
    if (pending.active && pending.position == at) {
        cellRead = true;
        return nextPending(pending, cell);
    }
    pending.active = false;

    RecordReader in(*book->file);
    const bool resumed = state.scanSheet == sheet && state.scanFrom == at;
    in.seek(resumed ? state.scanFound : at);
    auto remember = [&](int64_t found) {
        state.scanSheet = sheet;
        state.scanFrom = at;
        state.scanFound = found;
    };
    while (in.read()) {
        remember(in.at);
        if (in.opcode == op::EOF_) {
            state.lastPosition = 0;
            pending = PendingCells{};
            return kEndOfSheet;
        }
        if (in.opcode == op::BOF) {
            if (in.at != start && !in.skipSubstream()) return kReadError;
            continue;
        }
        cell.reset();
        switch (decode(*book, in, pending, cell)) {
        case Decoded::Skip:
            continue;
        case Decoded::Pending:
            cellRead = true;
            return nextPending(pending, cell);
        case Decoded::Cell:
            cellRead = true;
            return asPosition(in.position());
        }
    }
    return kReadError;
}

}  // namespace

int nextCell(Book& owner, int sheet, int position, const IteratedCell*& read) {
    read = nullptr;
    if (!owner.readOnly || !owner.file || !owner.file->readState) return kWrongMode;
    bool cellRead = false;
    const int r = nextCellInFile(owner, sheet, position, owner.file->readState->cell, cellRead);
    if (cellRead) read = &owner.file->readState->cell;
    return r;
}

}  // namespace xls
