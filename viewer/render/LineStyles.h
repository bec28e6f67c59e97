#pragma once
// The border line styles of cell looks (`topStyle` ... `diagStyle`): width,
// dashes and double lines, and how they grow with resolution and zoom.
#include <span>
#include <vector>

namespace viewer {

struct LineStyle {
    int baseWidth = 1;          // pixels at 96 dpi and 100 %
    bool scaled = true;         // style 7 (hair) stays one pixel everywhere
    bool isDouble = false;      // two thin lines (style 6)
    std::span<const int> dashes;  // on, off, on, ... in 1/100 pixel at 96 dpi and 100 %; empty when solid
};

// Styles 1 to 15; nothing for 0 (no line) and unknown numbers.
const LineStyle* lineStyle(int style);

// A length at 96 dpi and 100 % on a device, in the integer steps drawing uses.
inline int scaleToDevice(int value, int resolution, int zoom) { return value * resolution / 96 * zoom / 100; }

// Pen width in pixels, at least 1; 0 for a style that draws nothing.
int linePenWidth(int style, int resolution, int zoom);

// The dash list of a style in device pixels, each at least 1; empty when solid.
std::vector<int> dashPixels(int style, int resolution, int zoom);

// Half the distance of the two lines of a double line.
inline int doubleLineOffset(int resolution, int zoom) { return resolution / 96 * zoom / 100; }

}  // namespace viewer
