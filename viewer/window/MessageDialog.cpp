#include "viewer/window/MessageDialog.h"

#include <gtk/gtk.h>

#include <string>

namespace viewer::window {

namespace {

class DialogPresenter final : public platform::MessagePresenter {
public:
    void show(std::string_view title, std::string_view text) noexcept override {
        const std::string t(title), m(text);
        GtkWindow* parent = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* l = windows; l; l = l->next)
            if (gtk_window_is_active(GTK_WINDOW(l->data))) parent = GTK_WINDOW(l->data);
        g_list_free(windows);
        GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s",
                                                   m.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), t.c_str());
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }
};

}  // namespace

std::unique_ptr<platform::MessagePresenter> makeDialogPresenter() { return std::make_unique<DialogPresenter>(); }

}  // namespace viewer::window
