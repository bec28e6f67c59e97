// Border line styles: widths, dashes, double lines, and how a view draws them.
#include <gtest/gtest.h>

#include <vector>

#include "FakeSheet.h"
#include "RecordingSurface.h"
#include "viewer/render/BorderLine.h"
#include "viewer/render/LineStyles.h"
#include "viewer/render/SheetView.h"

namespace viewer_test {
namespace {

using viewer::LineSegment;
using viewer::SheetView;
using Kind = RecordingSurface::Kind;
using Segments = std::vector<LineSegment>;

// A width is the style's base width times resolution / 96 and zoom, truncated: style 5 at 600 dpi
// is 3 x 6.25 = 18.75, so 18.
struct WidthCase {
    int style, resolution, zoom, width;
};

class LinePenWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(LinePenWidth, ScalesWithResolutionAndZoom) {
    const WidthCase& c = GetParam();
    EXPECT_EQ(viewer::linePenWidth(c.style, c.resolution, c.zoom), c.width);
}

// Two kinds of small result must be kept apart. A real style that scales below one pixel is raised
// to 1, while styles 0 and 16 give 0, meaning there is no line to draw.
INSTANTIATE_TEST_SUITE_P(Table, LinePenWidth,
                         ::testing::Values(WidthCase{1, 96, 100, 1}, WidthCase{2, 96, 100, 2},
                                           WidthCase{5, 96, 100, 3},  // thick: three pixels on the screen
                                           WidthCase{5, 96, 200, 6}, WidthCase{5, 600, 100, 18},
                                           WidthCase{5, 96, 20, 1},  // never below one pixel
                                           WidthCase{2, 96, 50, 1}, WidthCase{8, 192, 100, 4},
                                           WidthCase{7, 96, 100, 1},  // hair: one pixel at every scale
                                           WidthCase{7, 600, 200, 1}, WidthCase{7, 96, 600, 1},
                                           WidthCase{6, 96, 300, 3}, WidthCase{0, 96, 100, 0},
                                           WidthCase{16, 96, 100, 0}));

// The list alternates lengths on and off, starting with on. An empty list marks a style that is
// not dashed, such as 1 or the double style 6.
struct DashCase {
    int style, resolution, zoom;
    std::vector<int> pixels;
};

class DashPixels : public ::testing::TestWithParam<DashCase> {};

TEST_P(DashPixels, ScaleTheHundredthsOfAPixel) {
    const DashCase& c = GetParam();
    EXPECT_EQ(viewer::dashPixels(c.style, c.resolution, c.zoom), c.pixels);
}

// Each entry is scaled and truncated by itself: style 3 at 600 dpi gives 4 x 6.25 = 25 and 2 x
// 6.25 = 12.5, so 12. At 20 percent both fall below one pixel and are raised to 1, since a zero
// step would stop the walk along the line from advancing.
INSTANTIATE_TEST_SUITE_P(Table, DashPixels,
                         ::testing::Values(DashCase{3, 96, 100, {4, 2}}, DashCase{3, 96, 200, {8, 4}},
                                           DashCase{3, 96, 20, {1, 1}},  // at least one pixel each
                                           DashCase{4, 96, 100, {1, 2}}, DashCase{8, 96, 100, {8, 4}},
                                           DashCase{9, 96, 100, {8, 4, 2, 4}},
                                           DashCase{12, 96, 100, {8, 4, 2, 4, 2, 4}},
                                           DashCase{13, 96, 100, {8, 4, 2, 4}},
                                           DashCase{3, 600, 100, {25, 12}}, DashCase{1, 96, 100, {}},
                                           DashCase{6, 96, 100, {}}));

// A dash and its gap take 6 pixels, so dashes start at 0, 6, 12 and 18, and the last is cut at the
// line's end, 20.
TEST(BorderLine, DashedStyle3At100PercentIsFourOnTwoOff) {
    Segments horizontal = {{0, 0, 4, 0}, {6, 0, 10, 0}, {12, 0, 16, 0}, {18, 0, 20, 0}};
    EXPECT_EQ(viewer::borderLineSegments(3, 0, 0, 20, 0, 96, 100), horizontal);
    // Walked from the end with the smaller coordinate, whichever way it was given.
    EXPECT_EQ(viewer::borderLineSegments(3, 20, 0, 0, 0, 96, 100), horizontal);
    Segments vertical = {{5, 10, 5, 14}, {5, 16, 5, 20}, {5, 22, 5, 26}};
    // The start is 10, not 0: dashes are counted from the line's own end. The next one would begin
    // at 28, past the end at 27, so none follows.
    EXPECT_EQ(viewer::borderLineSegments(3, 5, 10, 5, 27, 96, 100), vertical);
}

TEST(BorderLine, DashesFollowTheShorterAxisByIntegerSteps) {
    // Along x (the longer axis) from (0, 0) to (12, 6): y = 6 * pos / 12.
    Segments expected = {{0, 0, 4, 2}, {6, 3, 10, 5}};
    // Both ends of a dash use the same integer formula: positions 4, 6 and 10 give y 2, 3 and 5.
    // The next dash would begin at 12, which is the end of the line, so no empty segment is added.
    EXPECT_EQ(viewer::dashedLineSegments(0, 0, 12, 6, {4, 2}), expected);
    // Going up from (0, 12) to (6, 0): along y from the top end.
    Segments up = {{6, 0, 4, 4}, {3, 6, 1, 10}};
    // The height 12 is the longer axis here, so the walk starts at the smaller y, the point (6,
    // 0). x falls as 6 - 6 * pos / 12, giving 4, 3 and 1 at positions 4, 6 and 10.
    EXPECT_EQ(viewer::dashedLineSegments(0, 12, 6, 0, {4, 2}), up);
}

// Two different reasons for an empty result: a line of length 0 has no room for a dash, and style
// 0 means no border even on a line of real length.
TEST(BorderLine, DashedLineWithCoincidingEndsDrawsNothing) {
    EXPECT_TRUE(viewer::borderLineSegments(3, 7, 7, 7, 7, 96, 100).empty());
    EXPECT_TRUE(viewer::borderLineSegments(0, 0, 0, 10, 0, 96, 100).empty());
}

TEST(BorderLine, DashListRepeatsAndTheLastSegmentIsCut) {
    // Style 9: 8 on, 4 off, 2 on, 4 off, then again.
    Segments expected = {{0, 0, 8, 0}, {12, 0, 14, 0}, {18, 0, 25, 0}};
    // One round of the list is 8 + 4 + 2 + 4 = 18 pixels, so the second round starts at 18 and its
    // 8-pixel dash is cut at 25 instead of ending at 26.
    EXPECT_EQ(viewer::borderLineSegments(9, 0, 0, 25, 0, 96, 100), expected);
}

struct DoubleCase {
    int x1, y1, x2, y2, d;
    Segments lines;
};

class DoubleLine : public ::testing::TestWithParam<DoubleCase> {};

// Upright and level lines are moved d to either side and also lengthened by d at both ends. That
// lets the pairs of two borders meet at a corner: the outer vertical starting at (9, 19) joins the
// outer horizontal starting there too.
TEST_P(DoubleLine, OffsetsBothLinesByD) {
    const DoubleCase& c = GetParam();
    EXPECT_EQ(viewer::doubleLineSegments(c.x1, c.y1, c.x2, c.y2, c.d), c.lines);
}

// Slanted lines keep their length and are shifted by d in both x and y, to opposite sides. Going
// down the shifts are (-1, +1) and (+1, -1); going up they are (-1, -1) and (+1, +1), because the
// same signs would slide the lines along themselves.
INSTANTIATE_TEST_SUITE_P(
    Table, DoubleLine,
    ::testing::Values(DoubleCase{10, 20, 10, 40, 1, {{9, 19, 9, 41}, {11, 19, 11, 41}}},         // vertical
                      DoubleCase{10, 20, 50, 20, 1, {{9, 19, 51, 19}, {9, 21, 51, 21}}},         // horizontal
                      DoubleCase{10, 20, 50, 40, 1, {{9, 21, 49, 41}, {11, 19, 51, 39}}},        // going down
                      DoubleCase{10, 40, 50, 20, 1, {{9, 39, 49, 19}, {11, 41, 51, 21}}},        // going up
                      DoubleCase{100, 0, 100, 60, 6, {{94, -6, 94, 66}, {106, -6, 106, 66}}}));  // 600 dpi

// The offset is resolution / 96 times the zoom, truncated: 6.25 becomes 6. No minimum applies, so
// at 50 percent it is 0 and both lines fall on the same pixels.
TEST(BorderLine, DoubleStyleOffsetScalesWithResolutionAndZoom) {
    EXPECT_EQ(viewer::doubleLineOffset(96, 100), 1);
    EXPECT_EQ(viewer::doubleLineOffset(96, 50), 0);
    EXPECT_EQ(viewer::doubleLineOffset(600, 100), 6);
    EXPECT_EQ(viewer::doubleLineOffset(192, 300), 6);
    Segments expected = {{8, 8, 52, 8}, {8, 12, 52, 12}};
    // At 192 dpi the offset is 2, so the lines lie at y 8 and 12 and run from 10 - 2 to 50 + 2.
    EXPECT_EQ(viewer::borderLineSegments(6, 10, 10, 50, 10, 192, 100), expected);
}

// A view drawing borders of one cell at (0, 0), 63 x 17 pixels.
class ViewBorders : public ::testing::Test {
protected:
    // The look is stored before the view paints, and the size is read after the layout, so w and h
    // match what was drawn at this resolution and zoom. The update rectangle is large enough to
    // keep the cell in view on a printer.
    void drawCell(const viewer::CellAttr& attr, int resolution = 96, int zoom = 100) {
        sheet.attrs[20] = attr;
        sheet.setBlank(0, 0, 20);
        SheetView view(sheet);
        view.setResolution(resolution);
        view.layout(zoom);
        view.setUpdateRect({0, 0, 5000, 5000});
        w = view.columnPixels(0);
        h = view.rowPixels(0);
        view.paintRowCells(surface, 0, h, 0, 0);
    }
    // Each entry is x1, y1, x2, y2 in drawing order; the pen is dropped, so tests of colour or
    // width go to the recorded calls instead.
    std::vector<std::vector<int>> lines() const {
        std::vector<std::vector<int>> result;
        for (const auto& c : surface.of(Kind::Line)) result.push_back(c.numbers);
        return result;
    }

    FakeSheet sheet;
    RecordingSurface surface;
    int w = 0, h = 0;
};

// The line is given on the cell's edge itself, y = 0, and the thickness comes from the pen alone,
// not from extra lines.
TEST_F(ViewBorders, ThickTopBorderIsThreePixelsInItsColour) {
    auto attr = look();
    attr.topStyle = 5;
    attr.topColor = 10;  // red
    drawCell(attr);
    auto drawn = surface.linesWith({3, 0xFF0000});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].numbers, (std::vector<int>{0, 0, 63, 0}));
    // The black one-pixel pen comes back after the line.
    EXPECT_EQ(surface.calls.back().kind, Kind::DefaultPen);
}

// Both the resolution and the zoom would make other styles thicker here. The bottom border lies at
// y = h, one past the cell's last pixel row.
TEST_F(ViewBorders, HairBorderStaysOnePixelOnAPrinter) {
    auto attr = look();
    attr.bottomStyle = 7;
    drawCell(attr, 600, 200);
    auto drawn = surface.of(Kind::Line);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].pen.width, 1);
    EXPECT_EQ(drawn[0].numbers, (std::vector<int>{0, h, w, h}));
}

// Index 64 has no colour of its own for borders, so the black default is used and the line is
// still drawn, unlike a solid fill with that index.
TEST_F(ViewBorders, ColourOutsideThePaletteIsBlack) {
    auto attr = look();
    attr.leftStyle = 2;
    attr.leftColor = 64;
    drawCell(attr);
    auto drawn = surface.of(Kind::Line);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].pen, (RecordingSurface::Pen{2, viewer::kBlack}));
}

// The cell is 17 pixels high: the third dash ends at 16 and a fourth would begin at 18, below the
// cell.
TEST_F(ViewBorders, DashedLeftBorderAt100Percent) {
    auto attr = look();
    attr.leftStyle = 3;
    drawCell(attr);
    EXPECT_EQ(lines(), (std::vector<std::vector<int>>{{0, 0, 0, 4}, {0, 6, 0, 10}, {0, 12, 0, 16}}));
}

// The offset is 1, so the lines lie on either side of y = 17 and reach from -1 to 64, one pixel
// beyond the cell at each end.
TEST_F(ViewBorders, DoubleBottomBorder) {
    auto attr = look();
    attr.bottomStyle = 6;
    drawCell(attr);
    EXPECT_EQ(lines(), (std::vector<std::vector<int>>{{-1, 16, 64, 16}, {-1, 18, 64, 18}}));
}

// Five different colours tie each line to its border. The order matters where lines share a corner
// pixel, since the one drawn later covers the earlier.
TEST_F(ViewBorders, DrawnTopLeftRightBottomThenDiagonals) {
    auto attr = look();
    attr.topStyle = attr.leftStyle = attr.rightStyle = attr.bottomStyle = attr.diagStyle = 1;
    attr.topColor = 10;
    attr.leftColor = 11;
    attr.rightColor = 12;
    attr.bottomColor = 13;
    attr.diagColor = 14;
    // The value 3 asks for both diagonals, drawn in one colour: first the one going down from the
    // top left, then the one going up from the bottom left.
    attr.diagonal = 3;
    drawCell(attr);
    EXPECT_EQ(lines(), (std::vector<std::vector<int>>{
                           {0, 0, 63, 0}, {0, 0, 0, 17}, {63, 0, 63, 17}, {0, 17, 63, 17}, {0, 0, 63, 17}, {0, 17, 63, 0}}));
    auto drawn = surface.of(Kind::Line);
    EXPECT_EQ(drawn[0].pen.colour, 0xFF0000u);
    EXPECT_EQ(drawn[1].pen.colour, 0x00FF00u);
    EXPECT_EQ(drawn[2].pen.colour, 0x0000FFu);
    EXPECT_EQ(drawn[3].pen.colour, 0xFFFF00u);
    EXPECT_EQ(drawn[4].pen.colour, 0xFF00FFu);
}

// With 2, just the diagonal rising from the bottom left to the top right is drawn.
TEST_F(ViewBorders, OneDiagonalEachWay) {
    auto attr = look();
    attr.diagStyle = 1;
    attr.diagonal = 2;
    drawCell(attr);
    EXPECT_EQ(lines(), (std::vector<std::vector<int>>{{0, 17, 63, 0}}));
}

// A column of zero width has no cell to frame, so its top border is dropped altogether instead of
// becoming a line of length 0.
TEST_F(ViewBorders, NoBordersForZeroWidthColumnsOrOutsideTheUpdateSpan) {
    auto attr = look();
    attr.topStyle = 1;
    sheet.colUnits[0] = 0;
    drawCell(attr);
    EXPECT_EQ(surface.count(Kind::Line), 0);

    // Clearing the widths brings back the 63-pixel default, so the cell itself could be drawn
    // again. What rules it out now is the update span, which starts at 100, beyond its right edge.
    sheet.colUnits.clear();
    SheetView view(sheet);
    view.setUpdateRect({100, 0, 200, 100});
    surface.clear();
    view.paintRowCells(surface, 0, 17, 0, 0);
    EXPECT_EQ(surface.count(Kind::Line), 0);
}

}  // namespace
}  // namespace viewer_test
