#pragma once
// A drawing surface that draws nothing and remembers every call, with the
// font, pen and text colour selected at the time, so that tests can check
// what a sheet view draws without looking at pixels.
//
// Text is measured deterministically: 8 pixels per character at a cell
// height of 16, scaled with the selected font's cell height (16 when none is
// selected); the height is the cell height.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/render/DrawingSurface.h"

namespace viewer_test {

using viewer::FontRequest;
using viewer::PatternRequest;
using viewer::Rect;
using viewer::Rgb;
using viewer::TextSize;

// Characters of a UTF-8 text (continuation bytes do not count).
inline int utf8Length(std::string_view text) {
    return int(std::count_if(text.begin(), text.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

class RecordingSurface : public viewer::DrawingSurface {
public:
    enum class Kind {
        FindFont,
        CreateFont,
        SelectFont,
        TransparentText,
        TextColour,
        MeasureText,
        DrawText,
        DrawCentredText,
        CreatePen,
        SelectPen,
        DefaultPen,
        Line,
        FillColour,
        CreateBrush,
        FillBrush,
        CreateTile,
        CopyTile,
        FrameRect,
        Clip,
        Unclip,
        InputPending,
    };

    struct Pen {
        int width = 1;
        Rgb colour = viewer::kBlack;
        bool operator==(const Pen&) const = default;
    };

    // One call. Which fields mean something depends on the kind: numbers
    // holds coordinates in the order of the call's arguments.
    struct Call {
        Call(Kind k) : kind(k) {}  // NOLINT: calls are made from their kind
        Kind kind;
        std::vector<int> numbers;
        Rect rect;
        std::string text;
        Rgb colour = 0;
        FontRequest font;        // the request made, or the font selected at the time
        Pen pen;                 // the pen made, or the pen selected at the time
        PatternRequest pattern;  // brushes and tiles
        int size = 0;            // tile size
        bool answer = false;     // findFont and inputPending
    };

    // Objects carry what they were made from.
    struct Font : viewer::SurfaceFont {
        explicit Font(FontRequest r) : request(std::move(r)) {}
        FontRequest request;
    };
    struct PenObject : viewer::SurfacePen {
        explicit PenObject(Pen p) : pen(p) {}
        Pen pen;
    };
    struct Brush : viewer::SurfaceBrush {
        explicit Brush(PatternRequest p) : pattern(p) {}
        PatternRequest pattern;
    };
    struct Tile : viewer::SurfaceTile {
        Tile(PatternRequest p, int s) : pattern(p), size(s) {}
        PatternRequest pattern;
        int size;
    };

    // Faces findFont knows; all faces when allFaces is set.
    std::set<std::string> faces = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝"};
    bool allFaces = false;
    // inputPending answers false this many times, then true; negative: never true.
    int pendingAfter = -1;

    std::vector<Call> calls;

    // --- the surface ---
    bool findFont(std::string_view face) override {
        bool found = allFaces || faces.count(std::string(face)) != 0;
        Call c{Kind::FindFont};
        c.text = face;
        c.answer = found;
        calls.push_back(c);
        return found;
    }
    std::shared_ptr<viewer::SurfaceFont> createFont(const FontRequest& request) override {
        Call c{Kind::CreateFont};
        c.font = request;
        calls.push_back(c);
        return std::make_shared<Font>(request);
    }
    void selectFont(const viewer::SurfaceFont& font) override {
        font_ = static_cast<const Font&>(font).request;
        fontSelected_ = true;
        Call c{Kind::SelectFont};
        c.font = font_;
        calls.push_back(c);
    }
    void setTransparentText() override { calls.push_back({Kind::TransparentText}); }
    void setTextColour(Rgb colour) override {
        textColour_ = colour;
        Call c{Kind::TextColour};
        c.colour = colour;
        calls.push_back(c);
    }
    TextSize measureText(std::string_view text) override {
        int height = fontSelected_ ? font_.cellHeight : 16;
        Call c{Kind::MeasureText};
        c.text = text;
        c.font = font_;
        calls.push_back(c);
        return {utf8Length(text) * 8 * height / 16, height};
    }
    void drawText(int x, int y, const Rect& clip, std::string_view text) override {
        Call c = stateCall(Kind::DrawText);
        c.numbers = {x, y};
        c.rect = clip;
        c.text = text;
        calls.push_back(c);
    }
    void drawCentredText(const Rect& box, std::string_view text) override {
        Call c = stateCall(Kind::DrawCentredText);
        c.rect = box;
        c.text = text;
        calls.push_back(c);
    }
    std::shared_ptr<viewer::SurfacePen> createPen(int width, Rgb colour) override {
        Call c{Kind::CreatePen};
        c.pen = {width, colour};
        calls.push_back(c);
        return std::make_shared<PenObject>(Pen{width, colour});
    }
    void selectPen(const viewer::SurfacePen& pen) override {
        pen_ = static_cast<const PenObject&>(pen).pen;
        Call c{Kind::SelectPen};
        c.pen = pen_;
        calls.push_back(c);
    }
    void selectDefaultPen() override {
        pen_ = {};
        calls.push_back({Kind::DefaultPen});
    }
    void line(int x1, int y1, int x2, int y2) override {
        Call c = stateCall(Kind::Line);
        c.numbers = {x1, y1, x2, y2};
        calls.push_back(c);
    }
    void fillRect(const Rect& area, Rgb colour) override {
        Call c{Kind::FillColour};
        c.rect = area;
        c.colour = colour;
        calls.push_back(c);
    }
    std::shared_ptr<viewer::SurfaceBrush> createBrush(const PatternRequest& pattern) override {
        Call c{Kind::CreateBrush};
        c.pattern = pattern;
        calls.push_back(c);
        return std::make_shared<Brush>(pattern);
    }
    void fillRect(const Rect& area, const viewer::SurfaceBrush& brush) override {
        Call c{Kind::FillBrush};
        c.rect = area;
        c.pattern = static_cast<const Brush&>(brush).pattern;
        calls.push_back(c);
    }
    std::shared_ptr<viewer::SurfaceTile> createTile(const PatternRequest& pattern, int size) override {
        Call c{Kind::CreateTile};
        c.pattern = pattern;
        c.size = size;
        calls.push_back(c);
        return std::make_shared<Tile>(pattern, size);
    }
    void copyTile(const viewer::SurfaceTile& tile, int sx, int sy, int width, int height, int dx, int dy) override {
        const auto& t = static_cast<const Tile&>(tile);
        Call c{Kind::CopyTile};
        c.numbers = {sx, sy, width, height, dx, dy};
        c.pattern = t.pattern;
        c.size = t.size;
        calls.push_back(c);
    }
    void frameRect(const Rect& area) override {
        Call c{Kind::FrameRect};
        c.rect = area;
        calls.push_back(c);
    }
    void clip(const Rect& area) override {
        Call c{Kind::Clip};
        c.rect = area;
        calls.push_back(c);
    }
    void unclip() override { calls.push_back({Kind::Unclip}); }
    bool inputPending() override {
        bool pending = pendingAfter == 0;
        if (pendingAfter > 0) --pendingAfter;
        Call c{Kind::InputPending};
        c.answer = pending;
        calls.push_back(c);
        return pending;
    }

    // --- looking at what was recorded ---
    std::vector<Call> of(Kind kind) const {
        std::vector<Call> found;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                     [&](const Call& c) { return c.kind == kind; });
        return found;
    }
    int count(Kind kind) const {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.kind == kind; }));
    }
    // Lines drawn with a pen of that width and colour.
    std::vector<Call> linesWith(const Pen& pen) const {
        std::vector<Call> found;
        for (const Call& c : calls) {
            if (c.kind == Kind::Line && c.pen == pen) found.push_back(c);
        }
        return found;
    }
    // The drawText call of that text; nullptr when it was not drawn.
    const Call* textCall(std::string_view text) const {
        for (const Call& c : calls) {
            if (c.kind == Kind::DrawText && c.text == text) return &c;
        }
        return nullptr;
    }
    std::vector<std::string> centredTexts() const {
        std::vector<std::string> texts;
        for (const Call& c : calls) {
            if (c.kind == Kind::DrawCentredText) texts.push_back(c.text);
        }
        return texts;
    }
    void clear() { calls.clear(); }

private:
    Call stateCall(Kind kind) const {
        Call c{kind};
        c.font = font_;
        c.pen = pen_;
        c.colour = textColour_;
        return c;
    }

    FontRequest font_;
    bool fontSelected_ = false;
    Pen pen_;
    Rgb textColour_ = viewer::kBlack;
};

}  // namespace viewer_test
