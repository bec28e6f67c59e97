// The three caches of surface objects: reuse per key, cyclic replacement.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeSheet.h"
#include "RecordingSurface.h"
#include "viewer/render/DrawingCaches.h"
#include "viewer/render/SheetView.h"

namespace viewer_test {
namespace {

using viewer::CyclicCache;
using viewer::SheetView;
using Kind = RecordingSurface::Kind;

TEST(CyclicCache, FindsWhatWasInserted) {
    CyclicCache<int, std::string, 4> cache;
    EXPECT_EQ(cache.find(1), nullptr);
    cache.insert(1, "one");
    cache.insert(2, "two");
    ASSERT_NE(cache.find(2), nullptr);
    EXPECT_EQ(*cache.find(2), "two");
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.nextSlot(), 2u);
}

TEST(CyclicCache, ReplacesTheOldestSlotInTurn) {
    CyclicCache<int, std::shared_ptr<int>> cache;  // 256 slots
    std::weak_ptr<int> first;
    for (int key = 0; key < 256; ++key) {
        auto value = std::make_shared<int>(key);
        if (key == 0) first = value;
        cache.insert(key, value);
    }
    EXPECT_EQ(cache.size(), 256u);
    EXPECT_EQ(cache.nextSlot(), 0u);
    EXPECT_FALSE(first.expired());

    cache.insert(256, std::make_shared<int>(256));  // goes into slot 0
    EXPECT_TRUE(first.expired());                   // the replaced object is gone
    EXPECT_EQ(cache.find(0), nullptr);
    EXPECT_NE(cache.find(1), nullptr);
    EXPECT_NE(cache.find(256), nullptr);
    EXPECT_EQ(cache.nextSlot(), 1u);
    EXPECT_EQ(cache.size(), 256u);
}

TEST(CyclicCache, ClearEmptiesEverySlotAndStartsAgainAtTheFirst) {
    CyclicCache<int, int, 4> cache;
    for (int key = 0; key < 6; ++key) cache.insert(key, key);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.nextSlot(), 0u);
    EXPECT_EQ(cache.find(5), nullptr);
}

// A sheet whose cells carry borders, fills and fonts that repeat.
class ViewCaches : public ::testing::Test {
protected:
    ViewCaches() {
        auto attr = look();
        attr.font = 3;
        attr.topStyle = 1;
        attr.bottomStyle = 1;
        attr.topColor = 10;
        attr.bottomColor = 10;
        attr.pattern = 2;
        attr.patternColor = 11;
        attr.backColor = 12;
        sheet.attrs[20] = attr;
        sheet.fonts[3] = FontInfo{"\x82\x6c\x82\x72 \x96\xbe\x92\xa9", 11.0, 10, 1, 0};  // ＭＳ 明朝, bold, red
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 5; ++col) sheet.setText(col, row, "x", 20);
        }
    }
    FakeSheet sheet;
    RecordingSurface surface;
};

TEST_F(ViewCaches, EachPenFontAndBrushIsMadeOncePerKey) {
    SheetView view(sheet);
    ASSERT_TRUE(view.paintWhole(surface));
    ASSERT_TRUE(view.paintWhole(surface));
    int borderPens = 0;
    for (const auto& c : surface.of(Kind::CreatePen)) borderPens += c.pen == RecordingSurface::Pen{1, 0xFF0000};
    EXPECT_EQ(borderPens, 1);
    EXPECT_EQ(surface.count(Kind::CreateBrush), 1);
    int cellFonts = 0;
    for (const auto& c : surface.of(Kind::CreateFont)) cellFonts += c.font.face == "ＭＳ 明朝";
    EXPECT_EQ(cellFonts, 1);
    // The view's own objects are made once as well: header font, white, light and dark grey pens.
    EXPECT_EQ(surface.count(Kind::CreatePen), 4);
    EXPECT_EQ(surface.count(Kind::FillBrush), 2 * 25);
    EXPECT_EQ(surface.count(Kind::DrawText), 2 * 25);
}

TEST_F(ViewCaches, ZoomMakesNewFontsAndPens) {
    SheetView view(sheet);
    view.paintWhole(surface);
    view.layout(300);
    view.paintWhole(surface);
    int cellFonts = 0;
    for (const auto& c : surface.of(Kind::CreateFont)) cellFonts += c.font.face == "ＭＳ 明朝";
    EXPECT_EQ(cellFonts, 2);
    int thickPens = 0;
    for (const auto& c : surface.of(Kind::CreatePen)) thickPens += c.pen == RecordingSurface::Pen{3, 0xFF0000};
    EXPECT_EQ(thickPens, 1);
}

TEST_F(ViewCaches, OpeningABookEmptiesThem) {
    SheetView view(sheet);
    view.paintWhole(surface);
    view.bookOpened();
    view.paintWhole(surface);
    EXPECT_EQ(surface.count(Kind::CreateBrush), 2);
}

TEST(ViewFontCache, ReplacesCyclicallyAfter256Fonts) {
    FakeSheet sheet;
    sheet.cols = 257;
    sheet.rows = 2;
    for (int f = 0; f < 257; ++f) {
        auto attr = look();
        attr.font = short(f);
        sheet.attrs[100 + f] = attr;
        sheet.fonts[f] = FontInfo{"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", 8.0 + f, 0, 0, 0};
        sheet.setText(f, 0, "a", 100 + f);
    }
    sheet.setText(0, 1, "b", 100);  // font 0: pushed out by font 256
    sheet.setText(2, 1, "c", 102);  // font 2: still there
    SheetView view(sheet);
    view.setUpdateRect({0, 0, 100000, 100});
    RecordingSurface surface;
    view.paintRowCells(surface, 0, 17, 0, 0);
    EXPECT_EQ(surface.count(Kind::CreateFont), 257);
    surface.clear();
    view.paintRowCells(surface, 0, 17, 1, 17);
    auto created = surface.of(Kind::CreateFont);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].font.cellHeight, int(96 * 8.0 / 72));
}

}  // namespace
}  // namespace viewer_test
