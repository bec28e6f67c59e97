#include "core/engine/Sheet.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace xls {

Sheet::Sheet(int number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Sheet%d", number);
    name = buf;
    margins = {20 / 25.4, 20 / 25.4, 25 / 25.4, 25 / 25.4};
}

namespace {
// Column records are ordered by their columns; a last column past 255 counts as 255.
std::pair<int, int> columnKey(const records::ColInfo& c) { return {c.firstCol, std::min<int>(c.lastCol, 255)}; }
}  // namespace

void Sheet::putColInfo(const records::ColInfo& c) {
    auto at = std::lower_bound(colInfos.begin(), colInfos.end(), columnKey(c),
                               [](const records::ColInfo& e, std::pair<int, int> key) { return columnKey(e) < key; });
    if (at != colInfos.end() && columnKey(*at) == columnKey(c))
        *at = c;
    else
        colInfos.insert(at, c);
}


}  // namespace xls
