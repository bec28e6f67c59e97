/*
 * Carries out the control's commands by passing them to a view window, a document and a printer,
 * and runs the separate viewer window. A host draws either a document it owns or one borrowed from
 * another host, and opening a book takes a different path for each. Zoom and grid mode are kept
 * here as well as in the view, because a preview is started from the stored values. The preview
 * wraps a second host around the caller's document and blocks in a nested main loop until its
 * window is destroyed.
 */
#include "viewer/window/ViewerHost.h"

#include <vector>

#include "platform/CodePage.h"
#include "platform/MessagePresenter.h"
#include "xlsqrb2.h"

namespace viewer::window {

namespace {
constexpr const char* kTitle = "Excel Vistrel Ver1.0";
}  // namespace

// Initialisation follows the declaration order in the class: owned_ must come before document_,
// which reads its pointer, and document_ before window_, which dereferences it.
ViewerHost::ViewerHost()
    : owned_(std::make_unique<ViewerDocument>()),
      document_(owned_.get()),
      window_(std::make_unique<ViewWindow>(*document_, this)) {}

ViewerHost::ViewerHost(ViewerDocument& shared)
    : document_(&shared), window_(std::make_unique<ViewWindow>(*document_, this)) {}

ViewerHost::~ViewerHost() {
    // The view goes before the document it draws.
    window_.reset();
}

std::string ViewerHost::coreMessage() {
    std::vector<char> buffer(256, '\0');
    XlsGetErrorMessage(buffer.data(), int(buffer.size()));
    // Forces a terminator, so a message that fills all 256 bytes still ends inside the buffer.
    buffer.back() = '\0';
    return platform::textToUtf8(buffer.data(), XE_GetTextEncoding());
}

int ViewerHost::get_Zoom() { return window_->view().zoom(); }

void ViewerHost::put_Zoom(int zoom) {
    // Values outside the range are ignored rather than clamped: 20 and 600 are applied, while 19
    // and 601 leave both the view and the stored zoom unchanged.
    if (zoom < 20 || zoom > 600) return;
    window_->applyZoom(zoom);
    window_->refresh();
    zoom_ = zoom;
}

void ViewerHost::put_ModeGrid(bool grid) {
    grid_ = grid;
    window_->setGridMode(grid);
}

void ViewerHost::put_Formatted(bool formatted) {
    document_->setFormatted(formatted);
    window_->refresh();
}

int ViewerHost::DoPrint(int startSheet, int endSheet) {
    return printer_.doPrint(*document_, name_, startSheet, endSheet);
}

bool ViewerHost::get_SetPrint() { return printer_.setPrint(); }

int ViewerHost::PreView(int x, int y, int width, int height) {
    // Uses the stored zoom_, not the view's current one that get_Zoom reports. The document is
    // shared, so it must stay alive until runModal returns.
    PreViewWindow preview(owner_, document_, zoom_, grid_, x, y, width, height);
    preview.runModal();
    return 0;
}

void ViewerHost::About() {
    GtkWidget* dialog = gtk_dialog_new_with_buttons("Excelヴィストレルについて", owner_, GTK_DIALOG_MODAL, "_OK",
                                                    GTK_RESPONSE_OK, nullptr);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Excelヴィストレル"), FALSE, FALSE, 0);
    GtkWidget* version = gtk_label_new("Version 1.0");
    gtk_widget_set_name(version, "4101");
    gtk_box_pack_start(GTK_BOX(box), version, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), box, TRUE, TRUE, 0);
    gtk_widget_show_all(dialog);
    gtk_dialog_run(GTK_DIALOG(dialog));
    // gtk_dialog_run only waits for a response, so the dialog has to be destroyed here.
    gtk_widget_destroy(dialog);
}

void ViewerHost::put_UrlName(const std::string& name) {
    name_ = name;
    if (!name.empty()) printer_.clearChosen();
    if (name.empty()) {
        window_->view().clearCaches();
        document_->closeBook();
        window_->bookOpened();
        return;
    }
    // A book that cannot be read leaves the one on screen as it is.
    auto fail = [] {
        // Must precede coreMessage, which fetches the text for the error number current at that
        // moment.
        XlsSetErrorNo(1);
        platform::presentMessage(kTitle, coreMessage());
    };
    if (owned_) {
        auto fresh = std::make_unique<ViewerDocument>();
        if (!fresh->openBook(name)) {
            fail();
            return;
        }
        // After the swap fresh holds the previous document, so both exist while the view is moved
        // from one to the other.
        owned_.swap(fresh);
        document_ = owned_.get();
        window_->setDocument(*document_);
        fresh.reset();  // the previous book closes after the view let go of it
    } else {
        {
            // A shared document cannot be swapped for a new one, since its owner holds it. The
            // file is therefore tried in a temporary document first, which is gone before the real
            // open begins.
            ViewerDocument probe;
            if (!probe.openBook(name)) {
                fail();
                return;
            }
        }
        window_->view().clearCaches();
        if (!document_->openBook(name)) {
            fail();
        }
        window_->bookOpened();
    }
    window_->reset();
    window_->refresh();
}

// ---- The separate viewer window ----

void placePreViewWindow(GtkWindow* window, GtkWindow* owner, int x, int y, int width, int height) {
    // Width -1 replaces the height too, so -1 with height 0 gives 600 x 400 at x, y and never
    // reaches the owner's branch below.
    if (width == -1) {
        width = 600;
        height = 400;
    }
    if (height != 0) {
        gtk_window_move(window, x, y);
        gtk_window_set_default_size(window, width, height);
    } else if (owner) {
        int ox = 0, oy = 0, ow = 0, oh = 0;
        gtk_window_get_position(owner, &ox, &oy);
        gtk_window_get_size(owner, &ow, &oh);
        gtk_window_move(window, ox, oy);
        gtk_window_set_default_size(window, ow, oh);
    } else {
        gtk_window_set_default_size(window, 600, 400);
    }
    if (owner) gtk_window_set_transient_for(window, owner);
}

PreViewWindow::PreViewWindow(GtkWindow* owner, ViewerDocument* shared, int zoom, bool grid, int x, int y, int width,
                             int height) {
    host_ = shared ? std::make_unique<ViewerHost>(*shared) : std::make_unique<ViewerHost>();
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, kTitle);
    gtk_window_set_resizable(window_, TRUE);
    placePreViewWindow(window_, owner, x, y, width, height);
    host_->setOwnerWindow(window_);
    // Zoom and grid as the calling control stores them.
    host_->put_ModeGrid(grid);
    host_->window().attach(GTK_CONTAINER(window_), MenuHost::Popup, true);
    host_->put_Zoom(zoom);
    // Destroying the window fires the handler below, so the exit command and the window's close
    // button end the same way. The host itself lives on until the destructor.
    host_->window().setExitHandler([this] {
        if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
    });
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* self = static_cast<PreViewWindow*>(data);
                         // Clearing the pointer makes closed() true and keeps the destructor and
                         // the exit handler from destroying the window twice.
                         self->window_ = nullptr;
                         if (self->loop_) g_main_loop_quit(self->loop_);
                     }),
                     this);
}

PreViewWindow::~PreViewWindow() {
    // A window still open is destroyed while host_ and this object exist, because its destroy
    // handler writes to this object.
    if (window_) {
        GtkWindow* w = window_;
        gtk_widget_destroy(GTK_WIDGET(w));
    }
    host_.reset();
}

void PreViewWindow::show() {
    if (window_) gtk_widget_show_all(GTK_WIDGET(window_));
}

void PreViewWindow::runModal() {
    if (!window_) return;
    gtk_window_set_modal(window_, TRUE);
    show();
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    // A later destroy signal tests this pointer, so it must not keep the loop just released.
    loop_ = nullptr;
}

}  // namespace viewer::window
