// Sizes, layout and the header bands of a sheet view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeSheet.h"
#include "RecordingSurface.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/ColumnLetters.h"
#include "viewer/render/SheetView.h"

namespace viewer_test {
namespace {

using viewer::SheetView;
using Kind = RecordingSurface::Kind;

// Expected pixels are truncated after scaling: 2208 units give 63 at 100 percent and 12, not 13,
// at 20 percent. At 600 dpi the width is 395 while 63 x 6.25 is only 393.75, so widths are worked
// out from the units and not from the 96 dpi pixels.
struct ColumnCase {
    int units, zoom, resolution, pixels;
};

class ColumnPixels : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnPixels, FollowWidthUnitsZoomAndResolution) {
    const ColumnCase& c = GetParam();
    FakeSheet sheet;
    sheet.colUnits[0] = c.units;
    SheetView view(sheet);
    view.setResolution(c.resolution);
    view.layout(c.zoom);
    EXPECT_EQ(view.columnPixels(0), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Table, ColumnPixels,
                         ::testing::Values(ColumnCase{2208, 100, 96, 63},  // the default width
                                           ColumnCase{2208, 200, 96, 126}, ColumnCase{2208, 20, 96, 12},
                                           ColumnCase{2208, 100, 600, 395}, ColumnCase{0, 100, 96, 0},
                                           ColumnCase{256, 100, 96, 7}, ColumnCase{4416, 100, 96, 126}));

// Heights are a little below points x dpi / 72: 13.5 points at 96 dpi would be 18 and 17 is
// expected. Zoom is applied before truncation, since 600 percent gives 105 where 6 x 17 would be
// 102. A row of 0 points stays at 0 pixels.
struct RowCase {
    double points;
    int zoom, resolution, pixels;
};

class RowPixels : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowPixels, FollowPointsZoomAndResolution) {
    const RowCase& c = GetParam();
    FakeSheet sheet;
    sheet.rowPoints[0] = c.points;
    SheetView view(sheet);
    view.setResolution(c.resolution);
    view.layout(c.zoom);
    EXPECT_EQ(view.rowPixels(0), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Table, RowPixels,
                         ::testing::Values(RowCase{13.5, 100, 96, 17},  // the default height
                                           RowCase{13.5, 200, 96, 35}, RowCase{13.5, 600, 96, 105},
                                           RowCase{13.5, 100, 600, 109}, RowCase{15.0, 100, 96, 19},
                                           RowCase{0.0, 100, 96, 0}));

// A view on a document that has not been opened must still be usable, so it reports a full default
// extent with default sizes, and does so before any prepare() or layout() call.
TEST(SheetViewGeometry, ClosedDocumentHasTheDefaultSizes) {
    viewer::ViewerDocument document;
    SheetView view(document);
    EXPECT_EQ(view.columnCount(), 256);
    EXPECT_EQ(view.rowCount(), 256);
    EXPECT_EQ(view.columnPixels(0), 63);
    EXPECT_EQ(view.rowPixels(0), 17);
    EXPECT_DOUBLE_EQ(view.defaultSize(), 11.0);
    EXPECT_EQ(view.zoom(), 100);
    EXPECT_EQ(view.resolution(), 96);
    EXPECT_TRUE(view.gridMode());
    EXPECT_EQ(view.viewRect(), (viewer::Rect{0, 0, 500, 500}));
}

// Zoom is set to 200 first to show that it leaves the reference alone: 11 x 96 / 72 is 14.67,
// truncated to 14. The header and the row number band are sized from this measurement.
TEST(SheetViewGeometry, ReferenceSizeIsTheSquareInTheDefaultFontAtZoom100) {
    FakeSheet sheet;
    SheetView view(sheet);
    view.layout(200);
    RecordingSurface surface;
    view.prepare(surface);
    // The default font: 11 points at 96 dpi is a 14-pixel cell whatever the zoom.
    auto measures = surface.of(Kind::MeasureText);
    ASSERT_EQ(measures.size(), 1u);
    EXPECT_EQ(measures[0].text, "■");
    EXPECT_EQ(measures[0].font.cellHeight, 14);
    EXPECT_EQ(measures[0].font.face, "ＭＳ ゴシック");
    EXPECT_EQ(view.referenceWidth(), 7);
    EXPECT_EQ(view.referenceHeight(), 14);

    // Measured once; a new resolution measures again.
    view.prepare(surface);
    // The surface is not cleared in between, so the counts add up: still 1 after the second
    // prepare(), then 2 once the resolution has changed.
    EXPECT_EQ(surface.count(Kind::MeasureText), 1);
    view.setResolution(192);
    view.prepare(surface);
    EXPECT_EQ(surface.count(Kind::MeasureText), 2);
    EXPECT_EQ(view.referenceHeight(), 29);  // 192 x 11 / 72, truncated
}

// layout(0) lays out again at the current zoom. The cells area starts one pixel past the header
// bands, and ends two pixels inside the view rectangle, 640 - 2 = 638.
TEST(SheetViewGeometry, LayoutPlacesTheCellsAreaBesideTheHeaders) {
    FakeSheet sheet;
    SheetView view(sheet);
    RecordingSurface surface;
    view.prepare(surface);  // reference 7 x 14
    view.setViewRect({0, 0, 640, 480});
    view.layout(0);
    EXPECT_EQ(view.headerHeight(), 18);
    EXPECT_EQ(view.rowBandWidth(), 10);  // 7 x 3 half widths
    EXPECT_EQ(view.cellsRect(), (viewer::Rect{11, 19, 638, 478}));
    EXPECT_EQ(view.cellsWidth(), 627);
    EXPECT_EQ(view.cellsHeight(), 459);

    view.layout(200);
    EXPECT_EQ(view.zoom(), 200);
    // The band is computed from the zoomed half widths, 7 x 3 x 2 / 2 = 21, plus 1 gives 22.
    // Doubling the truncated 10 would give 21 and put the cells one pixel too far left.
    EXPECT_EQ(view.cellsRect(), (viewer::Rect{22, 37, 638, 478}));

    // A window takes its scroll bars off the cells area.
    view.windowHooks().scrollBarThickness = 16;
    view.layout(0);
    // The zoom is still 200 after layout(0), so the left and top stay, and 16 pixels come off the
    // right and the bottom.
    EXPECT_EQ(view.cellsRect(), (viewer::Rect{22, 37, 622, 462}));
}

// With a window, a layout discards the small update rectangle and replaces it by the whole view,
// because cells may have moved anywhere. zoomChanged is called for a real zoom value and stays
// silent for layout(0).
TEST(SheetViewGeometry, LayoutWithAWindowRenewsTheWholeView) {
    FakeSheet sheet;
    SheetView view(sheet);
    int laidOut = 0;
    std::vector<int> zooms;
    view.windowHooks().hasWindow = true;
    view.windowHooks().laidOut = [&] { ++laidOut; };
    view.windowHooks().zoomChanged = [&](int z) { zooms.push_back(z); };
    view.setUpdateRect({10, 10, 20, 20});
    view.layout(0);
    EXPECT_EQ(laidOut, 1);
    EXPECT_TRUE(zooms.empty());
    EXPECT_EQ(view.updateRect(), view.viewRect());
    view.layout(150);
    EXPECT_EQ(zooms, std::vector<int>{150});
}

struct LetterCase {
    int column;
    const char* letters;
};

class ColumnLetters : public ::testing::TestWithParam<LetterCase> {};

TEST_P(ColumnLetters, NameTheColumn) { EXPECT_EQ(viewer::columnLetters(GetParam().column), GetParam().letters); }

INSTANTIATE_TEST_SUITE_P(Table, ColumnLetters,
                         ::testing::Values(LetterCase{0, "A"}, LetterCase{25, "Z"}, LetterCase{26, "AA"},
                                           LetterCase{27, "AB"}, LetterCase{51, "AZ"}, LetterCase{52, "BA"},
                                           LetterCase{255, "IV"}));

// Two-figure row numbers make the band 4 half widths, so cells start at x 15. Column H then starts
// at 15 + 7 x 63 = 456 and the next would start at 519; row 29 starts at 19 + 28 x 17 = 495 and
// the next at 512.
TEST(SheetViewHeaders, ClosedDocumentDrawsHeadersForTheDefaultExtentAndNoCells) {
    viewer::ViewerDocument document;
    SheetView view(document);
    RecordingSurface surface;
    ASSERT_TRUE(view.paintWhole(surface));

    // 500 pixels hold columns A to H and rows 1 to 29.
    std::vector<std::string> expected = {"A", "B", "C", "D", "E", "F", "G", "H"};
    for (int row = 1; row <= 29; ++row) expected.push_back(std::to_string(row));
    EXPECT_EQ(surface.centredTexts(), expected);
    EXPECT_EQ(surface.count(Kind::DrawText), 0);
    // paintWhole() runs to the end without asking whether input is waiting, unlike paint(), so its
    // result cannot be cut short.
    EXPECT_EQ(surface.count(Kind::InputPending), 0);
    EXPECT_EQ(view.digits(), 4);

    // Scrolled to the end the last letters and numbers are IV and 256.
    view.setFirstCell(250, 250);
    surface.clear();
    ASSERT_TRUE(view.paintWhole(surface));
    std::vector<std::string> labels = surface.centredTexts();
    EXPECT_EQ(labels, (std::vector<std::string>{"IQ", "IR", "IS", "IT", "IU", "IV", "251", "252", "253", "254",
                                                "255", "256"}));
    EXPECT_EQ(view.digits(), 5);
}

TEST(SheetViewHeaders, BandsAndBeyondTheSheetInTheirColours) {
    FakeSheet sheet;
    sheet.cols = 3;
    sheet.rows = 4;
    SheetView view(sheet);
    view.setViewRect({0, 0, 400, 300});
    view.layout(0);
    RecordingSurface surface;
    ASSERT_TRUE(view.paintWhole(surface));

    // The cells area is read after painting because paintWhole() may change the width of the row
    // number band and with it the left edge.
    const int left = view.cellsRect().left, top = view.cellsRect().top;
    // With the cells at 11, 19 the sheet ends at x = 11 + 189 = 200 and y = 19 + 68 = 87, well
    // inside the 400 x 300 view, so there is area beyond it on both sides.
    const int lastX = left + 3 * 63, lastY = top + 4 * 17;
    std::vector<RecordingSurface::Call> fills = surface.of(Kind::FillColour);
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_EQ(fills[0].rect, (viewer::Rect{1, 1, 400, 19}));  // column letters
    EXPECT_EQ(fills[0].colour, SheetView::kLightGrey);
    EXPECT_EQ(fills[1].rect, (viewer::Rect{1, 19, 10, 300}));  // row numbers
    EXPECT_EQ(fills[1].colour, SheetView::kLightGrey);
    EXPECT_EQ(fills[2].rect, (viewer::Rect{left, top, lastX, lastY}));
    EXPECT_EQ(fills[2].colour, viewer::kWhite);
    // The two dark grey areas overlap in the lower right corner, and both are needed: one lies
    // right of the last column, the other below the last row.
    EXPECT_EQ(fills[3].rect, (viewer::Rect{lastX, top, 400, 299}));
    EXPECT_EQ(fills[3].colour, SheetView::kDarkGrey);
    EXPECT_EQ(fills[4].rect, (viewer::Rect{left, lastY, 399, 300}));
    EXPECT_EQ(fills[4].colour, SheetView::kDarkGrey);

    // Grid lines in light grey at the right and bottom pixel of each cell.
    RecordingSurface::Pen grid{1, SheetView::kLightGrey};
    auto gridLines = surface.linesWith(grid);
    // One line is drawn for each column and each row across the whole extent, not one for each
    // cell. The three vertical lines come first, so index 3 is the first horizontal one.
    ASSERT_EQ(gridLines.size(), 3u + 4u);
    EXPECT_EQ(gridLines[0].numbers, (std::vector<int>{left + 62, top, left + 62, lastY}));
    EXPECT_EQ(gridLines[3].numbers, (std::vector<int>{left, top + 16, lastX, top + 16}));

    // Without grid mode there are none.
    view.setGridMode(false);
    surface.clear();
    view.paint(surface);
    EXPECT_TRUE(surface.linesWith(grid).empty());
}

// The face depends on whether the zoom has ever been changed, not on its present value alone. The
// size is the truncated 14 pixels times the zoom, giving 28; truncating 14.67 x 2 afterwards would
// give 29.
TEST(SheetViewHeaders, HeaderFontFollowsZoomAndSwitchesFaceOnTheFirstZoomChange) {
    FakeSheet sheet;
    SheetView view(sheet);
    RecordingSurface surface;
    view.paint(surface);
    auto created = surface.of(Kind::CreateFont);
    ASSERT_FALSE(created.empty());
    // Other fonts may be created earlier in the first paint, for instance for measuring, so the
    // last one is looked at. After the zoom change exactly one new font is expected.
    EXPECT_EQ(created.back().font, (viewer::FontRequest{"ＭＳ Ｐゴシック", 14}));

    view.layout(200);
    surface.clear();
    view.paint(surface);
    created = surface.of(Kind::CreateFont);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].font, (viewer::FontRequest{"ＭＳ ゴシック", 28}));
    // The labels are drawn in it, in black.
    auto labels = surface.of(Kind::DrawCentredText);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0].font.cellHeight, 28);
    EXPECT_EQ(labels[0].colour, viewer::kBlack);
}

// The small font follows the resolution but not the zoom; 13 and 83 fit 10 points at 96 and 600
// dpi. The header font takes both: 11 x 600 / 72 is truncated to 91, then doubled to 182.
TEST(SheetViewHeaders, SmallFontForTheWindowsSheetBox) {
    FakeSheet sheet;
    SheetView view(sheet);
    EXPECT_EQ(view.smallFontRequest(), (viewer::FontRequest{"ＭＳ Ｐゴシック", 13}));
    view.setResolution(600);
    view.layout(200);  // the small font does not zoom
    EXPECT_EQ(view.smallFontRequest(), (viewer::FontRequest{"ＭＳ Ｐゴシック", 83}));
    EXPECT_EQ(view.headerFontRequest(), (viewer::FontRequest{"ＭＳ ゴシック", 182}));
}

// firstRow counts from 0 while the labels count from 1, so 990 starts at row 991. The band allows
// the figures of the longest number plus two, hence 3 for one figure and 6 for four.
struct DigitsCase {
    int firstRow, rows, viewBottom, digits;
};

class RowBandDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(RowBandDigits, FitTheLongestVisibleRowNumber) {
    const DigitsCase& c = GetParam();
    FakeSheet sheet;
    sheet.rows = c.rows;
    SheetView view(sheet);
    view.setViewRect({0, 0, 300, c.viewBottom});
    RecordingSurface surface;
    // fitDigits() works with the reference size, so the surface has to be measured first.
    view.prepare(surface);
    view.setFirstCell(0, c.firstRow);
    view.fitDigits();
    EXPECT_EQ(view.digits(), c.digits);
    // The band is digits half reference widths wide.
    EXPECT_EQ(view.cellsRect().left, 7 * c.digits / 2 + 1);
}

// Cells start at y 19 and rows are 17 pixels: 172 shows exactly 9 rows.
INSTANTIATE_TEST_SUITE_P(Table, RowBandDigits,
                         ::testing::Values(DigitsCase{0, 100, 172, 3},   // rows 1 to 9
                                           DigitsCase{0, 100, 173, 4},   // row 10 starts to show
                                           DigitsCase{90, 99, 500, 4},   // rows up to 99
                                           DigitsCase{990, 2000, 172, 5},
                                           DigitsCase{995, 2000, 172, 6},   // row 1000 visible
                                           DigitsCase{0, 5, 500, 3}));      // a short sheet

// When the band no longer fits the visible numbers, paint() lays the view out again and returns
// false, leaving the picture to the next call. That next call finds a fitting band and returns
// true. A caller that ignored false would be left with an unfinished picture.
TEST(SheetViewHeaders, WindowWidensTheBandAtOnceAndNarrowsItAgain) {
    FakeSheet sheet;
    sheet.rows = 2000;
    SheetView view(sheet);
    int laidOut = 0;
    view.windowHooks().hasWindow = true;
    view.windowHooks().laidOut = [&] { ++laidOut; };
    view.setViewRect({0, 0, 300, 172});
    RecordingSurface surface;
    view.prepare(surface);
    ASSERT_TRUE(view.paint(surface));
    EXPECT_EQ(view.digits(), 3);

    view.setFirstCell(0, 995);
    // Setting up the view may itself have triggered layouts, so counting starts afresh here.
    laidOut = 0;
    EXPECT_FALSE(view.paint(surface));  // the window paints again
    EXPECT_EQ(view.digits(), 6);
    EXPECT_EQ(laidOut, 1);
    EXPECT_TRUE(view.paint(surface));

    view.setFirstCell(0, 0);
    EXPECT_FALSE(view.paint(surface));
    EXPECT_EQ(view.digits(), 3);
}

// Rows 996 to 1004 would need 6 digits, but with no window to start a second paint, paint() keeps
// the band at 3 and completes. It also polls for pending input along the way.
TEST(SheetViewHeaders, WithoutAWindowThePaintGoesOnWithTheBandItHas) {
    FakeSheet sheet;
    sheet.rows = 2000;
    SheetView view(sheet);
    view.setViewRect({0, 0, 300, 172});
    view.setFirstCell(0, 995);
    RecordingSurface surface;
    view.prepare(surface);
    EXPECT_TRUE(view.paint(surface));
    EXPECT_EQ(view.digits(), 3);
    EXPECT_GT(surface.count(Kind::InputPending), 0);
    // paintWhole gets it right for a file.
    EXPECT_TRUE(view.paintWhole(surface));
    EXPECT_EQ(view.digits(), 6);
}

}  // namespace
}  // namespace viewer_test
