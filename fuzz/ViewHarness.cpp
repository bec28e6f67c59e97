// Feeds arbitrary bytes to the viewer: the workbook (written as for the
// reader harness) is opened as a viewer document and every sheet is drawn on
// a surface that draws nothing, at two zooms and resolutions and scrolled far
// down and right. Nothing may crash, hang or read outside a buffer.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/ReadHarness.h"
#include "fuzz/ViewHarness.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/DrawingSurface.h"
#include "viewer/render/SheetView.h"

namespace {

using namespace viewer;

// Accepts everything and measures text at 8 pixels a byte.
class NullSurface final : public DrawingSurface {
public:
    bool findFont(std::string_view) override { return true; }
    std::shared_ptr<SurfaceFont> createFont(const FontRequest& r) override {
        height_ = r.cellHeight;
        return std::make_shared<SurfaceFont>();
    }
    void selectFont(const SurfaceFont&) override {}
    void setTransparentText() override {}
    void setTextColour(Rgb) override {}
    TextSize measureText(std::string_view text) override { return {static_cast<int>(text.size()) * 8, height_}; }
    void drawText(int, int, const Rect&, std::string_view) override {}
    void drawCentredText(const Rect&, std::string_view) override {}
    std::shared_ptr<SurfacePen> createPen(int, Rgb) override { return std::make_shared<SurfacePen>(); }
    void selectPen(const SurfacePen&) override {}
    void selectDefaultPen() override {}
    void line(int, int, int, int) override {}
    void fillRect(const Rect&, Rgb) override {}
    std::shared_ptr<SurfaceBrush> createBrush(const PatternRequest&) override {
        return std::make_shared<SurfaceBrush>();
    }
    void fillRect(const Rect&, const SurfaceBrush&) override {}
    std::shared_ptr<SurfaceTile> createTile(const PatternRequest&, int) override {
        return std::make_shared<SurfaceTile>();
    }
    void copyTile(const SurfaceTile&, int, int, int, int, int, int) override {}
    void frameRect(const Rect&) override {}
    void clip(const Rect&) override {}
    void unclip() override {}
    bool inputPending() override { return false; }

private:
    int height_ = 16;
};

void draw(ViewerDocument& document, int dpi, int zoom, int firstCol, int firstRow) {
    NullSurface surface;
    SheetView view(document);
    view.setResolution(dpi);
    view.setViewRect({0, 0, 640, 480});
    view.setFirstCell(firstCol, firstRow);
    view.layout(zoom);
    view.paintWhole(surface);
}

}  // namespace

void runViewHarness(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/xls-view-fuzz-" + std::to_string(getpid()) + ".xls";
    if (writeHarnessInput(path, data, size)) {
        ViewerDocument document;
        if (document.openBook(path)) {
            for (int sheet = 0; sheet < document.sheetCount() && sheet < 4; ++sheet) {
                document.currentSheet = sheet;
                draw(document, 96, 100, 0, 0);
                draw(document, 600, 20, 200, 60000);
                int cols = 0, rows = 0;
                document.getExtents(cols, rows);
                for (int f = -1; f < 8; ++f) document.getFontInfo(f);
                for (int a = -1; a < 24; ++a) {
                    CellAttr attr{};
                    document.getAttr(a, attr);
                }
            }
            document.closeBook();
        }
    }
    std::remove(path.c_str());
}
