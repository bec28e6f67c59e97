/*
 * Splits one stream of a compound file into its records, so that tests can check types, bodies and
 * positions. Continuation records stay separate entries and are not joined to the record before
 * them.
 */
#pragma once
// The records of a workbook stream as written, for checking layouts byte by byte.
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/Bytes.h"
#include "platform/CompoundStorage.h"

namespace testing_support {

struct StreamRecord {
    uint16_t opcode;
    xls::Bytes data;
    uint32_t offset;  // stream position of the header
};

// A file or stream that does not open gives an empty list, the same as an empty stream.
inline std::vector<StreamRecord> streamRecords(const std::string& path, const std::string& stream) {
    std::vector<StreamRecord> out;
    auto reader = platform::CompoundReader::open(path);
    if (!reader) return out;
    auto s = reader->openStream(stream);
    if (!s) return out;
    std::vector<uint8_t> bytes(s->size());
    s->readAt(0, bytes.data(), bytes.size());
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        uint16_t op = xls::getU16(&bytes[at]);
        uint16_t len = xls::getU16(&bytes[at + 2]);
        // A body running past the end stops the walk, and that record is left out.
        if (at + 4 + len > bytes.size()) break;
        out.push_back({op, xls::Bytes(bytes.begin() + at + 4, bytes.begin() + at + 4 + len), static_cast<uint32_t>(at)});
        // A 2-byte body at 0 puts the next header at 6; an empty body still advances by 4.
        at += 4 + len;
    }
    return out;
}

// Covers from up to but not including to, clipped to the list's size.
inline std::vector<uint16_t> opcodes(const std::vector<StreamRecord>& records, size_t from = 0, size_t to = SIZE_MAX) {
    std::vector<uint16_t> out;
    for (size_t i = from; i < records.size() && i < to; ++i) out.push_back(records[i].opcode);
    return out;
}

}  // namespace testing_support
