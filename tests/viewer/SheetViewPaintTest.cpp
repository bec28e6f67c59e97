// Painting a view: the fill and cell passes, the update rectangle, giving up
// when input is pending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSheet.h"
#include "RecordingSurface.h"
#include "viewer/render/SheetView.h"

namespace viewer_test {
namespace {

using viewer::Rect;
using viewer::SheetView;
using Kind = RecordingSurface::Kind;

// Twenty rows, each with its name in column 0 on a solid fill; at 96 dpi
// and 100 % they start at y 19 + 17 * row, all inside the 500-pixel view.
class ViewPaint : public ::testing::Test {
protected:
    ViewPaint() {
        auto filled = look();
        filled.pattern = 1;
        filled.backColor = 10;
        sheet.attrs[20] = filled;
        for (int row = 0; row < sheet.rows; ++row) sheet.setText(0, row, "r" + std::to_string(row), 20);
        view = std::make_unique<SheetView>(sheet);
        view->prepare(surface);
        view->fitDigits();
        surface.clear();
    }
    static int rowTop(int row) { return 19 + 17 * row; }
    std::vector<std::string> textsDrawn() const {
        std::vector<std::string> texts;
        for (const auto& c : surface.of(Kind::DrawText)) texts.push_back(c.text);
        return texts;
    }
    int cellFills() const {
        int n = 0;
        for (const auto& c : surface.of(Kind::FillColour)) n += c.colour == 0xFF0000;
        return n;
    }
    static std::vector<std::string> rowNames(int first, int last) {
        std::vector<std::string> names;
        for (int row = first; row <= last; ++row) names.push_back("r" + std::to_string(row));
        return names;
    }

    FakeSheet sheet;
    RecordingSurface surface;
    std::unique_ptr<SheetView> view;
};

TEST_F(ViewPaint, FillsFirstThenTextsOfEveryVisibleRow) {
    ASSERT_EQ(view->cellsRect().top, rowTop(0));
    EXPECT_TRUE(view->paint(surface));
    EXPECT_EQ(cellFills(), 20);
    EXPECT_EQ(textsDrawn(), rowNames(0, 19));
    EXPECT_EQ(surface.count(Kind::InputPending), 40);  // once per row in each pass
    // Every cell fill comes before the first text.
    size_t lastFill = 0, firstText = surface.calls.size();
    for (size_t i = 0; i < surface.calls.size(); ++i) {
        if (surface.calls[i].kind == Kind::FillColour && surface.calls[i].colour == 0xFF0000) lastFill = i;
        if (surface.calls[i].kind == Kind::DrawText) firstText = std::min(firstText, i);
    }
    EXPECT_LT(lastFill, firstText);
    EXPECT_EQ(surface.of(Kind::Clip).at(0).rect, (Rect{view->cellsRect().left, rowTop(0), 500, 500}));
    EXPECT_EQ(surface.calls.back().kind, Kind::Unclip);
}

TEST_F(ViewPaint, PendingInputBeforeARowOfTheCellPassMovesTheUpdateTop) {
    surface.pendingAfter = 20 + 3;  // the whole fill pass, then rows 0 to 2
    EXPECT_FALSE(view->paint(surface));
    EXPECT_EQ(cellFills(), 20);
    EXPECT_EQ(textsDrawn(), rowNames(0, 2));
    EXPECT_EQ(view->updateRect(), (Rect{0, rowTop(3), 500, 500}));
    EXPECT_EQ(surface.calls.back().kind, Kind::Unclip);

    // The next paint renews from there: row 2 ends at the update top and so
    // meets it, and the cell pass starts with the row above it.
    surface.clear();
    surface.pendingAfter = -1;
    EXPECT_TRUE(view->paint(surface));
    EXPECT_EQ(textsDrawn(), rowNames(1, 19));
    EXPECT_EQ(surface.of(Kind::Clip).at(0).rect.top, rowTop(3));
}

TEST_F(ViewPaint, PendingInputDuringTheFillPassSkipsTheCellPass) {
    surface.pendingAfter = 5;
    EXPECT_FALSE(view->paint(surface));
    EXPECT_EQ(cellFills(), 5);
    EXPECT_TRUE(textsDrawn().empty());
    EXPECT_EQ(view->updateRect(), (Rect{0, 0, 500, 500}));
}

TEST_F(ViewPaint, AWindowIsAskedToPaintTheRestLater) {
    std::vector<Rect> invalidated;
    view->windowHooks().hasWindow = true;
    view->windowHooks().invalidate = [&](const Rect& r) { invalidated.push_back(r); };
    surface.pendingAfter = 20 + 7;
    EXPECT_FALSE(view->paint(surface));
    EXPECT_EQ(invalidated, std::vector<Rect>{(Rect{0, rowTop(7), 500, 500})});
}

TEST_F(ViewPaint, OnlyRowsMeetingTheUpdateRectangleArePainted) {
    view->setUpdateRect({0, rowTop(5) + 3, 500, rowTop(8) + 1});  // rows 5 to 8
    EXPECT_TRUE(view->paint(surface));
    EXPECT_EQ(cellFills(), 4);
    // The cell pass starts with the row above the first one.
    EXPECT_EQ(textsDrawn(), rowNames(4, 8));
    EXPECT_EQ(surface.of(Kind::Clip).at(0).rect, (Rect{view->cellsRect().left, rowTop(5) + 3, 500, rowTop(8) + 1}));
}

TEST_F(ViewPaint, ScrolledViewStartsWithTheFirstRowAndColumn) {
    sheet.setText(3, 12, "c");
    sheet.setText(2, 9, "above");
    view->setFirstCell(2, 10);
    EXPECT_TRUE(view->paint(surface));
    // Column 0 lies two columns left of the cells area.
    const int x0 = view->cellsRect().left - 2 * 63;
    const auto* c = surface.textCall("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->numbers, (std::vector<int>{x0 + 3 * 63 + 2, rowTop(2)}));
    // The row above the first one is drawn above the cells area (and clipped there).
    ASSERT_FALSE(textsDrawn().empty());
    EXPECT_EQ(textsDrawn().front(), "above");
    EXPECT_EQ(surface.textCall("above")->numbers[1], rowTop(0) - 17);
    // Column 0 lies left of the view: its texts are not drawn.
    EXPECT_EQ(surface.textCall("r10"), nullptr);
}

TEST_F(ViewPaint, ClosedSheetPaintsNoRows) {
    sheet.open = false;
    EXPECT_TRUE(view->paint(surface));
    EXPECT_EQ(surface.count(Kind::InputPending), 0);
    EXPECT_EQ(cellFills(), 0);
    EXPECT_TRUE(textsDrawn().empty());
}

}  // namespace
}  // namespace viewer_test
