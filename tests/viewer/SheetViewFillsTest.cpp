// Cell fills: palettes, patterns, tile sizes and how a view fills cells.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "FakeSheet.h"
#include "RecordingSurface.h"
#include "viewer/render/FillPatterns.h"
#include "viewer/render/Palette.h"
#include "viewer/render/PatternTiles.h"
#include "viewer/render/SheetView.h"

namespace viewer_test {
namespace {

using viewer::Palette;
using viewer::Rect;
using viewer::SheetView;
using viewer::TileCopy;
using Kind = RecordingSurface::Kind;

// The two tables are compared entry by entry over 0 to 63, and the exact set of differing indexes
// is pinned, so a change to either table at a shared index shows up here as an extra or a lost
// member. Index 64 is left out of the loop.
TEST(Palette, Biff5DiffersFromBiff8InThirteenEntries) {
    std::set<int> differing;
    for (int i = 0; i < 64; ++i) {
        if (Palette::biff5().at(i) != Palette::biff8().at(i)) differing.insert(i);
    }
    EXPECT_EQ(differing, (std::set<int>{27, 28, 30, 41, 45, 47, 50, 51, 52, 53, 56, 57, 60}));
    EXPECT_EQ(Palette::biff5().at(27), 0xA0E0E0u);
    EXPECT_EQ(Palette::biff8().at(27), 0xCFFFFFu);
    // Addresses are compared rather than colours, so forFileVersion has to hand out the same
    // shared tables that biff5() and biff8() return. Version 0 selects the first; 1 and the
    // negative value -1 both give the second.
    EXPECT_EQ(&Palette::forFileVersion(0), &Palette::biff5());
    EXPECT_EQ(&Palette::forFileVersion(1), &Palette::biff8());
    EXPECT_EQ(&Palette::forFileVersion(-1), &Palette::biff8());
}

struct ColourCase {
    int index;
    viewer::Rgb colour;
};

class PaletteColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(PaletteColours, OfTheBiff8Palette) { EXPECT_EQ(Palette::biff8().at(GetParam().index), GetParam().colour); }

// at() gives plain table colours, including white for index 0 and black for 64. That differs from
// colourOr(), for which both of these indexes count as outside the range.
INSTANTIATE_TEST_SUITE_P(Table, PaletteColours,
                         ::testing::Values(ColourCase{0, 0xFFFFFF}, ColourCase{7, 0xFFFFFF}, ColourCase{8, 0x000000},
                                           ColourCase{10, 0xFF0000}, ColourCase{22, 0xBFBFBF},
                                           ColourCase{40, 0x00C8FF}, ColourCase{63, 0x2F302F},
                                           ColourCase{64, 0x000000}));

// colourOr() looks up 1 to 63 and hands back the second argument for anything else. The default
// 0x123456 is neither black nor white, so a result taken from the table by mistake could not pass
// for it.
TEST(Palette, IndexesOutsideOneTo63KeepTheCallersDefault) {
    EXPECT_EQ(Palette::biff8().colourOr(0, 0x123456), 0x123456u);
    EXPECT_EQ(Palette::biff8().colourOr(64, 0x123456), 0x123456u);
    EXPECT_EQ(Palette::biff8().colourOr(-1, 0x123456), 0x123456u);
    EXPECT_EQ(Palette::biff8().colourOr(12, 0x123456), 0x0000FFu);
}

// The result has to be tested before it is dereferenced: 0, 1 and 21 have no rows. Pattern 1 is
// the solid fill, which is painted as a plain colour and needs no bits.
TEST(FillPatterns, RowsOfTheTwoColourPatterns) {
    EXPECT_FALSE(viewer::fillPatternRows(0));
    EXPECT_FALSE(viewer::fillPatternRows(1));
    EXPECT_FALSE(viewer::fillPatternRows(21));
    // 0x55 is 01010101 and 0xAA is 10101010, so each row is shifted by one bit against the last
    // and the result is a one-pixel chequerboard.
    EXPECT_EQ(*viewer::fillPatternRows(2), (viewer::PatternRows{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}));
    EXPECT_EQ(*viewer::fillPatternRows(5), (viewer::PatternRows{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF}));
    // 0x7F and 0xF7 each have a single zero bit, four places apart, and the rows between have
    // none. That leaves 4 zero bits among the 64, a sparse dotting in the pattern colour.
    EXPECT_EQ(*viewer::fillPatternRows(18), (viewer::PatternRows{0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF}));
    viewer::PatternRows allOnes;
    allOnes.fill(0xFF);
    // Rows of all ones have no zero bits, so the pattern colour never appears and the cell shows
    // just its background colour.
    EXPECT_EQ(*viewer::fillPatternRows(19), allOnes);
    EXPECT_EQ(*viewer::fillPatternRows(20), allOnes);
}

struct TileCase {
    int pattern, resolution, size;
};

class FillTileSize : public ::testing::TestWithParam<TileCase> {};

TEST_P(FillTileSize, GrowsWithResolution) {
    EXPECT_EQ(viewer::fillTileSize(GetParam().pattern, GetParam().resolution), GetParam().size);
}

// The sizes fit 8 times the whole part of resolution / 96: 600 / 96 is 6.25, giving 8 x 6 = 48.
// Patterns 2, 3, 4, 9, 10, 17 and 18 get half of that, 24, and at 192 dpi half of 16 is 8. At 96
// dpi the half would be 4, and the minimum of 8 applies.
INSTANTIATE_TEST_SUITE_P(Table, FillTileSize,
                         ::testing::Values(TileCase{5, 96, 8}, TileCase{2, 96, 8},  // never below 8
                                           TileCase{5, 600, 48}, TileCase{2, 600, 24}, TileCase{3, 600, 24},
                                           TileCase{4, 600, 24}, TileCase{9, 600, 24}, TileCase{10, 600, 24},
                                           TileCase{17, 600, 24}, TileCase{18, 600, 24}, TileCase{11, 600, 48},
                                           TileCase{5, 300, 24}, TileCase{2, 300, 12}, TileCase{6, 192, 16},
                                           TileCase{2, 192, 8}, TileCase{19, 600, 48}));

// A copy is source x and y, width and height, then destination x and y. With size 8 the span 5 to
// 30 is split at 8, 16 and 24, so the first piece starts 5 pixels into its tile and is 3 wide, and
// the last is 6 wide. Copies come row by row, left to right.
TEST(PatternTiles, TilesStartAtMultiplesOfTheirSizeAndAreCutAtTheEdges) {
    std::vector<TileCopy> copies = viewer::tileCopies({5, 5, 30, 20}, 8);
    std::vector<TileCopy> expected = {
        {5, 5, 3, 3, 5, 5}, {0, 5, 8, 3, 8, 5}, {0, 5, 8, 3, 16, 5}, {0, 5, 6, 3, 24, 5},
        {5, 0, 3, 8, 5, 8}, {0, 0, 8, 8, 8, 8}, {0, 0, 8, 8, 16, 8}, {0, 0, 6, 8, 24, 8},
        {5, 0, 3, 4, 5, 16}, {0, 0, 8, 4, 8, 16}, {0, 0, 8, 4, 16, 16}, {0, 0, 6, 4, 24, 16},
    };
    EXPECT_EQ(copies, expected);
    // Left of and above the origin the tiles still lie on multiples.
    copies = viewer::tileCopies({-3, -10, 2, -4}, 8);
    // The tile holding x = -3 starts at -8, so the source offset is -3 + 8 = 5. A plain C++
    // remainder would give -3 and read outside the tile, so the start has to be rounded down, not
    // towards zero.
    expected = {{5, 6, 3, 2, -3, -10}, {0, 6, 2, 2, 0, -10}, {5, 0, 3, 4, -3, -8}, {0, 0, 2, 4, 0, -8}};
    EXPECT_EQ(copies, expected);
    EXPECT_TRUE(viewer::tileCopies({5, 5, 5, 20}, 8).empty());
}

// A view filling cells of row 0 with the looks the test gives.
class ViewFills : public ::testing::Test {
protected:
    // Resolution and zoom are set before the sizes are read, since both change them. The huge
    // update rectangle keeps cells from being skipped at printer resolution. The view ends with
    // this call, so w and h are kept for the test, and cells must be set up beforehand.
    void fillRow(int resolution = 96, int zoom = 100) {
        SheetView view(sheet);
        view.setResolution(resolution);
        view.layout(zoom);
        view.setUpdateRect({0, 0, 100000, 100000});
        w = view.columnPixels(0);
        h = view.rowPixels(0);
        view.paintRowFills(surface, 0, h, 0, 0);
    }
    // The cell refers to its look by attrNumber, so cells that need different looks need different
    // numbers; a second call with the same number replaces the look for both.
    void setFill(int col, int attrNumber, int pattern, int patternColor, int backColor) {
        auto attr = look();
        attr.pattern = short(pattern);
        attr.patternColor = short(patternColor);
        attr.backColor = short(backColor);
        sheet.attrs[attrNumber] = attr;
        sheet.setBlank(col, 0, attrNumber);
    }

    FakeSheet sheet;
    RecordingSurface surface;
    int w = 0, h = 0;
};

// Pattern 1 takes its colour from backColor, here 10 for red. Column 1 starts where the 63 pixels
// of column 0 end.
TEST_F(ViewFills, SolidFillInTheBackgroundColour) {
    setFill(1, 20, 1, 64, 10);
    fillRow();
    auto fills = surface.of(Kind::FillColour);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, (Rect{63, 0, 126, 17}));
    EXPECT_EQ(fills[0].colour, 0xFF0000u);
}

// Background 64 suppresses the fill even though the palette has a colour for it, while 0 is
// painted white. The pattern colour 10 in the second cell would show red if a solid fill used it.
TEST_F(ViewFills, SolidFillWithASystemColourIsNotDrawn) {
    setFill(0, 20, 1, 64, 64);
    setFill(1, 21, 1, 10, 0);  // index 0 is a palette entry (white)
    fillRow();
    auto fills = surface.of(Kind::FillColour);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect.left, 63);
    EXPECT_EQ(fills[0].colour, viewer::kWhite);
}

// Index 27 is one of the entries that differ between the palettes; the other one would give
// 0xCFFFFF.
TEST_F(ViewFills, BiffFivePaletteForBiffFiveBooks) {
    sheet.fileVersion = 0;
    setFill(0, 20, 1, 64, 27);
    fillRow();
    auto fills = surface.of(Kind::FillColour);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].colour, 0xA0E0E0u);
}

// The pattern colour goes to the zero bits and the background to the one bits. At 96 dpi the fill
// uses a brush, one for each cell's look, and no tile is built.
TEST_F(ViewFills, PatternColour64DrawsTheZeroBitsBlack) {
    setFill(0, 20, 2, 64, 10);
    setFill(1, 21, 3, 12, 0);  // background 0: the one bits stay white
    fillRow();
    auto brushes = surface.of(Kind::CreateBrush);
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_EQ(brushes[0].pattern.rows, *viewer::fillPatternRows(2));
    EXPECT_EQ(brushes[0].pattern.zeroColour, viewer::kBlack);
    EXPECT_EQ(brushes[0].pattern.oneColour, 0xFF0000u);
    EXPECT_EQ(brushes[1].pattern.zeroColour, 0x0000FFu);
    EXPECT_EQ(brushes[1].pattern.oneColour, viewer::kWhite);
    auto fills = surface.of(Kind::FillBrush);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].rect, (Rect{0, 0, 63, 17}));
    EXPECT_EQ(fills[1].rect, (Rect{63, 0, 126, 17}));
    EXPECT_EQ(surface.count(Kind::CreateTile), 0);
}

// Both colours are valid palette entries, so the pattern number alone decides that nothing is
// drawn.
TEST_F(ViewFills, PatternAbove20AndPatternZeroDrawNothing) {
    setFill(0, 20, 21, 10, 11);
    setFill(1, 21, 0, 10, 11);
    fillRow();
    EXPECT_EQ(surface.count(Kind::FillColour) + surface.count(Kind::FillBrush) + surface.count(Kind::CopyTile), 0);
}

struct PrinterTileCase {
    int pattern, tileSize;
};

// ViewFills already derives from testing::Test, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ViewFillsOnAPrinter : public ViewFills, public ::testing::WithParamInterface<PrinterTileCase> {};

TEST_P(ViewFillsOnAPrinter, TilesLieOnMultiplesOfTheTileSize) {
    const int t = GetParam().tileSize;
    setFill(1, 20, GetParam().pattern, 10, 11);
    fillRow(600, 100);
    auto tiles = surface.of(Kind::CreateTile);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].size, t);
    EXPECT_EQ(surface.count(Kind::CreateBrush), 0);

    // The copies cover the cell exactly, each from a tile whose origin is a multiple of t.
    const Rect cell{w, 0, 2 * w, h};
    // Each copy is checked to stay inside the cell, so the summed area falls short if a strip is
    // left out. With w = 395 and t = 48 the first tile starts at 384, which makes the first copy
    // begin at source x 11 and be 37 wide.
    long long area = 0;
    for (const auto& c : surface.of(Kind::CopyTile)) {
        const int sx = c.numbers[0], sy = c.numbers[1], width = c.numbers[2], height = c.numbers[3];
        const int dx = c.numbers[4], dy = c.numbers[5];
        // Destination minus source is the origin of the tile the piece was cut from. Keeping it on
        // a multiple of t makes the pattern run on unbroken from one cell to the next.
        EXPECT_EQ((dx - sx) % t, 0);
        EXPECT_EQ((dy - sy) % t, 0);
        EXPECT_GE(dx, cell.left);
        EXPECT_GE(dy, cell.top);
        EXPECT_LE(dx + width, cell.right);
        EXPECT_LE(dy + height, cell.bottom);
        EXPECT_LE(sx + width, t);
        EXPECT_LE(sy + height, t);
        area += (long long)width * height;
    }
    EXPECT_EQ(area, (long long)cell.width() * cell.height());
}

INSTANTIATE_TEST_SUITE_P(Table, ViewFillsOnAPrinter,
                         ::testing::Values(PrinterTileCase{5, 48}, PrinterTileCase{2, 24},
                                           PrinterTileCase{18, 24}, PrinterTileCase{12, 48}));

// Column 2 spans 126 to 189 and column 3 spans 189 to 252, so both meet 130 to 200. The first fill
// still starts at 126: cells are selected by the span, not cut to it.
TEST_F(ViewFills, OnlyCellsMeetingTheUpdateSpanAreRead) {
    for (int col = 0; col < 10; ++col) setFill(col, 20, 1, 64, 10);
    SheetView view(sheet);
    view.setUpdateRect({130, 0, 200, 100});  // columns 2 and 3 (63 pixels each)
    // The counter is reset right before painting so that it counts the reads of this one call.
    sheet.cellReads = 0;
    view.paintRowFills(surface, 0, 17, 0, 0);
    auto fills = surface.of(Kind::FillColour);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].rect.left, 126);
    EXPECT_EQ(fills[1].rect.left, 189);
    EXPECT_EQ(sheet.cellReads, 2);
}

}  // namespace
}  // namespace viewer_test
