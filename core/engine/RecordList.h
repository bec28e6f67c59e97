#pragma once
// An ordered list of finished records that knows the bytes it will occupy in
// the stream (4 header bytes plus the data, per record).
#include <cstdint>
#include <vector>

#include "core/records/Bytes.h"

namespace xls {

struct Record {
    uint16_t opcode = 0;
    Bytes data;
};

class RecordList {
public:
    void append(uint16_t opcode, Bytes data);
    void append(uint16_t opcode, const void* data, size_t length);
    void appendEmpty(uint16_t opcode) { append(opcode, Bytes{}); }
    void appendWord(uint16_t opcode, uint32_t value);
    // count records of step bytes each, taken one after the other from data.
    void appendRepeated(uint16_t opcode, const uint8_t* data, size_t step, size_t count);
    void clear();

    uint64_t size() const { return size_; }
    size_t count() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    Record& operator[](size_t i) { return records_[i]; }
    const Record& operator[](size_t i) const { return records_[i]; }
    Record& back() { return records_.back(); }
    auto begin() const { return records_.begin(); }
    auto end() const { return records_.end(); }
    auto begin() { return records_.begin(); }
    auto end() { return records_.end(); }

    // Replaces the data of record i, keeping the size accounting right.
    void replaceData(size_t i, Bytes data);
    void erase(size_t i);

private:
    std::vector<Record> records_;
    uint64_t size_ = 0;
};

}  // namespace xls
