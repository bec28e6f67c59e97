// Placeholder until the attribute table lands: XF indices pass through.
#include "core/styles/AttrTable.h"

#include <algorithm>

#include "core/engine/Book.h"

namespace xls {

CellAttr initialAttr() {
    CellAttr a;
    std::fill(a.fields(), a.fields() + CellAttr::kFieldCount, int16_t{-1});
    a.rotation = 999;
    return a;
}

void addDefaultXfsAndStyles(Book&) {}

int resolveCellXf(Book&, Sheet& sheet, int col, int row, int xf, bool) {
    int k = col + row * 256;
    sheet.minKey = std::min(sheet.minKey, k);
    sheet.maxKey = std::max(sheet.maxKey, k);
    return xf;
}

}  // namespace xls
