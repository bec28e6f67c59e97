// The viewer control with windows: the _View functions keyed by widgets, the
// viewer widget placed from a GtkBuilder file, the separate viewer window of
// the calls with no window, drawing without a window, the property page.
#include <gtk/gtk.h>

#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WindowSupport.h"
#include "include/npvistrel.h"
#include "platform/drawing/CairoSurface.h"
#include "viewer/control/ViewFunctions.h"
#include "viewer/control/ViewerWindows.h"
#include "viewer/control/VistControl.h"
#include "viewer/window/ViewWindow.h"
#include "xlsqrb2.h"

using namespace window_test;
using testing_support::sjis;
using testing_support::TempDir;
using viewer::window::ViewWindow;

namespace {

class VistWindow : public ::testing::Test {
protected:
    void SetUp() override {
        book = dir.path("vist.xls");
        const int h = XM_Create97(book.c_str(), 2);
        ASSERT_GE(h, 0);
        XM_SheetName(h, 0, sjis("一覧").c_str());
        XM_WriteStr(h, 0, 0, 0, sjis("品名").c_str());
        XM_WriteStr(h, 0, 1, 0, sjis("数量").c_str());
        for (int r = 1; r < 12; ++r) {
            XM_WriteStr(h, 0, 0, r, sjis("りんご").c_str());
            XM_WriteInt(h, 0, 1, r, r * 7);
        }
        XM_WriteStr(h, 1, 0, 0, "second");
        ASSERT_EQ(XM_Close(h), 0);
    }
    void TearDown() override { XlsSetErrorNo(0); }

    // A top-level window at (0, 0) holding a GtkFixed.
    GtkWidget* fixedWindow(GtkWidget** fixed) {
        GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(w), 0, 0);
        gtk_window_set_default_size(GTK_WINDOW(w), 500, 360);
        *fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(w), *fixed);
        return w;
    }

    TempDir dir;
    std::string book;
};

TEST_F(VistWindow, ViewFunctionsWorkOnViewerWindowsOnly) {
    GtkWidget* fixed = nullptr;
    GtkWidget* top = fixedWindow(&fixed);
    const int before = control::componentLibraryCount();
    const XlsViewRect rect{10, 20, 410, 320};
    auto* viewer = static_cast<GtkWidget*>(_ViewCreateWnd(fixed, &rect, 7));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(control::componentLibraryCount(), before + 1);
    EXPECT_EQ(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(viewer), "control-id")), 7);
    gtk_widget_show_all(top);
    EXPECT_TRUE(waitFor([&] { return gtk_widget_get_mapped(viewer); }));
    GtkAllocation a;
    gtk_widget_get_allocation(viewer, &a);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 20);
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 300);

    control::VistControl* c = control::controlOfWindow(viewer);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(_ViewPutUrlName(viewer, book.c_str()), 1);
    EXPECT_TRUE(c->document().isOpen());
    EXPECT_EQ(_ViewPutZoom(viewer, 150), 1);
    EXPECT_EQ(c->get_Zoom(), 150);
    EXPECT_EQ(_ViewPutSheetNo(viewer, 1), 1);
    EXPECT_EQ(c->getSheetNo(), 1);
    EXPECT_EQ(_ViewPutModeGrid(viewer, 0), 1);
    EXPECT_FALSE(c->get_ModeGrid());

    // Not viewer windows: another widget, the parent, a destroyed viewer.
    GtkWidget* label = gtk_label_new("x");
    g_object_ref_sink(label);
    const int defaultZoom = control::defaultZoom();
    EXPECT_EQ(_ViewPutZoom(label, 150), 0);
    EXPECT_EQ(_ViewPutUrlName(fixed, book.c_str()), 0);
    EXPECT_EQ(_ViewPrint(label, 0, 0), 0);
    EXPECT_EQ(_ViewPreView(label, 0, 0, -1, -1), 0);
    EXPECT_EQ(_ViewSetPrint(label), 0);
    g_object_unref(label);
    gtk_widget_destroy(viewer);
    EXPECT_EQ(control::componentLibraryCount(), before);
    EXPECT_EQ(_ViewPutZoom(viewer, 150), 0);  // the stale pointer is only compared
    EXPECT_EQ(control::defaultZoom(), defaultZoom);
    // With no window only the default changes.
    EXPECT_EQ(_ViewPutZoom(nullptr, 130), 1);
    EXPECT_EQ(control::defaultZoom(), 130);
    _ViewPutZoom(nullptr, 100);
    gtk_widget_destroy(top);
}

TEST_F(VistWindow, BuilderFilePlacesAViewerThatShowsABook) {
    EXPECT_EQ(_ViewCreateClass(nullptr), 1);
    const int classes = control::viewClassCount();
    EXPECT_GE(classes, 1);
    const char* ui = R"(<interface>
  <object class="GtkWindow" id="window">
    <property name="default-width">420</property>
    <property name="default-height">260</property>
    <child>
      <object class="GtkBox">
        <property name="orientation">vertical</property>
        <child><object class="GtkLabel"><property name="label">Book</property></object></child>
        <child>
          <object class="ExcelVistrel1_0" id="viewer"/>
          <packing><property name="expand">True</property></packing>
        </child>
      </object>
    </child>
  </object>
</interface>)";
    GError* error = nullptr;
    GtkBuilder* builder = gtk_builder_new();
    ASSERT_TRUE(gtk_builder_add_from_string(builder, ui, -1, &error)) << (error ? error->message : "");
    GtkWidget* window = GTK_WIDGET(gtk_builder_get_object(builder, "window"));
    GtkWidget* viewer = GTK_WIDGET(gtk_builder_get_object(builder, "viewer"));
    ASSERT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(viewer, control::viewerWidgetType()));
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(viewer), "ExcelVistrel1_0");
    EXPECT_EQ(_ViewPutUrlName(viewer, book.c_str()), 1);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_widget_show_all(window);
    ViewWindow* view = ViewWindow::fromWidget(viewer);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->document().isOpen());
    EXPECT_TRUE(waitFor([&]() -> bool {
        GtkWidget* box = view->viewWidget();
        const viewer::Rect& invalid = view->invalidArea();
        return box && gtk_widget_get_mapped(box) && view->backingImage() &&
               (invalid.width() <= 0 || invalid.height() <= 0);
    }));
    pump(60);
    expectLooksLike(view->backingImage(), "builder-viewer.png");
    gtk_widget_destroy(window);
    g_object_unref(builder);
    EXPECT_EQ(_ViewPutZoom(viewer, 150), 0);
    EXPECT_EQ(_ViewReleaseClass(nullptr), 1);
    EXPECT_EQ(control::viewClassCount(), classes - 1);
}

// _ViewPreView with no window, after a name with no window: the book in the
// separate window of 600 x 400 at (0, 0), until it is closed.
TEST_F(VistWindow, PreviewWithoutAWindowShowsTheDefaultBook) {
    ASSERT_EQ(_ViewPutUrlName(nullptr, book.c_str()), 1);
    struct Seen {
        int x = -1, y = -1, width = 0, height = 0;
        bool open = false, looked = false;
    } seen;
    g_timeout_add(
        300,
        +[](gpointer data) -> gboolean {
            auto* s = static_cast<Seen*>(data);
            GList* tops = gtk_window_list_toplevels();
            for (GList* l = tops; l; l = l->next) {
                GtkWindow* w = GTK_WINDOW(l->data);
                const char* title = gtk_window_get_title(w);
                if (!title || std::string(title) != "Excel Vistrel Ver1.0" || !gtk_widget_get_mapped(GTK_WIDGET(w)))
                    continue;
                gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(w)), &s->x, &s->y);
                gtk_window_get_size(w, &s->width, &s->height);
                if (ViewWindow* v = ViewWindow::fromWidget(GTK_WIDGET(w))) s->open = v->document().isOpen();
                s->looked = true;
                gtk_widget_destroy(GTK_WIDGET(w));
                break;
            }
            g_list_free(tops);
            return s->looked ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
        },
        &seen);
    EXPECT_EQ(_ViewPreView(nullptr, 0, 0, -1, -1), 1);
    EXPECT_TRUE(seen.looked);
    EXPECT_EQ(seen.x, 0);
    EXPECT_EQ(seen.y, 0);
    EXPECT_EQ(seen.width, 600);
    EXPECT_EQ(seen.height, 400);
    EXPECT_TRUE(seen.open);
    _ViewPutUrlName(nullptr, "");
}

TEST_F(VistWindow, DrawingWithoutAWindowPaintsTheSheetIntoTheContainersDevice) {
    XlsAutoObject* object = control::VistControl::create();
    control::VistControl& c = *control::VistControl::fromObject(object);
    c.put_UrlName(book);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 360, 240);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    c.drawInto(cr, 20, 10, 320, 220);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    // Outside the bounds nothing is drawn.
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image));
    EXPECT_EQ(pixels[5 * 360 + 5] & 0xFFFFFF, 0xFFFFFFu);
    // The black frame along the bounds.
    const int stride = cairo_image_surface_get_stride(image) / 4;
    for (const auto& [x, y] : {std::pair{20, 10}, {339, 229}, {20, 229}, {339, 10}, {180, 229}})
        EXPECT_EQ(pixels[y * stride + x] & 0xFFFFFF, 0u) << x << "," << y;
    expectLooksLike(image, "windowless-viewer.png");
    cairo_surface_destroy(image);
    XlsAutoRelease(object);
}

TEST_F(VistWindow, PropertyPageSetsTheUrlName) {
    static std::string name;
    name = book;
    control::setUrlNamePageObserver(+[](GtkWidget* dialog) {
        g_idle_add(
            +[](gpointer d) -> gboolean {
                GtkWidget* dialog = GTK_WIDGET(d);
                GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
                GList* rows = gtk_container_get_children(GTK_CONTAINER(content));
                GList* items = gtk_container_get_children(GTK_CONTAINER(rows->data));
                for (GList* i = items; i; i = i->next)
                    if (GTK_IS_ENTRY(i->data)) gtk_entry_set_text(GTK_ENTRY(i->data), name.c_str());
                g_list_free(items);
                g_list_free(rows);
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
                return G_SOURCE_REMOVE;
            },
            dialog);
    });
    XlsAutoObject* object = control::VistControl::create();
    EXPECT_EQ(XlsAutoDoVerb(object, XLSAUTO_VERB_PROPERTIES), XLSAUTO_OK);
    control::VistControl& c = *control::VistControl::fromObject(object);
    EXPECT_TRUE(c.document().isOpen());
    EXPECT_EQ(c.urlName(), std::u16string(book.begin(), book.end()));
    control::setUrlNamePageObserver(nullptr);
    XlsAutoRelease(object);
}

}  // namespace
