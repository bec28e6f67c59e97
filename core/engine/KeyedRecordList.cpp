#include "core/engine/KeyedRecordList.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <new>
#include <utility>

#include "core/records/CellRecords.h"

namespace xls {
namespace {

bool isFormula(uint16_t opcode) { return KeyedRecordList::isFormulaOpcode(opcode); }

bool isCell(uint16_t opcode) {
    switch (opcode) {
    case op::BLANK: case op::NUMBER: case op::LABEL: case op::BOOLERR: case op::RK: case op::LABELSST:
    case op::RSTRING: case op::MULRK: case op::MULBLANK:
        return true;
    default:
        return isFormula(opcode);
    }
}

// Records that travel with the formula before them.
bool followsFormula(uint16_t opcode) {
    return opcode == op::STRING || opcode == op::ARRAY || opcode == op::SHRFMLA || opcode == op::TABLE;
}

struct Columns {
    int first = 0;
    int last = 0;
    uint16_t key() const { return static_cast<uint16_t>(first << 8 | last); }
};

Columns columnsOf(uint16_t opcode, const uint8_t* data, size_t length) {
    Columns c;
    if (length < 4) return c;
    if (isCell(opcode)) {
        c.first = c.last = getU16(data + 2) & 0xFF;
        if (records::isMulti(opcode) && length >= 6) c.last = getU16(data + length - 2) & 0xFF;
    } else if (opcode == op::COLINFO) {
        c.first = getU16(data) & 0xFF;
        c.last = std::min<int>(getU16(data + 2), 255);
    }
    return c;
}

// Bytes at the start of data[0, n) that make whole records travelling with a formula.
size_t wholeFollowers(const uint8_t* data, size_t n) {
    size_t at = 0;
    while (at + 4 <= n && followsFormula(getU16(data + at)) && at + 4 + getU16(data + at + 2) <= n)
        at += 4 + getU16(data + at + 2);
    return at;
}

bool covers(const StoredRecord& r, int col) { return r.firstCol() <= col && col <= r.lastCol(); }

// Zero bytes after a row whose last record is a formula: no record follows
// the formula there. Other rows need not hold them.
constexpr uint32_t kEndMark = 2;
constexpr size_t kFirstBlock = size_t{64} << 10;
// Rows are found by 32-bit offsets; a sheet's records could not be written
// past 4 GB anyway, the stream's positions being 32-bit.
constexpr size_t kLargestArena = size_t{0xFFFFFFF0};
constexpr uint64_t kWasteShare = 4;  // compacted when the abandoned ranges make this share of the held ones
// Ranges left behind that hold no memory any more are only address space;
// the arena still slides together before that runs short.
constexpr size_t kAddressesWorthCompacting = kLargestArena / 2;
// A sheet done with gives back its rows' unused room when it makes this
// share of the records, and not again until the records grew by it.
constexpr uint64_t kSpareShare = 8;
constexpr uint64_t kGrowthBeforeTighteningAgain = 4;  // a quarter

}  // namespace

size_t StoredRecord::streamSize() const {
    size_t n = 4 + length();
    if (isFormula(opcode()))
        while (followsFormula(getU16(bytes() + n))) n += 4 + getU16(bytes() + n + 2);
    return n;
}

int StoredRecord::firstCol() const { return columnsOf(opcode(), payload(), length()).first; }
int StoredRecord::lastCol() const { return columnsOf(opcode(), payload(), length()).last; }

size_t KeyedRecordList::Row::size() const {
    size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
}

const StoredRecord& KeyedRecordList::Row::operator[](size_t i) const {
    auto it = begin();
    while (i--) ++it;
    return *it;
}

uint32_t KeyedRecordList::Row::lastOffset() const {
    if (lastSize_) return used_ - lastSize_;
    uint32_t last = 0;
    for (auto it = begin(); it != end(); ++it) last = static_cast<uint32_t>(it.address() - data_);
    return last;
}

void KeyedRecordList::Arena::room(size_t end) {
    if (end <= block_.size()) return;
    if (end > kLargestArena) throw std::bad_alloc();
    // Doubling: a mapped block's pages move without a copy, and the part
    // not yet written costs no memory.
    const size_t size = std::min(std::max({end, 2 * block_.size(), kFirstBlock}), kLargestArena);
    if (!block_.grow(size)) throw std::bad_alloc();
    if (block_.mapped()) spareMapped_ = true;  // huge pages past next_ may be touched from now on
}

bool KeyedRecordList::Arena::growFor(size_t end) noexcept {
    try {
        room(end);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void KeyedRecordList::Arena::reserve(size_t bytes) { room(next_ + bytes); }

void KeyedRecordList::Arena::releaseSpare() {
    // Once until the arena is cut back: what is handed back is touched again
    // a page at a time.
    if (!spareMapped_ || !block_.mapped()) return;
    platform::discardPages(block_.data() + next_, block_.size() - next_);
    spareMapped_ = false;
}

void KeyedRecordList::Arena::cutBack(uint32_t next) {
    next_ = next;
    dead_ = DeadRun{};
    spareMapped_ = true;  // rows were there: the pages are touched
    releaseSpare();
}

size_t KeyedRecordList::Arena::discard(size_t from, size_t to) {
    if (!block_.mapped()) return 0;
    // Whole large pages only: a large page split in part costs more than
    // the memory it gives back. The block starts on a large-page boundary.
    from = pageBelow(from + platform::LargeBlock::kHugePage - 1);
    to = pageBelow(to);
    if (to <= from) return 0;
    platform::discardPages(block_.data() + from, to - from);
    return to - from;
}

size_t KeyedRecordList::Arena::abandonSlowly(uint32_t at, size_t bytes) {
    if (at != dead_.to || dead_.to == dead_.from)
        dead_ = DeadRun{at, at, at};
    dead_.to += bytes;
    const size_t given = discard(dead_.given, dead_.to);
    if (given) dead_.given = pageBelow(dead_.to);
    return given;
}

KeyedRecordList::RowSlot& KeyedRecordList::newRow(int row) {
    auto r = static_cast<uint16_t>(row);
    size_t block = r >> 8;
    if (block >= index_.size()) index_.resize(block + 1);
    if (!index_[block]) index_[block] = std::make_unique<IndexBlock>();
    return (*index_[block])[r & 0xFF];
}

void KeyedRecordList::RowIterator::settle() {
    while (row_ < kRowSlots) {
        size_t block = static_cast<size_t>(row_) >> 8;
        if (block >= list_->index_.size()) {
            row_ = kRowSlots;
            return;
        }
        if (!list_->index_[block]) {
            row_ = static_cast<int>((block + 1) << 8);
            continue;
        }
        if (!(*list_->index_[block])[row_ & 0xFF].empty()) return;
        ++row_;
    }
}

int KeyedRecordList::lastRow() const {
    for (size_t block = index_.size(); block-- > 0;) {
        if (!index_[block]) continue;
        for (int i = 255; i >= 0; --i)
            if (!(*index_[block])[static_cast<size_t>(i)].empty()) return static_cast<int>(block << 8) + i;
    }
    return -1;
}

void KeyedRecordList::splice(RowSlot& row, uint32_t at, uint32_t oldBytes, const uint8_t* header, const uint8_t* body,
                             uint32_t bodyBytes, bool formula) {
    const uint32_t newBytes = (header ? 4 : 0) + bodyBytes;
    const uint64_t used = uint64_t{row.used} - oldBytes + newBytes;
    if (used + kEndMark > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    // A row that shrinks keeps room for the mark; one that grows may end in a
    // formula afterwards when it did before or gets one now.
    const bool mark = formula || (!row.empty() && isFormula(view(row).back().opcode()));
    const auto need = static_cast<uint32_t>(used + (mark ? kEndMark : 0));
    auto put = [&](uint8_t* dst) {
        if (header) {
            std::memcpy(dst, header, 4);
            dst += 4;
        }
        if (bodyBytes) std::memcpy(dst, body, bodyBytes);
    };
    const uint32_t tail = row.used - at - oldBytes;
    const uint32_t capacity = row.capacity();
    if (need <= capacity || (capacity && arena_.extend(row.at, capacity, need - capacity))) {
        if (need > capacity) held_ += need - capacity;
        uint8_t* data = arena_.at(row.at);
        if (tail && newBytes != oldBytes) std::memmove(data + at + newBytes, data + at + oldBytes, tail);
        put(data + at);
        row.used = static_cast<uint32_t>(used);
        row.setCapacity(std::max(need, capacity));
    } else {
        const uint32_t grown = grownCapacity(capacity, need);
        const uint32_t movedAt = arena_.allocate(grown);  // the arena may move: addresses only from here on
        uint8_t* moved = arena_.at(movedAt);
        const uint8_t* data = arena_.at(row.at);
        if (at) std::memcpy(moved, data, at);
        put(moved + at);
        if (tail) std::memcpy(moved + at + newBytes, data + at + oldBytes, tail);
        held_ += grown - capacity;
        if (capacity) abandon(row.at, capacity);
        row.at = movedAt;
        row.used = static_cast<uint32_t>(used);
        row.setCapacity(grown);
    }
    markEnd(row);
}

void KeyedRecordList::compactIfWasteful() {
    if (abandoned_ >= kWasteWorthCompacting && abandoned_ >= held_ / kWasteShare)
        compact(false);
    else if (arena_.end() > kAddressesWorthCompacting && held_ < arena_.end() / 2)
        compact(false);
}

bool KeyedRecordList::compact(bool tight) {
    // The rows slide to the front of the arena in address order, each into
    // no more room than it had, so that no row lands on one not yet moved and
    // no second arena is needed. Rows moved in row order (a sheet filled
    // column by column, or rows laid out by an earlier slide) are already in
    // address order when taken by row number: then nothing is sorted.
    std::vector<RowSlot*> rows;
    try {
        rows.reserve(std::min<size_t>(count_, kRowSlots));  // at least one record a row
    } catch (const std::bad_alloc&) {
        return false;  // the rows stay where they are
    }
    bool inOrder = true;
    for (auto& block : index_)
        if (block)
            for (RowSlot& row : *block) {
                if (row.empty()) {
                    row = RowSlot{};
                    continue;
                }
                if (!rows.empty() && rows.back()->at > row.at) inOrder = false;
                rows.push_back(&row);
            }
    if (!inOrder) std::sort(rows.begin(), rows.end(), [](const RowSlot* a, const RowSlot* b) { return a->at < b->at; });
    uint32_t at = 0;
    uint64_t held = 0;
    size_t given = 0;  // the memory below this is with the kernel or holds moved rows
    for (size_t i = 0; i < rows.size(); ++i) {
        RowSlot* row = rows[i];
        // A row ending in a formula keeps the two zero bytes after it.
        const uint64_t least = row->used + (isFormula(view(*row).back().opcode()) ? kEndMark : 0);
        const auto capacity = static_cast<uint32_t>(
            std::min<uint64_t>(row->capacity(), tight ? least : std::max(least, row->used + uint64_t{row->used} / 2)));
        if (at != row->at) std::memmove(arena_.at(at), arena_.at(row->at), row->used);
        row->at = at;
        row->setCapacity(capacity);
        markEnd(*row);
        at += capacity;
        held += capacity;
        // The pages between the moved rows and the next row to move hold
        // nothing now: given back as the slide goes, the memory in use never
        // grows with it.
        const size_t nextRow = i + 1 < rows.size() ? rows[i + 1]->at : arena_.end();
        const size_t from = std::max<size_t>(at, given);
        if (nextRow >= from + platform::LargeBlock::kHugePage && arena_.discard(from, nextRow))
            given = Arena::pageBelow(nextRow);
    }
    arena_.cutBack(at);
    held_ = held;
    abandoned_ = 0;
    return true;
}

void KeyedRecordList::releaseSpare() {
    const uint64_t spare = held_ - std::min(held_, size_) + abandoned_;
    if (spare >= kWasteWorthCompacting / 4 && spare >= size_ / kSpareShare &&
        size_ - std::min(size_, sizeAtTightening_) >= sizeAtTightening_ / kGrowthBeforeTighteningAgain && compact(true))
        sizeAtTightening_ = size_;
    arena_.releaseSpare();
}

bool KeyedRecordList::makeRoom(RowSlot& cells, uint64_t need, const uint8_t* payload) {
    const uint32_t capacity = cells.capacity();
    if (arena_.holds(payload) || need + kEndMark > kLargestRange) return false;
    if (capacity && cells.at + capacity == arena_.end()) {
        if (!arena_.extend(cells.at, capacity, static_cast<size_t>(need - capacity))) return false;
        held_ += need - capacity;
        return true;
    }
    const uint32_t grown = grownCapacity(capacity, need);
    const uint32_t movedAt = arena_.allocate(grown);  // the arena may move: addresses only from here on
    if (cells.used) std::memcpy(arena_.at(movedAt), arena_.at(cells.at), cells.used);
    held_ += grown - capacity;
    if (capacity) abandon(cells.at, capacity);
    cells.at = movedAt;
    cells.setCapacity(grown);
    return true;
}

void KeyedRecordList::insertAnyRecord(uint16_t opcode, uint16_t length, const uint8_t* payload,
                                      size_t payloadLength, int row) {
    Bytes padded;
    if (payloadLength < length || arena_.holds(payload)) {
        // A short payload is filled up with zeros; one copied from the list
        // itself is taken out first, as the arena may move.
        padded.assign(std::max<size_t>(length, payloadLength), 0);
        if (payloadLength) std::memcpy(padded.data(), payload, payloadLength);
        payload = padded.data();
        payloadLength = padded.size();
    }
    uint32_t bodyBytes = length;
    const bool formula = isFormula(opcode);
    if (formula) bodyBytes += static_cast<uint32_t>(wholeFollowers(payload + length, payloadLength - length));
    uint8_t header[4];
    putU16(header, opcode);
    putU16(header + 2, length);
    const Columns cols = columnsOf(opcode, payload, length);
    const uint16_t k = cols.key();
    const uint32_t recordBytes = 4 + bodyBytes;

    RowSlot& cells = rowFor(row);
    // Appending in ascending order is the common case: no search.
    if (cells.empty() || [&] {
            const StoredRecord& last = view(cells).back();
            return last.colKey() < k && !(records::isMulti(last.opcode()) && covers(last, cols.first));
        }()) {
        const uint32_t at = cells.used;
        splice(cells, at, 0, header, payload, bodyBytes, formula);
        cells.setLast(at);
        size_ += recordBytes;
        ++count_;
        compactIfWasteful();
        return;
    }

    // The first record whose key is not below k, and the one before it.
    Row records = view(cells);
    auto pos = records.begin(), end = records.end();
    auto prev = end;
    while (pos != end && pos->colKey() < k) {
        prev = pos;
        ++pos;
    }
    // A MULRK or MULBLANK holding the new first column sits just before the
    // insertion point, or at it when it starts in the same column.
    auto multi = end;
    if (prev != end && records::isMulti(prev->opcode()) && covers(*prev, cols.first))
        multi = prev;
    else if (pos != end && records::isMulti(pos->opcode()) && pos->colKey() != k && covers(*pos, cols.first))
        multi = pos;

    const auto offset = [&](auto it) { return static_cast<uint32_t>(it.address() - records.data()); };
    if (multi != end) {
        const StoredRecord& old = *multi;
        Bytes pieces;
        size_t made = 0;
        auto add = [&](uint16_t opcodeOf, const uint8_t* data, size_t n) {
            uint8_t h[4];
            putU16(h, opcodeOf);
            putU16(h + 2, static_cast<uint32_t>(n));
            pieces.insert(pieces.end(), h, h + 4);
            pieces.insert(pieces.end(), data, data + n);
            ++made;
        };
        if (old.firstCol() < cols.first) {
            auto p = records::multiPiece(old.opcode(), old.payload(), old.firstCol(), old.firstCol(), cols.first - 1);
            add(p.opcode, p.data.data(), p.data.size());
        }
        pieces.insert(pieces.end(), header, header + 4);
        pieces.insert(pieces.end(), payload, payload + bodyBytes);
        ++made;
        if (cols.first < old.lastCol()) {
            auto p = records::multiPiece(old.opcode(), old.payload(), old.firstCol(), cols.first + 1, old.lastCol());
            add(p.opcode, p.data.data(), p.data.size());
        }
        const auto oldBytes = static_cast<uint32_t>(old.streamSize());
        splice(cells, offset(multi), oldBytes, nullptr, pieces.data(), static_cast<uint32_t>(pieces.size()), formula);
        size_ += pieces.size();
        size_ -= oldBytes;
        count_ += made - 1;
    } else if (pos != end && pos->colKey() == k) {
        const auto oldBytes = static_cast<uint32_t>(pos->streamSize());
        splice(cells, offset(pos), oldBytes, header, payload, bodyBytes, formula);
        size_ += recordBytes;
        size_ -= oldBytes;
    } else {
        splice(cells, offset(pos), 0, header, payload, bodyBytes, formula);
        size_ += recordBytes;
        ++count_;
    }
    setLastByWalk(cells);
    compactIfWasteful();
}

void KeyedRecordList::setLastByWalk(RowSlot& cells) {
    // The last record may have moved or changed.
    const Row records = view(cells);
    uint32_t last = 0;
    for (auto it = records.begin(); it != records.end(); ++it) last = static_cast<uint32_t>(it.address() - records.data());
    cells.setLast(last);
}

StoredRecord* KeyedRecordList::find(int row, int col) {
    RowSlot* slot = existingRow(row);
    if (!slot) return nullptr;
    Row cells = view(*slot);
    // A row filled a column at a time is asked for the column after its last record.
    if (lastColumn(cells.back()) < col) return nullptr;
    StoredRecord* found = nullptr;
    for (StoredRecord& r : cells) {
        const Columns c = columnsOf(r.opcode(), r.payload(), r.length());
        if (c.first > col) break;
        if (col <= c.last) found = &r;
    }
    return found;
}

StoredRecord* KeyedRecordList::findExact(int row, int firstCol, int lastCol) {
    RowSlot* slot = existingRow(row);
    if (!slot) return nullptr;
    const auto k = static_cast<uint16_t>(key(0, firstCol, lastCol));
    for (StoredRecord& r : view(*slot)) {
        if (r.colKey() == k) return &r;
        if (r.colKey() > k) break;
    }
    return nullptr;
}

void KeyedRecordList::erase(int row, int firstCol, int lastCol) {
    RowSlot* cells = existingRow(row);
    if (!cells) return;
    StoredRecord* r = findExact(row, firstCol, lastCol);
    if (!r) return;
    const auto at = static_cast<uint32_t>(r->bytes() - arena_.at(cells->at));
    const auto bytes = static_cast<uint32_t>(r->streamSize());
    splice(*cells, at, bytes, nullptr, nullptr, 0, false);
    size_ -= bytes;
    --count_;
    setLastByWalk(*cells);
}

void KeyedRecordList::clear() {
    index_.clear();
    arena_ = Arena{};
    size_ = held_ = abandoned_ = 0;
    count_ = 0;
}

void KeyedRecordList::reserve(uint64_t bytes) {
    if (bytes > kLargestArena) return;  // only a hint
    try {
        arena_.reserve(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        // Later records find room as they come.
    }
}

}  // namespace xls
