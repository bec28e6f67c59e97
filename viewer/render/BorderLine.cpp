/*
 * Works out which straight segments make up a border: borderLineSegments looks up the style and
 * returns one line, a double line or a row of dashes. The offset and dash lengths come from
 * resolution and zoom, and the two helpers do only integer geometry on them.
 */
#include "viewer/render/BorderLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "viewer/render/LineStyles.h"

namespace viewer {

std::vector<LineSegment> borderLineSegments(int style, int x1, int y1, int x2, int y2, int resolution, int zoom) {
    const LineStyle* s = lineStyle(style);
    if (!s) return {};
    if (s->isDouble) return doubleLineSegments(x1, y1, x2, y2, doubleLineOffset(resolution, zoom));
    if (!s->dashes.empty()) return dashedLineSegments(x1, y1, x2, y2, dashPixels(style, resolution, zoom));
    return {{x1, y1, x2, y2}};
}

std::vector<LineSegment> doubleLineSegments(int x1, int y1, int x2, int y2, int d) {
    if (x1 == x2 && y1 != y2) {
        // For x 10, y 0 to 20 and d 1, the lines stand at x 9 and 11 and run from -1 to 21.
        return {{x1 - d, y1 - d, x2 - d, y2 + d}, {x1 + d, y1 - d, x2 + d, y2 + d}};
    }
    if (y1 == y2) {
        return {{x1 - d, y1 - d, x2 + d, y2 - d}, {x1 - d, y1 + d, x2 + d, y2 + d}};
    }
    if (y1 < y2) {  // going down
        return {{x1 - d, y1 + d, x2 - d, y2 + d}, {x1 + d, y1 - d, x2 + d, y2 - d}};
    }
    return {{x1 - d, y1 - d, x2 - d, y2 - d}, {x1 + d, y1 + d, x2 + d, y2 + d}};
}

std::vector<LineSegment> dashedLineSegments(int x1, int y1, int x2, int y2, const std::vector<int>& lengths) {
    std::vector<LineSegment> segments;
    // A zero length would divide by zero in point, and an empty list would do so in the modulo
    // below.
    if ((x1 == x2 && y1 == y2) || lengths.empty()) return segments;
    const bool alongX = std::abs(x2 - x1) >= std::abs(y2 - y1);
    // Work in (major, minor) coordinates from the end with the smaller major one.
    int a1 = alongX ? x1 : y1, b1 = alongX ? y1 : x1;
    int a2 = alongX ? x2 : y2, b2 = alongX ? y2 : x2;
    if (a2 < a1) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const int length = a2 - a1;
    auto point = [&](int pos, int& x, int& y) {
        int a = a1 + pos;
        // The product is taken in 64 bits so that long slanted lines do not overflow.
        int b = b1 + static_cast<int>(static_cast<int64_t>(b2 - b1) * pos / length);
        x = alongX ? a : b;
        y = alongX ? b : a;
    };
    size_t i = 0;
    for (int pos = 0; pos < length; ++i) {
        // At least 1, so a zero entry cannot stall the loop. Lengths 3 and 1 over 10 pixels draw
        // 0-3, 4-7 and 8-10.
        int next = std::min(pos + std::max(lengths[i % lengths.size()], 1), length);
        if (i % 2 == 0) {
            LineSegment s;
            point(pos, s.x1, s.y1);
            point(next, s.x2, s.y2);
            segments.push_back(s);
        }
        pos = next;
    }
    return segments;
}

}  // namespace viewer
