// The viewer window under an X server: children and their places, scrolling
// by keys and codes, zoom, double clicks, menus, the sheet list, dialogs,
// opening and saving, taking a host container over, strip repaints and
// reference pictures.
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WindowSupport.h"
#include "viewer/window/ViewMenus.h"
#include "viewer/window/ViewWindow.h"
#include "viewer/window/ViewerHost.h"
#include "xlsqrb2.h"

namespace window_test {
namespace {

using testing_support::sjis;
using testing_support::TempDir;
using viewer::Rect;
using namespace viewer::window;

// The pop-up menu on screen, if one is.
GtkWidget* shownPopup() {
    // GTK hands out a list of its own making but no references to the windows in it, so the list
    // is freed here and the widgets are left alone. The result is null while no pop-up is mapped;
    // if several are, the last one in the list wins.
    GtkWidget* menu = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
        if (gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_POPUP &&
            gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            menu = GTK_WIDGET(l->data);
    g_list_free(tops);
    return menu;
}

// ---- Books ----

struct Books {
    // The paths below point into this folder, so the books and the folder live and go together.
    TempDir dir;
    std::string japanese, tall, single, broken;
};
// Made in SetUpTestSuite and deleted in TearDownTestSuite, so it is null outside the suite's run.
// The tests share these files, which is why a test must leave them as it found them.
Books* books = nullptr;

// The calls take sheet, column, row, in that order. Other tests count on the shape: the headings
// in row 0 and the data in rows 1 to 80 give 81 rows, and the third sheet stays empty so that the
// sheet list has something to leave out.
void writeJapanese(const std::string& path) {
    const int h = XM_Create97(path.c_str(), 3);
    // An ASSERT in a helper leaves the helper, not its caller: SetUpTestSuite would go on to write
    // the remaining books.
    ASSERT_GE(h, 0);
    XM_SheetName(h, 0, sjis("売上表").c_str());
    XM_SheetName(h, 1, sjis("集計").c_str());
    XM_SheetName(h, 2, sjis("空き").c_str());
    const char* heads[] = {"品名", "数量", "単価", "金額", "備考"};
    for (int c = 0; c < 5; ++c) XM_WriteStr(h, 0, c, 0, sjis(heads[c]).c_str());
    const char* names[] = {"りんご", "みかん", "ぶどう", "もも", "なし", "いちご", "メロン", "すいか"};
    // Row 1 gets names[1], 3, 110 and 330 (3 * 110); row 8 wraps round to names[0]. The fifth
    // column is filled in each fifth row, so the pictures show both empty and filled cells there.
    for (int r = 1; r <= 80; ++r) {
        XM_WriteStr(h, 0, 0, r, sjis(names[r % 8]).c_str());
        XM_WriteInt(h, 0, 1, r, r * 3);
        XM_WriteInt(h, 0, 2, r, 100 + r * 10);
        XM_WriteInt(h, 0, 3, r, r * 3 * (100 + r * 10));
        if (r % 5 == 0) XM_WriteStr(h, 0, 4, r, sjis("特売品・東京").c_str());
    }
    // Row 2 runs on to column 29, which makes the sheet wide enough for the horizontal bar and a
    // page to the right to have somewhere to go.
    for (int c = 5; c < 30; ++c) XM_WriteInt(h, 0, c, 2, c);
    XM_WriteStr(h, 1, 0, 0, sjis("集計表（第一四半期）").c_str());
    XM_WriteStr(h, 1, 0, 2, sjis("東京支店").c_str());
    XM_WriteInt(h, 1, 1, 2, 12345);
    XM_WriteStr(h, 1, 0, 3, sjis("大阪支店").c_str());
    XM_WriteInt(h, 1, 1, 3, 67890);
    ASSERT_EQ(XM_Close(h), 0);
}

// A book whose first row does not fit into the cells area, for the page rule that must still move
// on by one row. KeysScrollByRowsColumnsAndPagesAsTheUserPressesThem checks that height before it
// relies on it.
void writeTall(const std::string& path) {
    const int h = XM_Create97(path.c_str(), 1);
    ASSERT_GE(h, 0);
    XM_SetRowHeight(h, 0, 0, 300.0);
    XM_WriteStr(h, 0, 0, 0, sjis("高い行").c_str());
    // Rows 1 to 99 and the tall row 0 make the 100 rows that the test of openFiles expects.
    for (int r = 1; r < 100; ++r) XM_WriteInt(h, 0, 0, r, r);
    for (int c = 1; c < 12; ++c) XM_WriteInt(h, 0, c, 1, c);
    ASSERT_EQ(XM_Close(h), 0);
}

// One cell in one sheet: one row and one column, so neither bar has anywhere to scroll.
void writeSingle(const std::string& path) {
    const int h = XM_Create97(path.c_str(), 1);
    ASSERT_GE(h, 0);
    XM_WriteStr(h, 0, 0, 0, "one");
    ASSERT_EQ(XM_Close(h), 0);
}

// The books are written once for the suite, while each test opens its own window through open().
class ViewerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        books = new Books;
        books->japanese = books->dir.path("japanese.xls");
        books->tall = books->dir.path("tall.xls");
        books->single = books->dir.path("single.xls");
        books->broken = books->dir.path("broken.xls");
        writeJapanese(books->japanese);
        writeTall(books->tall);
        writeSingle(books->single);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test can read it.
        std::ofstream(books->broken) << "this is not a workbook";
    }
    static void TearDownTestSuite() {
        delete books;
        books = nullptr;
    }
    // The observer is static and so outlives the test that set it, while its lambda refers to that
    // test's locals. Clearing it here keeps a later dialog from calling into a dead stack frame.
    void TearDown() override { ViewWindow::setDialogObserver(nullptr); }

    // A 600 x 400 window at (0, 0) showing the book.
    std::unique_ptr<TestWindow> open(const std::string& book, MenuHost kind = MenuHost::Child, bool menuBar = false,
                                     int width = 600, int height = 400) {
        // An empty book name leaves the view without a book, which several tests use. The
        // readiness check is an EXPECT because ASSERT returns without a value and cannot be used
        // in a function that returns one.
        auto w = std::make_unique<TestWindow>(width, height, kind, menuBar);
        if (!book.empty()) w->host->put_UrlName(book);
        EXPECT_TRUE(w->ready());
        return w;
    }
};

GdkRectangle allocationOf(GtkWidget* w) {
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    return a;
}

// ---- Children ----

TEST_F(ViewerWindow, ChildrenSitAlongTheRightAndBottomEdgesAtEverySize) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    // The expected places are worked out from the thickness the view reports, so they hold
    // whatever the theme makes of the scroll bars.
    const int s = v.barThickness();
    ASSERT_GT(s, 0);
    for (auto [width, height] : {std::pair{600, 400}, std::pair{720, 520}, std::pair{450, 300}}) {
        gtk_window_resize(GTK_WINDOW(w->window), width, height);
        // gtk_window_resize merely asks for the size; the X server answers later. The loop
        // therefore has to run until the view's own rectangle has followed.
        ASSERT_TRUE(waitFor([&] { return v.view().viewRect().right == width && v.view().viewRect().bottom == height; }))
            << width << "x" << height;
        // The children may be given their places after the view knows its size, so the layout gets
        // a little more time before allocations are read.
        pump(50);
        const Rect cells = v.view().cellsRect();
        // With s = 15 in a 600 x 400 window the vertical bar covers x 584 to 598 and leaves a
        // one-pixel edge at 599. The corner box starts at 584 too. The horizontal bar runs up to x
        // 585, so it shares one pixel column with the corner box. The sheet button and the name
        // box fill the 150 pixels to the left of that bar.
        const struct {
            int id;
            GdkRectangle expected;
        } cases[] = {
            {kVerticalBar, {width - s - 1, cells.top, s, height - cells.top - s}},
            {kHorizontalBar, {cells.left + 150, height - s - 1, width - (cells.left + 150) - s, s}},
            {kSheetButton, {cells.left, height - s - 1, s, s}},
            {kSheetNameBox, {cells.left + s, height - s - 1, 150 - s, s}},
            {kCornerBox, {width - s - 1, height - s - 1, s, s}},
        };
        for (const auto& c : cases) {
            GtkWidget* child = v.child(c.id);
            ASSERT_NE(child, nullptr);
            // A child's widget name is its id in decimal digits.
            EXPECT_EQ(std::string(gtk_widget_get_name(child)), std::to_string(c.id));
            EXPECT_TRUE(gtk_widget_get_visible(child));
            const GdkRectangle a = allocationOf(child);
            EXPECT_EQ(a.x, c.expected.x) << c.id << " at " << width << "x" << height;
            EXPECT_EQ(a.y, c.expected.y) << c.id;
            EXPECT_EQ(a.width, c.expected.width) << c.id;
            EXPECT_EQ(a.height, c.expected.height) << c.id;
        }
        // The cells stop short of the bars.
        EXPECT_EQ(cells.right, width - s - 2);
        // With s = 15 and a height of 400 the cells end at 383, one less than the 384 at which the
        // bottom row of children starts.
        EXPECT_EQ(cells.bottom, height - s - 2);
    }
    // The view is the container's "instance->pdata".
    EXPECT_EQ(ViewWindow::fromWidget(w->window), &v);
    EXPECT_EQ(g_object_get_data(G_OBJECT(w->window), "instance->pdata"), &v);
}

TEST_F(ViewerWindow, ScrollBarsSpanTheSheetAndStayVisibleButDisabledWhenNothingScrolls) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    GtkAdjustment* rows = gtk_range_get_adjustment(GTK_RANGE(v.child(kVerticalBar)));
    GtkAdjustment* cols = gtk_range_get_adjustment(GTK_RANGE(v.child(kHorizontalBar)));
    EXPECT_EQ(gtk_adjustment_get_lower(rows), 0);
    // An adjustment's value can go up to upper minus page size. For 81 rows with a page of 1 that
    // is 81 - 1 = 80, so even the last row can be scrolled to the top of the cells.
    EXPECT_EQ(gtk_adjustment_get_upper(rows) - gtk_adjustment_get_page_size(rows), v.view().rowCount() - 1);
    EXPECT_EQ(gtk_adjustment_get_page_size(rows), 1);
    EXPECT_EQ(gtk_adjustment_get_upper(cols) - gtk_adjustment_get_page_size(cols), v.view().columnCount() - 1);
    EXPECT_TRUE(gtk_widget_get_sensitive(v.child(kVerticalBar)));

    // The same window takes the second book, so this also checks that the ranges are set anew. A
    // single row gives a range of 0 to 0, and the bar is made insensitive rather than hidden,
    // which would disturb the layout.
    w->host->put_UrlName(books->single);
    ASSERT_TRUE(w->ready());
    EXPECT_EQ(v.view().rowCount(), 1);
    for (int id : {kVerticalBar, kHorizontalBar}) {
        EXPECT_TRUE(gtk_widget_get_visible(v.child(id))) << id;
        EXPECT_FALSE(gtk_widget_get_sensitive(v.child(id))) << id;
    }
}

// ---- Scrolling ----

TEST_F(ViewerWindow, KeysScrollByRowsColumnsAndPagesAsTheUserPressesThem) {
    auto w = open(books->tall);
    ViewWindow& v = w->view();
    // The Page Down step below proves the one-row rule just when row 0 is taller than a page.
    ASSERT_GT(v.view().rowPixels(0), v.view().cellsHeight());  // the first row is taller than the cells area
    const std::string id = std::to_string(w->xid());
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    // The X focus goes to the window and the GTK focus to a child of the view, so the key is first
    // offered to the view's own widgets.
    gtk_widget_grab_focus(v.child(kCornerBox));
    pump(50);
    // The key travels through the X server and reaches the view when the main loop runs, hence the
    // pump before the caller checks. A failing ASSERT in the lambda ends the lambda, not the test.
    auto press = [&](const char* key) {
        ASSERT_TRUE(xdotool({"key", "--clearmodifiers", key}));
        pump(80);
    };
    press("Page_Up");
    EXPECT_EQ(v.view().firstRow(), 0);  // Page Up at row 0 stays
    // "Next" is the X name of the Page Down key.
    press("Next");
    EXPECT_EQ(v.view().firstRow(), 1);  // a tall first row: exactly one row
    press("Down");
    EXPECT_EQ(v.view().firstRow(), 2);
    press("Up");
    EXPECT_EQ(v.view().firstRow(), 1);
    press("Right");
    EXPECT_EQ(v.view().firstColumn(), 1);
    press("Left");
    EXPECT_EQ(v.view().firstColumn(), 0);
    // A second Left at column 0 has nowhere to go and must leave the column as it is.
    press("Left");
    EXPECT_EQ(v.view().firstColumn(), 0);
    // The bar follows.
    EXPECT_EQ(gtk_adjustment_get_value(gtk_range_get_adjustment(GTK_RANGE(v.child(kVerticalBar)))), 1);
}

TEST_F(ViewerWindow, ScrollCodesFollowThePageRulesAndClampToTheSheet) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    auto& sv = v.view();
    const int rowHeight = sv.rowPixels(1);
    // Whole division drops the row that is cut off at the bottom: 350 pixels with rows of 17 make
    // a page of 20. Paging down from 0 thus starts at the first row that was not fully visible.
    const int perPage = sv.cellsHeight() / rowHeight;  // default rows all have one height
    struct Case {
        // The thumb value counts for the two thumb codes alone. Values outside the sheet are
        // clamped, 100000 to the last row and -5 to row 0.
        int from, code, thumb, expected;
    } cases[] = {
        {0, kLineDown, 0, 1},
        {5, kLineUp, 0, 4},
        {0, kLineUp, 0, 0},
        {0, kPageDown, 0, perPage},
        {perPage, kPageUp, 0, 0},
        {10, kPageUp, 0, std::max(0, 10 - perPage)},
        {3, kThumbTrack, 40, 40},
        {3, kThumbPosition, 100000, sv.rowCount() - 1},
        {3, kThumbTrack, -5, 0},
        {20, kTop, 0, 0},
        {0, kBottom, 0, sv.rowCount() - 1},
    };
    for (const Case& c : cases) {
        // setFirstCell takes the column first, then the row. Each case sets its own starting row,
        // so the cases do not depend on one another.
        sv.setFirstCell(0, c.from);
        v.scroll(true, c.code, c.thumb);
        EXPECT_EQ(sv.firstRow(), c.expected) << "from " << c.from << " code " << c.code;
    }
    sv.setFirstCell(0, 0);
    v.scroll(false, kPageDown);
    // Counts the columns that fit whole. With 500 pixels and columns of 72, six take 432 and a
    // seventh would need 504, so the page ends at column 6, which must then be the first one
    // shown.
    int sum = 0, expected = 0;
    while (sum + sv.columnPixels(expected) <= sv.cellsWidth()) sum += sv.columnPixels(expected++);
    EXPECT_EQ(sv.firstColumn(), expected);
}

TEST_F(ViewerWindow, ScrollingOneRowRepaintsOnlyTheUncoveredStripAndLooksLikeAFullPaint) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    auto& sv = v.view();
    // Counts what each paint draws: its area and the pixels its fills cover.
    struct Counter : viewer::DrawingSurface {
        // A Counter is made for each paint and notes its area on construction, so the length of
        // areas is the number of paints. It forwards the drawing to the real surface, which keeps
        // the picture right while it is being measured.
        Counter(viewer::DrawingSurface& inner, Rect area, long& pixels, std::vector<Rect>& areas)
            : inner(inner), area(area), pixels(pixels) {
            areas.push_back(area);
        }
        viewer::DrawingSurface& inner;
        // A clip this large stands for no clip at all, so count() needs no separate case for it.
        Rect area, clipRect{-100000, -100000, 100000, 100000};
        // References into the test, since the Counter is gone after its paint and the totals have
        // to stay.
        long& pixels;
        // Adds the part of a fill that lies inside both the painted area and the clip. A fill of
        // {0, 0, 100, 20} in the area {1, 10, 50, 30} without a clip leaves {1, 10, 50, 20}, which
        // is 49 * 10 = 490 pixels. Pixels filled twice count twice, and an empty overlap adds
        // nothing.
        void count(const Rect& r) {
            const int l = std::max({r.left, area.left, clipRect.left}), t = std::max({r.top, area.top, clipRect.top});
            const int rr = std::min({r.right, area.right, clipRect.right}),
                      b = std::min({r.bottom, area.bottom, clipRect.bottom});
            if (rr > l && b > t) pixels += long(rr - l) * (b - t);
        }
        bool findFont(std::string_view f) override { return inner.findFont(f); }
        std::shared_ptr<viewer::SurfaceFont> createFont(const viewer::FontRequest& r) override { return inner.createFont(r); }
        void selectFont(const viewer::SurfaceFont& f) override { inner.selectFont(f); }
        void setTransparentText() override { inner.setTransparentText(); }
        void setTextColour(viewer::Rgb c) override { inner.setTextColour(c); }
        viewer::TextSize measureText(std::string_view t) override { return inner.measureText(t); }
        void drawText(int x, int y, const Rect& c, std::string_view t) override { inner.drawText(x, y, c, t); }
        void drawCentredText(const Rect& b, std::string_view t) override { inner.drawCentredText(b, t); }
        std::shared_ptr<viewer::SurfacePen> createPen(int wd, viewer::Rgb c) override { return inner.createPen(wd, c); }
        void selectPen(const viewer::SurfacePen& p) override { inner.selectPen(p); }
        void selectDefaultPen() override { inner.selectDefaultPen(); }
        void line(int x1, int y1, int x2, int y2) override { inner.line(x1, y1, x2, y2); }
        void fillRect(const Rect& a, viewer::Rgb c) override {
            count(a);
            inner.fillRect(a, c);
        }
        std::shared_ptr<viewer::SurfaceBrush> createBrush(const viewer::PatternRequest& p) override { return inner.createBrush(p); }
        void fillRect(const Rect& a, const viewer::SurfaceBrush& b) override {
            count(a);
            inner.fillRect(a, b);
        }
        std::shared_ptr<viewer::SurfaceTile> createTile(const viewer::PatternRequest& p, int s) override { return inner.createTile(p, s); }
        // Text, lines, frames and tiles are forwarded uncounted; the measure is built on the two
        // fillRect calls.
        void copyTile(const viewer::SurfaceTile& t, int sx, int sy, int wd, int h, int dx, int dy) override {
            inner.copyTile(t, sx, sy, wd, h, dx, dy);
        }
        void frameRect(const Rect& a) override { inner.frameRect(a); }
        // The clip is noted as well as forwarded, because a fill may be larger than what it really
        // covers on the surface.
        void clip(const Rect& a) override {
            clipRect = a;
            inner.clip(a);
        }
        void unclip() override {
            clipRect = {-100000, -100000, 100000, 100000};
            inner.unclip();
        }
        bool inputPending() override { return inner.inputPending(); }
    };
    long pixels = 0;
    std::vector<Rect> areas;
    v.setSurfaceWrapper([&](viewer::DrawingSurface& inner, const Rect& area) {
        return std::make_unique<Counter>(inner, area, pixels, areas);
    });
    const Rect cells = sv.cellsRect();
    const int h = sv.rowPixels(0);
    // Down comes first: at row 0 a step up would move nothing and so paint nothing. The second
    // pass brings the view back to row 0.
    for (bool down : {true, false}) {
        pixels = 0;
        areas.clear();
        v.scroll(true, down ? kLineDown : kLineUp);
        // No main loop runs in between, so scroll() must have painted before it returned, and in
        // one go.
        ASSERT_EQ(areas.size(), 1u);
        // The strips of one row's height that the row numbers (down to the
        // view's bottom) and the cells uncovered.
        const Rect view = sv.viewRect();
        // With a 400 pixel high view, cells ending at 383 and rows of 17, the strip for a step
        // down goes from 367 to 399. It is higher than one row because the row numbers reach below
        // the cells. A step up uncovers one row at the top. The + 1 on the cells' edges turns an
        // included last pixel into an excluded limit.
        const Rect expected = down ? Rect{1, cells.bottom + 1 - h, cells.right + 1, view.bottom - 1}
                                   : Rect{1, cells.top, cells.right + 1, cells.top + h};
        EXPECT_EQ(areas[0], expected) << areas[0].left << "," << areas[0].top << "," << areas[0].right << ","
                                      << areas[0].bottom;
        // Fills may overlap, as a background under a cell's own colour does, so up to three times
        // the strip is allowed. That is still far below a paint of the whole view. The check for
        // more than 0 shows that the wrapper was in use at all.
        EXPECT_LE(pixels, long(areas[0].width()) * areas[0].height() * 3);
        EXPECT_GT(pixels, 0);
        // The pixels moved plus the strip equal a paint of the whole view.
        // (What lies under the scroll bars is never seen and not compared.)
        const Rect seen{0, 0, cells.right + 1, cells.bottom + 1};
        // Copied before the repaint, since the full paint below goes into the same backing image.
        Picture afterScroll = crop(v.backingImage(), seen);
        // This paint goes through the Counter as well, which is why pixels and areas are reset
        // before each measured scroll.
        v.invalidate(sv.viewRect());
        v.paintPending();
        EXPECT_EQ(differingShare(afterScroll.get(), crop(v.backingImage(), seen).get()), 0.0) << (down ? "down" : "up");
    }
    // A page is painted whole in the cells.
    pixels = 0;
    areas.clear();
    v.scroll(true, kPageDown);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_GE(areas[0].height(), cells.bottom - cells.top);
    // The wrapper refers to pixels and areas, which are destroyed before the window because they
    // were declared after it. It has to be taken off while they still exist.
    v.setSurfaceWrapper(nullptr);
}

TEST_F(ViewerWindow, PaintingGivesWayToInputAndAWindowDestroyedMeanwhileIsHarmless) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    bool pending = true;
    // The view asks this function whether input is waiting, so the test can stop and release the
    // painting by changing one variable.
    v.setInputPending([&] { return pending; });
    v.invalidate(v.view().viewRect());
    // False means that work is left over; the part not yet painted stays in invalidArea().
    EXPECT_FALSE(v.paintPending());
    const Rect left = v.invalidArea();
    EXPECT_GT(left.height(), 0);  // the cells are still to be painted
    pending = false;
    // The test does not call paintPending again: the view has to take the rest up by itself from
    // the main loop.
    EXPECT_TRUE(waitFor([&] { return v.invalidArea().height() <= 0; }));

    pending = true;
    v.invalidate(v.view().viewRect());
    v.paintPending();
    // The widgets go while a paint is still outstanding, and the pump gives whatever was scheduled
    // for it the chance to run. The view itself belongs to the host and outlives its widgets, so v
    // remains valid.
    gtk_widget_destroy(w->window);
    pump(100);
    EXPECT_FALSE(v.hasWindow());
    // The view still answers without a window.
    v.scroll(true, kLineDown);
    v.command(kCmdZoomIn);
    EXPECT_EQ(v.view().zoom(), 110);
}

// ---- Zoom ----

TEST_F(ViewerWindow, PlusAndMinusStepByTenInsideTheLimits) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    // A step that would leave 20 to 600 is dropped, not cut to the limit: 591 + 10 = 601 keeps
    // 591, and 29 - 10 = 19 keeps 29. 590 and 30 just reach the limits.
    struct Case {
        int zoom;
        gunichar key;
        int expected;
    } cases[] = {{100, '+', 110}, {590, '+', 600}, {591, '+', 591}, {600, '+', 600}, {100, '-', 90},
                 {30, '-', 20},   {29, '-', 29},   {20, '-', 20}};
    for (const Case& c : cases) {
        w->host->put_Zoom(c.zoom);
        ASSERT_EQ(v.view().zoom(), c.zoom);
        // The key counts as handled even when the zoom stays as it was. The 'a' below is refused,
        // which leaves it to the host.
        EXPECT_TRUE(v.character(c.key));
        EXPECT_EQ(v.view().zoom(), c.expected) << c.zoom << " " << char(c.key);
    }
    EXPECT_FALSE(v.character('a'));
    // Through the keyboard as typed.
    w->host->put_Zoom(591);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(w->xid())}));
    gtk_widget_grab_focus(v.child(kCornerBox));
    pump(30);
    ASSERT_TRUE(xdotool({"key", "plus"}));
    pump(80);
    // Nothing changes here that could be waited for, so a fixed pump has to do. The minus key that
    // follows shows that typed keys do arrive.
    EXPECT_EQ(v.view().zoom(), 591);
    ASSERT_TRUE(xdotool({"key", "minus"}));
    EXPECT_TRUE(waitFor([&] { return v.view().zoom() == 581; }));
    // The host's stored zoom does not follow the keys.
    EXPECT_EQ(v.view().zoom(), w->host->get_Zoom());
}

TEST_F(ViewerWindow, ADoubleClickZoomsInButTwoPressesTenPixelsApartDoNot) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    int x = 0, y = 0;
    // xdotool moves the pointer in root coordinates, so the point in the view is converted first.
    w->rootPoint(200, 150, x, y);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", "2",
                         "--delay", "60", "1"}));
    EXPECT_TRUE(waitFor([&] { return v.view().zoom() == 110; }));
    pump(500);  // past the double-click time
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1", "mousemove",
                         "--sync", std::to_string(x + 10), std::to_string(y), "click", "1"}));
    pump(200);
    EXPECT_EQ(v.view().zoom(), 110);
    // The rule itself, with times in milliseconds.
    v.leftPress(100000, 50, 50);
    // 9 pixels off in both directions and 100 ms later is still a double click: 110 becomes 120.
    v.leftPress(100100, 59, 41);
    EXPECT_EQ(v.view().zoom(), 120);
    // Each pair starts long after the one before, so its first press cannot complete a double
    // click with an earlier press.
    v.leftPress(200000, 50, 50);
    // 10 pixels in one direction are enough to make it two single presses.
    v.leftPress(200100, 50, 60);
    EXPECT_EQ(v.view().zoom(), 120);
    v.leftPress(300000, 50, 50);
    // The same point, but 400 ms later is too late.
    v.leftPress(300000 + 400, 50, 50);
    EXPECT_EQ(v.view().zoom(), 120);
}

TEST_F(ViewerWindow, TheZoomDialogSetsTheControlsZoomAndTheMenuShowsIt) {
    auto w = open(books->japanese, MenuHost::Popup, true);
    ViewWindow& v = w->view();
    // The cases build on each other: after 250 has been accepted, text that is no number, a value
    // below 20 and a cancelled dialog must each leave 250 in place. 600 is the largest value
    // taken.
    struct Case {
        const char* typed;
        int response;
        int expected;
    } cases[] = {{"250", GTK_RESPONSE_OK, 250}, {"abc", GTK_RESPONSE_OK, 250}, {"10", GTK_RESPONSE_OK, 250},
                 {"150", GTK_RESPONSE_CANCEL, 250}, {"600", GTK_RESPONSE_OK, 600}};
    for (const Case& c : cases) {
        std::string shown;
        // The observer gets the dialog before it is answered, fills in the entry and arranges the
        // response. It holds c and shown by reference, so it is set anew for each case.
        ViewWindow::setDialogObserver([&](GtkWidget* dialog) {
            shown = gtk_window_get_title(GTK_WINDOW(dialog));
            auto* entry = GTK_ENTRY(g_object_get_data(G_OBJECT(dialog), "zoom-entry"));
            EXPECT_EQ(gtk_entry_get_max_length(entry), 3);
            gtk_entry_set_text(entry, c.typed);
            const int response = c.response;
            // The response is left to an idle handler, so it comes from the main loop after the
            // observer has returned. The pair is on the heap because the observer's locals are
            // gone by then; the handler deletes it and removes itself.
            g_idle_add(
                [](gpointer data) -> gboolean {
                    auto* d = static_cast<std::pair<GtkWidget*, int>*>(data);
                    gtk_dialog_response(GTK_DIALOG(d->first), d->second);
                    delete d;
                    return G_SOURCE_REMOVE;
                },
                new std::pair<GtkWidget*, int>(dialog, response));
        });
        // The checks follow at once, so the command has to return after the dialog was answered
        // and its result applied.
        v.command(kCmdZoomDialog);
        EXPECT_EQ(shown, "表示率(Zoom)");
        EXPECT_EQ(v.view().zoom(), c.expected) << c.typed;
        GtkWidget* item = findMenuItem(v.menuBar(), kCmdZoomDialog);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(item))), std::to_string(c.expected) + "%");
    }
}

// ---- Menus ----

TEST_F(ViewerWindow, MenusCarryTheLabelsWithAccessKeysAndThePerHostRemovals) {
    // GTK marks the access key with an underscore where the labels use an ampersand. A literal
    // underscore therefore has to be doubled, and a doubled ampersand becomes a single one.
    EXPECT_EQ(mnemonicLabel("ﾌｧｲﾙ(&F)"), "ﾌｧｲﾙ(_F)");
    EXPECT_EQ(mnemonicLabel("&+"), "_+");
    EXPECT_EQ(mnemonicLabel("a_b&&c"), "a__b&c");

    auto child = open(books->japanese, MenuHost::Child, false);
    GtkWidget* menu = child->view().buildContextMenu();
    // A new GTK menu has a floating reference. Sinking it makes the test the owner, and the unref
    // below then frees the menu.
    g_object_ref_sink(menu);
    EXPECT_EQ(findMenuItem(GTK_MENU_SHELL(menu), kCmdExit), nullptr);  // no "終了(&X)" in a child window
    for (int id : {kCmdOpen, kCmdSave, kCmdPrint, kCmdPrinterSetup, kCmdAnotherWindow, kCmdGrid, kCmdHelp, kCmdAbout,
                   kCmdZoomDialog, kCmdZoomIn, kCmdZoomOut})
        EXPECT_NE(findMenuItem(GTK_MENU_SHELL(menu), id), nullptr) << id;
    GtkWidget* openItem = findMenuItem(GTK_MENU_SHELL(menu), kCmdOpen);
    EXPECT_EQ(std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(openItem))), "開く(_O)");
    // Without this property GTK would show the underscore in the label instead of making O the
    // access key.
    EXPECT_TRUE(gtk_menu_item_get_use_underline(GTK_MENU_ITEM(openItem)));
    GtkWidget* grid = findMenuItem(GTK_MENU_SHELL(menu), kCmdGrid);
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(grid)));
    g_object_unref(menu);

    child->host->put_ModeGrid(false);
    child->host->put_Zoom(150);
    // The marks and the zoom label are set when a context menu is built, so a second menu is
    // needed to see the changes.
    menu = child->view().buildContextMenu();
    g_object_ref_sink(menu);
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(findMenuItem(GTK_MENU_SHELL(menu), kCmdGrid))));
    EXPECT_EQ(std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(findMenuItem(GTK_MENU_SHELL(menu), kCmdZoomDialog)))),
              "150%");
    g_object_unref(menu);

    auto popup = open(books->japanese, MenuHost::Popup, true);
    GtkMenuShell* bar = popup->view().menuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(findMenuItem(bar, kCmdAnotherWindow), nullptr);  // no "別の画面を表示" in the separate window
    EXPECT_NE(findMenuItem(bar, kCmdExit), nullptr);
    GList* tops = gtk_container_get_children(GTK_CONTAINER(bar));
    std::vector<std::string> labels;
    for (GList* l = tops; l; l = l->next) labels.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)));
    g_list_free(tops);
    EXPECT_EQ(labels, (std::vector<std::string>{"ﾌｧｲﾙ(_F)", "編集(_E)", "ﾍﾙﾌﾟ(_H)", "100%", "_+", "_-"}));

    // The grid item toggles the control's grid mode and its own mark.
    EXPECT_TRUE(popup->host->get_ModeGrid());
    // The menu bar stays in place, so unlike the context menu its existing item must be updated by
    // the command.
    popup->view().command(kCmdGrid);
    EXPECT_FALSE(popup->host->get_ModeGrid());
    EXPECT_FALSE(popup->view().view().gridMode());
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(findMenuItem(bar, kCmdGrid))));
    // GTK also activates a check item when code changes its mark. If updating the mark toggled the
    // mode a second time, the mode would be back at its old value and the checks here would fail.
    gtk_menu_item_activate(GTK_MENU_ITEM(findMenuItem(bar, kCmdGrid)));
    EXPECT_TRUE(popup->host->get_ModeGrid());
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(findMenuItem(bar, kCmdGrid))));
    // "&+" in the menu bar zooms the view.
    gtk_menu_item_activate(GTK_MENU_ITEM(findMenuItem(bar, kCmdZoomIn)));
    EXPECT_EQ(popup->view().view().zoom(), 110);
    EXPECT_EQ(std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(findMenuItem(bar, kCmdZoomDialog)))), "110%");
}

TEST_F(ViewerWindow, TheSheetListShowsSheetsWithCellsAndOverflowsIntoSubmenus) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    GtkWidget* list = v.buildSheetList();
    ASSERT_NE(list, nullptr);
    g_object_ref_sink(list);
    GList* items = gtk_container_get_children(GTK_CONTAINER(list));
    std::vector<std::pair<int, std::string>> seen;
    for (GList* l = items; l; l = l->next)
        seen.emplace_back(menuItemId(GTK_WIDGET(l->data)), gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)));
    // The first item stands for sheet 0, the current one, and carries the mark. It has to be read
    // before the list is freed.
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items->data)));
    g_list_free(items);
    g_object_unref(list);
    // The empty third sheet is not listed.
    EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{200, "売上表"}, {201, "集計"}}));
    // Building the list must not switch the sheet.
    EXPECT_EQ(w->host->document().currentSheet, 0);

    // 45 sheets, 20 a menu: 20, "> その他" with 20, another with 5.
    std::vector<SheetEntry> many;
    for (int i = 0; i < 45; ++i) many.push_back({i, "S" + std::to_string(i)});
    // Sheet 30 is the current one, with 20 entries to a menu and no function to call on a choice.
    GtkWidget* root = buildSheetList(many, 30, 20, {});
    g_object_ref_sink(root);
    GtkWidget* menu = root;
    std::vector<int> counts;
    // Follows the chain of menus: plain items are counted, and the item with a submenu leads to
    // the next round. The walk ends at the menu that has no such item.
    while (menu) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
        int count = 0;
        GtkWidget* next = nullptr;
        for (GList* l = children; l; l = l->next) {
            if (gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data))) {
                EXPECT_EQ(std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data))), "> その他");
                next = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data));
            } else {
                ++count;
            }
        }
        g_list_free(children);
        counts.push_back(count);
        menu = next;
    }
    EXPECT_EQ(counts, (std::vector<int>{20, 20, 5}));
    // The id of a sheet is 200 plus its index, so sheet 30 is 230. It sits in the second menu,
    // which shows that findMenuItem also looks into submenus.
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(findMenuItem(GTK_MENU_SHELL(root), 230))));
    g_object_unref(root);
    EXPECT_GT(ViewWindow::sheetsPerMenu(), 5);

    // No book, no list.
    auto empty = open("");
    EXPECT_EQ(empty->view().buildSheetList(), nullptr);
    // Pressing the sheet button with no list to show must simply do nothing.
    empty->view().command(kCmdSheetButton);
}

TEST_F(ViewerWindow, SwitchingSheetsShowsTheNameAndIgnoresSheetsThatDoNotExist) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(v.child(kSheetNameBox)));
    EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(label))), "売上表");
    // Moves off row 0, so that the check for row 0 after the switch means something.
    v.scroll(true, kLineDown);
    v.command(201);
    EXPECT_EQ(v.sheet(), 1);
    EXPECT_EQ(w->host->document().currentSheet, 1);
    EXPECT_EQ(v.view().firstRow(), 0);
    EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(label))), "集計");
    // 203 stands for sheet 3, one past the last of the three sheets (0 to 2), and 456 for sheet
    // 256. Both must leave sheet 1 showing.
    for (int id : {203, 456}) {
        v.command(id);
        EXPECT_EQ(v.sheet(), 1) << id;
    }
    EXPECT_FALSE(v.switchSheet(-1));
    EXPECT_FALSE(v.switchSheet(3));

    // Without a book the sheet is only remembered.
    auto empty = open("");
    // With no book there is no count to check the index against, so 5 is accepted. The name box
    // still reads "Sheet1".
    EXPECT_TRUE(empty->view().switchSheet(5));
    EXPECT_EQ(empty->view().sheet(), 5);
    GtkWidget* emptyLabel = gtk_bin_get_child(GTK_BIN(empty->view().child(kSheetNameBox)));
    EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(emptyLabel))), "Sheet1");
}

TEST_F(ViewerWindow, AnotherWindowShowsTheSameBookWithTheStoredZoomAndItsOwnMenuBar) {
    auto w = open(books->japanese);
    w->host->put_Zoom(150);
    w->view().command(kCmdZoomIn);  // the view's zoom only: not passed on
    // The current sheet is kept in the document, which both windows share, so the other window is
    // expected to open on sheet 1.
    w->view().command(201);
    struct Seen {
        bool found = false, hasAnother = true, hasExit = false;
        int zoom = 0, sheet = -1;
        std::string title;
        GtkWidget* owner = nullptr;
    } seen;
    seen.owner = w->window;
    // The timer has to be set before the command, which blocks until the other window is closed.
    // It fires in the main loop that runs inside the command.
    g_timeout_add(200, [](gpointer data) -> gboolean {
        auto* s = static_cast<Seen*>(data);
        GList* tops = gtk_window_list_toplevels();
        ViewWindow* view = nullptr;
        GtkWidget* top = nullptr;
        for (GList* l = tops; l && !view; l = l->next) {
            top = GTK_WIDGET(l->data);
            // A window that is the owner, has no view or has no menu bar sets view back to null,
            // so the search goes on. The loop stops at the first match, with top still pointing to
            // its window.
            if (top == s->owner || !(view = ViewWindow::fromWidget(top)) || !view->menuBar()) view = nullptr;
        }
        g_list_free(tops);
        {
            if (view) {
                s->found = true;
                s->title = gtk_window_get_title(GTK_WINDOW(top));
                s->hasAnother = findMenuItem(view->menuBar(), kCmdAnotherWindow) != nullptr;
                s->hasExit = findMenuItem(view->menuBar(), kCmdExit) != nullptr;
                s->zoom = view->view().zoom();
                // The values are copied out before kCmdExit, as the window and its view go away
                // with it.
                s->sheet = view->document().currentSheet;
                // "終了(&X)" ends it.
                view->command(kCmdExit);
            }
        }
        return G_SOURCE_REMOVE;
    }, &seen);
    w->view().command(kCmdAnotherWindow);  // returns when the other window is closed
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "Excel Vistrel Ver1.0");
    EXPECT_FALSE(seen.hasAnother);
    EXPECT_TRUE(seen.hasExit);
    EXPECT_EQ(seen.zoom, 150);
    EXPECT_EQ(seen.sheet, 1);
    // The shared book stays open here.
    EXPECT_TRUE(w->host->document().isOpen());
    EXPECT_EQ(w->view().view().zoom(), 160);
}

// ---- Open and save ----

TEST_F(ViewerWindow, OpeningAnUnreadableFileKeepsTheBookOnScreenAndFurtherFilesStartTheProgramAgain) {
    auto w = open(books->japanese);
    ViewWindow& v = w->view();
    RecordedMessages messages;
    // The file cannot be read, so one message is shown, and book, file name and rows must stay as
    // they were.
    v.openFiles({books->broken});
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_FALSE(messages.all()[0].second.empty());
    EXPECT_TRUE(w->host->document().isOpen());
    EXPECT_EQ(w->host->document().fileName(), books->japanese);
    EXPECT_EQ(v.view().rowCount(), 81);

    std::vector<std::string> started;
    // Stands in for starting the program, so the test sees the paths that would be passed on
    // without any process being run.
    v.setLauncher([&](const std::string& path) { started.push_back(path); });
    // Leaves sheet 0, so that the return to it after opening a new book can be seen.
    v.switchSheet(1);
    // The first path is opened in this window and the others go to the launcher in the given
    // order.
    v.openFiles({books->tall, books->single, books->japanese});
    EXPECT_EQ(w->host->document().fileName(), books->tall);
    EXPECT_EQ(v.sheet(), 0);
    EXPECT_EQ(v.view().rowCount(), 100);
    EXPECT_EQ(started, (std::vector<std::string>{books->single, books->japanese}));
}

TEST_F(ViewerWindow, SavingACopyReportsNoBookAndFailuresAndCopiesTheFile) {
    RecordedMessages messages;
    auto empty = open("");
    empty->view().command(kCmdSave);
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_EQ(messages.all()[0], (std::pair<std::string, std::string>{"保存", "保存するデータが有りません"}));

    auto w = open(books->japanese);
    TempDir out;
    // The folder does not exist, so the copy cannot be written.
    w->view().saveCopyTo(out.path("missing/folder/copy.xls"));
    ASSERT_EQ(messages.all().size(), 2u);
    EXPECT_EQ(messages.all()[1], (std::pair<std::string, std::string>{"保存", "保存に失敗しました"}));
    // A copy onto the book itself fails and leaves the book whole.
    const auto size = std::filesystem::file_size(books->japanese);
    // Opening the target for writing would empty the source before it was read. The size taken
    // before shows that the book was not touched.
    w->view().saveCopyTo(books->japanese);
    ASSERT_EQ(messages.all().size(), 3u);
    EXPECT_EQ(messages.all()[2].second, "保存に失敗しました");
    EXPECT_EQ(std::filesystem::file_size(books->japanese), size);
    w->view().saveCopyTo(out.path("copy.xls"));
    // A copy that succeeds shows no message: the count stays at the three from before.
    EXPECT_EQ(messages.all().size(), 3u);
    std::ifstream a(books->japanese, std::ios::binary), b(out.path("copy.xls"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
    EXPECT_TRUE(w->host->document().isOpen());
}

// ---- Taking a container over ----

TEST_F(ViewerWindow, AHostContainerKeepsItsOwnHandlingForWhatTheViewLeaves) {
    GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(top), 500, 300);
    GtkWidget* hostBox = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(top), hostBox);
    int hostKeys = 0;
    // Connected before the view attaches, and it claims each key it gets. hostKeys therefore
    // counts exactly the keys that the view passed on.
    g_signal_connect(hostBox, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey*, gpointer data) -> gboolean {
                         ++*static_cast<int*>(data);
                         return TRUE;
                     }),
                     &hostKeys);
    auto host = std::make_unique<ViewerHost>();
    // The view goes into a box inside the window, not into the window itself, as it would in a
    // host program.
    host->window().attach(GTK_CONTAINER(hostBox), MenuHost::Child, false);
    host->put_UrlName(books->japanese);
    gtk_widget_show_all(top);
    ViewWindow& v = host->window();
    ASSERT_TRUE(waitFor([&] { return v.view().viewRect().right == 500 && gtk_widget_get_mapped(v.viewWidget()); }));
    EXPECT_EQ(ViewWindow::fromWidget(hostBox), &v);

    auto sendKey = [&](guint keyval) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // gdk_event_free releases the event's window, so the event needs a reference of its own;
        // without it the top-level window would lose one it still needs.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
        event->key.keyval = keyval;
        event->key.time = GDK_CURRENT_TIME;
        // GTK 3 expects a key event to name the device it came from.
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        // A key goes to the focused widget first and then up through its parents, so the focus
        // must be inside the view for the view to be asked before the host box.
        gtk_widget_grab_focus(v.child(kCornerBox));
        gtk_main_do_event(event);
        gdk_event_free(event);
    };
    sendKey(GDK_KEY_Down);
    EXPECT_EQ(v.view().firstRow(), 1);
    EXPECT_EQ(hostKeys, 0);
    sendKey(GDK_KEY_a);  // not the view's: the host gets it
    EXPECT_EQ(hostKeys, 1);
    sendKey(GDK_KEY_plus);
    EXPECT_EQ(v.view().zoom(), 110);
    EXPECT_EQ(hostKeys, 1);

    // The widgets go first and the host afterwards: the view must notice the loss and not touch
    // them when it is destroyed.
    gtk_widget_destroy(top);
    pump(30);
    EXPECT_FALSE(v.hasWindow());
    host.reset();
}

// ---- Pictures ----

TEST_F(ViewerWindow, PicturesOfTheJapaneseBookAtZoom100And200OnItsSheets) {
    auto w = open(books->japanese, MenuHost::Popup, true);
    GtkAllocation a;
    gtk_widget_get_allocation(w->window, &a);
    // The pictures take the fixed area of 600 x 400 at the screen's corner, so a window of another
    // size would be compared with the wrong content.
    ASSERT_EQ(a.width, 600);
    ASSERT_EQ(a.height, 400);
    expectLooksLike(screenshot(0, 0, 600, 400).get(), "japanese-zoom100.png");
    w->host->put_Zoom(200);
    // The screenshot reads the screen, so the new zoom has to be painted there first.
    ASSERT_TRUE(w->ready());
    expectLooksLike(screenshot(0, 0, 600, 400).get(), "japanese-zoom200.png");
    w->host->put_Zoom(100);
    w->view().command(201);
    ASSERT_TRUE(w->ready());
    expectLooksLike(screenshot(0, 0, 600, 400).get(), "japanese-sheet2.png");
}

TEST_F(ViewerWindow, PicturesOfTheRightClickMenuAndTheSheetListOpen) {
    auto w = open(books->japanese);
    int x = 0, y = 0;
    w->rootPoint(120, 100, x, y);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "3"}));
    GtkWidget* menu = nullptr;
    // The condition also stores the menu it found, which is needed below to see it close.
    ASSERT_TRUE(waitFor([&] { return (menu = shownPopup()) != nullptr; }));
    pump(200);
    expectLooksLike(screenshot(0, 0, 600, 400).get(), "context-menu.png", 0.03);
    xdotool({"key", "Escape"});
    // Waits until the menu is off the screen, or shownPopup() could find it again in place of the
    // sheet list.
    ASSERT_TRUE(waitFor([&] { return !gtk_widget_get_mapped(menu); }));

    GtkWidget* button = w->view().child(kSheetButton);
    GtkAllocation b;
    gtk_widget_get_allocation(button, &b);
    w->rootPoint(b.x + b.width / 2, b.y + b.height / 2, x, y);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return (menu = shownPopup()) != nullptr; }));
    pump(200);
    // Takes in 80 pixels below the window, since a pop-up is not held inside the window's edges.
    expectLooksLike(screenshot(0, 0, 600, 480).get(), "sheet-list.png", 0.03);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return !gtk_widget_get_mapped(menu); }));
    // The corner box has the focus once the list has closed.
    EXPECT_TRUE(waitFor([&] { return gtk_widget_has_focus(w->view().child(kCornerBox)); }));
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

// ---- The program ----

TEST_F(ViewerWindow, XlsviewAnswersItsCommandLineAndShowsTheBookIn600By400) {
    using testing_support::run;
    EXPECT_EQ(run({XLSVIEW_PATH, "--help"}).status, 0);
    // The exit status tells the kinds of failure apart: 2 for a command line that is wrong in
    // itself, such as no book, a zoom below 20 or an unknown option, and 1 for a book or sheet
    // that cannot be shown.
    EXPECT_EQ(run({XLSVIEW_PATH}).status, 2);
    EXPECT_EQ(run({XLSVIEW_PATH, books->japanese, "--zoom", "10"}).status, 2);
    EXPECT_EQ(run({XLSVIEW_PATH, books->japanese, "--bogus"}).status, 2);
    EXPECT_EQ(run({XLSVIEW_PATH, books->japanese, "--sheet", "9"}).status, 1);
    EXPECT_EQ(run({XLSVIEW_PATH, books->japanese, "--formatted", "--sheet", "9"}).status, 1);
    const auto broken = run({XLSVIEW_PATH, books->broken});
    EXPECT_EQ(broken.status, 1);
    EXPECT_FALSE(broken.err.empty());

    // GLib wants an array of non-const strings that ends with a null pointer, hence the casts. The
    // strings belong to the constants and to books, which outlive the call.
    gchar* argv[] = {const_cast<gchar*>(XLSVIEW_PATH), const_cast<gchar*>(books->japanese.c_str()),
                     const_cast<gchar*>("--zoom"), const_cast<gchar*>("150"), const_cast<gchar*>("--formatted"),
                     nullptr};
    GPid pid = 0;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would see to the child's end itself, and the waitpid
    // below would have no child to wait for.
    ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr));
    std::string id;
    // The program needs time to start, so the search is repeated up to 100 times with 50 ms in
    // between, about 5 seconds and the time the searches take. xdotool prints one id a line, and
    // the first is used.
    for (int i = 0; i < 100 && id.empty(); ++i) {
        const auto found = run({"xdotool", "search", "--onlyvisible", "--name", "^Excel Vistrel Ver1\\.0$"});
        if (found.status == 0) id = found.out.substr(0, found.out.find('\n'));
        if (id.empty()) pump(50);
    }
    ASSERT_FALSE(id.empty());
    pump(300);
    const auto geometry = run({"xdotool", "getwindowgeometry", id});
    EXPECT_NE(geometry.out.find("Geometry: 600x400"), std::string::npos) << geometry.out;
    kill(pid, SIGTERM);
    int status = 0;
    // Collects the ended child, which would otherwise stay in the process table. The status is not
    // checked, because the signal ended the program.
    waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
}

}  // namespace
}  // namespace window_test
