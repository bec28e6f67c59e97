#pragma once
// What sheet drawing needs of a device: fonts, pens, fills, tiles, clipped
// text and lines, all in device pixels with the origin at the top left. A
// window, a printer page, an image or a test recorder implements it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace viewer {

// 0xRRGGBB.
using Rgb = uint32_t;
constexpr Rgb kBlack = 0x000000;
constexpr Rgb kWhite = 0xFFFFFF;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct TextSize {
    int cx = 0, cy = 0;
    bool operator==(const TextSize&) const = default;
};

// A font as drawing asks for it. cellHeight is the font's full cell in
// pixels (internal leading included); face is UTF-8.
struct FontRequest {
    std::string face;
    int cellHeight = 0;
    int weight = 400;  // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontRequest&) const = default;
};

// Eight rows, top first; the most significant bit is the leftmost pixel.
using PatternRows = std::array<uint8_t, 8>;

// A two-colour pattern: 1 bits in oneColour, 0 bits in zeroColour.
struct PatternRequest {
    PatternRows rows{};
    Rgb zeroColour = kBlack;
    Rgb oneColour = kWhite;
    bool operator==(const PatternRequest&) const = default;
};

// Objects a surface makes once and draws with many times; the sheet view
// keeps them in its caches. Each surface knows its own kind.
class SurfaceFont {
public:
    virtual ~SurfaceFont() = default;
};
class SurfacePen {
public:
    virtual ~SurfacePen() = default;
};
class SurfaceBrush {  // an 8 x 8 pattern brush, tiles aligned to device multiples of 8
public:
    virtual ~SurfaceBrush() = default;
};
class SurfaceTile {  // a pattern stretched to a square bitmap of size x size pixels
public:
    virtual ~SurfaceTile() = default;
};

class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    // Whether a font of that face exists (through the system's font mapping).
    virtual bool findFont(std::string_view face) = 0;
    virtual std::shared_ptr<SurfaceFont> createFont(const FontRequest& request) = 0;
    virtual void selectFont(const SurfaceFont& font) = 0;
    // Text is drawn without filling its box.
    virtual void setTransparentText() = 0;
    virtual void setTextColour(Rgb colour) = 0;
    // Width and height of one line of UTF-8 text in the selected font.
    virtual TextSize measureText(std::string_view text) = 0;
    // One line with its top left at (x, y), clipped to clip.
    virtual void drawText(int x, int y, const Rect& clip, std::string_view text) = 0;
    // One line centred both ways in box, clipped to it.
    virtual void drawCentredText(const Rect& box, std::string_view text) = 0;

    virtual std::shared_ptr<SurfacePen> createPen(int width, Rgb colour) = 0;
    virtual void selectPen(const SurfacePen& pen) = 0;
    // The black one-pixel pen.
    virtual void selectDefaultPen() = 0;
    // From (x1, y1) to (x2, y2) with the selected pen, the end point excluded.
    virtual void line(int x1, int y1, int x2, int y2) = 0;

    virtual void fillRect(const Rect& area, Rgb colour) = 0;
    virtual std::shared_ptr<SurfaceBrush> createBrush(const PatternRequest& pattern) = 0;
    virtual void fillRect(const Rect& area, const SurfaceBrush& brush) = 0;
    virtual std::shared_ptr<SurfaceTile> createTile(const PatternRequest& pattern, int size) = 0;
    // Copies the part of the tile from (sx, sy), width x height, to (dx, dy).
    virtual void copyTile(const SurfaceTile& tile, int sx, int sy, int width, int height, int dx, int dy) = 0;
    // One-pixel black outline.
    virtual void frameRect(const Rect& area) = 0;

    virtual void clip(const Rect& area) = 0;
    virtual void unclip() = 0;

    // Whether the user waits for the screen (painting gives up); false for files and printers.
    virtual bool inputPending() = 0;
};

}  // namespace viewer
