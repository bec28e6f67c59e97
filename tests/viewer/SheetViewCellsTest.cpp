// Cell texts: margins, alignment, spreading over neighbours, fonts, culling.
// Row 0 is drawn with column 0 at x 0; at 96 dpi and 100 % columns are 63
// pixels, rows 17, the default font 14 pixels high and 7 per character.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FakeSheet.h"
#include "RecordingSurface.h"
#include "TestSupport.h"
#include "viewer/render/SheetView.h"

namespace viewer_test {
namespace {

using testing_support::sjis;
using viewer::Rect;
using viewer::SheetView;
using Kind = RecordingSurface::Kind;

class ViewCells : public ::testing::Test {
protected:
    // Draws row 0 (or the given row at y 0) and returns the view's row height.
    int drawRow(int resolution = 96, int zoom = 100, int row = 0) {
        SheetView view(sheet);
        view.setResolution(resolution);
        view.layout(zoom);
        view.setUpdateRect(update);
        int h = view.rowPixels(row);
        view.paintRowCells(surface, 0, h, row, 0);
        return h;
    }
    int addLook(viewer::CellAttr attr) {
        int n = nextLook++;
        sheet.attrs[n] = attr;
        return n;
    }
    const RecordingSurface::Call& text(const std::string& t) {
        const RecordingSurface::Call* c = surface.textCall(t);
        if (!c) throw std::runtime_error("not drawn: " + t);
        return *c;
    }
    int xOf(const std::string& t) { return text(t).numbers[0]; }
    int yOf(const std::string& t) { return text(t).numbers[1]; }

    FakeSheet sheet;
    RecordingSurface surface;
    Rect update{0, 0, 100000, 100000};
    int nextLook = 20;
};

struct MarginCase {
    int zoom, resolution, mx, my;
};

class TextMargins : public ViewCells, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(TextMargins, ScaleInIntegerSteps) {
    const MarginCase& c = GetParam();
    sheet.setText(0, 0, "abc");
    int h = drawRow(c.resolution, c.zoom);
    const auto& call = text("abc");
    EXPECT_EQ(call.numbers[0], c.mx);  // left-aligned: one margin from the left edge
    EXPECT_EQ(call.numbers[1], 0);     // top-aligned
    EXPECT_EQ(call.rect.bottom - call.numbers[1] - h, c.my);
}

INSTANTIATE_TEST_SUITE_P(Table, TextMargins,
                         ::testing::Values(MarginCase{20, 96, 0, 0}, MarginCase{50, 96, 1, 0},
                                           MarginCase{100, 96, 2, 1}, MarginCase{600, 96, 12, 6},
                                           MarginCase{100, 600, 12, 6}, MarginCase{200, 192, 8, 4}));

struct AlignCase {
    int horzAlign;
    bool isNumber;
    int x;
};

class HorizontalAlignment : public ViewCells, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(HorizontalAlignment, PlacesTheTextInItsCell) {
    auto attr = look();
    attr.horzAlign = short(GetParam().horzAlign);
    int a = addLook(attr);
    if (GetParam().isNumber) {
        sheet.setNumber(1, 0, "123", a);
    } else {
        sheet.setText(1, 0, "123", a);
    }
    drawRow();
    EXPECT_EQ(xOf("123"), GetParam().x);
}

// Column 1 spans 63 to 126; "123" is 21 pixels wide; mx is 2.
INSTANTIATE_TEST_SUITE_P(Table, HorizontalAlignment,
                         ::testing::Values(AlignCase{0, false, 65},   // general text: left
                                           AlignCase{0, true, 101},   // general number: right, 2 margins off
                                           AlignCase{1, true, 65},    // left number
                                           AlignCase{2, false, 84},   // centred
                                           AlignCase{3, false, 101},  // right
                                           AlignCase{5, false, 65},   // anything else: left
                                           AlignCase{7, true, 65}));

TEST_F(ViewCells, NumberInAGeneralCellEndsTwoMarginsBeforeTheRightEdge) {
    sheet.setNumber(1, 0, "123");
    drawRow();
    const auto& call = text("123");
    EXPECT_EQ(call.numbers[0] + 21, 126 - 2 * 2);
}

TEST_F(ViewCells, TextSpreadsOverEmptyRightNeighbours) {
    sheet.setText(0, 0, "ABCDEFGHIJKLMNOPQRST");  // 140 pixels
    sheet.setText(3, 0, "x");
    drawRow();
    EXPECT_EQ(text("ABCDEFGHIJKLMNOPQRST").rect, (Rect{2, 0, 2 + 140 + 2, 17 + 1}));
}

TEST_F(ViewCells, TextIsClippedAtARightNeighbourWithText) {
    sheet.setText(0, 0, "ABCDEFGHIJKLMNOPQRST");
    sheet.setText(1, 0, "x");
    drawRow();
    EXPECT_EQ(text("ABCDEFGHIJKLMNOPQRST").rect, (Rect{2, 0, 63, 18}));
}

// A number never shows in part: one wider than its cell takes a shorter
// exponent form (7 pixels a character) and stays inside its cell.
TEST_F(ViewCells, NumberTooWideForItsCellDoesNotSpreadLeft) {
    sheet.setText(0, 0, "a");
    sheet.setNumber(2, 0, "1234567890123");  // 91 pixels; "1.23E+12" is 56 and starts at 126 + 63 - 4 - 56 = 129
    drawRow();
    EXPECT_EQ(surface.textCall("1234567890123"), nullptr);
    EXPECT_EQ(text("1.23E+12").rect, (Rect{129, 0, 129 + 56 + 2, 18}));
}

TEST_F(ViewCells, NumberNeverSpreadsLeftIntoATextNeighbour) {
    sheet.setText(1, 0, "a");
    sheet.setNumber(2, 0, "1234567");  // 49 pixels, starts at 126 + 63 - 4 - 49 = 136
    drawRow();
    const auto& call = text("1234567");
    EXPECT_EQ(call.numbers[0], 136);
    EXPECT_EQ(call.rect, (Rect{126, 0, 136 + 49 + 2, 18}));
}

struct VerticalCase {
    int vertAlign;
    double rowPoints, fontPoints;
    int y;
};

class VerticalAlignment : public ViewCells, public ::testing::WithParamInterface<VerticalCase> {};

TEST_P(VerticalAlignment, PlacesTheTextInItsRow) {
    const VerticalCase& c = GetParam();
    auto attr = look();
    attr.vertAlign = short(c.vertAlign);
    attr.font = 5;
    sheet.fonts[5] = FontInfo{sjis("ＭＳ ゴシック"), c.fontPoints, 0, 0, 0};
    sheet.setText(0, 0, "t", addLook(attr));
    sheet.rowPoints[0] = c.rowPoints;
    drawRow();
    EXPECT_EQ(yOf("t"), c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VerticalAlignment,
    ::testing::Values(VerticalCase{0, 30.0, 11.0, 0},    // top
                      VerticalCase{1, 30.0, 11.0, 12},   // middle: (39 - 14) / 2
                      VerticalCase{2, 30.0, 11.0, 24},   // bottom: my above the edge, 39 - 14 - 1
                      VerticalCase{2, 13.5, 11.0, 2},    // 17 - 14 - 1
                      VerticalCase{2, 11.5, 11.0, 0},    // row 14 < 14 + my: raised by (14 - 14) / 2
                      VerticalCase{2, 10.0, 11.0, -1},   // row 13: 13 - 14 - (13 - 14) / 2
                      VerticalCase{2, 13.5, 20.0, -5},   // font 26 high: 17 - 26 - (17 - 26) / 2
                      VerticalCase{3, 30.0, 11.0, 0}));  // other values: top

TEST_F(ViewCells, CellWithoutALookUsesTheLookReadLastInTheRow) {
    auto attr = look();
    attr.horzAlign = 3;
    sheet.setText(0, 0, "r", addLook(attr));
    sheet.setText(1, 0, "s", 0);
    sheet.setText(0, 1, "u", 0);
    drawRow();
    EXPECT_EQ(xOf("r"), 63 - 4 - 7);
    EXPECT_EQ(xOf("s"), 126 - 4 - 7);
    surface.clear();
    drawRow(96, 100, 1);  // a new row starts with all fields 0
    EXPECT_EQ(xOf("u"), 2);
}

TEST_F(ViewCells, CellFontFromTheDocument) {
    auto attr = look();
    attr.font = 6;
    sheet.fonts[6] = FontInfo{sjis("ＭＳ 明朝"), 11.0, 10, 1 | 2 | 4, 1};
    sheet.setText(0, 0, "f", addLook(attr));
    drawRow(96, 200);
    const auto& call = text("f");
    EXPECT_EQ(call.font, (viewer::FontRequest{"ＭＳ 明朝", 28, 700, true, true, true}));
    EXPECT_EQ(call.colour, 0xFF0000u);
}

struct FaceCase {
    const char* face;
    const char* used;
};

class MissingFace : public ViewCells, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(MissingFace, IsReplacedByMinchoOrGothic) {
    auto attr = look();
    attr.font = 7;
    sheet.fonts[7] = FontInfo{sjis(GetParam().face), 11.0, 0, 0, 0};
    sheet.setText(0, 0, "f", addLook(attr));
    drawRow();
    EXPECT_EQ(text("f").font.face, GetParam().used);
}

INSTANTIATE_TEST_SUITE_P(Table, MissingFace,
                         ::testing::Values(FaceCase{"ＭＳ Ｐゴシック", "ＭＳ Ｐゴシック"},  // present
                                           FaceCase{"明朝", "ＭＳ 明朝"}, FaceCase{"明朝体", "ＭＳ 明朝"},
                                           FaceCase{"ＭＳ Ｐ明朝", "ＭＳ ゴシック"},  // does not begin with 明朝
                                           FaceCase{"Arial", "ＭＳ ゴシック"}, FaceCase{"", "ＭＳ ゴシック"}));

TEST_F(ViewCells, WithoutEvenTheStandInTheCellKeepsThePreviousFontAndColour) {
    surface.faces = {"Arial"};
    auto arial = look();
    arial.font = 1;
    auto missing = look();
    missing.font = 2;
    sheet.fonts[1] = FontInfo{"Arial", 20.0, 10, 0, 0};
    sheet.fonts[2] = FontInfo{"Nowhere", 11.0, 12, 0, 0};
    sheet.setText(0, 0, "a", addLook(arial));
    sheet.setText(2, 0, "n", addLook(missing));
    drawRow();
    EXPECT_EQ(surface.count(Kind::CreateFont), 1);
    const auto& call = text("n");
    EXPECT_EQ(call.font.face, "Arial");
    EXPECT_EQ(call.colour, 0xFF0000u);
}

struct TextColourCase {
    int index;
    viewer::Rgb colour;
};

class TextColour : public ViewCells, public ::testing::WithParamInterface<TextColourCase> {};

TEST_P(TextColour, IsThePaletteColourOrBlack) {
    auto attr = look();
    attr.font = 8;
    sheet.fonts[8] = FontInfo{sjis("ＭＳ ゴシック"), 11.0, GetParam().index, 0, 0};
    sheet.setText(0, 0, "c", addLook(attr));
    drawRow();
    EXPECT_EQ(text("c").colour, GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Table, TextColour,
                         ::testing::Values(TextColourCase{10, 0xFF0000}, TextColourCase{12, 0x0000FF},
                                           TextColourCase{0, 0x000000}, TextColourCase{1, 0xFFFFFF},
                                           TextColourCase{64, 0x000000}, TextColourCase{32767, 0x000000}));

TEST_F(ViewCells, OnlyTextsAndBordersMeetingTheUpdateSpanAreDrawn) {
    auto boxed = look();
    boxed.topStyle = 1;
    int b = addLook(boxed);
    sheet.setText(0, 0, "a", b);
    sheet.setText(2, 0, "b", b);
    sheet.setBlank(4, 0, b);
    sheet.setNumber(5, 0, std::string(40, '9'));  // too wide: "1E+40" inside column 5
    update = {126, 0, 189, 100};                  // column 2
    drawRow();
    EXPECT_EQ(surface.textCall("a"), nullptr);
    EXPECT_NE(surface.textCall("b"), nullptr);
    EXPECT_EQ(surface.textCall("1E+40"), nullptr);
    auto lines = surface.of(Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].numbers, (std::vector<int>{126, 0, 189, 0}));
}

TEST_F(ViewCells, TextsConvertFromCodePage932) {
    sheet.setText(0, 0, sjis("日本語"));
    drawRow();
    const auto& call = text("日本語");
    EXPECT_EQ(call.rect.right, 2 + 3 * 7 + 2);
}

}  // namespace
}  // namespace viewer_test
