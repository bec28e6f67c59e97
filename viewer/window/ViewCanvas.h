#pragma once
// The picture of a window's sheet view: a backing image the window shows,
// the part of it still to be painted, and scrolling that moves the pixels
// already painted and paints only what the move uncovers. Needs no display,
// so the benchmark drives it exactly as the window does.
#include <cairo.h>

#include <functional>
#include <memory>

#include "viewer/ViewerApi.h"
#include "viewer/render/DrawingSurface.h"
#include "viewer/render/SheetView.h"

namespace viewer::window {

// The first row (vertical) or column a scroll code leads to from the
// view's current one, clamped to the sheet; thumb is the thumb position for
// codes 4 and 5.
NPVISTREL_API int scrollTarget(SheetView& view, bool vertical, int code, int thumb);

class NPVISTREL_API ViewCanvas {
public:
    static constexpr int kDpi = 96;

    ViewCanvas() = default;
    ViewCanvas(const ViewCanvas&) = delete;
    ViewCanvas& operator=(const ViewCanvas&) = delete;

    // A white image of the size; the whole of it is to be painted.
    void resize(int width, int height);
    cairo_surface_t* image() const { return image_.get(); }
    void drop() { image_.reset(); invalid_ = {}; }

    void invalidate(const Rect& area);
    const Rect& invalidArea() const { return invalid_; }

    // Paints what is invalid through the view (its update rectangle is set
    // to that area) and frames the view. False when there was nothing to
    // paint or the paint gave way to input; what is left stays invalid.
    using SurfaceWrapper = std::function<std::unique_ptr<DrawingSurface>(DrawingSurface& inner, const Rect& area)>;
    bool paint(SheetView& view, const std::function<bool()>& inputPending, const SurfaceWrapper& wrapper = {});
    // The view's paint gave up because of input (through its invalidate hook).
    void noteInterrupted(const Rect& area) {
        interrupted_ = true;
        invalidate(area);
    }

    // The view's first row (or column) moved from old to its current one:
    // moves the header strip and the cells area by the distance and makes
    // what was uncovered invalid, the uncovered cells part the view's update
    // rectangle. Returns the distance in pixels (negative: content moved up or left).
    int scrolled(SheetView& view, bool vertical, int oldFirst);

private:
    void movePixels(const Rect& area, int dx, int dy);

    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> image_{nullptr, cairo_surface_destroy};
    Rect invalid_{};
    bool interrupted_ = false;
};

}  // namespace viewer::window
