#pragma once
// Records kept sorted by (row, first column, last column), each stored exactly
// as it goes to the stream. A record with an equal key replaces the old one;
// a new cell inside a MULRK or MULBLANK splits it around its column.
//
// Records are grouped per row and rows are found through a direct index, so
// inserting in any order costs a search inside one row, never a scan of the sheet.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/records/Bytes.h"

namespace xls {

// One record: 4 header bytes, then the payload. The payload may be longer
// than the header's length: the extra bytes are whole records that follow
// (a formula and its STRING record). Small records are kept inline.
class StoredRecord {
public:
    StoredRecord(uint16_t opcode, uint16_t length, const uint8_t* payload, size_t payloadLength, int firstCol,
                 int lastCol);
    ~StoredRecord();
    StoredRecord(StoredRecord&& other) noexcept;
    StoredRecord& operator=(StoredRecord&& other) noexcept;
    StoredRecord(const StoredRecord&) = delete;
    StoredRecord& operator=(const StoredRecord&) = delete;

    const uint8_t* bytes() const { return total_ <= kInline ? buf_ : heap(); }
    uint8_t* bytes() { return total_ <= kInline ? buf_ : heap(); }
    const uint8_t* payload() const { return bytes() + 4; }
    uint8_t* payload() { return bytes() + 4; }
    uint16_t opcode() const { return getU16(bytes()); }
    uint16_t length() const { return getU16(bytes() + 2); }
    size_t payloadLength() const { return total_ - 4; }
    // Bytes in the stream: header and payload.
    size_t streamSize() const { return total_; }
    int firstCol() const { return first_; }
    int lastCol() const { return last_; }
    uint16_t colKey() const { return static_cast<uint16_t>(first_ << 8 | last_); }

private:
    static constexpr uint32_t kInline = 18;  // a NUMBER record with its header
    uint8_t* heap() const {
        uint8_t* p;
        std::memcpy(&p, buf_, sizeof p);
        return p;
    }
    void release();

    uint8_t buf_[kInline];
    uint8_t first_;
    uint8_t last_;
    uint32_t total_;
};

class KeyedRecordList {
public:
    using Row = std::vector<StoredRecord>;

    KeyedRecordList() = default;
    KeyedRecordList(KeyedRecordList&&) noexcept = default;
    KeyedRecordList& operator=(KeyedRecordList&&) noexcept = default;
    KeyedRecordList(const KeyedRecordList&) = delete;  // the index points into the row pool
    KeyedRecordList& operator=(const KeyedRecordList&) = delete;

    static uint32_t key(int row, int firstCol, int lastCol) {
        return (static_cast<uint32_t>(row & 0xFFFF) << 16) | (static_cast<uint32_t>(firstCol & 0xFF) << 8) |
               static_cast<uint32_t>(lastCol & 0xFF);
    }

    // Inserts a record whose payload holds at least length bytes (its data),
    // replacing the record of equal key and splitting a MULRK or MULBLANK that
    // covers firstCol. Throws std::bad_alloc and then leaves the list unchanged.
    void insert(uint16_t opcode, uint16_t length, const uint8_t* payload, size_t payloadLength, int row,
                int firstCol, int lastCol);
    template <typename Data>
    void insert(uint16_t opcode, const Data& data, int row, int firstCol, int lastCol) {
        insert(opcode, static_cast<uint16_t>(data.size()), data.data(), data.size(), row, firstCol, lastCol);
    }

    // The record of row covering col (a single cell or a MULRK/MULBLANK range), or null.
    StoredRecord* find(int row, int col);
    // The record of row with exactly this key, or null.
    StoredRecord* findExact(int row, int firstCol, int lastCol);
    const Row* rowRecords(int row) const;
    void erase(int row, int firstCol, int lastCol);
    void clear();

    // Rows that hold records, in ascending order: for (const auto& [row, records] : list.rows()).
    struct RowView {
        int row;
        const Row& records;
    };
    class RowIterator {
    public:
        RowIterator(const KeyedRecordList* list, int row) : list_(list), row_(row) { settle(); }
        RowView operator*() const { return {row_, *list_->existingRow(row_)}; }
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
        for (Row& row : pool_)
            for (StoredRecord& r : row) f(r);
    }

    uint64_t size() const { return size_; }
    size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    // The row's records, made when absent; a direct look-up, not a tree search.
    Row& rowFor(int row);
    Row* existingRow(int row) const;

    static constexpr int kRowSlots = 0x10000;
    std::deque<Row> pool_;  // every row ever made; a deque keeps their addresses
    // Two-level index of the pool by row number: 256 blocks of 256 entries, made on demand.
    using IndexBlock = std::array<Row*, 256>;
    std::vector<std::unique_ptr<IndexBlock>> index_;
    uint64_t size_ = 0;
    size_t count_ = 0;
};

}  // namespace xls
