#include "core/records/FormulaWalk.h"

#include "core/records/Bytes.h"

namespace xls::records {

std::optional<size_t> formulaTokenSize(const uint8_t* p, size_t avail, bool biff8) {
    if (avail == 0) return std::nullopt;
    const uint8_t t = p[0];
    // n bytes follow the token byte.
    auto need = [&](size_t n) -> std::optional<size_t> { return n + 1 <= avail ? std::optional<size_t>(n + 1) : std::nullopt; };
    if (t < 0x20) {
        switch (t) {
        case 0x01: case 0x02: return need(4);  // shared or table formula: row, column
        case 0x17: {                           // string: length, then 8-bit or (BIFF8) UTF-16 characters
            if (avail < 2) return std::nullopt;
            size_t count = p[1];
            if (!biff8) return need(1 + count);
            if (avail < 3) return std::nullopt;
            return need(2 + count * ((p[2] & 1) ? 2 : 1));
        }
        case 0x19: {  // attribute: option byte, word; a choice carries its jump table
            if (avail < 4) return std::nullopt;
            size_t n = 3;
            if (p[1] & 0x04) n += 2 * (static_cast<size_t>(getU16(p + 2)) + 1);
            return need(n);
        }
        case 0x1C: case 0x1D: return need(1);  // error, boolean
        case 0x1E: return need(2);             // integer
        case 0x1F: return need(8);             // number
        default:  // operators, parentheses, missing argument
            return (t >= 0x03 && t <= 0x16) ? need(0) : std::nullopt;
        }
    }
    switch ((t & 0x1F) | 0x20) {  // operand classes share their sizes
    case 0x20: return need(7);                                   // array
    case 0x21: return need(2);                                   // function
    case 0x22: return need(3);                                   // function with argument count
    case 0x23: return need(biff8 ? 4 : 14);                      // name
    case 0x24: case 0x2A: case 0x2C: return need(biff8 ? 4 : 3);  // cell references
    case 0x25: case 0x2B: case 0x2D: return need(biff8 ? 8 : 6);  // area references
    case 0x26: case 0x27: case 0x28: return need(6);             // memory areas
    case 0x29: return need(2);                                   // memory function
    case 0x39: return need(biff8 ? 6 : 24);                      // external name
    case 0x3A: case 0x3C: return need(biff8 ? 6 : 17);           // 3-D cell references
    case 0x3B: case 0x3D: return need(biff8 ? 10 : 20);          // 3-D area references
    default: return std::nullopt;
    }
}

}  // namespace xls::records
