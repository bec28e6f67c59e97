#include "viewer/render/LineStyles.h"

#include <algorithm>
#include <array>

namespace viewer {

namespace {

constexpr int kDashed[] = {400, 200};
constexpr int kDotted[] = {100, 200};
constexpr int kLongDashed[] = {800, 400};
constexpr int kDashDot[] = {800, 400, 200, 400};
constexpr int kDashDotDot[] = {800, 400, 200, 400, 200, 400};

const std::array<LineStyle, 16> kStyles = {{
    {},                          // 0: no line (never handed out)
    {1, true, false, {}},        // 1 thin
    {2, true, false, {}},        // 2 medium
    {1, true, false, kDashed},   // 3 dashed
    {1, true, false, kDotted},   // 4 dotted
    {3, true, false, {}},        // 5 thick
    {1, true, true, {}},         // 6 double
    {1, false, false, {}},       // 7 hair
    {2, true, false, kLongDashed},  // 8 medium dashed
    {1, true, false, kDashDot},     // 9 dash-dot
    {2, true, false, kDashDot},     // 10 medium dash-dot
    {1, true, false, kDashDotDot},  // 11 dash-dot-dot
    {2, true, false, kDashDotDot},  // 12 medium dash-dot-dot
    {2, true, false, kDashDot},     // 13 slanted dash-dot
    {1, true, false, {}},        // 14
    {1, true, false, {}},        // 15
}};

}  // namespace

const LineStyle* lineStyle(int style) {
    if (style < 1 || style >= int(kStyles.size())) return nullptr;
    return &kStyles[style];
}

int linePenWidth(int style, int resolution, int zoom) {
    const LineStyle* s = lineStyle(style);
    if (!s) return 0;
    if (!s->scaled) return 1;
    return std::max(scaleToDevice(s->baseWidth, resolution, zoom), 1);
}

std::vector<int> dashPixels(int style, int resolution, int zoom) {
    std::vector<int> pixels;
    if (const LineStyle* s = lineStyle(style)) {
        for (int length : s->dashes) pixels.push_back(std::max(scaleToDevice(length, resolution, zoom) / 100, 1));
    }
    return pixels;
}

}  // namespace viewer
