#pragma once
// Reference pictures: a PNG loaded into an image, and the share of pixels
// whose colour differs clearly between two images.
#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace testing_support {

using Picture = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;

// Null when the file is not a PNG.
inline Picture loadPng(const std::string& path) {
    Picture image(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) image.reset();
    return image;
}

// 1 when the sizes differ. Text smoothing may differ a little between font
// versions, so a pixel counts only when a channel differs by more than 96.
inline double differingShare(cairo_surface_t* a, cairo_surface_t* b) {
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return 1.0;
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    long differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* ca = pa + y * sa + 4 * x;
            const unsigned char* cb = pb + y * sb + 4 * x;
            for (int c = 0; c < 3; ++c)
                if (std::abs(ca[c] - cb[c]) > 96) {
                    ++differing;
                    break;
                }
        }
    return static_cast<double>(differing) / (static_cast<double>(w) * h);
}

}  // namespace testing_support
