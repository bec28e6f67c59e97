#pragma once
// The straight pieces a border line of a style is drawn with: one line for
// solid styles, two offset lines for the double style, the drawn dashes of
// dashed styles. Pure geometry; the caller picks the pen.
#include <vector>

namespace viewer {

struct LineSegment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const LineSegment&) const = default;
};

// Empty for style 0 and unknown styles.
std::vector<LineSegment> borderLineSegments(int style, int x1, int y1, int x2, int y2, int resolution, int zoom);

// Two lines d pixels either side of the border, overlapping at the ends so
// that the corners of neighbouring double borders meet.
std::vector<LineSegment> doubleLineSegments(int x1, int y1, int x2, int y2, int d);

// Walks from the end with the smaller coordinate on the longer axis in
// segments of the listed lengths (repeating the list); even segments are
// drawn, odd ones are gaps; the last one is cut at the far end.
std::vector<LineSegment> dashedLineSegments(int x1, int y1, int x2, int y2, const std::vector<int>& lengths);

}  // namespace viewer
