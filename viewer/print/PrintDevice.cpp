/*
 * Makes a page device on a host's Cairo context or on a PDF surface whose bytes Cairo pushes
 * through a callback into sink_. Callers draw on surface(), close each page with endPage() and
 * call finish() last.
 */
#include "viewer/print/PrintDevice.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/drawing/CairoSurface.h"

namespace viewer::print {

using platform::drawing::CairoSurface;

std::unique_ptr<PrintDevice> PrintDevice::forContext(cairo_t* context, int width, int height, int dpi, int offsetX,
                                                     int offsetY) {
    // Made before the device, so a failure leaves the host's context without an extra reference.
    auto surface = CairoSurface::createForContext(context, width, height, dpi);
    if (!surface) return nullptr;
    std::unique_ptr<PrintDevice> device(new PrintDevice);
    // The device's own reference, released by the destructor.
    device->context_ = cairo_reference(context);
    device->surface_ = std::move(surface);
    device->dpi_ = dpi;
    device->offsetX_ = offsetX;
    device->offsetY_ = offsetY;
    return device;
}

std::unique_ptr<PrintDevice> PrintDevice::pdfStream(Sink sink, int paperWidth, int paperLength, int dpi, int offsetX,
                                                    int offsetY) {
    if (!sink || paperWidth <= 0 || paperLength <= 0 || dpi <= 0) return nullptr;
    std::unique_ptr<PrintDevice> device(new PrintDevice);
    device->sink_ = std::move(sink);
    device->dpi_ = dpi;
    device->offsetX_ = offsetX;
    device->offsetY_ = offsetY;
    // Points from tenths of a millimetre, so the page is the paper exactly.
    // A write that fails stops the document: Cairo writes nothing more.
    auto writeOut = [](void* closure, const unsigned char* data, unsigned int length) {
        // The closure is the device itself, whose heap address stays the same when the unique_ptr
        // is returned.
        auto* self = static_cast<PrintDevice*>(closure);
        if (self->writeFailed_ || !self->sink_(data, length)) {
            self->writeFailed_ = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    };
    // A width of 2100 gives 595.28 points.
    device->pdf_ = cairo_pdf_surface_create_for_stream(writeOut, device.get(), paperWidth * 72.0 / 254.0,
                                                       paperLength * 72.0 / 254.0);
    if (cairo_surface_status(device->pdf_) != CAIRO_STATUS_SUCCESS) return nullptr;
    device->context_ = cairo_create(device->pdf_);
    // Makes one user unit one device pixel: at 600 dpi, 600 units are 72 points, one inch.
    cairo_scale(device->context_, 72.0 / dpi, 72.0 / dpi);
    // Widened so the product cannot overflow int; 2100 at 600 dpi gives 4960, rounded down.
    const int width = int(static_cast<long long>(paperWidth) * dpi / 254);
    const int height = int(static_cast<long long>(paperLength) * dpi / 254);
    device->surface_ = CairoSurface::createForContext(device->context_, width, height, dpi);
    if (!device->surface_) return nullptr;
    return device;
}

PrintDevice::~PrintDevice() {
    // The surface draws through the context, so it goes first.
    surface_.reset();
    if (context_) cairo_destroy(context_);
    if (pdf_) {
        // An unfinished document is dropped: nothing more goes to the sink.
        writeFailed_ = true;
        // Destroying an unfinished PDF surface makes Cairo write out the rest, which the flag set
        // above makes writeOut refuse.
        cairo_surface_destroy(pdf_);
    }
}

DrawingSurface& PrintDevice::surface() { return *surface_; }

void PrintDevice::endPage() { cairo_show_page(context_); }

bool PrintDevice::finish() {
    // A Cairo context keeps its first error, so one check covers all the drawing.
    const bool drawn = cairo_status(context_) == CAIRO_STATUS_SUCCESS;
    if (!pdf_) return drawn;
    // From here on surface() must not be called on a PDF device.
    surface_.reset();
    // Writes the document's remaining bytes, so write errors can be judged only afterwards.
    cairo_surface_finish(pdf_);
    return drawn && !writeFailed_ && cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS;
}

}  // namespace viewer::print
