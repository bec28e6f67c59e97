// The property page ViewProp01: the name of the book or address to show.
#include <cstdlib>

#include "viewer/control/ViewerWindows.h"

namespace control {
namespace {

void (*pageObserver)(GtkWidget*) = nullptr;

bool displayPresent() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return ((x && *x) || (wayland && *wayland)) && gtk_init_check(nullptr, nullptr);
}

void chooseFile(GtkButton*, gpointer data) {
    auto* entry = GTK_ENTRY(data);
    GtkWidget* chooser = gtk_file_chooser_dialog_new("MS-Excelファイルのオープン",
                                                     GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(entry))),
                                                     GTK_FILE_CHOOSER_ACTION_OPEN, "ｷｬﾝｾﾙ(_C)", GTK_RESPONSE_CANCEL,
                                                     "開く(_O)", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Excelﾌｧｲﾙ");
    gtk_file_filter_add_pattern(filter, "*.[xX][lL][sS]");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    const char* start = gtk_entry_get_text(entry);
    if (start && *start) gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), start);
    if (pageObserver) pageObserver(chooser);
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        if (path) gtk_entry_set_text(entry, path);
        g_free(path);
    }
    gtk_widget_destroy(chooser);
}

}  // namespace

void setUrlNamePageObserver(void (*observer)(GtkWidget* dialog)) { pageObserver = observer; }

bool showUrlNamePage(std::string& name) {
    if (!displayPresent()) return false;
    GtkWidget* dialog = gtk_dialog_new_with_buttons("&UrlName", nullptr, GTK_DIALOG_MODAL, "ｷｬﾝｾﾙ", GTK_RESPONSE_CANCEL,
                                                    "適用(_A)", GTK_RESPONSE_APPLY, "OK", GTK_RESPONSE_OK, nullptr);
    gtk_widget_set_name(dialog, "ViewProp01");
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(row), 8);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("URLName ="), FALSE, FALSE, 0);
    GtkWidget* entry = gtk_entry_new();
    gtk_widget_set_name(entry, "1000");
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 48);
    gtk_entry_set_max_length(GTK_ENTRY(entry), 255);
    gtk_entry_set_text(GTK_ENTRY(entry), name.c_str());
    gtk_box_pack_start(GTK_BOX(row), entry, TRUE, TRUE, 0);
    GtkWidget* browse = gtk_button_new_with_label("...");
    gtk_widget_set_name(browse, "4206");
    g_signal_connect(browse, "clicked", G_CALLBACK(chooseFile), entry);
    gtk_box_pack_start(GTK_BOX(row), browse, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);
    gtk_widget_set_tooltip_text(entry, "Excelファイル名 及び URLを指定して下さい");
    gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_APPLY, FALSE);
    g_signal_connect(entry, "changed", G_CALLBACK(+[](GtkEditable*, gpointer d) {
                         gtk_dialog_set_response_sensitive(GTK_DIALOG(d), GTK_RESPONSE_APPLY, TRUE);
                     }),
                     dialog);
    gtk_widget_show_all(dialog);
    bool applied = false;
    for (;;) {
        if (pageObserver) pageObserver(dialog);
        const int response = gtk_dialog_run(GTK_DIALOG(dialog));
        if (response == GTK_RESPONSE_APPLY || response == GTK_RESPONSE_OK) {
            // Applying clears the changed mark.
            name = gtk_entry_get_text(GTK_ENTRY(entry));
            applied = true;
            gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_APPLY, FALSE);
        }
        if (response != GTK_RESPONSE_APPLY) break;
    }
    gtk_widget_destroy(dialog);
    return applied;
}

}  // namespace control
