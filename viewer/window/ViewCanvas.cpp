#include "viewer/window/ViewCanvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/drawing/CairoSurface.h"

namespace viewer::window {

namespace {

bool isEmpty(const Rect& r) { return r.width() <= 0 || r.height() <= 0; }

Rect unite(const Rect& a, const Rect& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return isEmpty(r) ? Rect{} : r;
}

}  // namespace

int scrollTarget(SheetView& v, bool vertical, int code, int thumb) {
    const int count = vertical ? v.rowCount() : v.columnCount();
    const int maximum = std::max(count - 1, 0);
    const int first = vertical ? v.firstRow() : v.firstColumn();
    const int room = vertical ? v.cellsHeight() : v.cellsWidth();
    auto size = [&](int i) { return vertical ? v.rowPixels(i) : v.columnPixels(i); };

    int next = first;
    switch (code) {
        case 0: next = first - 1; break;
        case 1: next = first + 1; break;
        case 4:
        case 5: next = thumb; break;
        case 6: next = 0; break;
        case 7: next = maximum; break;
        case 3: {
            // Rows from the first on until they no longer fit; the one that
            // did not fit comes first.
            int sum = 0, i = first;
            for (; i <= maximum; ++i) {
                sum += size(i);
                if (sum > room) break;
            }
            next = i;
            // A row taller than the cells area: one row on.
            if (next == first) next = first + 1;
            break;
        }
        case 2: {
            // The topmost row from which all rows down to the old first fit.
            int sum = 0, i = first - 1;
            for (; i >= 0; --i) {
                sum += size(i);
                if (sum > room) break;
            }
            next = i + 1;
            if (next == first) next = first - 1;
            break;
        }
        default: break;
    }
    return std::clamp(next, 0, maximum);
}

void ViewCanvas::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!image_ || cairo_image_surface_get_width(image_.get()) != width ||
        cairo_image_surface_get_height(image_.get()) != height) {
        image_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
        if (cairo_surface_status(image_.get()) != CAIRO_STATUS_SUCCESS) image_.reset();
    }
    invalid_ = {0, 0, width, height};
}

void ViewCanvas::invalidate(const Rect& area) { invalid_ = unite(invalid_, area); }

bool ViewCanvas::paint(SheetView& view, const std::function<bool()>& inputPending, const SurfaceWrapper& wrapper) {
    if (!image_) return false;
    const Rect whole = view.viewRect();
    interrupted_ = false;
    bool painted = false;
    // A wider row-number band lays out again and paints everything once more.
    for (int pass = 0; pass < 4 && !interrupted_; ++pass) {
        const Rect area = intersect(invalid_, whole);
        invalid_ = {};
        if (isEmpty(area)) break;
        cairo_t* cr = cairo_create(image_.get());
        cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        {
            auto surface = platform::drawing::CairoSurface::createForContext(cr, std::max(whole.width(), 1),
                                                                            std::max(whole.height(), 1), kDpi);
            if (surface) {
                if (inputPending) surface->setInputPendingCallback(inputPending);
                std::unique_ptr<DrawingSurface> wrapped;
                DrawingSurface* target = surface.get();
                if (wrapper) {
                    wrapped = wrapper(*surface, area);
                    if (wrapped) target = wrapped.get();
                }
                view.setUpdateRect(area);
                view.paint(*target);
                target->frameRect(whole);
            }
        }
        cairo_destroy(cr);
        painted = true;
    }
    cairo_surface_flush(image_.get());
    return painted && !interrupted_;
}

int ViewCanvas::scrolled(SheetView& v, bool vertical, int oldFirst) {
    const int now = vertical ? v.firstRow() : v.firstColumn();
    int distance = 0;
    for (int i = std::min(oldFirst, now); i < std::max(oldFirst, now); ++i)
        distance += vertical ? v.rowPixels(i) : v.columnPixels(i);
    if (now > oldFirst) distance = -distance;
    if (distance == 0) return 0;

    const Rect view = v.viewRect();
    const Rect cells = v.cellsRect();
    const Rect strip = vertical ? Rect{view.left + 1, cells.top, cells.left - 1, view.bottom - 1}
                                : Rect{cells.left, view.top + 1, view.right - 1, cells.top};
    const Rect area{cells.left, cells.top, cells.right + 1, cells.bottom + 1};
    const int dx = vertical ? 0 : distance, dy = vertical ? distance : 0;
    movePixels(strip, dx, dy);
    movePixels(area, dx, dy);
    auto uncovered = [&](const Rect& r) {
        if (vertical) {
            if (std::abs(distance) >= r.height()) return r;
            return distance < 0 ? Rect{r.left, r.bottom + distance, r.right, r.bottom}
                                : Rect{r.left, r.top, r.right, r.top + distance};
        }
        if (std::abs(distance) >= r.width()) return r;
        return distance < 0 ? Rect{r.right + distance, r.top, r.right, r.bottom}
                            : Rect{r.left, r.top, r.left + distance, r.bottom};
    };
    const Rect cellsPart = uncovered(area);
    invalidate(unite(uncovered(strip), cellsPart));
    v.setUpdateRect(cellsPart);
    return distance;
}

void ViewCanvas::movePixels(const Rect& area, int dx, int dy) {
    if (!image_) return;
    cairo_surface_t* image = image_.get();
    const Rect r = intersect(area, {0, 0, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)});
    if (isEmpty(r)) return;
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // The part of the area that stays inside it after the move.
    const Rect target = intersect({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}, r);
    if (!isEmpty(target)) {
        const size_t bytes = size_t(target.width()) * 4;
        auto copyRow = [&](int y) {
            unsigned char* to = data + ptrdiff_t(y) * stride + ptrdiff_t(target.left) * 4;
            const unsigned char* from = data + ptrdiff_t(y - dy) * stride + ptrdiff_t(target.left - dx) * 4;
            std::memmove(to, from, bytes);
        };
        if (dy > 0)
            for (int y = target.bottom - 1; y >= target.top; --y) copyRow(y);
        else
            for (int y = target.top; y < target.bottom; ++y) copyRow(y);
    }
    cairo_surface_mark_dirty(image);
}

}  // namespace viewer::window
