#pragma once
// Cells of a template whose text begins with "**": places that programs fill by name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

struct Marker {
    std::string name;  // the whole cell text, asterisks included (code page 932)
    int sheet = 0;
    int row = 0;
    int col = 0;
    int xf = 0;
    // 1 when an entry of the same name was already in the table at registration:
    // the search walks one name's entries from the last back to the first.
    int repeat = 0;
};

class MarkerTable {
public:
    static constexpr size_t kMaxName = 255;

    // Appends a marker; a name longer than 255 bytes is not registered. False then.
    bool add(std::string_view name, int sheet, int row, int col, int xf) {
        if (name.size() > kMaxName) return false;
        const bool seen = find(name) >= 0;
        entries_.push_back({std::string(name), sheet, row, col, xf, seen ? 1 : 0});
        return true;
    }
    // Index of the last entry named name at or before from (-1: from the end), or -1.
    int find(std::string_view name, int from = -1) const {
        int i = (from < 0 || from >= count()) ? count() - 1 : from;
        for (; i >= 0; --i)
            if (entries_[static_cast<size_t>(i)].name == name) return i;
        return -1;
    }
    // The entry before index i of the same name, following the repeat flag; -1 when none.
    int previous(int i) const {
        if (i <= 0 || i >= count() || entries_[static_cast<size_t>(i)].repeat == 0) return -1;
        return find(entries_[static_cast<size_t>(i)].name, i - 1);
    }
    const Marker& operator[](int i) const { return entries_[static_cast<size_t>(i)]; }
    int count() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

private:
    std::vector<Marker> entries_;
};

}  // namespace xls
