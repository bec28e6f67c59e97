#pragma once
// Encoders and decoders of the cell records: BLANK, RK, NUMBER, LABEL,
// LABELSST, MULBLANK and MULRK. Every cell record starts with row, column, XF.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/records/Bytes.h"
#include "core/records/Opcodes.h"

namespace xls::records {

// Cells are written by the million: their records are built without the heap.
template <size_t N>
using FixedBytes = std::array<uint8_t, N>;

template <size_t N>
FixedBytes<N> cellHead(int row, int col, int xf) {
    FixedBytes<N> b{};
    putU16(b.data(), static_cast<uint32_t>(row));
    putU16(b.data() + 2, static_cast<uint32_t>(col));
    putU16(b.data() + 4, static_cast<uint32_t>(xf));
    return b;
}
inline FixedBytes<6> blank(int row, int col, int xf) { return cellHead<6>(row, col, xf); }
inline FixedBytes<10> rk(int row, int col, int xf, uint32_t rkValue) {
    auto b = cellHead<10>(row, col, xf);
    putU32(b.data() + 6, rkValue);
    return b;
}
inline FixedBytes<14> number(int row, int col, int xf, double value) {
    auto b = cellHead<14>(row, col, xf);
    std::memcpy(b.data() + 6, &value, 8);
    return b;
}
// BIFF5 text cell: at most 255 bytes of text.
inline Bytes label(int row, int col, int xf, std::string_view text) {
    if (text.size() > 255) text = text.substr(0, 255);
    return ByteWriter(8 + text.size()).u16(row).u16(col).u16(xf).u16(static_cast<uint32_t>(text.size())).text(text).take();
}
inline FixedBytes<10> labelSst(int row, int col, int xf, uint32_t sstIndex) { return rk(row, col, xf, sstIndex); }

// RK form of an integer: v * 4 + 2 (integer bit, not divided by 100).
constexpr int32_t kRkMin = -0x20000000;
constexpr int32_t kRkMax = 0x1FFFFFFF;
inline uint32_t rkFromInt(int32_t v) { return static_cast<uint32_t>(v) * 4u + 2u; }

// A decoded RK value.
inline double rkToDouble(uint32_t rk) {
    double v;
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100.0 : v;
}
// The RK value that decodes to exactly v, bit for bit, if one does: the top
// 30 bits of v, an integer, or either of them divided by 100. Infinities are
// left to NUMBER records.
std::optional<uint32_t> rkFromDouble(double v);

inline bool isMulti(uint16_t opcode) { return opcode == op::MULRK || opcode == op::MULBLANK; }
inline bool carriesXf(uint16_t opcode) {
    switch (opcode) {
    case op::BLANK: case op::NUMBER: case op::LABEL: case op::LABELSST: case op::RK: case op::FORMULA:
    case op::MULBLANK: case op::MULRK:
        return true;
    default:
        return false;
    }
}

// Byte offset of the XF of column col inside a cell record's data.
inline size_t xfOffset(uint16_t opcode, int firstCol, int col) {
    if (opcode == op::MULBLANK) return 4 + 2 * static_cast<size_t>(col - firstCol);
    if (opcode == op::MULRK) return 4 + 6 * static_cast<size_t>(col - firstCol);
    return 4;
}

// The part of a MULBLANK or MULRK over columns from..to (inside its range):
// a BLANK or RK for one column, else a shorter MULBLANK or MULRK.
struct Piece {
    uint16_t opcode;
    Bytes data;
};
Piece multiPiece(uint16_t opcode, const uint8_t* data, int firstCol, int from, int to);

}  // namespace xls::records
