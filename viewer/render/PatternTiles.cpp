#include "viewer/render/PatternTiles.h"

#include <algorithm>

namespace viewer {

namespace {

// The last multiple of size at or before v, also for negative v.
int alignDown(int v, int size) {
    int q = v / size;
    if (v % size != 0 && v < 0) --q;
    return q * size;
}

}  // namespace

std::vector<TileCopy> tileCopies(const Rect& area, int size) {
    std::vector<TileCopy> copies;
    if (size <= 0 || area.right <= area.left || area.bottom <= area.top) return copies;
    for (int ty = alignDown(area.top, size); ty < area.bottom; ty += size) {
        int top = std::max(ty, area.top);
        int bottom = std::min(ty + size, area.bottom);
        for (int tx = alignDown(area.left, size); tx < area.right; tx += size) {
            int left = std::max(tx, area.left);
            int right = std::min(tx + size, area.right);
            copies.push_back({left - tx, top - ty, right - left, bottom - top, left, top});
        }
    }
    return copies;
}

}  // namespace viewer
