#pragma once
// Helpers of the window tests: books written with the engine, a viewer
// window on the X server the tests run under (xvfb-run), the main loop run
// until something happened, screenshots and xdotool.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessagePresenter.h"
#include "viewer/Pictures.h"
#include "viewer/window/ViewerHost.h"

namespace window_test {

// Runs the main loop for a while.
void pump(int milliseconds = 30);
// Runs the main loop until the condition holds (true) or the time is up (false).
bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000);

// A top-level window of the size at (0, 0) whose content a host takes over.
struct TestWindow {
    TestWindow(int width, int height, viewer::window::MenuHost kind, bool menuBar, viewer::ViewerDocument* shared = nullptr);
    ~TestWindow();
    GtkWidget* window = nullptr;
    std::unique_ptr<viewer::window::ViewerHost> host;
    viewer::window::ViewWindow& view() { return host->window(); }
    // Shown, laid out and painted.
    bool ready();
    // The X id of the top-level window.
    unsigned long xid() const;
    // Root coordinates of a point of the view's widget.
    void rootPoint(int x, int y, int& rx, int& ry) const;
};

// Messages shown while it lives.
class RecordedMessages {
public:
    RecordedMessages();
    ~RecordedMessages();
    std::vector<std::pair<std::string, std::string>>& all();
};

// Picture helpers: the part of the screen, a PNG, the share of clearly differing pixels.
using testing_support::Picture;
using testing_support::differingShare;
using testing_support::loadPng;
Picture screenshot(int x, int y, int width, int height);
Picture copyOf(cairo_surface_t* image);
Picture crop(cairo_surface_t* image, const viewer::Rect& area);
// Compares with tests/fixtures/window/name (XLS_UPDATE_REFERENCES=1 writes it);
// the picture is also left in the test output folder for a look.
void expectLooksLike(cairo_surface_t* picture, const std::string& name, double tolerance = 0.02);

// Runs xdotool with the arguments; false when it failed.
bool xdotool(const std::vector<std::string>& args);

}  // namespace window_test
