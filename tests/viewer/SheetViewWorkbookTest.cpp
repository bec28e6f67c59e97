// Drawing real workbooks: books written with the engine, opened into a
// ViewerDocument and drawn on the recording surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingSurface.h"
#include "TestSupport.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/SheetView.h"
#include "xlsqrb2.h"

namespace viewer_test {
namespace {

using testing_support::sjis;
using viewer::Rect;
using viewer::SheetView;
using Kind = RecordingSurface::Kind;
using Look = std::array<short, XA_FIELD_COUNT>;

Look emptyLook() {
    Look look{};
    XM_InitAttr(look.data());
    return look;
}

class WorkbookView : public ::testing::Test {
protected:
    // Writes a one-sheet book (95 or 97), opens it and draws the whole view.
    bool open(int version, const std::function<void(int book)>& write) {
        const std::string path = dir.path("book.xls");
        int book = version == 97 ? XM_Create97(path.c_str(), 1) : XM_Create(path.c_str(), 1);
        EXPECT_GE(book, 0);
        if (book < 0) return false;
        write(book);
        EXPECT_EQ(XM_Close(book), 0);
        if (!document.openBook(path)) return false;
        view = std::make_unique<SheetView>(document);
        view->paintWhole(surface);
        return true;
    }
    // Left and top of a cell in the view (first cell 0, 0).
    int cellX(int col) {
        int x = view->cellsRect().left;
        for (int c = 0; c < col; ++c) x += view->columnPixels(c);
        return x;
    }
    int cellY(int row) {
        int y = view->cellsRect().top;
        for (int r = 0; r < row; ++r) y += view->rowPixels(r);
        return y;
    }
    const RecordingSurface::Call& text(const std::string& t) {
        const RecordingSurface::Call* c = surface.textCall(t);
        if (!c) throw std::runtime_error("not drawn: " + t);
        return *c;
    }

    testing_support::TempDir dir;
    viewer::ViewerDocument document;
    RecordingSurface surface;
    std::unique_ptr<SheetView> view;
};

TEST_F(WorkbookView, TextsAndNumbersInTheDefaultLook) {
    ASSERT_TRUE(open(97, [](int b) {
        XM_WriteStr(b, 0, 0, 0, "abc");
        XM_WriteDouble(b, 0, 1, 0, 1234.5);
        XM_WriteStr(b, 0, 0, 1, sjis("日本語").c_str());
    }));
    EXPECT_DOUBLE_EQ(view->defaultSize(), 11.0);
    const auto& abc = text("abc");
    EXPECT_EQ(abc.font.face, "ＭＳ Ｐゴシック");
    EXPECT_EQ(abc.font.cellHeight, 14);
    EXPECT_EQ(abc.colour, viewer::kBlack);
    // New books align cells at the bottom: my (1) above the bottom edge.
    EXPECT_EQ(abc.numbers, (std::vector<int>{cellX(0) + 2, cellY(1) - 14 - 1}));
    // The number ends two margins before the right edge of B1.
    EXPECT_EQ(text("1234.5").numbers[0], cellX(2) - 4 - 6 * 7);
    EXPECT_EQ(text("日本語").numbers[1], cellY(2) - 14 - 1);
}

TEST_F(WorkbookView, ColumnWidthsAndRowHeightsOfTheSheet) {
    ASSERT_TRUE(open(97, [](int b) {
        XM_SetColWidth(b, 0, 1, 1, 20);
        XM_SetRowHeight(b, 0, 2, 30.0);
        XM_WriteStr(b, 0, 2, 2, "c3");
    }));
    EXPECT_EQ(view->rowPixels(2), 39);
    EXPECT_EQ(view->columnPixels(1), int(document.getColUnits(1) * 11.0 * 96 / 144 / 256));
    EXPECT_GT(view->columnPixels(1), view->columnPixels(0));
    const auto& c3 = text("c3");
    EXPECT_EQ(c3.numbers, (std::vector<int>{cellX(2) + 2, cellY(3) - 14 - 1}));
    for (const auto& label : surface.of(Kind::DrawCentredText)) {
        if (label.text == "B") {
            EXPECT_EQ(label.rect.width(), view->columnPixels(1));
        }
        if (label.text == "3") {
            EXPECT_EQ(label.rect.height(), 39);
        }
    }
}

TEST_F(WorkbookView, BordersAndSolidFill) {
    ASSERT_TRUE(open(97, [](int b) {
        Look look = emptyLook();
        look[XA_TOP_STYLE] = 5;
        look[XA_TOP_COLOR] = 10;
        look[XA_PATTERN] = 1;
        look[XA_BACK_COLOR] = 12;
        XM_WriteStr(b, 0, 1, 1, "x");
        XM_SetAttr2(b, 0, 1, 1, look.data());
    }));
    const Rect cell{cellX(1), cellY(1), cellX(2), cellY(2)};
    int blueFills = 0;
    for (const auto& f : surface.of(Kind::FillColour)) {
        if (f.colour == 0x0000FF) {
            ++blueFills;
            EXPECT_EQ(f.rect, cell);
        }
    }
    EXPECT_EQ(blueFills, 1);
    auto thick = surface.linesWith({3, 0xFF0000});
    ASSERT_EQ(thick.size(), 1u);
    EXPECT_EQ(thick[0].numbers, (std::vector<int>{cell.left, cell.top, cell.right, cell.top}));
}

TEST_F(WorkbookView, PatternFillInItsTwoColours) {
    ASSERT_TRUE(open(97, [](int b) {
        Look look = emptyLook();
        look[XA_PATTERN] = 5;
        look[XA_PATTERN_COLOR] = 10;
        look[XA_BACK_COLOR] = 13;
        XM_SetAttrExt2(b, 0, 0, 0, 1, 0, look.data());
    }));
    auto brushes = surface.of(Kind::CreateBrush);
    ASSERT_EQ(brushes.size(), 1u);
    EXPECT_EQ(brushes[0].pattern.zeroColour, 0xFF0000u);
    EXPECT_EQ(brushes[0].pattern.oneColour, 0xFFFF00u);
    EXPECT_EQ(surface.count(Kind::FillBrush), 2);
}

TEST_F(WorkbookView, CellFontOfTheBook) {
    ASSERT_TRUE(open(97, [](int b) {
        Look look = emptyLook();
        look[XA_FONT] = short(XM_FontNo(b, sjis("ＭＳ 明朝").c_str(), 14.0, 10, 1, 1));
        XM_WriteStr(b, 0, 0, 0, "m");
        XM_SetAttr2(b, 0, 0, 0, look.data());
    }));
    const auto& m = text("m");
    EXPECT_EQ(m.font, (viewer::FontRequest{"ＭＳ 明朝", 18, 700, false, true, false}));
    EXPECT_EQ(m.colour, 0xFF0000u);
}

TEST_F(WorkbookView, TextSpreadsOverEmptyNeighboursOnly) {
    ASSERT_TRUE(open(97, [](int b) {
        XM_WriteStr(b, 0, 0, 0, "a rather long text that spreads");
        XM_WriteStr(b, 0, 0, 1, "a rather long text that stops");
        XM_WriteStr(b, 0, 1, 1, "b");
    }));
    const auto& spreads = text("a rather long text that spreads");
    EXPECT_EQ(spreads.rect.right, cellX(0) + 2 + 31 * 7 + 2);
    EXPECT_EQ(text("a rather long text that stops").rect.right, cellX(1));
}

TEST_F(WorkbookView, ANumberWiderThanItsColumnShowsItsExponentFormInItsCell) {
    ASSERT_TRUE(open(97, [](int b) {
        XM_WriteStr(b, 0, 0, 0, "a");
        XM_WriteDouble(b, 0, 1, 0, 1e20);
        XM_WriteDouble(b, 0, 1, 1, 1e20);
    }));
    // The document's 21 digits (147 pixels) would not fit: "1E+20" (35 pixels) does.
    const int xt = cellX(2) - 4 - 5 * 7;
    std::vector<Rect> clips;
    for (const auto& c : surface.of(Kind::DrawText)) {
        EXPECT_NE(c.text, "100000000000000000000");
        if (c.text == "1E+20") {
            EXPECT_EQ(c.numbers[0], xt);
            clips.push_back(c.rect);
        }
    }
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].left, cellX(1));  // A1 has text
    EXPECT_EQ(clips[1].left, xt);        // A2 is empty
    EXPECT_GE(xt, cellX(1));
}

TEST_F(WorkbookView, RowNumberBandWidensForRow1000) {
    ASSERT_TRUE(open(97, [](int b) { XM_WriteStr(b, 0, 0, 1200, "far"); }));
    EXPECT_EQ(view->digits(), 4);  // rows 1 to 29
    view->setFirstCell(0, 995);
    surface.clear();
    EXPECT_TRUE(view->paintWhole(surface));
    EXPECT_EQ(view->digits(), 6);
    auto labels = surface.centredTexts();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "1000"), labels.end());
}

TEST_F(WorkbookView, PaintGivesUpWhenInputIsPendingAndFinishesLater) {
    ASSERT_TRUE(open(97, [](int b) {
        for (int row = 0; row < 10; ++row) XM_WriteStr(b, 0, 0, row, ("r" + std::to_string(row)).c_str());
    }));
    // The sheet has its 10 rows: the fill pass asks 10 times, the cell pass stops before row 4.
    ASSERT_EQ(view->rowCount(), 10);
    surface.clear();
    surface.pendingAfter = 10 + 4;
    view->setUpdateRect(view->viewRect());
    EXPECT_FALSE(view->paint(surface));
    EXPECT_EQ(view->updateRect().top, cellY(4));
    EXPECT_EQ(surface.textCall("r4"), nullptr);
    EXPECT_NE(surface.textCall("r3"), nullptr);
    surface.clear();
    surface.pendingAfter = -1;
    EXPECT_TRUE(view->paint(surface));
    EXPECT_NE(surface.textCall("r9"), nullptr);
}

TEST_F(WorkbookView, Biff5BookUsesItsPaletteAndTheMinchoStandIn) {
    ASSERT_TRUE(open(95, [](int b) {
        Look look = emptyLook();
        look[XA_PATTERN] = 1;
        look[XA_BACK_COLOR] = 27;
        XM_WriteStr(b, 0, 0, 0, "v");
        XM_SetAttr2(b, 0, 0, 0, look.data());
    }));
    EXPECT_EQ(document.getFileVersion(), 0);
    // The default font of a BIFF5 book is "明朝", which the system lacks.
    EXPECT_EQ(text("v").font.face, "ＭＳ 明朝");
    int fills = 0;
    for (const auto& f : surface.of(Kind::FillColour)) fills += f.colour == 0xA0E0E0;
    EXPECT_EQ(fills, 1);
}

}  // namespace
}  // namespace viewer_test
