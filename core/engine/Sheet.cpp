#include "core/engine/Sheet.h"

#include <cstdio>

namespace xls {

namespace {
// Paper 9 (A4), scale 100, first page 1, fit 1 x 1, portrait, header and footer 0.5 inch, one copy.
std::array<uint8_t, 34> defaultSetup() {
    ByteWriter w(34);
    w.u16(9).u16(100).u16(1).u16(1).u16(1).u16(2).u16(0).u16(0).f64(0.5).f64(0.5).u16(1);
    std::array<uint8_t, 34> out{};
    std::copy(w.bytes().begin(), w.bytes().end(), out.begin());
    return out;
}
}  // namespace

Sheet::Sheet(int number) : setup(defaultSetup()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Sheet%d", number);
    name = buf;
    margins = {20 / 25.4, 20 / 25.4, 25 / 25.4, 25 / 25.4};
}

}  // namespace xls
