#pragma once
// Hash index over a book's attribute table, so that registering a look does
// not compare it with every entry. It indexes the fields every comparison
// shares (0..16) and follows the table lazily: entries appended by anyone
// (a template loader as well) are picked up at the next look-up.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/records/CellAttr.h"

namespace xls {

class AttrIndex {
public:
    // Lowest position p whose first fieldCount fields equal attr's, or -1.
    int find(const std::vector<CellAttr>& table, const CellAttr& attr, int fieldCount);
    // Brings the index up to date with the table.
    void sync(const std::vector<CellAttr>& table);

private:
    static constexpr int kKeyFields = 17;
    static uint64_t hash(const CellAttr& attr);

    std::unordered_map<uint64_t, std::vector<uint32_t>> buckets_;
    std::size_t covered_ = 0;  // table entries indexed so far
};

}  // namespace xls
