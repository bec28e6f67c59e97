#pragma once
// The sheet view's three caches of surface objects: cell fonts, fill
// brushes or tiles, and border pens. Each holds 256 entries; a missing object
// is created into the next slot in cyclic order, dropping what was there, so
// the number of live objects stays bounded.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "viewer/render/DrawingSurface.h"

namespace viewer {

template <class Key, class Value, std::size_t Capacity = 256>
class CyclicCache {
public:
    static constexpr std::size_t capacity = Capacity;

    // Searched from the first slot up to the first empty one.
    Value* find(const Key& key) {
        for (auto& slot : slots_) {
            if (!slot) break;
            if (slot->first == key) return &slot->second;
        }
        return nullptr;
    }

    Value& insert(const Key& key, Value value) {
        auto& slot = slots_[next_];
        slot.reset();  // the old object goes before the new one is kept
        slot.emplace(key, std::move(value));
        next_ = (next_ + 1) % Capacity;
        return slot->second;
    }

    void clear() {
        for (auto& slot : slots_) slot.reset();
        next_ = 0;
    }

    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& slot : slots_) n += slot.has_value();
        return n;
    }
    std::size_t nextSlot() const { return next_; }

private:
    std::array<std::optional<std::pair<Key, Value>>, Capacity> slots_;
    std::size_t next_ = 0;
};

struct FontKey {
    int font = 0;  // font index of the document (-1: the default font)
    int zoom = 100;
    int resolution = 96;
    bool operator==(const FontKey&) const = default;
};
struct FontEntry {
    std::shared_ptr<SurfaceFont> font;
    int colourIndex = -1;  // -1 when outside 1 to 63: the text is black
};

struct FillKey {
    int pattern = 0;
    int patternColour = 0;  // colour indexes as the cell look has them
    int backColour = 0;
    int resolution = 96;
    bool operator==(const FillKey&) const = default;
};
// A brush for 8-pixel tiles, otherwise a tile of tileSize pixels.
struct FillEntry {
    std::shared_ptr<SurfaceBrush> brush;
    std::shared_ptr<SurfaceTile> tile;
    int tileSize = 8;
};

struct PenKey {
    int width = 1;
    Rgb colour = kBlack;
    bool operator==(const PenKey&) const = default;
};

struct DrawingCaches {
    CyclicCache<FontKey, FontEntry> fonts;
    CyclicCache<FillKey, FillEntry> fills;
    CyclicCache<PenKey, std::shared_ptr<SurfacePen>> pens;

    void clear() {
        fonts.clear();
        fills.clear();
        pens.clear();
    }
};

}  // namespace viewer
