#include "core/records/CellAttr.h"

#include <algorithm>

namespace xls {

CellAttr initialAttr() {
    CellAttr a;
    std::fill(a.fields(), a.fields() + CellAttr::kFieldCount, int16_t{-1});
    a.rotation = 999;
    return a;
}

}  // namespace xls
