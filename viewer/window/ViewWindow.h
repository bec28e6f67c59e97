#pragma once
// The window side of a SheetView on GTK 3: a widget that paints the sheet
// through the Cairo drawing surface and holds the five child controls
// (vertical and horizontal scroll bar 2811 and 2812, sheet button 2813,
// sheet-name box 2814, corner box 2815) along its right and bottom edges.
//
// The sheet is painted into a backing image that the widget shows; a scroll
// moves the pixels already there and paints only the strip it uncovers.
// Painting gives up when user input waits and finishes on the next frame.
//
// A host takes one of its GTK containers over with attach(); the view then
// fills it, and the container carries the view as object data named
// "instance->pdata". Commands that touch the control's properties go through
// the IExcelVist pointer given at construction.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/ViewerApi.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/DrawingSurface.h"
#include "viewer/render/SheetView.h"
#include "viewer/window/ExcelVist.h"
#include "viewer/window/ViewCanvas.h"
#include "viewer/window/ViewMenus.h"

namespace viewer::window {

// Control ids of the child windows.
enum ChildId : int {
    kVerticalBar = 2811,
    kHorizontalBar = 2812,
    kSheetButton = 2813,
    kSheetNameBox = 2814,
    kCornerBox = 2815,
};

// Scroll codes of the scroll bars.
enum ScrollCode : int {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kTop = 6,
    kBottom = 7,
};

// Width of the band holding the sheet button and the sheet-name box.
constexpr int kSheetNameWidth = 150;
// Name of the object data that carries the view on its host container.
constexpr const char* kViewDataName = "instance->pdata";

class NPVISTREL_API ViewWindow {
public:
    // The document and the control must outlive the view (or its widget).
    ViewWindow(ViewerDocument& document, IExcelVist* control);
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    // Takes the host container over. A child host loses "終了(&X)" from the
    // menus, a pop-up host (the separate viewer window) "別の画面を表示";
    // withMenuBar puts menu 4001 above the sheet. Signals the view does not
    // handle stay with the host's own handlers.
    void attach(GtkContainer* host, MenuHost kind, bool withMenuBar);
    // The view a host container (or the view's own widget) carries; null when none.
    static ViewWindow* fromWidget(GtkWidget* widget);
    // False before attach and after the widgets were destroyed.
    bool hasWindow() const { return box_ != nullptr; }

    SheetView& view() { return *view_; }
    ViewerDocument& document() { return *document_; }
    // Draws another document from now on (the host replaced its document);
    // zoom, grid mode and size stay.
    void setDocument(ViewerDocument& document);
    IExcelVist* control() const { return control_; }
    // The sheet shown (remembered while no book is open).
    int sheet() const { return sheet_; }

    GtkWidget* viewWidget() const { return box_; }
    GtkWidget* child(int id) const;
    GtkMenuShell* menuBar() const { return menuBar_ ? GTK_MENU_SHELL(menuBar_) : nullptr; }
    // Thickness of the scroll bars in pixels.
    int barThickness() const { return barSize_; }
    // Position and size a child gets at the current layout.
    GdkRectangle childPlace(int id) const;

    // ---- Operations ----
    void resize(int width, int height);
    // Extents, sheet name, whole view to be painted again, layout.
    void refresh();
    // Back to the top left and the sheet's extents, scroll bars to match.
    void reset();
    // A book was opened into the document (or closed): caches emptied, reset, refresh.
    void bookOpened();
    void scroll(bool vertical, int code, int thumb = 0);
    // False when the sheet does not exist in the open book.
    bool switchSheet(int sheet);
    // Lays out with a zoom (20..600) and repaints; the stored zoom is the control's.
    void applyZoom(int zoom);
    void setGridMode(bool on);
    // Runs a command of the menus, the sheet list or the children; false
    // for ids the view does not know.
    bool command(int id);
    // Page and arrow keys; false for other keys.
    bool keyDown(guint keyval);
    // "+" and "-"; false for other characters.
    bool character(gunichar c);
    // A left-button press at a time in milliseconds: two within the
    // double-click time and less than 10 pixels apart zoom in.
    void leftPress(guint32 time, int x, int y);

    // Menus as the user sees them (floating, the caller shows or sinks them).
    GtkWidget* buildContextMenu();
    // Null when no book is open.
    GtkWidget* buildSheetList();
    // Sheets per menu in the sheet list before "> その他".
    static int sheetsPerMenu();

    // Saves a copy of the open book to path, with the messages of a failure.
    void saveCopyTo(const std::string& path);
    // Opens the first file here and starts the program again for each further one.
    void openFiles(const std::vector<std::string>& paths);

    // ---- Painting ----
    void invalidate(const Rect& area);
    const Rect& invalidArea() const { return canvas_.invalidArea(); }
    // Paints what is invalid into the backing image; false when nothing was
    // to be painted or the paint gave way to input (the rest stays invalid).
    bool paintPending();
    cairo_surface_t* backingImage() const { return canvas_.image(); }

    // ---- Hooks for hosts and tests ----
    // Ends the window for "終了(&X)"; by default the top-level window is destroyed.
    void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }
    // Starts the program again for a further file; by default the program's own
    // executable with the path as its one argument, without a shell.
    void setLauncher(std::function<void(const std::string& path)> launcher) { launcher_ = std::move(launcher); }
    // Puts a surface of the caller's between the view and the backing image
    // for each paint (area is the part of the view being painted).
    using SurfaceWrapper = ViewCanvas::SurfaceWrapper;
    void setSurfaceWrapper(SurfaceWrapper wrapper) { wrapper_ = std::move(wrapper); }
    // Replaces the check for waiting input.
    void setInputPending(std::function<bool()> pending) { inputPending_ = std::move(pending); }
    // Called with every modal dialog just before it runs (tests answer it).
    static void setDialogObserver(std::function<void(GtkWidget* dialog)> observer);

    // For the widget's own handlers.
    struct Glue;

private:
    void makeView(ViewerDocument& document);
    void installHooks();
    void onLaidOut();
    void allocated(int width, int height);
    void placeChildren();
    int measureBar() const;
    void draw(cairo_t* cr);
    void widgetDestroyed();
    void updateScrollBars();
    void updateZoomItem();
    bool inputWaiting();
    void showSheetList();
    void showContextMenu(const GdkEvent* event);
    void zoomDialog();
    void chooseAndOpen();
    void chooseAndSave();
    void openHelp();
    void toggleGrid();
    void exitWindow();
    GtkWindow* toplevel() const;
    void schedulePaint();

    ViewerDocument* document_;
    IExcelVist* control_;
    std::unique_ptr<SheetView> view_;
    int sheet_ = 0;
    MenuHost kind_ = MenuHost::Child;

    GtkWidget* host_ = nullptr;  // the container taken over
    GtkWidget* box_ = nullptr;   // the view's own widget, inside the host
    GtkWidget* outer_ = nullptr; // box with the menu bar, when there is one
    GtkWidget* menuBar_ = nullptr;
    GtkWidget* vbar_ = nullptr;
    GtkWidget* hbar_ = nullptr;
    GtkWidget* sheetButton_ = nullptr;
    GtkWidget* nameFrame_ = nullptr;
    GtkWidget* nameLabel_ = nullptr;
    GtkWidget* corner_ = nullptr;
    GtkWidget* popup_ = nullptr;  // the last right-click menu or sheet list
    int barSize_ = 16;
    bool allocating_ = false;
    guint paintSource_ = 0;
    gulong hostDestroyHandler_ = 0;

    ViewCanvas canvas_;

    std::optional<guint32> lastPressTime_;
    int lastPressX_ = 0, lastPressY_ = 0;

    std::function<void()> exitHandler_;
    std::function<void(const std::string&)> launcher_;
    SurfaceWrapper wrapper_;
    std::function<bool()> inputPending_;
};

}  // namespace viewer::window
