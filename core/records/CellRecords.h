#pragma once
// Encoders and decoders of the cell records: BLANK, RK, NUMBER, LABEL,
// LABELSST, MULBLANK and MULRK. Every cell record starts with row, column, XF.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/records/Bytes.h"
#include "core/records/Opcodes.h"

namespace xls::records {

inline Bytes blank(int row, int col, int xf) { return ByteWriter(6).u16(row).u16(col).u16(xf).take(); }
inline Bytes rk(int row, int col, int xf, uint32_t rkValue) {
    return ByteWriter(10).u16(row).u16(col).u16(xf).u32(rkValue).take();
}
inline Bytes number(int row, int col, int xf, double value) {
    return ByteWriter(14).u16(row).u16(col).u16(xf).f64(value).take();
}
// BIFF5 text cell: at most 255 bytes of text.
inline Bytes label(int row, int col, int xf, std::string_view text) {
    if (text.size() > 255) text = text.substr(0, 255);
    return ByteWriter(8 + text.size()).u16(row).u16(col).u16(xf).u16(static_cast<uint32_t>(text.size())).text(text).take();
}
inline Bytes labelSst(int row, int col, int xf, uint32_t sstIndex) {
    return ByteWriter(10).u16(row).u16(col).u16(xf).u32(sstIndex).take();
}

// RK form of an integer: v * 4 + 2 (integer bit, not divided by 100).
constexpr int32_t kRkMin = -0x20000000;
constexpr int32_t kRkMax = 0x1FFFFFFF;
inline uint32_t rkFromInt(int32_t v) { return static_cast<uint32_t>(v) * 4u + 2u; }

// A decoded RK value.
double rkToDouble(uint32_t rk);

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
