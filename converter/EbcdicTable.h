#pragma once
// EBCDIC bytes to JIS X 0201 (ASCII with half-width katakana).
#include <array>
#include <cstdint>

namespace tmo {

extern const std::array<uint8_t, 256> kEbcdicTable;

inline uint8_t fromEbcdic(uint8_t b) { return kEbcdicTable[b]; }

}  // namespace tmo
