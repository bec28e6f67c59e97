#include "core/records/CellRecords.h"

#include <cmath>

namespace xls::records {

std::optional<uint32_t> rkFromDouble(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    auto bitsOf = [](double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return bits;
    };
    constexpr uint64_t kLowBits = (uint64_t{1} << 34) - 1;  // what the RK form of a double drops
    const uint64_t bits = bitsOf(v);
    if ((bits & kLowBits) == 0) return static_cast<uint32_t>(bits >> 32);
    if (v >= kRkMin && v <= kRkMax && v == std::trunc(v)) return rkFromInt(static_cast<int32_t>(v));
    // Hundredths (v * 100 may round away from the whole number whose
    // hundredth v is): a candidate counts only when dividing gives v back.
    const double hundred = v * 100.0;
    const double whole = std::nearbyint(hundred);
    if (whole >= kRkMin && whole <= kRkMax)
        if (const uint32_t rk = rkFromInt(static_cast<int32_t>(whole)) | 1u; bitsOf(rkToDouble(rk)) == bits)
            return rk;
    if ((bitsOf(hundred) & kLowBits) == 0)
        if (const uint32_t rk = static_cast<uint32_t>(bitsOf(hundred) >> 32) | 1u; bitsOf(rkToDouble(rk)) == bits)
            return rk;
    return std::nullopt;
}

Piece multiPiece(uint16_t opcode, const uint8_t* data, int firstCol, int from, int to) {
    int row = getU16(data);
    bool isRk = opcode == op::MULRK;
    size_t step = isRk ? 6 : 2;
    const uint8_t* entries = data + 4 + step * static_cast<size_t>(from - firstCol);
    if (from == to) {
        if (isRk) {
            auto r = rk(row, from, getU16(entries), getU32(entries + 2));
            return {op::RK, Bytes(r.begin(), r.end())};
        }
        auto b = blank(row, from, getU16(entries));
        return {op::BLANK, Bytes(b.begin(), b.end())};
    }
    size_t n = static_cast<size_t>(to - from + 1);
    ByteWriter w(6 + step * n);
    w.u16(row).u16(from).raw(entries, step * n).u16(to);
    return {opcode, w.take()};
}

}  // namespace xls::records
