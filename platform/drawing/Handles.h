#pragma once
// Owning handles for the C objects of Cairo, Pango, GLib and fontconfig, so
// that every reference taken is given back exactly once.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib-object.h>
#include <pango/pangocairo.h>

#include <memory>

namespace platform::drawing {

template <auto Release>
struct Releaser {
    template <class T>
    void operator()(T* object) const {
        Release(object);
    }
};

template <class T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

using CairoPtr = Owned<cairo_t, cairo_destroy>;
using CairoSurfacePtr = Owned<cairo_surface_t, cairo_surface_destroy>;
using CairoPatternPtr = Owned<cairo_pattern_t, cairo_pattern_destroy>;
using FcConfigPtr = Owned<FcConfig, FcConfigDestroy>;
using FcPatternPtr = Owned<FcPattern, FcPatternDestroy>;
using FontDescriptionPtr = Owned<PangoFontDescription, pango_font_description_free>;
// GObjects (font maps, contexts, layouts) by their last reference.
template <class T>
using GObjectPtr = Owned<T, g_object_unref>;

}  // namespace platform::drawing
