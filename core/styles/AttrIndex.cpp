/*
 * Finds equal looks through buckets keyed by a hash of a look's first 17 fields. A look-up first
 * indexes the entries appended since the last one, then compares fieldCount fields within one
 * bucket. That count must be at least 17, or equal entries could sit in other buckets.
 */
#include "core/styles/AttrIndex.h"

#include <algorithm>

namespace xls {

uint64_t AttrIndex::hash(const CellAttr& attr) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    const int16_t* f = attr.fields();
    for (int i = 0; i < kKeyFields; ++i) {
        uint16_t v = static_cast<uint16_t>(f[i]);
        h = (h ^ (v & 0xFFu)) * 1099511628211ull;
        h = (h ^ (v >> 8)) * 1099511628211ull;
    }
    return h;
}

void AttrIndex::sync(const std::vector<CellAttr>& table) {
    if (covered_ > table.size()) {  // the table was rebuilt under us
        buckets_.clear();
        covered_ = 0;
    }
    while (covered_ < table.size()) {
        // covered_ moves on only after this insert, so an entry whose insert throws is tried again
        // at the next sync.
        buckets_[hash(table[covered_])].push_back(static_cast<uint32_t>(covered_));
        ++covered_;
    }
}

int AttrIndex::find(const std::vector<CellAttr>& table, const CellAttr& attr, int fieldCount) {
    sync(table);
    auto it = buckets_.find(hash(attr));
    if (it == buckets_.end()) return -1;
    const int16_t* wanted = attr.fields();
    for (uint32_t p : it->second) {  // ascending: the first equal entry wins
        if (std::equal(wanted, wanted + fieldCount, table[p].fields())) return static_cast<int>(p);
    }
    return -1;
}

}  // namespace xls
