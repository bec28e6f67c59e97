#include "core/engine/Sheet.h"

#include <cstdio>

namespace xls {

Sheet::Sheet(int number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Sheet%d", number);
    name = buf;
    margins = {20 / 25.4, 20 / 25.4, 25 / 25.4, 25 / 25.4};
}

}  // namespace xls
