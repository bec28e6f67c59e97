#include "WindowSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "TestSupport.h"
// Last: the X headers define names such as Status and None.
#include <gdk/gdkx.h>

namespace window_test {

void pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TestWindow::TestWindow(int width, int height, viewer::window::MenuHost kind, bool menuBar,
                       viewer::ViewerDocument* shared) {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    host = shared ? std::make_unique<viewer::window::ViewerHost>(*shared) : std::make_unique<viewer::window::ViewerHost>();
    host->setOwnerWindow(GTK_WINDOW(window));
    host->window().attach(GTK_CONTAINER(window), kind, menuBar);
    gtk_widget_show_all(window);
}

TestWindow::~TestWindow() {
    if (window) {
        gtk_widget_destroy(window);
        g_object_unref(window);
    }
    host.reset();
    pump(10);
}

bool TestWindow::ready() {
    return waitFor([this] {
        GtkWidget* box = view().viewWidget();
        if (!box || !gtk_widget_get_mapped(box)) return false;
        const viewer::Rect& invalid = view().invalidArea();
        return gtk_widget_get_allocated_width(box) == view().view().viewRect().right &&
               (invalid.width() <= 0 || invalid.height() <= 0);
    }) && (pump(60), true);
}

unsigned long TestWindow::xid() const { return GDK_WINDOW_XID(gtk_widget_get_window(window)); }

void TestWindow::rootPoint(int x, int y, int& rx, int& ry) const {
    gint ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(host->window().viewWidget()), &ox, &oy);
    rx = ox + x;
    ry = oy + y;
}

namespace {
class Recorder final : public platform::MessagePresenter {
public:
    explicit Recorder(std::vector<std::pair<std::string, std::string>>* out) : out_(out) {}
    void show(std::string_view title, std::string_view text) noexcept override {
        out_->emplace_back(std::string(title), std::string(text));
    }

private:
    std::vector<std::pair<std::string, std::string>>* out_;
};
std::vector<std::pair<std::string, std::string>> recorded;
}  // namespace

RecordedMessages::RecordedMessages() {
    recorded.clear();
    platform::setMessagePresenter(std::make_unique<Recorder>(&recorded));
}
RecordedMessages::~RecordedMessages() { platform::setMessagePresenter(nullptr); }
std::vector<std::pair<std::string, std::string>>& RecordedMessages::all() { return recorded; }

Picture screenshot(int x, int y, int width, int height) {
    pump(50);
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, x, y, width, height);
    Picture picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    if (!pixbuf) return picture;
    cairo_t* cr = cairo_create(picture.get());
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    g_object_unref(pixbuf);
    cairo_surface_flush(picture.get());
    return picture;
}

Picture copyOf(cairo_surface_t* image) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    Picture copy(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
    cairo_t* cr = cairo_create(copy.get());
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy.get());
    return copy;
}

Picture crop(cairo_surface_t* image, const viewer::Rect& area) {
    Picture part(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(area.width(), 1), std::max(area.height(), 1)),
                 cairo_surface_destroy);
    cairo_t* cr = cairo_create(part.get());
    cairo_set_source_surface(cr, image, -area.left, -area.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(part.get());
    return part;
}


void expectLooksLike(cairo_surface_t* picture, const std::string& name, double tolerance) {
    const std::string reference = std::string(XLS_TEST_FIXTURE_DIR) + "/window/" + name;
    const char* outDir = std::getenv("XLS_WINDOW_SHOTS");
    if (outDir && *outDir) {
        std::filesystem::create_directories(outDir);
        cairo_surface_write_to_png(picture, (std::string(outDir) + "/" + name).c_str());
    }
    if (const char* update = std::getenv("XLS_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        ASSERT_EQ(cairo_surface_write_to_png(picture, reference.c_str()), CAIRO_STATUS_SUCCESS);
        return;
    }
    Picture expected = loadPng(reference);
    ASSERT_TRUE(expected) << "no reference picture " << reference;
    EXPECT_LT(differingShare(picture, expected.get()), tolerance) << name;
}

bool xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::run(argv).status == 0;
}

}  // namespace window_test
