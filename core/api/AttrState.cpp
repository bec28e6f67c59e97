#include "core/api/AttrState.h"

#include <algorithm>

namespace xls {

namespace {
constexpr uint32_t kGenerations = 1u << 23;  // keeps ids positive: generation << 8 | slot
}

BookIds& BookIds::instance() {
    static BookIds ids;
    return ids;
}

int BookIds::add(std::unique_ptr<AttrState> state) {
    for (int slot = 0; slot < kMaxIds; ++slot) {
        Entry& e = entries_[static_cast<size_t>(slot)];
        if (e.state) continue;
        e.generation = e.generation % (kGenerations - 1) + 1;  // 1 .. 2^23 - 1, never 0
        e.created = nextCreated_++;
        e.state = std::move(state);
        return static_cast<int>(e.generation << 8 | static_cast<uint32_t>(slot));
    }
    return 0;
}

AttrState* BookIds::find(int id) {
    if (id <= 0) return nullptr;
    const uint32_t value = static_cast<uint32_t>(id);
    const Entry& e = entries_[value & 0xFF];
    if (!e.state || e.generation != value >> 8 || e.state->magic != AttrState::kMagic) return nullptr;
    return e.state.get();
}

void BookIds::remove(int id) {
    if (!find(id)) return;
    entries_[static_cast<uint32_t>(id) & 0xFF].state.reset();
    if (selected_ == id) selected_ = 0;
}

std::array<int, BookIds::kMaxIds> BookIds::openIds(int& count) const {
    std::array<std::pair<uint64_t, int>, kMaxIds> open{};
    count = 0;
    for (int slot = 0; slot < kMaxIds; ++slot) {
        const Entry& e = entries_[static_cast<size_t>(slot)];
        if (e.state)
            open[static_cast<size_t>(count++)] = {e.created,
                                                   static_cast<int>(e.generation << 8 | static_cast<uint32_t>(slot))};
    }
    std::sort(open.begin(), open.begin() + count);
    std::array<int, kMaxIds> ids{};
    for (int i = 0; i < count; ++i) ids[static_cast<size_t>(i)] = open[static_cast<size_t>(i)].second;
    return ids;
}

}  // namespace xls
