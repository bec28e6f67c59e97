/*
 * Runs the printing dialogs on GTK's main loop and hands their outcome back as plain values. Each
 * dialog call first tries to initialise GTK and, without a display, is answered by silent_
 * instead. The progress and load dialogs share StopDialog, whose flag is set by a click handler;
 * that handler runs only while the main loop is turned, so callers must keep handling events and
 * then poll the flag. The two printer dialogs share printerDialog, which keeps a PrinterForm on
 * its stack while a nested loop runs and reads the selection before it destroys the widgets.
 */
#include "viewer/print/GtkPrintUi.h"

#include <cstdio>

namespace viewer::print {

using platform::printing::PrinterInfo;

namespace {

// A dialog with the information icon, a text and the stop button; the
// button sets the flag and hides the dialog.
struct StopDialog {
    GtkWidget* window = nullptr;
    GtkWidget* grid = nullptr;
    // Goes from false to true and is never reset, so one dialog serves one run.
    // GtkProgress::cancelled and waitForLoad poll it.
    bool stopped = false;

    // Only builds the widgets; nothing appears until show(), so fields can be added first. The
    // click handler keeps the this pointer, so the object must stay at its address, which the
    // deleted copy operations ensure.
    StopDialog(GtkWindow* owner, const std::string& title, const char* text) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), title.c_str());
        gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
        gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
        if (owner) gtk_window_set_transient_for(GTK_WINDOW(window), owner);
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
        // Asks the window manager for no close button: GTK's default answer to a close request
        // destroys the window, while this object still holds its pointer.
        gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
        gtk_container_set_border_width(GTK_CONTAINER(box), 12);
        GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        gtk_box_pack_start(GTK_BOX(top), gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG),
                           FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(top), gtk_label_new(text), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), top, FALSE, FALSE, 0);
        grid = gtk_grid_new();
        gtk_grid_set_column_spacing(GTK_GRID(grid), 4);
        gtk_box_pack_start(GTK_BOX(box), grid, FALSE, FALSE, 0);
        GtkWidget* stop = gtk_button_new_with_mnemonic("中止(_S)");
        gtk_widget_set_name(stop, "stop");
        // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can
        // cast. The handler hides the window and leaves destroying it to the destructor, so the
        // pointers stay valid for a caller still in its loop.
        g_signal_connect(stop, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                             auto* self = static_cast<StopDialog*>(data);
                             self->stopped = true;
                             gtk_widget_hide(self->window);
                         }),
                         this);
        gtk_widget_set_halign(stop, GTK_ALIGN_CENTER);
        gtk_box_pack_start(GTK_BOX(box), stop, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
    }
    // GTK itself holds a reference to a toplevel window, so it must be destroyed explicitly. The
    // child widgets and the click handler that points at this object go with it.
    ~StopDialog() { gtk_widget_destroy(window); }
    StopDialog(const StopDialog&) = delete;
    StopDialog& operator=(const StopDialog&) = delete;

    // A "caption value" line; the value label is named after its item.
    GtkWidget* addField(int row, const char* caption, const char* item) {
        GtkWidget* label = gtk_label_new(caption);
        gtk_widget_set_halign(label, GTK_ALIGN_START);
        gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
        GtkWidget* value = gtk_label_new("");
        gtk_widget_set_name(value, item);
        gtk_widget_set_halign(value, GTK_ALIGN_START);
        gtk_grid_attach(GTK_GRID(grid), value, 1, row, 1, 1);
        // The grid owns the label, so the returned pointer holds only as long as the dialog does.
        return value;
    }
    void show() {
        // Showing only queues the drawing. The loop below handles what is already waiting, without
        // blocking, so the window has a chance to appear before the caller starts its work.
        gtk_widget_show_all(window);
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }
};

// The run drives this from its own loop: a click on the stop button reaches cancelled() only after
// processOneEvent() has handled it.
class GtkProgress final : public PrintProgress {
public:
    GtkProgress(GtkWindow* owner, const std::string& file) : dialog_(owner, "印刷中", "印刷中です。しばらくお待ち下さい。") {
        gtk_widget_set_name(dialog_.window, "4600");
        // The file name stays the same for the run, so its label is filled here and not kept; the
        // sheet and page labels are kept for later updates.
        gtk_label_set_text(GTK_LABEL(dialog_.addField(0, "File : ", "4601")), file.c_str());
        sheet_ = dialog_.addField(1, "Sheet : ", "4602");
        page_ = dialog_.addField(2, "Page : ", "4603");
        // Comes last because show_all reaches only the widgets that exist by then.
        dialog_.show();
    }
    void setSheet(const std::string& name) override { gtk_label_set_text(GTK_LABEL(sheet_), name.c_str()); }
    void setPage(int page) override {
        char text[16];
        // Pads to four places, so page 7 becomes three spaces and "7". The longest int has 11
        // characters, which fits the buffer with its terminating zero.
        std::snprintf(text, sizeof text, "%4d", page);
        gtk_label_set_text(GTK_LABEL(page_), text);
    }
    bool cancelled() const override { return dialog_.stopped; }
    // FALSE means do not block: with no event waiting the call returns at once and the print run
    // goes on.
    void processOneEvent() override { gtk_main_iteration_do(FALSE); }

private:
    // Owns the two labels below through its window; they are plain pointers and are not freed
    // separately.
    StopDialog dialog_;
    GtkWidget* sheet_ = nullptr;
    GtkWidget* page_ = nullptr;
};

// With a target, the underscore in the text marks a keyboard shortcut that moves to that widget:
// "名前(_N):" lets Alt+N reach the printer list. Without one the text is taken literally,
// underscores included.
GtkWidget* captionLabel(const char* text, GtkWidget* target = nullptr) {
    GtkWidget* label = target ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text);
    if (target) gtk_label_set_mnemonic_widget(GTK_LABEL(label), target);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    return label;
}

// The widgets whose content depends on the selected printer. The "changed" handler holds a pointer
// to this object, so it has to outlive the dialog's loop. sourceList stays null in the dialog that
// has no paper section.
struct PrinterForm {
    const std::vector<PrinterInfo>* printers = nullptr;
    GtkWidget* printerList = nullptr;
    GtkWidget* sourceList = nullptr;
    GtkWidget* state = nullptr;
    GtkWidget* kind = nullptr;
    GtkWidget* location = nullptr;
    GtkWidget* comment = nullptr;

    // The chosen printer's properties and paper sources.
    void update(int source) {
        // GTK gives -1 when no row is selected. Other rows index the printers vector directly,
        // because the list was filled in the vector's order.
        const int chosen = gtk_combo_box_get_active(GTK_COMBO_BOX(printerList));
        const PrinterInfo* info =
            chosen >= 0 && size_t(chosen) < printers->size() ? &(*printers)[size_t(chosen)] : nullptr;
        gtk_label_set_text(GTK_LABEL(state), info ? info->state.c_str() : "");
        gtk_label_set_text(GTK_LABEL(kind), info ? info->kind.c_str() : "");
        gtk_label_set_text(GTK_LABEL(location), info ? info->location.c_str() : "");
        gtk_label_set_text(GTK_LABEL(comment), info ? info->comment.c_str() : "");
        // The labels above exist in both dialogs, the source list only in the setup dialog.
        if (!sourceList) return;
        // Sources belong to one printer, so the previous printer's rows must go before the new
        // ones are appended.
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(sourceList));
        if (info) {
            for (const std::string& s : info->sources) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(sourceList), s.c_str());
        }
        const int count = info ? int(info->sources.size()) : 0;
        // Turns the 1-based source into a 0-based row. With three sources, source 2 selects row 1,
        // while 0 or 5 falls back to row 0; a printer without sources leaves nothing selected
        // (-1).
        gtk_combo_box_set_active(GTK_COMBO_BOX(sourceList), source > 0 && source <= count ? source - 1 : count ? 0 : -1);
    }
};

}  // namespace

// The result is null when no owner is set and none of the program's windows is active; the dialogs
// then open without a parent.
GtkWindow* GtkPrintUi::owner() const {
    if (owner_) return owner_;
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* active = nullptr;
    for (GList* w = windows; w; w = w->next) {
        if (gtk_window_is_active(GTK_WINDOW(w->data))) active = GTK_WINDOW(w->data);
    }
    // Frees only the list; the windows in it are not owned here.
    g_list_free(windows);
    return active;
}

namespace {
// gtk_init_check reports a missing display as false, where gtk_init would end the process. It must
// succeed before a widget is made.
bool displayReady() { return gtk_init_check(nullptr, nullptr); }
}  // namespace

std::unique_ptr<PrintProgress> GtkPrintUi::showProgress(const std::string& file) {
    if (!displayReady()) return silent_.showProgress(file);
    return std::make_unique<GtkProgress>(owner(), file);
}

// Tests loaded() before each turn of the main loop. The turns block until there is an event, so
// the end of loading is noticed only after something wakes the loop.
bool GtkPrintUi::waitForLoad(const std::string& title, const std::function<bool()>& loaded) {
    if (!displayReady()) return silent_.waitForLoad(title, loaded);
    StopDialog dialog(owner(), title, "Excelファイルの読込中です。\nしばらくお待ち下さい。");
    gtk_widget_set_name(dialog.window, "4400");
    dialog.show();
    while (!loaded() && !dialog.stopped) gtk_main_iteration_do(TRUE);
    // The stop button wins: if it was pressed by the time loaded() turned true, the answer is
    // still false.
    return !dialog.stopped;
}

std::optional<PrinterChoice> GtkPrintUi::printerDialog(const char* title, bool setup,
                                                       const std::vector<PrinterInfo>& printers,
                                                       const PrinterChoice& current) {
    // Serves both dialogs, since the silent setupPrinter and choosePrinter both answer with no
    // choice.
    if (!displayReady()) return silent_.setupPrinter(printers, current);
    GtkWidget* dialog = gtk_dialog_new_with_buttons(title, owner(), GTK_DIALOG_MODAL, "OK", GTK_RESPONSE_OK,
                                                    "ｷｬﾝｾﾙ", GTK_RESPONSE_CANCEL, nullptr);
    gtk_widget_set_name(dialog, setup ? "4700" : "print");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 8);

    PrinterForm form;
    form.printers = &printers;
    GtkWidget* printerFrame = gtk_frame_new("ﾌﾟﾘﾝﾀ");
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
    form.printerList = gtk_combo_box_text_new();
    gtk_widget_set_name(form.printerList, "printers");
    // Preselects the first printer, or nothing when the list is empty. A printer named as the
    // current one replaces that; if names repeat, the last match wins.
    int active = printers.empty() ? -1 : 0;
    for (size_t i = 0; i < printers.size(); ++i) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(form.printerList), printers[i].name.c_str());
        if (printers[i].name == current.printer) active = int(i);
    }
    gtk_grid_attach(GTK_GRID(grid), captionLabel("名前(_N):", form.printerList), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), form.printerList, 1, 0, 1, 1);
    // Driver options have no dialog of their own here.
    GtkWidget* properties = gtk_button_new_with_mnemonic("ﾌﾟﾛﾊﾟﾃｨ(_P)...");
    gtk_widget_set_sensitive(properties, FALSE);
    gtk_grid_attach(GTK_GRID(grid), properties, 2, 0, 1, 1);
    const char* captions[] = {"状態 :", "種類 :", "場所 :", "ｺﾒﾝﾄ :"};
    // Pointers to the form's members, in the order of the captions, so the loop can create each
    // value label and store it in the form. Rows start at 1 because row 0 holds the printer list.
    GtkWidget** values[] = {&form.state, &form.kind, &form.location, &form.comment};
    for (int i = 0; i < 4; ++i) {
        *values[i] = captionLabel("");
        gtk_grid_attach(GTK_GRID(grid), captionLabel(captions[i]), 0, i + 1, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), *values[i], 1, i + 1, 2, 1);
    }
    gtk_container_add(GTK_CONTAINER(printerFrame), grid);
    gtk_box_pack_start(GTK_BOX(content), printerFrame, FALSE, FALSE, 0);

    // Only the setup dialog gets the paper section. Without it sourceList stays null, which
    // update() and the result below both test.
    if (setup) {
        GtkWidget* paperFrame = gtk_frame_new("用紙");
        GtkWidget* paper = gtk_grid_new();
        gtk_grid_set_row_spacing(GTK_GRID(paper), 4);
        gtk_grid_set_column_spacing(GTK_GRID(paper), 8);
        gtk_container_set_border_width(GTK_CONTAINER(paper), 8);
        // Paper size and orientation come from each sheet: kept out of sight.
        GtkWidget* size = gtk_combo_box_text_new();
        GtkWidget* sizeLabel = captionLabel("ｻｲｽﾞ(_Z):", size);
        gtk_grid_attach(GTK_GRID(paper), sizeLabel, 0, 0, 1, 1);
        gtk_grid_attach(GTK_GRID(paper), size, 1, 0, 1, 1);
        form.sourceList = gtk_combo_box_text_new();
        gtk_widget_set_name(form.sourceList, "sources");
        gtk_grid_attach(GTK_GRID(paper), captionLabel("給紙方法(_S):", form.sourceList), 0, 1, 1, 1);
        gtk_grid_attach(GTK_GRID(paper), form.sourceList, 1, 1, 1, 1);
        gtk_container_add(GTK_CONTAINER(paperFrame), paper);
        gtk_box_pack_start(GTK_BOX(content), paperFrame, FALSE, FALSE, 0);
        GtkWidget* orientation = gtk_frame_new("印刷の向き");
        GtkWidget* radios = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
        GtkWidget* portrait = gtk_radio_button_new_with_mnemonic(nullptr, "縦(_O)");
        gtk_box_pack_start(GTK_BOX(radios), portrait, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(radios),
                           gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(portrait), "横(_A)"),
                           FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(orientation), radios);
        gtk_box_pack_start(GTK_BOX(content), orientation, FALSE, FALSE, 0);
        // Must be set before gtk_widget_show_all below, which skips flagged widgets. Flagging the
        // orientation frame is enough to keep the radio buttons inside it out of sight.
        for (GtkWidget* hidden : {sizeLabel, size, orientation}) gtk_widget_set_no_show_all(hidden, TRUE);
    }
    // The row must be set before update() reads it, and the handler is connected only afterwards,
    // so this first selection does not trigger it.
    gtk_combo_box_set_active(GTK_COMBO_BOX(form.printerList), active);
    form.update(current.paperSource);
    // Another printer has its own sources, so the old source number is not carried over: 0 selects
    // the first source.
    g_signal_connect(form.printerList, "changed", G_CALLBACK(+[](GtkComboBox*, gpointer data) {
                         static_cast<PrinterForm*>(data)->update(0);
                     }),
                     &form);
    gtk_widget_show_all(dialog);
    // Runs a nested main loop until the user answers, and "changed" handlers run inside it.
    // Closing the window gives a response other than OK, so it counts as cancelled.
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    std::optional<PrinterChoice> choice;
    // The selection has to be read while the widgets still exist, so before gtk_widget_destroy. It
    // is -1 for an empty printer list, and then even OK gives no choice.
    const int chosen = gtk_combo_box_get_active(GTK_COMBO_BOX(form.printerList));
    if (response == GTK_RESPONSE_OK && chosen >= 0) {
        // Back to the 1-based source: row 2 gives 3, and no selected row (-1) gives 0, meaning
        // none.
        choice = PrinterChoice{printers[size_t(chosen)].name,
                               form.sourceList ? gtk_combo_box_get_active(GTK_COMBO_BOX(form.sourceList)) + 1 : 0};
    }
    // Also drops the handler that points at form, which ends with this function.
    gtk_widget_destroy(dialog);
    return choice;
}

std::optional<PrinterChoice> GtkPrintUi::setupPrinter(const std::vector<PrinterInfo>& printers,
                                                      const PrinterChoice& current) {
    return printerDialog("ﾌﾟﾘﾝﾀの設定", true, printers, current);
}

// Passes false for setup, so there is no source list and the returned paperSource is 0 whatever
// current holds.
std::optional<PrinterChoice> GtkPrintUi::choosePrinter(const std::vector<PrinterInfo>& printers,
                                                       const PrinterChoice& current) {
    return printerDialog("印刷", false, printers, current);
}

}  // namespace viewer::print
