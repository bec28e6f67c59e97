#pragma once
// Records kept sorted by (row, first column, last column), each stored exactly
// as it goes to the stream. A record with an equal key replaces the old one;
// a new cell inside a MULRK or MULBLANK splits it around its column.
//
// The records of a row lie back to back in one large block of the list's own
// (its arena), exactly the bytes they take in the stream: a record costs its
// file bytes and no allocation of its own. A row is a range of the arena,
// noted by its offset in twelve bytes and found through a direct index by row
// number, so inserting in any order costs a walk inside one row, never a scan
// of the sheet. A row that outgrows its range grows in place when it is the
// arena's last, else moves to the arena's end into room half as large again,
// so that a row filled a column at a time moves a few times only. Ranges
// left behind one after another (rows moving in row order, as a sheet filled
// column by column makes them) give their whole pages back to the kernel at
// once; when the ranges left behind that still hold memory make a quarter of
// the ones in use, the rows slide together and the memory left behind goes
// back. A sheet done with (releaseSpare) also gives back the room its rows
// hold but do not use, once that room is worth a slide.
//
// The columns of a record come from its bytes: the column words of a cell
// record (the last word of a MULRK or MULBLANK), the first and last column
// of a COLINFO, columns 0..0 for any other record. A FORMULA record may carry
// the STRING and ARRAY records that follow it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/records/Bytes.h"
#include "core/records/Opcodes.h"
#include "platform/LargeBlock.h"

namespace xls {

// One stored record seen in place: 4 header bytes, then the payload. The
// payload may be longer than the header's length: the extra bytes are whole
// records that belong to it (a formula and its STRING record). Only ever
// reached through a reference into a list; never copied.
class StoredRecord {
public:
    StoredRecord(const StoredRecord&) = delete;
    StoredRecord& operator=(const StoredRecord&) = delete;

    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* payload() const { return bytes() + 4; }
    uint8_t* payload() { return bytes() + 4; }
    uint16_t opcode() const { return getU16(bytes()); }
    uint16_t length() const { return getU16(bytes() + 2); }
    size_t payloadLength() const { return streamSize() - 4; }
    // Bytes in the stream: header, payload and the records that belong to it.
    size_t streamSize() const;
    int firstCol() const;
    int lastCol() const;
    uint16_t colKey() const { return static_cast<uint16_t>(firstCol() << 8 | lastCol()); }

private:
    StoredRecord() = default;
    uint8_t head_[4];
};

class KeyedRecordList {
public:
    // The records of one row, in column order: a view into the list, valid
    // until the list changes.
    class Row {
    public:
        template <typename Record, typename Byte>
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = StoredRecord;
            using difference_type = std::ptrdiff_t;
            using pointer = Record*;
            using reference = Record&;
            explicit Iterator(Byte* p) : p_(p) {}
            Record& operator*() const { return *reinterpret_cast<Record*>(p_); }
            Record* operator->() const { return reinterpret_cast<Record*>(p_); }
            Iterator& operator++() {
                p_ += (**this).streamSize();
                return *this;
            }
            bool operator==(const Iterator& other) const { return p_ == other.p_; }
            Byte* address() const { return p_; }

        private:
            Byte* p_;
        };
        using iterator = Iterator<StoredRecord, uint8_t>;
        using const_iterator = Iterator<const StoredRecord, const uint8_t>;

        Row() = default;
        iterator begin() { return iterator(data_); }
        iterator end() { return iterator(data_ + used_); }
        const_iterator begin() const { return const_iterator(data_); }
        const_iterator end() const { return const_iterator(data_ + used_); }
        bool empty() const { return used_ == 0; }
        // Counts the records: a walk through the row.
        size_t size() const;
        const StoredRecord& operator[](size_t i) const;
        const StoredRecord& front() const { return *begin(); }
        const StoredRecord& back() const {
            return *reinterpret_cast<const StoredRecord*>(data_ + (lastSize_ ? used_ - lastSize_ : lastOffset()));
        }
        // The row's records as they go to the stream, back to back.
        const uint8_t* data() const { return data_; }
        uint32_t byteSize() const { return used_; }

    private:
        friend class KeyedRecordList;
        Row(uint8_t* data, uint32_t used, uint16_t lastSize) : data_(data), used_(used), lastSize_(lastSize) {}
        uint32_t lastOffset() const;

        uint8_t* data_ = nullptr;
        uint32_t used_ = 0;
        uint16_t lastSize_ = 0;
    };

    KeyedRecordList() = default;
    KeyedRecordList(KeyedRecordList&&) noexcept = default;
    KeyedRecordList& operator=(KeyedRecordList&&) noexcept = default;
    KeyedRecordList(const KeyedRecordList&) = delete;  // rows point into the arena
    KeyedRecordList& operator=(const KeyedRecordList&) = delete;

    static bool isFormulaOpcode(uint16_t opcode) {
        return opcode == op::FORMULA || opcode == op::FORMULA3 || opcode == op::FORMULA4;
    }
    static uint32_t key(int row, int firstCol, int lastCol) {
        return (static_cast<uint32_t>(row & 0xFFFF) << 16) | (static_cast<uint32_t>(firstCol & 0xFF) << 8) |
               static_cast<uint32_t>(lastCol & 0xFF);
    }

    // Inserts a record whose payload holds at least length bytes (its data,
    // then for a FORMULA the whole records that belong to it; bytes that do
    // not make whole records are dropped), replacing the record of equal key
    // and splitting a MULRK or MULBLANK that covers its first column. The
    // columns are the record's own (see above): firstCol and lastCol only
    // repeat them. Throws std::bad_alloc and then leaves the list unchanged.
    // References to records of the row are no longer valid afterwards.
    void insert(uint16_t opcode, uint16_t length, const uint8_t* payload, size_t payloadLength, int row,
                int /*firstCol*/, int /*lastCol*/) {
        // A plain cell after the last one of its row, appended where the row
        // ends: the common case, without the general way's searches.
        if (payloadLength >= length && length >= 6 && isPlainCell(opcode) &&
            appendPlainCell(opcode, length, payload, row))
            return;
        insertAnyRecord(opcode, length, payload, payloadLength, row);
    }
    template <typename Data>
    void insert(uint16_t opcode, const Data& data, int row, int firstCol, int lastCol) {
        insert(opcode, static_cast<uint16_t>(data.size()), data.data(), data.size(), row, firstCol, lastCol);
    }

    // The record of row covering col (a single cell or a MULRK/MULBLANK range), or null.
    StoredRecord* find(int row, int col);
    // Whether row holds no record reaching col or past it: a cell put
    // there comes after every record of its row.
    bool endsBefore(int row, int col) const {
        const RowSlot* slot = existingRow(row);
        return !slot || lastColumn(view(*slot).back()) < col;
    }
    // The record of row with exactly this key, or null.
    StoredRecord* findExact(int row, int firstCol, int lastCol);
    // The records of row; none when it holds no record.
    std::optional<Row> rowRecords(int row) const {
        const RowSlot* slot = existingRow(row);
        if (!slot) return std::nullopt;
        return view(*slot);
    }
    void erase(int row, int firstCol, int lastCol);
    void clear();
    // Room for about this many more record bytes, allocated in one piece.
    void reserve(uint64_t bytes);
    // Hands the memory the list holds but does not use back to the kernel (a
    // list nobody writes to for a while, e.g. once the next sheet is being
    // filled, or before it is written): the untouched rest of the current
    // block, and the rows' unused room when it is worth sliding the rows
    // together for (not again until the list has grown by a quarter). Later
    // records still find room.
    void releaseSpare();

    // Rows that hold records, in ascending order: for (const auto& [row, records] : list.rows()).
    struct RowView {
        int row;
        Row records;
    };
    class RowIterator {
    public:
        RowIterator(const KeyedRecordList* list, int row) : list_(list), row_(row) { settle(); }
        RowView operator*() const { return {row_, list_->view(*list_->existingRow(row_))}; }
        RowIterator& operator++() {
            ++row_;
            settle();
            return *this;
        }
        bool operator==(const RowIterator& other) const { return row_ == other.row_; }
        int row() const { return row_; }

    private:
        void settle();  // moves to the next row with records, or the end
        const KeyedRecordList* list_;
        int row_;
    };
    struct RowRange {
        const KeyedRecordList* list;
        RowIterator begin() const { return {list, 0}; }
        RowIterator end() const { return {list, kRowSlots}; }
    };
    RowRange rows() const { return {this}; }
    // The highest row that holds records, or -1.
    int lastRow() const;
    // Every record, in no particular order, for changes in place that keep its size.
    template <typename F>
    void forEachRecord(F&& f) {
        for (auto& block : index_)
            if (block)
                for (const RowSlot& slot : *block)
                    for (StoredRecord& r : view(slot)) f(r);
    }

    uint64_t size() const { return size_; }
    // Bytes of memory the records take: the rows' ranges with their unused
    // room, and the ranges left behind whose memory is not back with the kernel.
    uint64_t memoryHeld() const { return held_ + abandoned_; }
    size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    // Hands out ranges of one large block, by their offset in it. The block
    // grows when a range does not fit (it may move: offsets stay valid,
    // addresses do not); ranges left behind are only reused when the rows
    // slide together and the arena is cut back.
    class Arena {
    public:
        Arena() = default;
        // A moved-from arena is empty.
        Arena(Arena&& other) noexcept
            : block_(std::move(other.block_)), next_(std::exchange(other.next_, 0)),
              spareMapped_(std::exchange(other.spareMapped_, false)), dead_(std::exchange(other.dead_, DeadRun{})) {}
        Arena& operator=(Arena&& other) noexcept {
            if (this != &other) {
                block_ = std::move(other.block_);
                next_ = std::exchange(other.next_, 0);
                spareMapped_ = std::exchange(other.spareMapped_, false);
                dead_ = std::exchange(other.dead_, DeadRun{});
            }
            return *this;
        }
        uint8_t* at(uint32_t offset) const { return block_.data() + offset; }
        // Whether p points into the arena's memory.
        bool holds(const uint8_t* p) const {
            return block_.data() && !std::less<const uint8_t*>()(p, block_.data()) &&
                   std::less<const uint8_t*>()(p, block_.data() + block_.size());
        }
        uint32_t allocate(size_t bytes) {  // throws std::bad_alloc
            if (next_ + bytes > block_.size()) room(next_ + bytes);
            const auto at = static_cast<uint32_t>(next_);
            next_ += bytes;
            return at;
        }
        // Makes the range [at, at + size) that allocate gave last size + more
        // long, when it can (false when another range follows it or the
        // memory cannot be had).
        bool extend(uint32_t at, size_t size, size_t more) {
            if (at + size != next_) return false;
            if (next_ + more > block_.size() && !growFor(next_ + more)) return false;
            next_ += more;
            return true;
        }
        // Whether a range of more bytes fits without growing the block.
        bool fits(size_t more) const { return next_ + more <= block_.size(); }
        // Room for bytes more without growing; throws std::bad_alloc.
        void reserve(size_t bytes);
        void releaseSpare();
        // Every range from next on is abandoned: later ranges start there,
        // and the memory past it goes back to the kernel.
        void cutBack(uint32_t next);
        // The range [at, at + bytes) holds nothing any more. Ranges left one
        // right after another make a run whose whole large pages go back to
        // the kernel as the run grows; answers the bytes given back now.
        size_t abandon(uint32_t at, size_t bytes) {
            // Most often the run grows inside a large page.
            if (at == dead_.to && dead_.to != dead_.from && pageBelow(dead_.to + bytes) <= dead_.given) {
                dead_.to += bytes;
                return 0;
            }
            return abandonSlowly(at, bytes);
        }
        // Gives the whole large pages inside [from, to) back to the kernel
        // (a mapped block only); answers the bytes given back.
        size_t discard(size_t from, size_t to);
        // The start of the large page holding offset.
        static size_t pageBelow(size_t offset) {
            return offset / platform::LargeBlock::kHugePage * platform::LargeBlock::kHugePage;
        }
        // Bytes handed out so far, the ranges given back included.
        size_t end() const { return next_; }

    private:
        void room(size_t end);  // makes the block at least end bytes long; throws std::bad_alloc
        size_t abandonSlowly(uint32_t at, size_t bytes);
        bool growFor(size_t end) noexcept;  // room(end), false instead of throwing
        platform::LargeBlock block_;
        size_t next_ = 0;
        bool spareMapped_ = false;  // the block's memory past next_ may be touched and holds nothing
        // Abandoned ranges lying back to back: [from, to), of which the pages
        // below given are back with the kernel.
        struct DeadRun {
            size_t from = 0;
            size_t to = 0;
            size_t given = 0;
        };
        DeadRun dead_;
    };

    // Cell records that cover one column and carry no records of their own.
    static bool isPlainCell(uint16_t opcode) {
        switch (opcode) {
        case op::BLANK: case op::NUMBER: case op::LABEL: case op::BOOLERR: case op::RK: case op::LABELSST:
        case op::RSTRING:
            return true;
        default:
            return false;
        }
    }
    void insertAnyRecord(uint16_t opcode, uint16_t length, const uint8_t* payload, size_t payloadLength, int row);
    // The last column a record covers: a plain cell's or formula's from its
    // column word's low byte, as the keys have it.
    static int lastColumn(const StoredRecord& r) {
        return r.length() >= 4 && (isPlainCell(r.opcode()) || isFormulaOpcode(r.opcode())) ? r.payload()[2]
                                                                                          : r.lastCol();
    }
    // Where a row's records lie in the arena. Twelve bytes a row: a sheet's
    // 65536 rows cost 768 KB.
    struct RowSlot {
        uint32_t at = 0;        // offset of the row's range in the arena
        uint32_t used = 0;      // bytes of records; two zero bytes follow them when the last is a formula
        uint16_t room = 0;      // bytes of the range past the records
        uint16_t lastSize = 0;  // bytes of the last record; 0 when too many to note

        bool empty() const { return used == 0; }
        // Bytes of the range, the two zero bytes included; a room too large
        // to note is noted smaller, which only makes the row move earlier.
        uint32_t capacity() const { return used + room; }
        void setCapacity(uint32_t capacity) { room = static_cast<uint16_t>(std::min<uint32_t>(capacity - used, 0xFFFF)); }
        void setLast(uint32_t offset) {
            const uint32_t size = used - offset;
            lastSize = static_cast<uint16_t>(size <= 0xFFFF ? size : 0);
        }
    };
    static_assert(sizeof(RowSlot) == 12);
    Row view(const RowSlot& slot) const { return Row(arena_.at(slot.at), slot.used, slot.lastSize); }
    // The row's records, made when absent; a direct look-up, not a tree search.
    RowSlot& rowFor(int row) {
        const auto r = static_cast<uint16_t>(row);
        const size_t block = r >> 8;
        if (block < index_.size() && index_[block]) [[likely]]
            return (*index_[block])[r & 0xFF];
        return newRow(row);
    }
    RowSlot& newRow(int row);
    RowSlot* existingRow(int row) const {
        const auto r = static_cast<uint16_t>(row);
        const size_t block = r >> 8;
        if (block >= index_.size() || !index_[block]) return nullptr;
        RowSlot& found = (*index_[block])[r & 0xFF];
        return found.empty() ? nullptr : &found;
    }
    // Replaces bytes [at, at + oldBytes) of the row with the record made of
    // header and body (nothing when both are empty), moving the row when it
    // does not fit. formula: the new bytes hold a formula. header and body
    // lie outside the arena.
    void splice(RowSlot& row, uint32_t at, uint32_t oldBytes, const uint8_t* header, const uint8_t* body,
                uint32_t bodyBytes, bool formula);
    // Writes the two zero bytes after the records when the range has them.
    void markEnd(const RowSlot& row) {
        if (row.capacity() >= row.used + 2) {
            uint8_t* end = arena_.at(row.at) + row.used;
            end[0] = end[1] = 0;
        }
    }
    void compactIfWasteful();
    // Slides the rows together in address order, each keeping room for half
    // its records again at most (none when tight), and hands the memory
    // behind them back; false when it could not (no memory for the list of
    // rows), leaving the rows where they were.
    bool compact(bool tight);
    // The room a row of capacity bytes gets when it must move to hold need
    // bytes: half as much again, at least need.
    static uint32_t grownCapacity(uint32_t capacity, uint64_t need) {
        return static_cast<uint32_t>(std::max<uint64_t>(need, std::min<uint64_t>(capacity + uint64_t{capacity} / 4, kLargestRange)));
    }
    // Notes that the row's range [at, at + capacity) was left behind.
    void abandon(uint32_t at, uint32_t capacity) {
        abandoned_ += capacity;
        abandoned_ -= arena_.abandon(at, capacity);
    }
    // Notes the last record of a row found by a walk.
    void setLastByWalk(RowSlot& cells);
    // Appends a plain cell record (not a formula, MULRK or MULBLANK) of at
    // least 6 bytes when it comes after the last record of its row, a plain
    // cell or a formula, making room in place or by moving the row; false
    // when it did nothing.
    bool appendPlainCell(uint16_t opcode, uint16_t length, const uint8_t* payload, int row) {
        RowSlot& cells = rowFor(row);
        if (cells.used) {
            if (!cells.lastSize) return false;
            const uint8_t* last = arena_.at(cells.at) + (cells.used - cells.lastSize);
            const uint16_t lastOpcode = getU16(last);
            // Columns compared by their low bytes, as the keys do.
            if (!(isPlainCell(lastOpcode) || isFormulaOpcode(lastOpcode)) || last[6] >= payload[2]) return false;
        }
        const uint32_t bytes = 4u + length;
        const uint32_t capacity = cells.capacity();
        const uint64_t used = uint64_t{cells.used} + bytes;
        if (used > capacity) {
            const size_t more = static_cast<size_t>(used - capacity);
            // A row that is the arena's last grows in place, any other moves
            // to the arena's end.
            if (capacity && arena_.fits(more) && arena_.extend(cells.at, capacity, more))
                held_ += more;
            else if (!makeRoom(cells, used, payload))
                return false;
        }
        uint8_t* at = arena_.at(cells.at) + cells.used;
        putU16(at, opcode);
        putU16(at + 2, length);
        std::memcpy(at + 4, payload, length);
        const uint32_t offset = cells.used;
        const uint32_t room = cells.capacity();  // a moved row's new range
        cells.used = static_cast<uint32_t>(used);
        cells.setLast(offset);
        cells.setCapacity(std::max<uint32_t>(static_cast<uint32_t>(used), room));
        markEnd(cells);
        size_ += bytes;
        ++count_;
        if (abandoned_ >= kWasteWorthCompacting) compactIfWasteful();
        return true;
    }
    // The slow way of making a row's range need bytes long: the arena's last
    // range grows in place (the block grows), any other row moves to the
    // arena's end into room for need bytes and more (see grownCapacity), its
    // records copied along; a row without a range gets its first. False when
    // payload lies in the arena (which may move) or the last range cannot
    // grow; throws std::bad_alloc and then leaves the row where it was.
    bool makeRoom(RowSlot& cells, uint64_t need, const uint8_t* payload);

    static constexpr uint32_t kLargestRange = 0xFFFFFFF0u;
    // Less than this left behind is not worth a slide: the ranges left
    // behind one after another give back their memory by whole large pages.
    static constexpr uint64_t kWasteWorthCompacting = 2 * platform::LargeBlock::kHugePage;

    static constexpr int kRowSlots = 0x10000;
    // Two-level index by row number: 256 blocks of 256 rows, made on demand.
    using IndexBlock = std::array<RowSlot, 256>;
    std::vector<std::unique_ptr<IndexBlock>> index_;
    Arena arena_;
    uint64_t size_ = 0;      // record bytes
    uint64_t held_ = 0;      // bytes of the ranges rows hold
    uint64_t abandoned_ = 0;  // bytes of ranges rows moved out of whose memory is not back with the kernel
    uint64_t sizeAtTightening_ = 0;  // size_ when the rows' unused room was last given back
    size_t count_ = 0;
};

}  // namespace xls
