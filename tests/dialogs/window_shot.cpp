// Pictures of windows for the dialog tests.
//   window_shot shot WINDOW_ID OUT.png       the window's pixels as a PNG
//   window_shot compare A.png B.png LIMIT    exit 0 when the pictures have the same
//                                            size and their mean channel difference
//                                            is at most LIMIT (0..255)
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Returns 2 without a display, 1 when the window is not found or the picture cannot be saved, and
// 0 once the PNG is written.
int shot(const char* id, const char* out) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "window_shot: no display\n");
        return 2;
    }
    GdkDisplay* display = gdk_display_get_default();
    // Base 0 lets the id be decimal or hexadecimal, so "26" and "0x1a" name the same window.
    GdkWindow* window = gdk_x11_window_foreign_new_for_display(display, std::strtoul(id, nullptr, 0));
    if (!window) {
        std::fprintf(stderr, "window_shot: no window %s\n", id);
        return 1;
    }
    GdkPixbuf* pixels =
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    if (!pixels || !gdk_pixbuf_save(pixels, out, "png", nullptr, nullptr)) {
        std::fprintf(stderr, "window_shot: cannot save %s\n", out);
        return 1;
    }
    g_object_unref(pixels);
    g_object_unref(window);
    return 0;
}

// Needs no display, since it only reads files. Unreadable files and differing sizes give 1, the
// same code as pictures that differ too much.
int compare(const char* a, const char* b, double limit) {
    GdkPixbuf* pa = gdk_pixbuf_new_from_file(a, nullptr);
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(b, nullptr);
    if (!pa || !pb) {
        std::fprintf(stderr, "window_shot: cannot read %s or %s\n", a, b);
        return 1;
    }
    // The loop below walks both pictures with one width and height, so the sizes must be equal
    // before any pixel is read.
    const int w = gdk_pixbuf_get_width(pa), h = gdk_pixbuf_get_height(pa);
    if (w != gdk_pixbuf_get_width(pb) || h != gdk_pixbuf_get_height(pb)) {
        std::fprintf(stderr, "window_shot: sizes differ: %dx%d and %dx%d\n", w, h, gdk_pixbuf_get_width(pb),
                     gdk_pixbuf_get_height(pb));
        return 1;
    }
    // One picture may have an alpha channel and rows may be padded, so each is addressed with its
    // own channel count and row stride. Alpha itself is not compared.
    const int na = gdk_pixbuf_get_n_channels(pa), nb = gdk_pixbuf_get_n_channels(pb);
    const int ra = gdk_pixbuf_get_rowstride(pa), rb = gdk_pixbuf_get_rowstride(pb);
    const guchar* da = gdk_pixbuf_read_pixels(pa);
    const guchar* db = gdk_pixbuf_read_pixels(pb);
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(int(da[y * ra + x * na + c]) - int(db[y * rb + x * nb + c]));
    // The average runs over every colour value: a sum of 30 on a 2x1 picture gives 30 / (2 * 1 *
    // 3) = 5.00, which a limit of 5 still accepts.
    const double mean = sum / (double(w) * h * 3);
    std::printf("mean difference %.2f (limit %.2f)\n", mean, limit);
    return mean <= limit ? 0 : 1;
}

}  // namespace

// A LIMIT of 0 passes only pictures whose colours are all equal.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "shot") == 0) return shot(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "compare") == 0) return compare(argv[2], argv[3], std::atof(argv[4]));
    std::fprintf(stderr, "usage: window_shot shot WINDOW_ID OUT.png | compare A.png B.png LIMIT\n");
    return 2;
}
