#include "platform/drawing/CairoSurface.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/drawing/FontMapping.h"
#include "platform/drawing/Handles.h"

namespace platform::drawing {

using viewer::Rect;
using viewer::Rgb;

namespace {

// A pixel band of a line box: underline, strike-through.
struct Band {
    int top = 0;  // pixels below the top of the line
    int height = 0;
};

// A font as measured once when it was made: how to ask Pango for it and
// where its line box and decorations lie.
struct FontData {
    FontDescriptionPtr description;
    int lineHeight = 0;  // pixels, ascent + descent
    double ascent = 0;   // pixels from the top of the line to the baseline
    std::optional<Band> underline, strikeOut;
};

class CairoFont final : public viewer::SurfaceFont {
public:
    explicit CairoFont(std::shared_ptr<const FontData> data) : data(std::move(data)) {}
    std::shared_ptr<const FontData> data;
};

class CairoPen final : public viewer::SurfacePen {
public:
    CairoPen(int width, Rgb colour) : width(width), colour(colour) {}
    int width;
    Rgb colour;
};

class CairoBrush final : public viewer::SurfaceBrush {
public:
    explicit CairoBrush(CairoPatternPtr pattern) : pattern(std::move(pattern)) {}
    CairoPatternPtr pattern;
};

class CairoTile final : public viewer::SurfaceTile {
public:
    explicit CairoTile(CairoSurfacePtr image) : image(std::move(image)) {}
    CairoSurfacePtr image;
};

void setColour(cairo_t* cr, Rgb colour) {
    cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
}

void addRect(cairo_t* cr, int x, int y, int width, int height) {
    if (width > 0 && height > 0) cairo_rectangle(cr, x, y, width, height);
}

// The pattern at size x size pixels, each pattern bit stretched to its share.
CairoSurfacePtr patternImage(const viewer::PatternRequest& pattern, int size) {
    CairoSurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(image.get());
    unsigned char* data = cairo_image_surface_get_data(image.get());
    const int stride = cairo_image_surface_get_stride(image.get());
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const uint8_t bits = pattern.rows[y * 8 / size];
        for (int x = 0; x < size; ++x) {
            const bool one = (bits >> (7 - x * 8 / size)) & 1;
            row[x] = one ? pattern.oneColour : pattern.zeroColour;
        }
    }
    cairo_surface_mark_dirty(image.get());
    return image;
}

// Pango wants valid UTF-8; stray bytes become replacement characters.
std::string validUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result = valid ? valid : "";
    g_free(valid);
    return result;
}

// Clips to the current path as it stands: without shape smoothing, vector
// surfaces would round the clip to whole points, far coarser than a
// printer's pixels. Whole-pixel rectangles clip the same either way on images.
void clipExactly(cairo_t* cr) {
    const cairo_antialias_t shapes = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_clip(cr);
    cairo_set_antialias(cr, shapes);
}

}  // namespace

struct CairoSurface::State {
    CairoSurfacePtr surface;
    CairoPtr cr;
    GObjectPtr<PangoContext> context;
    GObjectPtr<PangoLayout> layout;  // the text being measured or drawn, in the selected font
    GObjectPtr<PangoLayout> probe;   // empty lines for measuring fonts
    int width = 0, height = 0, dpi = 96;
    bool pdf = false;
    bool borrowed = false;  // the context is another's: save and restore around our use
    bool clipped = false;   // a clip of ours is pushed on a borrowed context
    std::shared_ptr<const FontData> font;
    int penWidth = 1;
    Rgb penColour = viewer::kBlack;
    Rgb textColour = viewer::kBlack;
    std::function<bool()> inputPending;

    bool start() {
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
        cr.reset(cairo_create(surface.get()));
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
        if (pdf) {
            cairo_scale(cr.get(), 72.0 / dpi, 72.0 / dpi);
        } else if (!borrowed) {
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_paint(cr.get());
        }
        // Shapes land on whole pixels exactly as computed; text stays smooth
        // (it follows the font options, not this setting).
        cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_NONE);
        PangoFontMap* fontMap = FontMapping::instance().fontMap();
        if (!fontMap) return false;
        context.reset(pango_font_map_create_context(fontMap));
        pango_context_set_language(context.get(), pango_language_from_string("ja"));
        // Fonts are sized in device pixels: Pango works without the scale
        // of a context that maps pixels to points, and the text is drawn
        // through it all the same.
        cairo_matrix_t scale;
        cairo_get_matrix(cr.get(), &scale);
        cairo_identity_matrix(cr.get());
        pango_cairo_update_context(cr.get(), context.get());
        cairo_set_matrix(cr.get(), &scale);
        layout.reset(pango_layout_new(context.get()));
        probe.reset(pango_layout_new(context.get()));
        // One line always: a line break shows as a mark rather than starting a new line.
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
        return true;
    }

    // Line height and ascent in Pango units at an absolute size.
    std::pair<int, int> lineBox(PangoFontDescription* description, int size) {
        pango_font_description_set_absolute_size(description, size);
        pango_layout_set_font_description(probe.get(), description);
        pango_layout_set_text(probe.get(), "", 0);
        PangoRectangle logical{};
        pango_layout_get_extents(probe.get(), nullptr, &logical);
        return {logical.height, pango_layout_get_baseline(probe.get())};
    }

    std::shared_ptr<const FontData> makeFont(const viewer::FontRequest& request) {
        auto data = std::make_shared<FontData>();
        data->description.reset(pango_font_description_new());
        PangoFontDescription* description = data->description.get();
        pango_font_description_set_family(description, request.face.empty() ? "sans-serif" : request.face.c_str());
        pango_font_description_set_weight(description, static_cast<PangoWeight>(std::clamp(request.weight, 100, 1000)));
        pango_font_description_set_style(description, request.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

        // The cell is the font's ascent plus descent; fonts differ in how
        // that relates to their size, so size it by measuring, correcting a
        // few times because hinting rounds the metrics.
        const int target = std::max(1, request.cellHeight) * PANGO_SCALE;
        int size = target, bestSize = target, bestHeight = 0, bestAscent = 0;
        for (int attempt = 0; attempt < 4 && size > 0; ++attempt) {
            auto [height, ascent] = lineBox(description, size);
            if (height <= 0) break;
            if (bestHeight == 0 || std::abs(height - target) < std::abs(bestHeight - target)) {
                bestSize = size;
                bestHeight = height;
                bestAscent = ascent;
            }
            if (PANGO_PIXELS(height) == PANGO_PIXELS(target)) break;
            size = static_cast<int>(static_cast<long long>(size) * target / height);
        }
        pango_font_description_set_absolute_size(description, bestSize);
        data->lineHeight = PANGO_PIXELS(bestHeight);
        data->ascent = static_cast<double>(bestAscent) / PANGO_SCALE;
        if (request.underline || request.strikeOut) {
            // Drawn by us on whole pixels, as crisp as the borders around
            // them; the underline stays inside the line box like a cell's text.
            PangoFontMetrics* metrics = pango_context_get_metrics(context.get(), description, nullptr);
            auto band = [&](int position, int thickness) {
                Band b;
                b.height = std::max(1, PANGO_PIXELS(thickness));
                b.top = std::clamp(PANGO_PIXELS(bestAscent - position), 0, std::max(0, data->lineHeight - b.height));
                return b;
            };
            if (request.underline)
                data->underline = band(pango_font_metrics_get_underline_position(metrics),
                                       pango_font_metrics_get_underline_thickness(metrics));
            if (request.strikeOut)
                data->strikeOut = band(pango_font_metrics_get_strikethrough_position(metrics),
                                       pango_font_metrics_get_strikethrough_thickness(metrics));
            pango_font_metrics_unref(metrics);
        }
        return data;
    }

    const FontData& currentFont() {
        if (!font) selectFont(makeFont({"sans-serif", 16 * dpi / 96}));
        return *font;
    }

    void selectFont(std::shared_ptr<const FontData> data) {
        font = std::move(data);
        pango_layout_set_font_description(layout.get(), font->description.get());
    }

    // The layout's one line holding the text, in the selected font.
    PangoLayoutLine* setText(std::string_view text) {
        currentFont();
        const std::string valid = validUtf8(text);
        pango_layout_set_text(layout.get(), valid.data(), static_cast<int>(valid.size()));
        return pango_layout_get_line_readonly(layout.get(), 0);
    }
};

CairoSurface::CairoSurface(std::unique_ptr<State> state) : state_(std::move(state)) {}

CairoSurface::~CairoSurface() {
    if (state_->borrowed && state_->cr) {
        if (state_->clipped) cairo_restore(state_->cr.get());
        cairo_restore(state_->cr.get());
    }
}

std::unique_ptr<CairoSurface> CairoSurface::createForContext(cairo_t* context, int width, int height, int dpi) {
    if (!context || cairo_status(context) != CAIRO_STATUS_SUCCESS || width <= 0 || height <= 0 || dpi <= 0)
        return nullptr;
    auto state = std::make_unique<State>();
    state->surface.reset(cairo_surface_reference(cairo_get_target(context)));
    state->width = width;
    state->height = height;
    state->dpi = dpi;
    state->borrowed = true;
    if (!state->start()) return nullptr;
    // start made a context of its own on the target; draw on the one given instead.
    state->cr.reset(cairo_reference(context));
    cairo_save(context);
    cairo_set_antialias(context, CAIRO_ANTIALIAS_NONE);
    return std::unique_ptr<CairoSurface>(new CairoSurface(std::move(state)));
}

std::unique_ptr<CairoSurface> CairoSurface::createImage(int width, int height, int dpi) {
    if (width <= 0 || height <= 0 || dpi <= 0) return nullptr;
    auto state = std::make_unique<State>();
    state->surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    state->width = width;
    state->height = height;
    state->dpi = dpi;
    if (!state->start()) return nullptr;
    return std::unique_ptr<CairoSurface>(new CairoSurface(std::move(state)));
}

std::unique_ptr<CairoSurface> CairoSurface::createPdf(const std::string& path, int width, int height, int dpi) {
    if (width <= 0 || height <= 0 || dpi <= 0) return nullptr;
    auto state = std::make_unique<State>();
    state->surface.reset(cairo_pdf_surface_create(path.c_str(), width * 72.0 / dpi, height * 72.0 / dpi));
    state->width = width;
    state->height = height;
    state->dpi = dpi;
    state->pdf = true;
    if (!state->start()) return nullptr;
    return std::unique_ptr<CairoSurface>(new CairoSurface(std::move(state)));
}

int CairoSurface::width() const { return state_->width; }
int CairoSurface::height() const { return state_->height; }
int CairoSurface::resolution() const { return state_->dpi; }

std::optional<Rgb> CairoSurface::pixel(int x, int y) {
    if (state_->pdf || x < 0 || y < 0 || x >= state_->width || y >= state_->height) return std::nullopt;
    cairo_surface_flush(state_->surface.get());
    const unsigned char* data = cairo_image_surface_get_data(state_->surface.get());
    if (!data) return std::nullopt;
    const int stride = cairo_image_surface_get_stride(state_->surface.get());
    uint32_t value = 0;
    std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, sizeof value);
    return value & 0xFFFFFF;
}

bool CairoSurface::writePng(const std::string& path) {
    // A context in error has stopped drawing: the picture would be incomplete.
    if (state_->pdf || cairo_status(state_->cr.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_flush(state_->surface.get());
    return cairo_surface_write_to_png(state_->surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void CairoSurface::showPage() {
    if (state_->pdf) cairo_show_page(state_->cr.get());
}

bool CairoSurface::finish() {
    const bool drawn = cairo_status(state_->cr.get()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_finish(state_->surface.get());
    return drawn && cairo_surface_status(state_->surface.get()) == CAIRO_STATUS_SUCCESS;
}

void CairoSurface::setInputPendingCallback(std::function<bool()> callback) {
    state_->inputPending = std::move(callback);
}

bool CairoSurface::inputPending() { return state_->inputPending && state_->inputPending(); }

// ---- Text ----

bool CairoSurface::findFont(std::string_view face) { return FontMapping::instance().hasFace(face); }

std::shared_ptr<viewer::SurfaceFont> CairoSurface::createFont(const viewer::FontRequest& request) {
    return std::make_shared<CairoFont>(state_->makeFont(request));
}

void CairoSurface::selectFont(const viewer::SurfaceFont& font) {
    if (auto* ours = dynamic_cast<const CairoFont*>(&font)) state_->selectFont(ours->data);
}

// Text never fills its box here.
void CairoSurface::setTransparentText() {}

void CairoSurface::setTextColour(Rgb colour) { state_->textColour = colour; }

viewer::TextSize CairoSurface::measureText(std::string_view text) {
    const int lineHeight = state_->currentFont().lineHeight;
    if (text.empty()) return {0, lineHeight};
    PangoLayoutLine* line = state_->setText(text);
    if (!line) return {0, lineHeight};
    PangoRectangle logical{};
    pango_layout_line_get_extents(line, nullptr, &logical);
    return {PANGO_PIXELS_CEIL(logical.width), lineHeight};
}

void CairoSurface::drawText(int x, int y, const Rect& clip, std::string_view text) {
    if (text.empty() || clip.width() <= 0 || clip.height() <= 0) return;
    PangoLayoutLine* line = state_->setText(text);
    if (!line) return;
    cairo_t* cr = state_->cr.get();
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.width(), clip.height());
    clipExactly(cr);
    setColour(cr, state_->textColour);
    // The baseline sits the selected font's ascent below the top, whatever
    // fallback fonts the line needed.
    const FontData& font = *state_->font;
    cairo_move_to(cr, x, y + font.ascent);
    pango_cairo_show_layout_line(cr, line);
    if (font.underline || font.strikeOut) {
        PangoRectangle logical{};
        pango_layout_line_get_extents(line, nullptr, &logical);
        const int width = PANGO_PIXELS_CEIL(logical.width);
        cairo_new_path(cr);
        for (const auto& band : {font.underline, font.strikeOut}) {
            if (band) addRect(cr, x, y + band->top, width, band->height);
        }
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void CairoSurface::drawCentredText(const Rect& box, std::string_view text) {
    const viewer::TextSize size = measureText(text);
    drawText(box.left + (box.width() - size.cx) / 2, box.top + (box.height() - size.cy) / 2, box, text);
}

// ---- Lines ----

std::shared_ptr<viewer::SurfacePen> CairoSurface::createPen(int width, Rgb colour) {
    return std::make_shared<CairoPen>(std::max(1, width), colour);
}

void CairoSurface::selectPen(const viewer::SurfacePen& pen) {
    if (auto* ours = dynamic_cast<const CairoPen*>(&pen)) {
        state_->penWidth = ours->width;
        state_->penColour = ours->colour;
    }
}

void CairoSurface::selectDefaultPen() {
    state_->penWidth = 1;
    state_->penColour = viewer::kBlack;
}

// A one-pixel pen lights the pixels from the start up to the end, which
// stays dark, so that joined lines never touch a pixel twice. A wider pen
// puts a width x width square, centred, on every pixel from the start to
// the end inclusive, like a wide pen's caps, so thick borders meet at
// their corners.
void CairoSurface::line(int x1, int y1, int x2, int y2) {
    cairo_t* cr = state_->cr.get();
    const int w = state_->penWidth;
    const int half = w / 2;
    cairo_new_path(cr);
    if (y1 == y2 || x1 == x2) {
        const bool horizontal = y1 == y2;
        const int from = horizontal ? x1 : y1, to = horizontal ? x2 : y2;
        int start, length;
        if (w == 1) {
            start = from < to ? from : to + 1;
            length = std::abs(to - from);
        } else {
            start = std::min(from, to) - half;
            length = std::abs(to - from) + w;
        }
        if (horizontal)
            addRect(cr, start, y1 - (w == 1 ? 0 : half), length, w);
        else
            addRect(cr, x1 - (w == 1 ? 0 : half), start, w, length);
    } else {
        const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
        int error = dx + dy, x = x1, y = y1;
        for (;;) {
            const bool last = x == x2 && y == y2;
            if (last && w == 1) break;
            if (w == 1)
                addRect(cr, x, y, 1, 1);
            else
                addRect(cr, x - half, y - half, w, w);
            if (last) break;
            const int doubled = 2 * error;
            if (doubled >= dy) {
                error += dy;
                x += stepX;
            }
            if (doubled <= dx) {
                error += dx;
                y += stepY;
            }
        }
    }
    setColour(cr, state_->penColour);
    cairo_fill(cr);
}

// ---- Fills ----

void CairoSurface::fillRect(const Rect& area, Rgb colour) {
    if (area.width() <= 0 || area.height() <= 0) return;
    cairo_t* cr = state_->cr.get();
    cairo_new_path(cr);
    cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
    setColour(cr, colour);
    cairo_fill(cr);
}

std::shared_ptr<viewer::SurfaceBrush> CairoSurface::createBrush(const viewer::PatternRequest& pattern) {
    CairoSurfacePtr image = patternImage(pattern, 8);
    if (!image) return nullptr;
    CairoPatternPtr brush(cairo_pattern_create_for_surface(image.get()));
    // Repeated from the device origin, so tiles sit at multiples of 8.
    cairo_pattern_set_extend(brush.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(brush.get(), CAIRO_FILTER_NEAREST);
    return std::make_shared<CairoBrush>(std::move(brush));
}

void CairoSurface::fillRect(const Rect& area, const viewer::SurfaceBrush& brush) {
    auto* ours = dynamic_cast<const CairoBrush*>(&brush);
    if (!ours || area.width() <= 0 || area.height() <= 0) return;
    cairo_t* cr = state_->cr.get();
    cairo_new_path(cr);
    cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
    cairo_set_source(cr, ours->pattern.get());
    cairo_fill(cr);
}

std::shared_ptr<viewer::SurfaceTile> CairoSurface::createTile(const viewer::PatternRequest& pattern, int size) {
    if (size <= 0) return nullptr;
    CairoSurfacePtr image = patternImage(pattern, size);
    if (!image) return nullptr;
    return std::make_shared<CairoTile>(std::move(image));
}

void CairoSurface::copyTile(const viewer::SurfaceTile& tile, int sx, int sy, int width, int height, int dx, int dy) {
    auto* ours = dynamic_cast<const CairoTile*>(&tile);
    if (!ours || width <= 0 || height <= 0) return;
    cairo_t* cr = state_->cr.get();
    cairo_new_path(cr);
    cairo_rectangle(cr, dx, dy, width, height);
    cairo_set_source_surface(cr, ours->image.get(), dx - sx, dy - sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_fill(cr);
}

void CairoSurface::frameRect(const Rect& area) {
    if (area.width() <= 0 || area.height() <= 0) return;
    cairo_t* cr = state_->cr.get();
    cairo_new_path(cr);
    addRect(cr, area.left, area.top, area.width(), 1);
    addRect(cr, area.left, area.bottom - 1, area.width(), 1);
    addRect(cr, area.left, area.top, 1, area.height());
    addRect(cr, area.right - 1, area.top, 1, area.height());
    setColour(cr, viewer::kBlack);
    cairo_fill(cr);
}

// ---- Clipping ----

void CairoSurface::clip(const Rect& area) {
    cairo_t* cr = state_->cr.get();
    if (state_->borrowed) {
        // Within the owner's clip: drop only our own.
        if (state_->clipped) cairo_restore(cr);
        cairo_save(cr);
        state_->clipped = true;
    } else {
        cairo_reset_clip(cr);
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, area.left, area.top, std::max(0, area.width()), std::max(0, area.height()));
    clipExactly(cr);
}

void CairoSurface::unclip() {
    if (!state_->borrowed) {
        cairo_reset_clip(state_->cr.get());
    } else if (state_->clipped) {
        cairo_restore(state_->cr.get());
        state_->clipped = false;
    }
}

}  // namespace platform::drawing
