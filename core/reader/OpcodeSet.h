#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace xls {

// A set of record opcodes below 0x1000 (the records a sheet's own scans look
// for; chart records lie above), each looked up in one step.
class OpcodeSet {
public:
    constexpr OpcodeSet(std::initializer_list<uint16_t> opcodes) { add(opcodes); }
    constexpr OpcodeSet& add(std::initializer_list<uint16_t> opcodes) {
        for (uint16_t opcode : opcodes)
            if (opcode < kLimit) {
                bits_[opcode >> 6] |= uint64_t{1} << (opcode & 63);
                lowBits_ |= uint64_t{1} << (opcode & 63);
            }
        return *this;
    }
    constexpr OpcodeSet& add(const OpcodeSet& other) {
        for (size_t i = 0; i < bits_.size(); ++i) bits_[i] |= other.bits_[i];
        lowBits_ |= other.lowBits_;
        return *this;
    }
    // The bit is looked at first: most opcodes asked about are below the
    // limit and not in the set.
    constexpr bool has(uint16_t opcode) const {
        return ((bits_[(opcode >> 6) % kWords] >> (opcode & 63)) & 1) != 0 && opcode < kLimit;
    }

    // A bit for each value of an opcode's low 6 bits that some opcode of
    // the set has: an opcode whose bit is clear is not in the set. One test
    // against a word a scan keeps in a register passes over most records;
    // head is an opcode or a record header read as one word.
    constexpr uint64_t lowBits() const { return lowBits_; }
    static constexpr bool mayHave(uint64_t lowBits, uint32_t head) { return ((lowBits >> (head & 63)) & 1) != 0; }

private:
    static constexpr uint16_t kLimit = 0x1000;
    static constexpr size_t kWords = kLimit / 64;
    std::array<uint64_t, kWords> bits_{};
    uint64_t lowBits_ = 0;
};

}  // namespace xls
