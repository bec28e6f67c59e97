#pragma once
// A drawing surface over Cairo, with text through Pango: an image in memory
// (written out as PNG) or the pages of a PDF file. Coordinates are device
// pixels; lines, fills and patterns are drawn pixel-exact without
// antialiasing, as on a classic raster device, and text keeps its smoothing.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/ViewerApi.h"
#include "viewer/render/DrawingSurface.h"

typedef struct _cairo cairo_t;

namespace platform::drawing {

class NPVISTREL_API CairoSurface : public viewer::DrawingSurface {
public:
    // An image of width x height pixels, white; dpi is the resolution it
    // stands for. Null when Cairo cannot make it.
    static std::unique_ptr<CairoSurface> createImage(int width, int height, int dpi = 96);
    // A PDF file whose pages hold width x height device pixels at dpi pixels
    // per inch (width * 72 / dpi points wide). Null when the file cannot be made.
    static std::unique_ptr<CairoSurface> createPdf(const std::string& path, int width, int height, int dpi);
    // Draws through a context someone else owns (a window's paint, a backing
    // image): nothing is erased, and the context's own clip stays as the
    // outer limit of every clip set here. The context is referenced while
    // the surface lives and left as it was found. Null when it is unusable.
    static std::unique_ptr<CairoSurface> createForContext(cairo_t* context, int width, int height, int dpi = 96);

    ~CairoSurface() override;
    CairoSurface(const CairoSurface&) = delete;
    CairoSurface& operator=(const CairoSurface&) = delete;

    int width() const;
    int height() const;
    int resolution() const;  // device pixels per inch

    // The image's pixel as 0xRRGGBB; nothing outside the image or for a PDF.
    std::optional<viewer::Rgb> pixel(int x, int y);
    // Writes the image as PNG; false for a PDF or when writing failed.
    bool writePng(const std::string& path);
    // Ends the current PDF page and starts the next.
    void showPage();
    // Completes the file; drawing afterwards does nothing. False when writing failed.
    bool finish();

    // What inputPending asks; by default nothing is ever pending.
    void setInputPendingCallback(std::function<bool()> callback);

    bool findFont(std::string_view face) override;
    std::shared_ptr<viewer::SurfaceFont> createFont(const viewer::FontRequest& request) override;
    void selectFont(const viewer::SurfaceFont& font) override;
    void setTransparentText() override;
    void setTextColour(viewer::Rgb colour) override;
    viewer::TextSize measureText(std::string_view text) override;
    void drawText(int x, int y, const viewer::Rect& clip, std::string_view text) override;
    void drawCentredText(const viewer::Rect& box, std::string_view text) override;

    std::shared_ptr<viewer::SurfacePen> createPen(int width, viewer::Rgb colour) override;
    void selectPen(const viewer::SurfacePen& pen) override;
    void selectDefaultPen() override;
    void line(int x1, int y1, int x2, int y2) override;

    void fillRect(const viewer::Rect& area, viewer::Rgb colour) override;
    std::shared_ptr<viewer::SurfaceBrush> createBrush(const viewer::PatternRequest& pattern) override;
    void fillRect(const viewer::Rect& area, const viewer::SurfaceBrush& brush) override;
    std::shared_ptr<viewer::SurfaceTile> createTile(const viewer::PatternRequest& pattern, int size) override;
    void copyTile(const viewer::SurfaceTile& tile, int sx, int sy, int width, int height, int dx, int dy) override;
    void frameRect(const viewer::Rect& area) override;

    void clip(const viewer::Rect& area) override;
    void unclip() override;

    bool inputPending() override;

private:
    struct State;
    explicit CairoSurface(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform::drawing
