/*
 * Builds and edits the record list while keeping size_ equal to the sum of 4 plus the data length
 * over its records, so size() needs no walk.
 */
#include "core/engine/RecordList.h"

namespace xls {

void RecordList::append(uint16_t opcode, Bytes data) {
    // Measured before the move, which takes the bytes out of data.
    size_t added = 4 + data.size();
    records_.push_back(Record{opcode, std::move(data)});
    size_ += added;
}

void RecordList::append(uint16_t opcode, const void* data, size_t length) {
    auto p = static_cast<const uint8_t*>(data);
    append(opcode, Bytes(p, p + length));
}

void RecordList::appendWord(uint16_t opcode, uint32_t value) { append(opcode, ByteWriter(2).u16(value).take()); }

void RecordList::appendRepeated(uint16_t opcode, const uint8_t* data, size_t step, size_t count) {
    records_.reserve(records_.size() + count);
    for (size_t i = 0; i < count; ++i) append(opcode, data + i * step, step);
}

void RecordList::clear() {
    records_.clear();
    size_ = 0;
}

void RecordList::replaceData(size_t i, Bytes data) {
    // The 4 header bytes stay counted: replacing 10 data bytes with 6 takes a record from 14 to
    // 10.
    size_ -= records_[i].data.size();
    size_ += data.size();
    records_[i].data = std::move(data);
}

void RecordList::erase(size_t i) {
    size_ -= 4 + records_[i].data.size();
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace xls
