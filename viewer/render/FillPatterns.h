#pragma once
// The cell fill patterns of the `pattern` field of a cell look: 0 none,
// 1 solid, 2 to 18 two-colour 8 x 8 patterns, 19 and 20 background only.
#include <optional>

#include "viewer/render/DrawingSurface.h"

namespace viewer {

constexpr int kSolidPattern = 1;
constexpr int kLastPattern = 20;

// The rows of patterns 2 to 20 (1 bits in the background colour, 0 bits in
// the pattern colour); nothing for any other number.
std::optional<PatternRows> fillPatternRows(int pattern);

// The side of the square a pattern is stretched to on a device: 8 pixels per
// 96 dpi, half that for the fine patterns, never below 8.
int fillTileSize(int pattern, int resolution);

}  // namespace viewer
