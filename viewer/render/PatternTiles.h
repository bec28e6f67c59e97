#pragma once
// Covering a rectangle with copies of a square tile whose origins lie on
// device multiples of its size, so that neighbouring fills join seamlessly.
#include <vector>

#include "viewer/render/DrawingSurface.h"

namespace viewer {

// One copy: the part of the tile from (sx, sy), width x height, goes to (dx, dy).
struct TileCopy {
    int sx = 0, sy = 0, width = 0, height = 0, dx = 0, dy = 0;
    bool operator==(const TileCopy&) const = default;
};

// Row by row from the top left; the tiles at the edges are cut to the area.
std::vector<TileCopy> tileCopies(const Rect& area, int size);

}  // namespace viewer
