#include "core/engine/KeyedRecordList.h"

#include <algorithm>
#include <new>

#include "core/records/CellRecords.h"

namespace xls {

StoredRecord::StoredRecord(uint16_t opcode, uint16_t length, const uint8_t* payload, size_t payloadLength,
                           int firstCol, int lastCol)
    : first_(static_cast<uint8_t>(firstCol)), last_(static_cast<uint8_t>(lastCol)),
      total_(static_cast<uint32_t>(payloadLength + 4)) {
    uint8_t* dst = buf_;
    if (total_ > kInline) {
        dst = new uint8_t[total_];
        std::memcpy(buf_, &dst, sizeof dst);
    }
    putU16(dst, opcode);
    putU16(dst + 2, length);
    if (payloadLength) std::memcpy(dst + 4, payload, payloadLength);
}

void StoredRecord::release() {
    if (total_ > kInline) delete[] heap();
    total_ = 0;
}

StoredRecord::~StoredRecord() { release(); }

StoredRecord::StoredRecord(StoredRecord&& other) noexcept
    : first_(other.first_), last_(other.last_), total_(other.total_) {
    std::memcpy(buf_, other.buf_, kInline);
    other.total_ = 0;
}

StoredRecord& StoredRecord::operator=(StoredRecord&& other) noexcept {
    if (this != &other) {
        release();
        std::memcpy(buf_, other.buf_, kInline);
        first_ = other.first_;
        last_ = other.last_;
        total_ = other.total_;
        other.total_ = 0;
    }
    return *this;
}

namespace {

// First record of the row whose column key is not below k.
KeyedRecordList::Row::iterator lowerBound(KeyedRecordList::Row& row, uint16_t k) {
    return std::lower_bound(row.begin(), row.end(), k,
                            [](const StoredRecord& r, uint16_t key) { return r.colKey() < key; });
}

bool covers(const StoredRecord& r, int col) { return r.firstCol() <= col && col <= r.lastCol(); }

}  // namespace

KeyedRecordList::Row* KeyedRecordList::existingRow(int row) const {
    auto r = static_cast<uint16_t>(row);
    size_t block = r >> 8;
    if (block >= index_.size() || !index_[block]) return nullptr;
    return (*index_[block])[r & 0xFF];
}

KeyedRecordList::Row& KeyedRecordList::rowFor(int row) {
    if (Row* found = existingRow(row)) return *found;
    auto r = static_cast<uint16_t>(row);
    size_t block = r >> 8;
    if (block >= index_.size()) index_.resize(block + 1);
    if (!index_[block]) index_[block] = std::make_unique<IndexBlock>();
    Row& made = pool_.emplace_back();
    (*index_[block])[r & 0xFF] = &made;
    return made;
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
        const Row* r = (*list_->index_[block])[row_ & 0xFF];
        if (r && !r->empty()) return;
        ++row_;
    }
}

int KeyedRecordList::lastRow() const {
    for (size_t block = index_.size(); block-- > 0;) {
        if (!index_[block]) continue;
        for (int i = 255; i >= 0; --i) {
            const Row* r = (*index_[block])[static_cast<size_t>(i)];
            if (r && !r->empty()) return static_cast<int>(block << 8) + i;
        }
    }
    return -1;
}

void KeyedRecordList::insert(uint16_t opcode, uint16_t length, const uint8_t* payload, size_t payloadLength,
                             int row, int firstCol, int lastCol) {
    StoredRecord record(opcode, length, payload, std::max<size_t>(payloadLength, length), firstCol, lastCol);
    Row& cells = rowFor(row);
    const uint16_t k = static_cast<uint16_t>(key(0, firstCol, lastCol));

    // Appending in ascending order is the common case: no search.
    if (cells.empty() || cells.back().colKey() < k) {
        if (cells.empty() || !(records::isMulti(cells.back().opcode()) && covers(cells.back(), firstCol))) {
            size_ += record.streamSize();
            ++count_;
            cells.push_back(std::move(record));
            return;
        }
    }

    auto pos = lowerBound(cells, k);
    // A MULRK or MULBLANK holding the new first column sits just before the
    // insertion point, or at it when it starts in the same column.
    auto multi = cells.end();
    if (pos != cells.begin() && records::isMulti(std::prev(pos)->opcode()) && covers(*std::prev(pos), firstCol))
        multi = std::prev(pos);
    else if (pos != cells.end() && records::isMulti(pos->opcode()) && pos->colKey() != k && covers(*pos, firstCol))
        multi = pos;

    if (multi != cells.end()) {
        const StoredRecord& old = *multi;
        std::vector<StoredRecord> pieces;
        pieces.reserve(3);
        if (old.firstCol() < firstCol) {
            auto p = records::multiPiece(old.opcode(), old.payload(), old.firstCol(), old.firstCol(), firstCol - 1);
            pieces.emplace_back(p.opcode, static_cast<uint16_t>(p.data.size()), p.data.data(), p.data.size(),
                                old.firstCol(), firstCol - 1);
        }
        pieces.push_back(std::move(record));
        if (firstCol < old.lastCol()) {
            auto p = records::multiPiece(old.opcode(), old.payload(), old.firstCol(), firstCol + 1, old.lastCol());
            pieces.emplace_back(p.opcode, static_cast<uint16_t>(p.data.size()), p.data.data(), p.data.size(),
                                firstCol + 1, old.lastCol());
        }
        // Make room first so that a failed allocation leaves the row as it was.
        const uint16_t oldKey = old.colKey();
        cells.reserve(cells.size() + pieces.size());
        multi = lowerBound(cells, oldKey);
        size_ -= multi->streamSize();
        --count_;
        auto at = cells.erase(multi);
        for (auto& piece : pieces) {
            size_ += piece.streamSize();
            ++count_;
            at = std::next(cells.insert(at, std::move(piece)));
        }
        return;
    }

    if (pos != cells.end() && pos->colKey() == k) {
        size_ -= pos->streamSize();
        size_ += record.streamSize();
        *pos = std::move(record);
        return;
    }
    size_ += record.streamSize();
    ++count_;
    cells.insert(pos, std::move(record));
}

StoredRecord* KeyedRecordList::find(int row, int col) {
    Row* found = existingRow(row);
    if (!found) return nullptr;
    Row& cells = *found;
    // The covering record is the last one starting at or before col; for the
    // last column every record does (col + 1 has no key of its own).
    auto pos = col >= 255 ? cells.end() : lowerBound(cells, static_cast<uint16_t>(key(0, col + 1, 0)));
    while (pos != cells.begin()) {
        --pos;
        if (covers(*pos, col)) return &*pos;
        if (pos->lastCol() < col) break;
    }
    return nullptr;
}

StoredRecord* KeyedRecordList::findExact(int row, int firstCol, int lastCol) {
    Row* cells = existingRow(row);
    if (!cells) return nullptr;
    uint16_t k = static_cast<uint16_t>(key(0, firstCol, lastCol));
    auto pos = lowerBound(*cells, k);
    return (pos != cells->end() && pos->colKey() == k) ? &*pos : nullptr;
}

const KeyedRecordList::Row* KeyedRecordList::rowRecords(int row) const { return existingRow(row); }

void KeyedRecordList::erase(int row, int firstCol, int lastCol) {
    Row* cells = existingRow(row);
    if (!cells) return;
    uint16_t k = static_cast<uint16_t>(key(0, firstCol, lastCol));
    auto pos = lowerBound(*cells, k);
    if (pos == cells->end() || pos->colKey() != k) return;
    size_ -= pos->streamSize();
    --count_;
    cells->erase(pos);
}

void KeyedRecordList::clear() {
    pool_.clear();
    index_.clear();
    size_ = 0;
    count_ = 0;
}

}  // namespace xls
