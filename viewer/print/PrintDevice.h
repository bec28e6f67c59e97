#pragma once
// A printer page device: a drawing surface in device pixels at the printer's
// resolution, the printer's physical offsets, and page brackets.
//
// Either the printer's own PDF stream (what a print run sends to the
// scheduler) or a Cairo context a host hands over, so that a host can print
// through its own route: the context's user space must be device pixels at
// the given resolution (the host scales it), and each page ends with
// cairo_show_page, so the context's target should be a paged surface (PDF,
// PostScript) or an image the host saves after every page.
#include <cstddef>
#include <functional>
#include <memory>

#include "viewer/ViewerApi.h"
#include "viewer/render/DrawingSurface.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform::drawing {
class CairoSurface;
}

namespace viewer::print {

class NPVISTREL_API PrintDevice {
public:
    // Where a PDF stream's bytes go; false stops the document (a failed write).
    using Sink = std::function<bool(const unsigned char* data, size_t size)>;

    // Pages of width x height device pixels on the host's context; offsets
    // are the device's unprintable left and top edges in pixels.
    static std::unique_ptr<PrintDevice> forContext(cairo_t* context, int width, int height, int dpi,
                                                   int offsetX = 0, int offsetY = 0);
    // A PDF document of pages paperWidth x paperLength (tenths of a
    // millimetre), written to sink as it is made. Null when Cairo cannot make it.
    static std::unique_ptr<PrintDevice> pdfStream(Sink sink, int paperWidth, int paperLength, int dpi, int offsetX,
                                                  int offsetY);
    ~PrintDevice();
    PrintDevice(const PrintDevice&) = delete;
    PrintDevice& operator=(const PrintDevice&) = delete;

    int resolution() const { return dpi_; }
    int offsetX() const { return offsetX_; }
    int offsetY() const { return offsetY_; }
    DrawingSurface& surface();
    void startPage() {}
    void endPage();
    // Completes a PDF stream; false when drawing or writing failed.
    bool finish();

private:
    PrintDevice() = default;
    cairo_surface_t* pdf_ = nullptr;  // owned when this device made the document
    cairo_t* context_ = nullptr;      // referenced
    std::unique_ptr<platform::drawing::CairoSurface> surface_;
    Sink sink_;
    bool writeFailed_ = false;
    int dpi_ = 600, offsetX_ = 0, offsetY_ = 0;
};

}  // namespace viewer::print
