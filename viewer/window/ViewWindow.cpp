/*
 * Puts a sheet view into a GTK container and keeps widgets, view and document in step. Scroll
 * bars, keys, clicks and menu items end in scroll() or command(), which change the view or pass
 * the request to the control if there is one. The view reports back through hooks, which mark
 * parts of the canvas invalid and queue a draw; draw() then paints what is invalid into the canvas
 * image and copies the image to the widget. Waiting input can stop a paint, and an idle callback
 * takes it up again. The view exists from construction on, the widgets from attach() until GTK or
 * the destructor destroys them, so most methods test box_ first.
 */
#include "viewer/window/ViewWindow.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/CodePage.h"
#include "xlsqrb2.h"
#include "platform/DataDirectory.h"
#include "platform/MessagePresenter.h"
#include "platform/drawing/CairoSurface.h"

// ---- The view's widget: a fixed container with a window of its own whose
// children are placed by the view, not by their preferred sizes. ----

struct XlsViewBox {
    // Has to stay the first member: GObject treats a pointer to the box as a pointer to its parent
    // type.
    GtkFixed parent;
    // A plain back pointer, set in attach() and cleared when either side goes away. The class
    // functions test it before each use.
    viewer::window::ViewWindow* owner;
};
struct XlsViewBoxClass {
    GtkFixedClass parentClass;
};

// Defines xls_view_box_get_type() and xls_view_box_parent_class, and expects the class_init and
// init functions below under exactly these names.
G_DEFINE_TYPE(XlsViewBox, xls_view_box, GTK_TYPE_FIXED)

namespace viewer::window {

// The functions GTK calls for the box. Being nested in ViewWindow gives them access to its private
// members.
struct ViewWindow::Glue {
    static void allocate(GtkWidget* widget, GtkAllocation* allocation) {
        // Does not chain up to GtkFixed, which would give the children their preferred sizes. The
        // owner places them instead, in allocated().
        gtk_widget_set_allocation(widget, allocation);
        // The box has a GDK window of its own once it is realized, and that window must follow the
        // allocation by hand.
        if (gtk_widget_get_realized(widget) && gtk_widget_get_has_window(widget))
            gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                                   allocation->height);
        if (auto* owner = reinterpret_cast<XlsViewBox*>(widget)->owner)
            owner->allocated(allocation->width, allocation->height);
    }
    static gboolean draw(GtkWidget* widget, cairo_t* cr) {
        if (auto* owner = reinterpret_cast<XlsViewBox*>(widget)->owner) owner->draw(cr);
        // The sheet's picture is drawn first and the parent's draw second, so scroll bars, button
        // and boxes appear on top of it.
        return GTK_WIDGET_CLASS(xls_view_box_parent_class)->draw(widget, cr);
    }
};

}  // namespace viewer::window

static void xls_view_box_get_preferred_size(GtkWidget*, gint* minimum, gint* natural) {
    // Any size the host gives is fine; the view lays itself out in it.
    *minimum = 1;
    *natural = 100;
}

static void xls_view_box_class_init(XlsViewBoxClass* klass) {
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->size_allocate = viewer::window::ViewWindow::Glue::allocate;
    widget->draw = viewer::window::ViewWindow::Glue::draw;
    widget->get_preferred_width = xls_view_box_get_preferred_size;
    widget->get_preferred_height = xls_view_box_get_preferred_size;
}

static void xls_view_box_init(XlsViewBox* box) {
    // The box can be asked to draw or to take a size while it has no owner; null makes those
    // functions skip it.
    box->owner = nullptr;
    // GtkFixed has no window by default. With one, the box receives its own button and key events,
    // with coordinates counted from its corner.
    gtk_widget_set_has_window(GTK_WIDGET(box), TRUE);
    gtk_widget_set_can_focus(GTK_WIDGET(box), TRUE);
    gtk_widget_add_events(GTK_WIDGET(box), GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);
}

namespace viewer::window {

namespace {

constexpr int kScreenDpi = 96;

// Held in a function so that it is constructed at its first use. One observer serves the dialogs
// of all windows in the process.
std::function<void(GtkWidget*)>& dialogObserver() {
    static std::function<void(GtkWidget*)> observer;
    return observer;
}

int runDialog(GtkDialog* dialog) {
    // Called before gtk_dialog_run, which blocks in a nested main loop until there is a response;
    // an observer can thus inspect the dialog or arrange its answer beforehand.
    if (dialogObserver()) dialogObserver()(GTK_WIDGET(dialog));
    return gtk_dialog_run(dialog);
}

// One style for the sheet button and the sheet-name box: the small font, no
// padding so that they fit into the scroll bars' thickness.
void applySmallStyle(GtkWidget* widget) {
    // The provider is made at the first call and shared by all widgets styled here; it stays for
    // the life of the process.
    static GtkCssProvider* provider = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p,
                                        ".xlsview-small { font: 12px \"IPAPGothic\", sans-serif; padding: 0; "
                                        "min-height: 0; min-width: 0; margin: 0; }\n"
                                        ".xlsview-corner { background-color: #c0c0c0; }\n"
                                        "frame.xlsview-namebox { background-color: #c0c0c0; }\n",
                                        -1, nullptr);
        return p;
    }();
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_class(context, "xlsview-small");
}

void markChild(GtkWidget* widget, int id) {
    g_object_set_data(G_OBJECT(widget), "control-id", GINT_TO_POINTER(id));
    gtk_widget_set_name(widget, std::to_string(id).c_str());
}

// GTK's scroll types as the scroll codes of the view.
std::optional<int> scrollCode(GtkScrollType type) {
    switch (type) {
        case GTK_SCROLL_STEP_BACKWARD:
        case GTK_SCROLL_STEP_UP:
        case GTK_SCROLL_STEP_LEFT:
            return kLineUp;
        case GTK_SCROLL_STEP_FORWARD:
        case GTK_SCROLL_STEP_DOWN:
        case GTK_SCROLL_STEP_RIGHT:
            return kLineDown;
        case GTK_SCROLL_PAGE_BACKWARD:
        case GTK_SCROLL_PAGE_UP:
        case GTK_SCROLL_PAGE_LEFT:
            return kPageUp;
        case GTK_SCROLL_PAGE_FORWARD:
        case GTK_SCROLL_PAGE_DOWN:
        case GTK_SCROLL_PAGE_RIGHT:
            return kPageDown;
        // Dragging the thumb arrives as a jump; the value GTK sends along becomes the thumb
        // position in scroll().
        case GTK_SCROLL_JUMP:
            return kThumbTrack;
        case GTK_SCROLL_START:
            return kTop;
        case GTK_SCROLL_END:
            return kBottom;
        // Types without a code give no value, and the scroll bar's handler then leaves the view
        // where it is.
        default:
            return std::nullopt;
    }
}

std::string withXlsExtension(std::string path) {
    // Looks at the file name alone, so a dot in a folder does not count: "/data.d/report" becomes
    // "/data.d/report.xls", while "report.txt" stays as it is.
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.find('.') == std::string::npos) path += ".xls";
    return path;
}

GtkFileFilter* excelFilter() {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Excelﾌｧｲﾙ");
    // Windows matches "*.XLS" ignoring case.
    gtk_file_filter_add_pattern(filter, "*.[xX][lL][sS]");
    return filter;
}

}  // namespace

void ViewWindow::setDialogObserver(std::function<void(GtkWidget* dialog)> observer) {
    dialogObserver() = std::move(observer);
}

// Document and control are kept as plain pointers and not deleted here, so the document has to
// outlive this object or be replaced through setDocument(). The control may be null. The view is
// made at once, which lets layout and scrolling work before attach().
ViewWindow::ViewWindow(ViewerDocument& document, IExcelVist* control) : document_(&document), control_(control) {
    makeView(document);
}

ViewWindow::~ViewWindow() {
    // The idle callback holds a pointer to this object and must not run after it is gone.
    if (paintSource_) g_source_remove(paintSource_);
    paintSource_ = 0;
    if (popup_) gtk_widget_destroy(popup_);
    popup_ = nullptr;
    if (host_) {
        // The host may live on, so its handler, which points to this object, is taken off. The
        // host's entry is cleared only if it still names this window, since another one may have
        // replaced it.
        if (hostDestroyHandler_) g_signal_handler_disconnect(host_, hostDestroyHandler_);
        if (g_object_get_data(G_OBJECT(host_), kViewDataName) == this)
            g_object_set_data(G_OBJECT(host_), kViewDataName, nullptr);
    }
    if (box_) {
        // Owner and box_ are cleared before the widgets go, so neither allocate nor draw reaches
        // this object any more. Destroying the box still runs widgetDestroyed(), which finds box_
        // null; the view and canvas it uses are alive until the destructor's body ends.
        reinterpret_cast<XlsViewBox*>(box_)->owner = nullptr;
        GtkWidget* top = outer_ ? outer_ : box_;
        box_ = nullptr;
        gtk_widget_destroy(top);
    }
}

void ViewWindow::makeView(ViewerDocument& document) {
    // The old view is held until the end of the function, because its grid mode, rectangle and
    // zoom are carried over to the new one.
    std::unique_ptr<SheetView> old = std::move(view_);
    document_ = &document;
    view_ = std::make_unique<SheetView>(document);
    view_->setResolution(kScreenDpi);
    if (old) {
        view_->setGridMode(old->gridMode());
        view_->setViewRect(old->viewRect());
        view_->layout(old->zoom());
    }
    // Installed after the old zoom has been applied, so that layout does not call back yet; the
    // layout that follows runs with the hooks in place and gets the new view shown.
    installHooks();
    view_->layout(0);
}

void ViewWindow::setDocument(ViewerDocument& document) {
    makeView(document);
    bookOpened();
}

void ViewWindow::installHooks() {
    SheetWindowHooks& hooks = view_->windowHooks();
    // Run again whenever box_ or the view changes, as these two values are copied at the time of
    // the call. Without a box there are no scroll bars, and their thickness is 0.
    hooks.hasWindow = box_ != nullptr;
    hooks.scrollBarThickness = box_ ? barSize_ : 0;
    hooks.laidOut = [this] { onLaidOut(); };
    hooks.zoomChanged = [this](int) { updateZoomItem(); };
    // Called when a paint stops for input. It keeps the unpainted area invalid, so that
    // paintPending() finds it and schedules another attempt.
    hooks.invalidate = [this](const Rect& area) { canvas_.noteInterrupted(area); };
}

// ---- Taking a container over ----

void ViewWindow::attach(GtkContainer* host, MenuHost kind, bool withMenuBar) {
    // A window holds one box at a time; a second call while it exists changes nothing.
    if (box_ || !host) return;
    kind_ = kind;
    host_ = GTK_WIDGET(host);
    // The same name is set on the host and on the box, so fromWidget() finds this window from
    // either.
    g_object_set_data(G_OBJECT(host_), kViewDataName, this);

    box_ = GTK_WIDGET(g_object_new(xls_view_box_get_type(), nullptr));
    reinterpret_cast<XlsViewBox*>(box_)->owner = this;
    g_object_set_data(G_OBJECT(box_), kViewDataName, this);

    if (withMenuBar) {
        outer_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        menuBar_ = gtk_menu_bar_new();
        // With a control its grid setting counts, otherwise the view's own. The same choice is
        // made for the context menu and in toggleGrid().
        MenuState state{kind, view_->zoom(), control_ ? control_->get_ModeGrid() : view_->gridMode()};
        fillMenu4001(GTK_MENU_SHELL(menuBar_), state, [this](int id) { command(id); });
        gtk_box_pack_start(GTK_BOX(outer_), menuBar_, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(outer_), box_, TRUE, TRUE, 0);
        gtk_container_add(host, outer_);
    } else {
        gtk_container_add(host, box_);
    }

    // The children.
    vbar_ = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, gtk_adjustment_new(0, 0, 1, 1, 1, 1));
    hbar_ = gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, gtk_adjustment_new(0, 0, 1, 1, 1, 1));
    sheetButton_ = gtk_button_new_with_label("▼");
    gtk_widget_set_can_focus(sheetButton_, FALSE);
    nameFrame_ = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(nameFrame_), GTK_SHADOW_IN);
    nameLabel_ = gtk_label_new("Sheet1");
    gtk_label_set_xalign(GTK_LABEL(nameLabel_), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(nameLabel_), 0.5f);
    gtk_label_set_ellipsize(GTK_LABEL(nameLabel_), PANGO_ELLIPSIZE_END);
    gtk_container_add(GTK_CONTAINER(nameFrame_), nameLabel_);
    corner_ = gtk_drawing_area_new();
    gtk_widget_set_can_focus(corner_, TRUE);
    gtk_widget_add_events(corner_, GDK_KEY_PRESS_MASK | GDK_BUTTON_PRESS_MASK);
    applySmallStyle(sheetButton_);
    applySmallStyle(nameLabel_);
    gtk_style_context_add_class(gtk_widget_get_style_context(corner_), "xlsview-corner");
    // The box hides the sheet beneath it.
    applySmallStyle(nameFrame_);
    gtk_style_context_add_class(gtk_widget_get_style_context(nameFrame_), "xlsview-namebox");
    applySmallStyle(corner_);
    markChild(vbar_, kVerticalBar);
    markChild(hbar_, kHorizontalBar);
    markChild(sheetButton_, kSheetButton);
    markChild(nameFrame_, kSheetNameBox);
    markChild(corner_, kCornerBox);
    // The position 0, 0 is a placeholder; placeChildren() gives the real places once the box has a
    // size.
    for (GtkWidget* child : {vbar_, hbar_, sheetButton_, nameFrame_, corner_})
        gtk_fixed_put(GTK_FIXED(box_), child, 0, 0);

    // Has to come after the children are made and styled, since it asks them for their sizes, and
    // before installHooks() below, which hands the result to the view.
    barSize_ = measureBar();

    // Scroll bars report their scroll codes; the view moves them itself.
    auto onChange = +[](GtkRange* range, GtkScrollType type, gdouble value, gpointer data) -> gboolean {
        auto* self = static_cast<ViewWindow*>(data);
        std::optional<int> code = scrollCode(type);
        // The value is a fraction while dragging and is rounded to the nearest row or column: 6.4
        // gives 6 and 6.5 gives 7.
        if (code) self->scroll(GTK_WIDGET(range) == self->vbar_, *code, int(value + 0.5));
        // TRUE keeps GTK from moving the bar itself. It moves when scroll() sets its adjustment,
        // and so stays on whole rows and columns within the sheet.
        return TRUE;
    };
    g_signal_connect(vbar_, "change-value", G_CALLBACK(onChange), this);
    g_signal_connect(hbar_, "change-value", G_CALLBACK(onChange), this);
    g_signal_connect(sheetButton_, "clicked",
                     G_CALLBACK(+[](GtkButton*, gpointer data) { static_cast<ViewWindow*>(data)->command(kSheetButton); }),
                     this);

    // The corner box is grey and hands its keys to the view.
    g_signal_connect(corner_, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t* cr, gpointer) -> gboolean {
                         cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
                         cairo_paint(cr);
                         // The focus ring is drawn here because the corner holds the keyboard
                         // focus for the whole view: a left press on the sheet passes the focus to
                         // it.
                         if (gtk_widget_has_focus(w)) {
                             GtkStyleContext* context = gtk_widget_get_style_context(w);
                             gtk_render_focus(context, cr, 1, 1, gtk_widget_get_allocated_width(w) - 2,
                                              gtk_widget_get_allocated_height(w) - 2);
                         }
                         return TRUE;
                     }),
                     nullptr);
    // Shared by the corner and the box, so keys work whichever has the focus. Movement keys are
    // tried first, then the character the key produces; a key with neither returns FALSE and goes
    // on to GTK's other handlers.
    auto onKey = +[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
        auto* self = static_cast<ViewWindow*>(data);
        if (self->keyDown(event->keyval)) return TRUE;
        const gunichar c = gdk_keyval_to_unicode(event->keyval);
        return c && self->character(c);
    };
    g_signal_connect(corner_, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(box_, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(corner_, "button-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventButton*, gpointer) -> gboolean {
                         gtk_widget_grab_focus(w);
                         return TRUE;
                     }),
                     nullptr);

    g_signal_connect(box_, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                         auto* self = static_cast<ViewWindow*>(data);
                         if (event->type != GDK_BUTTON_PRESS) return FALSE;  // our own double-click rule
                         if (event->button == GDK_BUTTON_PRIMARY) {
                             if (self->corner_) gtk_widget_grab_focus(self->corner_);
                             self->leftPress(event->time, int(event->x), int(event->y));
                             return TRUE;
                         }
                         if (event->button == GDK_BUTTON_SECONDARY) {
                             self->showContextMenu(reinterpret_cast<GdkEvent*>(event));
                             return TRUE;
                         }
                         return FALSE;
                     }),
                     this);
    g_signal_connect(box_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         static_cast<ViewWindow*>(data)->widgetDestroyed();
                     }),
                     this);
    // The host may be destroyed before this object. Handler id and pointer are then cleared, so
    // that the destructor does not touch a dead widget.
    hostDestroyHandler_ = g_signal_connect(host_, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                                               auto* self = static_cast<ViewWindow*>(data);
                                               if (g_object_get_data(G_OBJECT(w), kViewDataName) == self)
                                                   g_object_set_data(G_OBJECT(w), kViewDataName, nullptr);
                                               self->hostDestroyHandler_ = 0;
                                               self->host_ = nullptr;
                                           }),
                                           this);

    // Repeated now that box_ and barSize_ are set; the hooks from the constructor still say that
    // there is no window.
    installHooks();
    // Until the host gives a size, the view is 500 x 500.
    GtkAllocation allocation;
    gtk_widget_get_allocation(host_, &allocation);
    // A widget that has not been given a size yet reports 1 x 1, which must not be taken for a
    // real one.
    const bool sized = gtk_widget_get_realized(host_) && allocation.width > 1 && allocation.height > 1;
    view_->setViewRect({0, 0, sized ? allocation.width : 500, sized ? allocation.height : 500});
    reset();
    refresh();
    if (outer_) gtk_widget_show_all(outer_);
    else gtk_widget_show_all(box_);
}

ViewWindow* ViewWindow::fromWidget(GtkWidget* widget) {
    if (!widget) return nullptr;
    return static_cast<ViewWindow*>(g_object_get_data(G_OBJECT(widget), kViewDataName));
}

// Runs when GTK destroys the box, for instance along with its toplevel, while this object lives
// on. The children die with the box, so all widget pointers are cleared together; view and
// document stay usable without a window.
void ViewWindow::widgetDestroyed() {
    if (paintSource_) g_source_remove(paintSource_);
    paintSource_ = 0;
    if (popup_) gtk_widget_destroy(popup_);
    popup_ = nullptr;
    if (box_) reinterpret_cast<XlsViewBox*>(box_)->owner = nullptr;
    box_ = outer_ = menuBar_ = vbar_ = hbar_ = sheetButton_ = nameFrame_ = nameLabel_ = corner_ = nullptr;
    canvas_.drop();
    installHooks();  // no window any more
}

GtkWidget* ViewWindow::child(int id) const {
    switch (id) {
        case kVerticalBar: return vbar_;
        case kHorizontalBar: return hbar_;
        case kSheetButton: return sheetButton_;
        case kSheetNameBox: return nameFrame_;
        case kCornerBox: return corner_;
        default: return nullptr;
    }
}

GtkWindow* ViewWindow::toplevel() const {
    // Without a box there is no parent window, and dialogs are then opened without one.
    if (!box_) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(box_);
    // gtk_widget_get_toplevel returns the topmost ancestor even when that is no window, so both
    // properties are tested before the cast.
    return gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// ---- Layout ----

GdkRectangle ViewWindow::childPlace(int id) const {
    // The bars lie along the right and bottom edges, one pixel inside. In a view 500 wide with
    // bars of 16, the vertical bar starts at 500 - 16 - 1 = 483. Along the bottom, from the left
    // edge of the cells, come the button, the name box up to kSheetNameWidth, the horizontal bar
    // and the corner.
    const Rect v = view_->viewRect();
    const Rect cells = view_->cellsRect();
    const int s = barSize_;
    GdkRectangle r{0, 0, 0, 0};
    switch (id) {
        case kVerticalBar: r = {v.right - s - 1, cells.top, s, v.bottom - cells.top - s}; break;
        case kHorizontalBar: {
            const int x = cells.left + kSheetNameWidth;
            r = {x, v.bottom - s - 1, v.right - x - s, s};
            break;
        }
        case kSheetButton: r = {cells.left, v.bottom - s - 1, s, s}; break;
        case kSheetNameBox: r = {cells.left + s, v.bottom - s - 1, kSheetNameWidth - s, s}; break;
        case kCornerBox: r = {v.right - s - 1, v.bottom - s - 1, s, s}; break;
        default: break;
    }
    return r;
}

void ViewWindow::placeChildren() {
    // Relies on kVerticalBar being the lowest and kCornerBox the highest of the five ids. An id in
    // between without a child is skipped.
    for (int id = kVerticalBar; id <= kCornerBox; ++id) {
        GtkWidget* w = child(id);
        if (!w) continue;
        GdkRectangle place = childPlace(id);
        GtkRequisition minimum;
        // GTK expects a widget to be asked for its size before it is allocated one, and warns
        // otherwise, so this call is needed even where the minimum makes no difference.
        gtk_widget_get_preferred_size(w, &minimum, nullptr);
        // A window too small for a child squeezes it no further than GTK allows.
        place.width = std::max(place.width, std::max(minimum.width, 1));
        place.height = std::max(place.height, std::max(minimum.height, 1));
        gtk_widget_size_allocate(w, &place);
    }
}

int ViewWindow::measureBar() const {
    // The theme's scroll-bar thickness, grown where the sheet button or the
    // sheet-name box would not fit into it.
    int size = 8;
    // Raises size to a widget's minimum in one direction. With bars of 14 and a button 17 high the
    // result is 17. The button is measured both ways because it is placed as a square.
    auto grow = [&](GtkWidget* w, GtkOrientation orientation) {
        if (!w) return;
        int minimum = 0, natural = 0;
        if (orientation == GTK_ORIENTATION_HORIZONTAL)
            gtk_widget_get_preferred_width(w, &minimum, &natural);
        else
            gtk_widget_get_preferred_height(w, &minimum, &natural);
        size = std::max(size, minimum);
    };
    grow(vbar_, GTK_ORIENTATION_HORIZONTAL);
    grow(hbar_, GTK_ORIENTATION_VERTICAL);
    grow(sheetButton_, GTK_ORIENTATION_VERTICAL);
    grow(sheetButton_, GTK_ORIENTATION_HORIZONTAL);
    grow(nameFrame_, GTK_ORIENTATION_VERTICAL);
    return size;
}

void ViewWindow::allocated(int width, int height) {
    // Tells onLaidOut() that an allocation is under way. Queueing another one from inside it would
    // make the layout start over again and again.
    allocating_ = true;
    const int bar = measureBar();
    // The thickness can change with the theme or its fonts. The view has to know it before it lays
    // itself out, since the cells share the space with the bars.
    if (bar != barSize_) {
        barSize_ = bar;
        view_->windowHooks().scrollBarThickness = bar;
        view_->layout(0);
    }
    const Rect& v = view_->viewRect();
    // An unchanged size keeps the image and what is already painted in it. The test for a missing
    // image makes the first allocation create one even if the size matches the rectangle set in
    // attach().
    if (v.right != width || v.bottom != height || v.left != 0 || v.top != 0 || !canvas_.image()) resize(width, height);
    // Comes last because the places depend on cellsRect(), which the layout may just have changed.
    placeChildren();
    allocating_ = false;
}

void ViewWindow::resize(int width, int height) {
    // A width or height of 0 or less is raised to 1, so that image and layout have something to
    // work with.
    width = std::max(width, 1);
    height = std::max(height, 1);
    view_->setViewRect({0, 0, width, height});
    if (box_) canvas_.resize(width, height);
    view_->layout(0);
}

void ViewWindow::onLaidOut() {
    canvas_.invalidate(view_->viewRect());
    if (!box_) return;
    // The scroll bars and boxes follow the cells area, so a new layout needs a new allocation to
    // move them.
    if (!allocating_) gtk_widget_queue_allocate(box_);
    gtk_widget_queue_draw(box_);
}

void ViewWindow::updateZoomItem() {
    // The menu bar stays up while the zoom changes, so its entry is rewritten in place. Context
    // menus are built anew each time and need no update.
    if (!menuBar_) return;
    if (GtkWidget* item = findMenuItem(GTK_MENU_SHELL(menuBar_), kCmdZoomDialog)) {
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", view_->zoom());
        gtk_menu_item_set_label(GTK_MENU_ITEM(item), text);
    }
}

void ViewWindow::updateScrollBars() {
    auto set = [](GtkWidget* bar, int count, int position) {
        if (!bar) return;
        // Setting the adjustment does not emit "change-value", which GTK reserves for the user's
        // actions, so this does not lead back into scroll(). With 100 rows the value can run from
        // 0 to 99; an empty sheet gets an upper bound of 1.
        GtkAdjustment* a = gtk_range_get_adjustment(GTK_RANGE(bar));
        // Range 0 to count - 1 with a page of 1: the upper bound is count.
        gtk_adjustment_configure(a, position, 0, std::max(count, 1), 1, 1, 1);
        // Visible always; disabled when there is nothing to scroll.
        gtk_widget_set_sensitive(bar, count > 1);
    };
    set(vbar_, view_->rowCount(), view_->firstRow());
    set(hbar_, view_->columnCount(), view_->firstColumn());
}

void ViewWindow::refresh() {
    if (box_) {
        canvas_.invalidate(view_->viewRect());
        std::string name;
        // The name comes in the text encoding of the document library, while GTK labels take
        // UTF-8.
        document_->getSheetName(document_->currentSheet, name);
        if (nameLabel_) gtk_label_set_text(GTK_LABEL(nameLabel_), platform::textToUtf8(name, XE_GetTextEncoding()).c_str());
        gtk_widget_queue_draw(box_);
    }
    view_->layout(0);
}

void ViewWindow::reset() {
    // The view is told first, because the scroll bars read its row and column counts and its first
    // cell.
    view_->sheetChanged();
    updateScrollBars();
}

void ViewWindow::bookOpened() {
    view_->bookOpened();
    // With no book open the wanted sheet number is kept; with one open, the document's current
    // sheet takes its place.
    sheet_ = document_->isOpen() ? document_->currentSheet : sheet_;
    updateScrollBars();
    refresh();
}

// ---- Scrolling ----

void ViewWindow::scroll(bool vertical, int code, int thumb) {
    SheetView& v = *view_;
    const int first = vertical ? v.firstRow() : v.firstColumn();
    const int next = scrollTarget(v, vertical, code, thumb);
    // At the edge of the sheet the target equals the current position, and neither bar nor picture
    // is touched.
    if (next == first) return;
    if (GtkWidget* bar = vertical ? vbar_ : hbar_)
        gtk_adjustment_set_value(gtk_range_get_adjustment(GTK_RANGE(bar)), next);
    if (vertical)
        v.setFirstCell(v.firstColumn(), next);
    else
        v.setFirstCell(next, v.firstRow());
    // Without a box or an image there are no pixels to move. The new position is kept and the
    // whole view is marked for the next paint.
    if (!box_ || !canvas_.image()) {
        canvas_.invalidate(v.viewRect());
        return;
    }
    // Needs the old first row or column, read before setFirstCell(), to work out how far the
    // painted pixels move.
    canvas_.scrolled(v, vertical, first);
    // At once, not at the next frame.
    paintPending();
    gtk_widget_queue_draw(box_);
}

// ---- Painting ----

void ViewWindow::invalidate(const Rect& area) {
    canvas_.invalidate(area);
    if (box_) gtk_widget_queue_draw(box_);
}

void ViewWindow::schedulePaint() {
    // One callback at a time is enough; a set id means that a repaint is already on its way.
    if (!box_ || paintSource_) return;
    // After the input that stopped a paint has been handled.
    paintSource_ = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE,
                                   +[](gpointer data) -> gboolean {
                                       auto* self = static_cast<ViewWindow*>(data);
                                       // Cleared first: the source ends with this call, so its id
                                       // must not be removed later, and draw() does not paint
                                       // while the id is set.
                                       self->paintSource_ = 0;
                                       if (self->box_) gtk_widget_queue_draw(self->box_);
                                       return G_SOURCE_REMOVE;
                                   },
                                   this, nullptr);
}

bool ViewWindow::inputWaiting() {
    // A test or host can supply its own answer, which then replaces the look at the event queues.
    if (inputPending_) return inputPending_();
    if (!box_) return false;
    GdkDisplay* display = gtk_widget_get_display(box_);
    // GDK's own queue comes first, as events already taken from the X server are no longer found
    // by the search below. The peeked event is a copy and has to be freed.
    if (GdkEvent* event = gdk_display_peek_event(display)) {
        const GdkEventType type = event->type;
        gdk_event_free(event);
        if (type == GDK_KEY_PRESS || type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE || type == GDK_SCROLL)
            return true;
    }
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) {
        // Looks through the queue without taking anything out of it.
        Display* x = GDK_DISPLAY_XDISPLAY(display);
        bool found = false;
        XEvent event;
        XCheckIfEvent(
            x, &event,
            [](Display*, XEvent* e, XPointer arg) -> Bool {
                // With XInput 2, keys and buttons arrive as generic events, and the real type is
                // in the cookie; the core types are tested for the other case.
                bool input = e->type == KeyPress || e->type == ButtonPress || e->type == ButtonRelease;
                if (e->type == GenericEvent) {
                    const int t = e->xcookie.evtype;
                    input = t == XI_KeyPress || t == XI_ButtonPress || t == XI_ButtonRelease;
                }
                if (input) *reinterpret_cast<bool*>(arg) = true;
                // False for every event makes XCheckIfEvent look through the whole queue and
                // remove nothing. The answer therefore comes back through found, not through the
                // return value.
                return False;
            },
            reinterpret_cast<XPointer>(&found));
        return found;
    }
#endif
    return false;
}

bool ViewWindow::paintPending() {
    const bool done = canvas_.paint(*view_, [this] { return inputWaiting(); }, wrapper_);
    const Rect& left = canvas_.invalidArea();
    // paint() also returns false when there was nothing to do, so the remaining area decides
    // whether another attempt is needed.
    if (!done && left.width() > 0 && left.height() > 0) schedulePaint();
    return done;
}

void ViewWindow::draw(cairo_t* cr) {
    const Rect& invalid = canvas_.invalidArea();
    // While an idle repaint is pending, the image is shown as it stands, unfinished parts
    // included. Painting here would delay the very input the last paint gave way to.
    if (invalid.width() > 0 && invalid.height() > 0 && !paintSource_) paintPending();
    if (!canvas_.image()) return;
    cairo_save(cr);
    cairo_set_source_surface(cr, canvas_.image(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// ---- Sheets, zoom, grid ----

bool ViewWindow::switchSheet(int sheet) {
    if (sheet == sheet_) return true;
    // Without a book the number is just remembered, and no range can be checked yet.
    if (!document_->isOpen()) {
        sheet_ = sheet;
        return true;
    }
    if (sheet < 0 || sheet >= document_->sheetCount()) return false;
    // selectSheet() takes no argument, so the number has to be in the document first. reset() then
    // tells the view and the bars about the new sheet, and refresh() shows its name and lays it
    // out.
    document_->currentSheet = sheet;
    document_->selectSheet();
    reset();
    sheet_ = sheet;
    refresh();
    return true;
}

void ViewWindow::applyZoom(int zoom) {
    // Values outside the range are ignored, not clamped: 20 and 600 are accepted, 19 and 601
    // change nothing. The 0 that zoomDialog() gives for unreadable text is dropped here too.
    if (zoom < 20 || zoom > 600) return;
    view_->layout(zoom);
}

void ViewWindow::setGridMode(bool on) {
    view_->setGridMode(on);
    refresh();
}

void ViewWindow::toggleGrid() {
    const bool grid = control_ ? control_->get_ModeGrid() : view_->gridMode();
    if (control_)
        control_->put_ModeGrid(!grid);
    else
        setGridMode(!grid);
    // The switch may come from the context menu, so the mark in the menu bar is brought into line.
    // setMenuCheck() does that without running the command, which would switch the grid back.
    if (menuBar_) setMenuCheck(findMenuItem(GTK_MENU_SHELL(menuBar_), kCmdGrid), !grid);
}

// ---- Input ----

bool ViewWindow::keyDown(guint keyval) {
    // Keys of the number pad count like the others. The page keys move vertically; the return
    // value tells the key handler whether to stop there.
    switch (keyval) {
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up: scroll(true, kPageUp); return true;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down: scroll(true, kPageDown); return true;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up: scroll(true, kLineUp); return true;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down: scroll(true, kLineDown); return true;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left: scroll(false, kLineUp); return true;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right: scroll(false, kLineDown); return true;
        default: return false;
    }
}

bool ViewWindow::character(gunichar c) {
    // Tests the character and not the key, so plus and minus work wherever the keyboard layout has
    // them.
    if (c == '+') return command(kCmdZoomIn);
    if (c == '-') return command(kCmdZoomOut);
    return false;
}

void ViewWindow::leftPress(guint32 time, int x, int y) {
    gint doubleClick = 400;
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_get(settings, "gtk-double-click-time", &doubleClick, nullptr);
    // The difference is unsigned and stays right when the clock wraps: a press at 4294967200 and
    // one at 104 are 200 ms apart. The second press must also lie less than 10 pixels away in both
    // directions.
    if (lastPressTime_ && time - *lastPressTime_ < guint32(doubleClick) && std::abs(x - lastPressX_) < 10 &&
        std::abs(y - lastPressY_) < 10) {
        // Forgetting the press makes a third quick click start a new pair and not zoom again.
        lastPressTime_.reset();
        command(kCmdZoomIn);
        return;
    }
    lastPressTime_ = time;
    lastPressX_ = x;
    lastPressY_ = y;
}

// ---- Commands ----

bool ViewWindow::command(int id) {
    // Sheets share the id space with the commands: 203 is the sheet with index 3. The return value
    // of command() says that the id is known, not that something was changed.
    if (id >= kCmdFirstSheet && id <= kCmdLastSheet) {
        switchSheet(id - kCmdFirstSheet);
        return true;
    }
    switch (id) {
        case kCmdSheetButton: showSheetList(); return true;
        case kCmdSave: chooseAndSave(); return true;
        case kCmdExit: exitWindow(); return true;
        case kCmdHelp: openHelp(); return true;
        case kCmdAbout:
            if (control_) control_->About();
            return true;
        case kCmdZoomIn:
            // Zooms in steps of 10 while the result stays within 600: 590 goes to 600, and 591
            // stays because 591 + 9 is not below 600.
            if (view_->zoom() + 9 < 600) applyZoom(view_->zoom() + 10);
            return true;
        case kCmdZoomOut:
            // The same at the lower end: 30 goes to 20, while 29 stays because 29 - 9 is not above
            // 20.
            if (view_->zoom() - 9 > 20) applyZoom(view_->zoom() - 10);
            return true;
        case kCmdOpen: chooseAndOpen(); return true;
        case kCmdPrint:
            if (control_) control_->DoPrint(-1, -1);
            return true;
        case kCmdPrinterSetup:
            if (control_) control_->get_SetPrint();
            return true;
        case kCmdZoomDialog: zoomDialog(); return true;
        case kCmdAnotherWindow:
            if (control_) control_->PreView(0, 0, 0, 0);
            return true;
        case kCmdGrid: toggleGrid(); return true;
        default: return false;
    }
}

void ViewWindow::exitWindow() {
    // A handler replaces the default way of closing altogether.
    if (exitHandler_) {
        exitHandler_();
        return;
    }
    if (GtkWindow* top = toplevel()) {
        // A dialog gets a response and is not destroyed, so that a gtk_dialog_run waiting on it
        // returns in the ordinary way and its caller can clean up.
        if (GTK_IS_DIALOG(top))
            gtk_dialog_response(GTK_DIALOG(top), 1);
        else
            gtk_widget_destroy(GTK_WIDGET(top));
    }
}

GtkWidget* ViewWindow::buildContextMenu() {
    GtkWidget* menu = gtk_menu_new();
    MenuState state{kind_, view_->zoom(), control_ ? control_->get_ModeGrid() : view_->gridMode()};
    fillMenu4001(GTK_MENU_SHELL(menu), state, [this](int id) { command(id); });
    return menu;
}

void ViewWindow::showContextMenu(const GdkEvent* event) {
    if (!box_) return;
    // The last popup is kept until the next one is wanted or the widgets go, so it is not
    // destroyed while one of its own items is still running a command.
    if (popup_) gtk_widget_destroy(popup_);
    popup_ = buildContextMenu();
    gtk_menu_attach_to_widget(GTK_MENU(popup_), box_, nullptr);
    gtk_menu_popup_at_pointer(GTK_MENU(popup_), event);
}

int ViewWindow::sheetsPerMenu() {
    int screenHeight = 768;
    if (GdkDisplay* display = gdk_display_get_default()) {
        // A display need not name a primary monitor; the first one is used then. The 768 above
        // stands if there is no display or monitor.
        if (GdkMonitor* monitor = gdk_display_get_primary_monitor(display) ? gdk_display_get_primary_monitor(display)
                                                                           : gdk_display_get_monitor(display, 0)) {
            GdkRectangle geometry;
            gdk_monitor_get_geometry(monitor, &geometry);
            screenHeight = geometry.height;
        }
    }
    // The height of one menu line.
    GtkWidget* bar = gtk_menu_bar_new();
    // Takes over the floating reference, so that the unref below frees this bar and its item. They
    // exist only to be measured.
    g_object_ref_sink(bar);
    GtkWidget* item = gtk_menu_item_new_with_label("Sheet1");
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(bar, &minimum, &natural);
    g_object_unref(bar);
    // A screen 1080 high with lines of 27 gives 40 sheets per menu. Both limits of 1 guard against
    // a division by zero and an empty menu.
    return std::max(1, screenHeight / std::max(natural, 1));
}

GtkWidget* ViewWindow::buildSheetList() {
    if (!document_->isOpen()) return nullptr;
    std::vector<SheetEntry> sheets;
    const int current = document_->currentSheet;
    const int count = document_->sheetCount();
    // Stops at index 256, so that the ids stay within kCmdFirstSheet and kCmdLastSheet and
    // command() recognises them.
    for (int i = 0; i < count && i <= kCmdLastSheet - kCmdFirstSheet; ++i) {
        // The extents are those of the selected sheet, so each one is selected in turn and the
        // current one restored after the loop. Leaving the loop early without that would show a
        // different sheet at the next paint.
        document_->currentSheet = i;
        document_->selectSheet();
        int cols = 0, rows = 0;
        document_->getExtents(cols, rows);
        // Empty sheets are left out of the list. The others keep their own index, so their ids
        // still lead to the right sheet.
        if (cols <= 0 || rows <= 0) continue;
        std::string name;
        document_->getSheetName(i, name);
        sheets.push_back({i, platform::textToUtf8(name, XE_GetTextEncoding())});
    }
    document_->currentSheet = current;
    document_->selectSheet();
    // The qualified name is needed because this method hides the free function of the same name.
    return viewer::window::buildSheetList(sheets, current, sheetsPerMenu(), [this](int id) { command(id); });
}

void ViewWindow::showSheetList() {
    if (!box_) return;
    GtkWidget* menu = buildSheetList();
    // Without an open book there is no list, and an earlier popup is left alone.
    if (!menu) return;
    if (popup_) gtk_widget_destroy(popup_);
    popup_ = menu;
    gtk_menu_attach_to_widget(GTK_MENU(popup_), box_, nullptr);
    // When the list closes, the focus returns to the corner, so that the keys move the sheet
    // again.
    g_signal_connect(popup_, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer data) {
                         auto* self = static_cast<ViewWindow*>(data);
                         if (self->corner_) gtk_widget_grab_focus(self->corner_);
                     }),
                     this);
    gtk_menu_popup_at_widget(GTK_MENU(popup_), nameFrame_, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}

// ---- Dialogs ----

void ViewWindow::zoomDialog() {
    GtkWidget* dialog = gtk_dialog_new_with_buttons("表示率(Zoom)", toplevel(), GTK_DIALOG_MODAL, "_OK",
                                                    GTK_RESPONSE_OK, "_CANCEL", GTK_RESPONSE_CANCEL, nullptr);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_name(entry, "4501");
    gtk_entry_set_max_length(GTK_ENTRY(entry), 3);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 4);
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    char text[16];
    std::snprintf(text, sizeof text, "%3d", view_->zoom());
    gtk_entry_set_text(GTK_ENTRY(entry), text);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("表示率 = "), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("％   ( 20% ～ 600% )"), FALSE, FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(row), 8);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(entry);
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    // Lets a dialog observer reach the entry without searching the widgets.
    g_object_set_data(G_OBJECT(dialog), "zoom-entry", entry);

    // Starts from the current zoom, so cancelling passes the same value on again.
    int zoom = view_->zoom();
    if (runDialog(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        // An unsigned number; anything else reads as 0, which the control ignores.
        const char* s = gtk_entry_get_text(GTK_ENTRY(entry));
        while (*s == ' ') ++s;
        char* end = nullptr;
        const unsigned long value = std::strtoul(s, &end, 10);
        // The entry must be a plain number to its end: " 75" gives 75, "75a" and an empty text
        // give 0. Signs are refused explicitly because strtoul accepts them and would turn "-5"
        // into a huge value.
        zoom = (end == s || *end != '\0' || *s == '-' || *s == '+' || value > 999) ? 0 : int(value);
    }
    // Comes after the text has been read, since the string belongs to the entry.
    gtk_widget_destroy(dialog);
    if (control_)
        control_->put_Zoom(zoom);
    else
        applyZoom(zoom);
    updateZoomItem();
}

void ViewWindow::chooseAndOpen() {
    GtkWidget* dialog = gtk_file_chooser_dialog_new("MS-Excelファイルのオープン", toplevel(),
                                                    GTK_FILE_CHOOSER_ACTION_OPEN, "ｷｬﾝｾﾙ(_C)",
                                                    GTK_RESPONSE_CANCEL, "開く(_O)", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), excelFilter());
    std::vector<std::string> paths;
    if (runDialog(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* f = files; f; f = f->next) {
            // The names are copied before they are freed; both the strings and the list belong to
            // the caller.
            paths.emplace_back(static_cast<char*>(f->data));
            g_free(f->data);
        }
        g_slist_free(files);
    }
    gtk_widget_destroy(dialog);
    openFiles(paths);
}

void ViewWindow::openFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    // Drops what the view keeps from the previous book before the control loads another.
    view_->clearCaches();
    sheet_ = 0;
    if (control_) control_->put_UrlName(paths.front());
    // The first file goes to this window; the others are handed one by one to the launcher or to a
    // new process.
    for (size_t i = 1; i < paths.size(); ++i) {
        if (launcher_) {
            launcher_(paths[i]);
            continue;
        }
        // The program's own executable with the path as its one argument; no shell.
        const std::string self = platform::ownModulePath();
        gchar* program = g_file_read_link("/proc/self/exe", nullptr);
        // Falls back on the module's own path where the link cannot be read. The string has to
        // outlive the spawn call, as argv points into it.
        std::string executable = program ? program : self;
        g_free(program);
        gchar* argv[] = {executable.data(), const_cast<gchar*>(paths[i].c_str()), nullptr};
        GError* error = nullptr;
        // With these flags the path is not looked up in PATH. The call returns without waiting for
        // the new process, and a failed start is reported while the loop goes on with the next
        // file.
        if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
            platform::presentMessage("Excel Vistrel Ver1.0", error ? error->message : "");
            g_clear_error(&error);
        }
    }
}

void ViewWindow::chooseAndSave() {
    // Asked before the dialog opens, so that nobody picks a name for nothing. saveCopyTo() tests
    // again because it can also be called on its own.
    if (!document_->isOpen()) {
        platform::presentMessage("保存", "保存するデータが有りません");
        return;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new("MS-Excelファイルの保存", toplevel(), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                    "ｷｬﾝｾﾙ(_C)", GTK_RESPONSE_CANCEL, "保存(_S)", GTK_RESPONSE_ACCEPT,
                                                    nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), excelFilter());
    std::string path;
    if (runDialog(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = withXlsExtension(name);
            g_free(name);
        }
    }
    gtk_widget_destroy(dialog);
    // The path is empty after a cancel, and nothing is saved then.
    if (!path.empty()) saveCopyTo(path);
}

void ViewWindow::saveCopyTo(const std::string& path) {
    if (!document_->isOpen()) {
        platform::presentMessage("保存", "保存するデータが有りません");
        return;
    }
    if (!document_->saveCopy(path)) platform::presentMessage("保存", "保存に失敗しました");
}

void ViewWindow::openHelp() {
    // The contents of the viewer's help file, shown by the desktop's handler
    // for it; without the file or a handler nothing happens.
    const std::string dir = platform::dataDirectory("NPVISTREL_DATADIR", "npvistrel", NPVISTREL_INSTALL_DATADIR);
    if (dir.empty()) return;
    const std::filesystem::path file = std::filesystem::path(dir) / "XlsPVist.hlp";
    std::error_code error;
    // The overload with an error code reports a missing or unreadable file as false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(file, error)) return;
    // Gives null when the path cannot be written as a URI, for instance when it is not absolute.
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!uri) return;
    g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    g_free(uri);
}

}  // namespace viewer::window
