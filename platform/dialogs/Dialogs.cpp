// The controls' dialogs on GTK 3. Positions and sizes are given in dialog
// units, as the dialog templates have them, and scaled for a 9-point font.
#include "platform/dialogs/xlsdialogs.h"

#include <gtk/gtk.h>

#include <array>
#include <cstring>
#include <string>

// C linkage keeps the plain function names, so a program that loads this library can look them up
// by name; the visibility attribute exports them even in a build that hides symbols by default.
#define XLSDIALOGS_API extern "C" __attribute__((visibility("default")))

namespace {

// One dialog unit of a 9-point font at 96 dpi: 6 x 12 pixel characters are 4 x 8 units.
int du(int units) { return units * 3 / 2; }

// gtk_init_check returns false when no display can be opened, where gtk_init would end the
// process. Each exported function therefore calls this before it makes a widget.
bool displayReady() { return gtk_init_check(nullptr, nullptr); }

// The dialogs' font: a Japanese gothic face at 9 points.
void applyDialogFont(GtkWidget* window) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "* { font-family: \"IPAGothic\", \"IPAexGothic\", \"MS Gothic\", monospace; font-size: 9pt; }", -1,
        nullptr);
    // The style is added to the whole screen, so it reaches the other widgets this process shows
    // there too, not just this window.
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider; this drops only ours.
    g_object_unref(css);
}

// Moves the window so that its centre is the centre of the screen (monitor), size kept.
void centreOnScreen(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // A display may name no primary monitor; the first one then serves, and with none at all the
    // window stays where it is.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    // The monitor's origin is added because monitors share one coordinate space. A 400 x 200
    // window on a 1920 x 1080 monitor that starts at (1920, 0) goes to x = 1920 + 760 = 2680, y =
    // 440.
    gtk_window_move(window, area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
}

// Handles the events still queued after a dialog is destroyed, so that its window leaves the
// screen even if the caller runs no GTK main loop.
void flushEvents() {
    while (gtk_events_pending()) gtk_main_iteration();
}

// Position and size are in dialog units. The text is aligned left because a label wider than its
// text would centre it by default.
GtkWidget* placedLabel(GtkFixed* fixed, const char* text, int x, int y, int w, int h) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_widget_set_size_request(label, du(w), du(h));
    gtk_fixed_put(fixed, label, du(x), du(y));
    return label;
}

// Copies text into a buffer of size bytes without cutting a UTF-8 character.
void copyOut(const char* text, char* out, int size) {
    if (!out || size <= 0) return;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(size - 1)) {
        // One byte is kept for the terminator, then the cut moves back while it falls on a
        // continuation byte (10xxxxxx). For "aあ" (1 + 3 bytes) and size 4, n goes from 3 to 1 and
        // only "a" is copied.
        n = static_cast<size_t>(size - 1);
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// One line of the property page and the file dialog behind its button. item and button become the
// names of the entry and button widgets; mustExist chooses between an open and a save dialog.
struct NameRow {
    const char* label;
    int item;
    int button;
    const char* filterName;
    std::array<const char*, 2> patterns;
    const char* title;
    const char* extension;  // null: none
    bool mustExist;
};

// The index ties everything together: row i belongs to names[i], to entries[i] and to the button
// whose "row" data is i. The items must stay consecutive from 1000, since the focus argument is
// turned into an index by subtraction.
const NameRow rows[3] = {
    {"XlsName =", 1000, 4106, "Excelﾌｧｲﾙ", {"*.XLS", "*.xls"}, "MS-Excelファイルのオープン", "xls", false},
    {"OldName =", 1001, 4108, "全てのﾌｧｲﾙ", {"*", nullptr}, "ファイルのオープン", nullptr, true},
    {"FieldName =", 1002, 4110, "ﾌｨｰﾙﾄﾞﾌｧｲﾙ", {"*.FLD", "*.fld"}, "フィールドファイルのオープン", "fld", true},
};

// Lives on the stack of XlsDialogsFileNamePage while the signal handlers hold its address, so the
// dialog must be destroyed before that function returns. changed means that the entries hold edits
// not yet copied to the caller's buffers.
struct PageState {
    GtkWidget* dialog = nullptr;
    std::array<GtkWidget*, 3> entries{};
    bool changed = false;
};

// Also runs when browse() puts a chosen name into an entry, since setting the text emits
// "changed"; a browsed name thus counts as an edit like a typed one.
void markChanged(GtkEditable*, gpointer data) {
    auto* state = static_cast<PageState*>(data);
    state->changed = true;
    gtk_dialog_set_response_sensitive(GTK_DIALOG(state->dialog), GTK_RESPONSE_APPLY, TRUE);
}

// The "..." button: the file dialog starts at the box's name; a chosen name replaces it.
void browse(GtkButton* button, gpointer data) {
    auto* state = static_cast<PageState*>(data);
    const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "row"));
    const NameRow& row = rows[index];
    // The save action is used for its ability to accept a name that does not exist yet; nothing is
    // written here. The open action accepts existing files only.
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        row.title, GTK_WINDOW(state->dialog),
        row.mustExist ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, "キャンセル",
        GTK_RESPONSE_CANCEL, "開く", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, row.filterName);
    // Patterns match case-sensitively, hence the upper and lower case pair; a null second pattern
    // is skipped.
    for (const char* p : row.patterns)
        if (p) gtk_file_filter_add_pattern(filter, p);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    const char* current = gtk_entry_get_text(GTK_ENTRY(state->entries[index]));
    // An existing file is selected directly. A missing one is split, "/a/b.xls" into folder "/a"
    // and name "b.xls", which only a save dialog can take; for a row that must exist it is ignored
    // and the dialog opens at its default place.
    if (current && *current) {
        if (g_file_test(current, G_FILE_TEST_EXISTS)) {
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), current);
        } else if (!row.mustExist) {
            gchar* dir = g_path_get_dirname(current);
            gchar* base = g_path_get_basename(current);
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), dir);
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), base);
            g_free(dir);
            g_free(base);
        }
    }
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        if (chosen) {
            std::string name = chosen;
            // The default extension goes on a name typed without one.
            gchar* base = g_path_get_basename(chosen);
            // Only the last path element is searched for a dot, so a dot in a folder name does not
            // count: "/data.d/book" becomes "/data.d/book.xls", while "book.v2" stays as typed.
            if (row.extension && !std::strchr(base, '.')) name += std::string(".") + row.extension;
            g_free(base);
            gtk_entry_set_text(GTK_ENTRY(state->entries[index]), name.c_str());
            g_free(chosen);
        }
    }
    // gtk_dialog_run leaves the dialog alive whatever the answer, so it is destroyed on both
    // paths.
    gtk_widget_destroy(chooser);
}

}  // namespace

XLSDIALOGS_API int XlsDialogsAbout(const char* title, const char* product, const char* version,
                                   const char* publisher) {
    if (!displayReady()) return -1;
    GtkWidget* dialog = gtk_dialog_new();
    applyDialogFont(dialog);
    gtk_window_set_title(GTK_WINDOW(dialog), title ? title : "");
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    GtkWidget* fixed = gtk_fixed_new();
    // 186 x 59 units become 279 x 88 pixels; the integer division in du() drops the half pixel of
    // 88.5.
    gtk_widget_set_size_request(fixed, du(186), du(59));
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), fixed);
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_LARGE_TOOLBAR);
    gtk_widget_set_size_request(icon, du(16), du(16));
    gtk_fixed_put(GTK_FIXED(fixed), icon, du(5), du(5));
    placedLabel(GTK_FIXED(fixed), product ? product : "", 30, 10, 73, 8);
    placedLabel(GTK_FIXED(fixed), version ? version : "Version", 30, 25, 140, 8);
    placedLabel(GTK_FIXED(fixed), publisher ? publisher : "", 30, 40, 93, 8);
    GtkWidget* ok = gtk_button_new_with_mnemonic("_OK");
    gtk_widget_set_size_request(ok, du(24), du(14));
    gtk_fixed_put(GTK_FIXED(fixed), ok, du(155), du(35));
    // The unary plus turns the lambda into a plain function pointer, as G_CALLBACK needs. The
    // swapped connection passes the dialog, not the button, as the first argument.
    g_signal_connect_swapped(ok, "clicked", G_CALLBACK(+[](GtkDialog* d) { gtk_dialog_response(d, 1); }), dialog);
    gtk_widget_set_can_default(ok, TRUE);
    gtk_widget_show_all(dialog);
    // Makes Enter press OK; the button must have been marked as able to be the default first.
    gtk_widget_grab_default(ok);
    gtk_widget_grab_focus(ok);
    // Centred after showing, when the window has taken its size from its contents.
    centreOnScreen(GTK_WINDOW(dialog));
    gtk_dialog_run(GTK_DIALOG(dialog));  // OK (1), Escape and the close box (Cancel) all end it
    gtk_widget_destroy(dialog);
    flushEvents();
    return 1;
}

// The process's window that has the focus, if any: the owner of a message box.
GtkWindow* foregroundWindow() {
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w && !found; w = w->next)
        if (gtk_window_is_active(GTK_WINDOW(w->data))) found = GTK_WINDOW(w->data);
    // The list is ours to free, but the windows in it are not.
    g_list_free(all);
    return found;
}

XLSDIALOGS_API int XlsDialogsMessage(const char* title, const char* text) {
    if (!displayReady()) return -1;
    GtkWindow* owner = foregroundWindow();
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s",
                                               text ? text : "");
    applyDialogFont(dialog);
    gtk_window_set_title(GTK_WINDOW(dialog), title ? title : "");
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_widget_show_all(dialog);
    // With an owner the box is transient for it, and placing it is left to the window manager.
    if (!owner) centreOnScreen(GTK_WINDOW(dialog));
    gtk_dialog_run(GTK_DIALOG(dialog));  // OK, Escape and the close box all end it
    gtk_widget_destroy(dialog);
    flushEvents();
    return 1;
}

// Runs the page until something other than Apply ends it. A null name shows as an empty box and is
// skipped when the results are copied back; names too long for size bytes are shortened at a
// character boundary.
XLSDIALOGS_API int XlsDialogsFileNamePage(char* xlsName, char* oldName, char* fieldName, int size, int focus) {
    if (!displayReady()) return -1;
    char* names[3] = {xlsName, oldName, fieldName};
    PageState state;
    state.dialog = gtk_dialog_new_with_buttons("XlsTmo プロパティ", nullptr, GTK_DIALOG_MODAL, "OK", GTK_RESPONSE_OK,
                                               "キャンセル", GTK_RESPONSE_CANCEL, "適用(_A)", GTK_RESPONSE_APPLY,
                                               nullptr);
    applyDialogFont(state.dialog);
    gtk_window_set_resizable(GTK_WINDOW(state.dialog), FALSE);
    GtkWidget* notebook = gtk_notebook_new();
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), du(4));
    gtk_grid_set_column_spacing(GTK_GRID(grid), du(4));
    gtk_container_set_border_width(GTK_CONTAINER(grid), du(7));
    for (int i = 0; i < 3; ++i) {
        GtkWidget* label = gtk_label_new(rows[i].label);
        gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
        GtkWidget* entry = gtk_entry_new();
        gtk_widget_set_size_request(entry, du(150), -1);
        gtk_entry_set_text(GTK_ENTRY(entry), names[i] ? names[i] : "");
        gtk_widget_set_name(entry, std::to_string(rows[i].item).c_str());
        GtkWidget* button = gtk_button_new_with_label("...");
        gtk_widget_set_name(button, std::to_string(rows[i].button).c_str());
        // The index itself is stored in the pointer value, so there is nothing to free.
        g_object_set_data(G_OBJECT(button), "row", GINT_TO_POINTER(i));
        g_signal_connect(button, "clicked", G_CALLBACK(browse), &state);
        gtk_grid_attach(GTK_GRID(grid), label, 0, i, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), entry, 1, i, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), button, 2, i, 1, 1);
        state.entries[static_cast<size_t>(i)] = entry;
    }
    gtk_notebook_append_page(GTK_NOTEBOOK(notebook), grid, gtk_label_new_with_mnemonic("_FileName"));
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(state.dialog))), notebook);
    gtk_dialog_set_response_sensitive(GTK_DIALOG(state.dialog), GTK_RESPONSE_APPLY, FALSE);
    gtk_widget_show_all(state.dialog);
    // 1002 gives row 2; a value outside 1000 to 1002 falls back to the first row.
    const int first = focus >= 1000 && focus <= 1002 ? focus - 1000 : 0;
    gtk_widget_grab_focus(state.entries[static_cast<size_t>(first)]);
    gtk_editable_select_region(GTK_EDITABLE(state.entries[static_cast<size_t>(first)]), 0, -1);
    // Edits after the boxes are filled mark the page changed.
    for (GtkWidget* entry : state.entries) g_signal_connect(entry, "changed", G_CALLBACK(markChanged), &state);
    centreOnScreen(GTK_WINDOW(state.dialog));
    int applied = 0;
    for (;;) {
        const int response = gtk_dialog_run(GTK_DIALOG(state.dialog));
        // Edits are copied once: edit, Apply, OK returns 1, while edit, Apply, edit, OK returns 2.
        // OK without a pending edit copies nothing, and Cancel after an Apply keeps what was
        // applied. All three names are written even if one changed.
        if ((response == GTK_RESPONSE_APPLY || response == GTK_RESPONSE_OK) && state.changed) {
            for (int i = 0; i < 3; ++i)
                copyOut(gtk_entry_get_text(GTK_ENTRY(state.entries[static_cast<size_t>(i)])), names[i], size);
            ++applied;
            state.changed = false;
            gtk_dialog_set_response_sensitive(GTK_DIALOG(state.dialog), GTK_RESPONSE_APPLY, FALSE);
        }
        // Apply keeps the page open for further edits; Cancel, Escape and the close box end it
        // like OK.
        if (response != GTK_RESPONSE_APPLY) break;
    }
    gtk_widget_destroy(state.dialog);
    flushEvents();
    return applied;
}
