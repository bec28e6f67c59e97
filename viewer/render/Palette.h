#pragma once
// The two 64-colour palettes that colour indexes of cell looks refer to:
// BIFF5 workbooks use their own, everything else the BIFF8 one.
#include <array>

#include "viewer/render/DrawingSurface.h"

namespace viewer {

class Palette {
public:
    static const Palette& biff8();
    static const Palette& biff5();
    // The palette of a document's file version (0 BIFF5, else BIFF8).
    static const Palette& forFileVersion(int version);

    // Entry 0 to 63; black for any other index.
    Rgb at(int index) const;
    // Entry 1 to 63, otherwise fallback: index 0 and the system colours
    // (64 and above) keep what the caller uses by default.
    Rgb colourOr(int index, Rgb fallback) const;

    static bool isColourIndex(int index) { return index >= 1 && index <= 63; }

private:
    explicit Palette(const std::array<Rgb, 64>& entries) : entries_(entries) {}
    std::array<Rgb, 64> entries_;
};

}  // namespace viewer
