#pragma once
// Values of cell records as the queries hand them out.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/reader/OpcodeSet.h"
#include "core/records/CellRecords.h"
#include "core/records/Opcodes.h"

namespace xls {

// The record number a cell record is read as: the older FORMULA numbers
// become FORMULA (their cell head and cached result lie where FORMULA's do).
inline uint16_t cellOpcode(uint16_t opcode) {
    return opcode == op::FORMULA3 || opcode == op::FORMULA4 ? op::FORMULA : opcode;
}

// Records of the cell table that start with row and column.
inline constexpr OpcodeSet kCellRecords{op::BLANK,   op::NUMBER,   op::LABEL,   op::LABELSST, op::RK,
                                        op::FORMULA, op::FORMULA3, op::FORMULA4, op::MULRK,   op::MULBLANK,
                                        op::BOOLERR, op::RSTRING};
// Records that belong to the formula cell before them.
inline constexpr OpcodeSet kFormulaFollowers{op::STRING, op::SHRFMLA, op::ARRAY, op::TABLE};

inline bool isCellRecord(uint16_t opcode) { return kCellRecords.has(opcode); }
inline bool followsFormula(uint16_t opcode) { return kFormulaFollowers.has(opcode); }

// The cell records and the others given, for scans that look at nothing else.
constexpr OpcodeSet cellRecordsAnd(std::initializer_list<uint16_t> others) {
    return OpcodeSet(kCellRecords).add(others);
}

// The seven-character text of an error code (BOOLERR, formula results);
// unknown codes read as "#NULL! ".
std::string_view errorLiteral(int code);
// The number XM_Read gives with a formula's cached error: 1.0 for #NULL!
// up to 7.0 for #N/A, and 7.0 for unknown codes.
double errorNumber(int code);

inline std::string_view booleanText(bool value) { return value ? "TRUE " : "FALSE"; }

// An RK value: a 30-bit integer or the top 32 bits of a double, optionally / 100.
inline double rkValue(uint32_t rk) { return records::rkToDouble(rk); }

// The number truncated toward zero, saturated to the int32 range (0 for NaN).
inline int32_t truncatedInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The iterator's short form (kind 3): an RK that is not divided by 100, or a
// formula result whose low 16 bits are 0 and that is not above 2147483647.
inline bool rkIsShort(uint32_t rk) { return !(rk & 1); }
bool formulaResultIsShort(const uint8_t* result);

}  // namespace xls
