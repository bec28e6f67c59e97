/*
 * Turns a fixed table of command ids and labels into GTK menus, and a list of sheets into a chain
 * of nested check menus. Items that run a command pass through connectCommand, which stores the id
 * on the item and ties its activation to the caller's handler; findMenuItem later finds items by
 * that stored id. Labels from the table go through mnemonicLabel first, while the zoom text and
 * sheet names are shown as given. setMenuCheck and the activation callback share one flag, so that
 * code can change a mark without running the command.
 */
#include "viewer/window/ViewMenus.h"

#include <cstdio>

namespace viewer::window {

namespace {

struct ItemDef {
    int id;  // 0: separator
    const char* label;
};

struct SubmenuDef {
    const char* label;
    std::vector<ItemDef> items;
};

// The order of the submenus matters: fillMenu4001 tests positions 0 and 1 when it leaves out an
// item for a host.
const std::vector<SubmenuDef>& submenus4001() {
    static const std::vector<SubmenuDef> menus{
        {"ﾌｧｲﾙ(&F)",
         {{kCmdOpen, "開く(&O)"},
          {kCmdSave, "名前を付けて保存(&A)"},
          {0, nullptr},
          {kCmdPrint, "印刷(&P)"},
          {kCmdPrinterSetup, "ﾌﾟﾘﾝﾀの設定(&S)"},
          {0, nullptr},
          {kCmdExit, "終了(&X)"}}},
        {"編集(&E)", {{kCmdAnotherWindow, "別の画面を表示"}, {0, nullptr}, {kCmdGrid, "ｸﾞﾘｯﾄﾞ(&G)"}}},
        {"ﾍﾙﾌﾟ(&H)", {{kCmdHelp, "目次(&C)"}, {0, nullptr}, {kCmdAbout, "ﾊﾞｰｼﾞｮﾝ(&A)"}}},
    };
    return menus;
}

// GTK emits "activate" from inside gtk_check_menu_item_set_active, so a plain flag raised around
// that call is enough to tell such a change from a user's click.
bool settingMark = false;

struct Closure {
    CommandHandler handler;
    int id;
};

void connectCommand(GtkWidget* item, int id, const CommandHandler& onCommand) {
    // Stored before the handler is tested, so an item built without a handler can still be found
    // by its id.
    g_object_set_data(G_OBJECT(item), "menu-id", GINT_TO_POINTER(id));
    if (!onCommand) return;
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
            auto* c = static_cast<Closure*>(data);
            // A check item toggled by code (not by the user) does not run the command.
            if (!settingMark) c->handler(c->id);
        }),
        new Closure{onCommand, id}, [](gpointer data, GClosure*) { delete static_cast<Closure*>(data); },
        GConnectFlags(0));
}

GtkWidget* commandItem(int id, const std::string& label, const CommandHandler& onCommand, bool check = false,
                       bool checked = false) {
    GtkWidget* item = check ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                            : gtk_menu_item_new_with_mnemonic(label.c_str());
    // The mark is set before the handler is connected; the other way round, building a menu with a
    // checked item would run its command.
    if (check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), checked);
    connectCommand(item, id, onCommand);
    return item;
}

}  // namespace

std::string mnemonicLabel(std::string_view windowsLabel) {
    std::string out;
    for (size_t i = 0; i < windowsLabel.size(); ++i) {
        const char c = windowsLabel[i];
        // A doubled ampersand gives one literal ampersand, a single one marks the access key:
        // "A&&B_(&C)" becomes "A&B__(_C)".
        if (c == '&') {
            if (i + 1 < windowsLabel.size() && windowsLabel[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (c == '_') {
            out += "__";
        } else {
            out += c;
        }
    }
    return out;
}

void fillMenu4001(GtkMenuShell* shell, const MenuState& state, const CommandHandler& onCommand) {
    int index = 0;
    for (const SubmenuDef& def : submenus4001()) {
        GtkWidget* top = gtk_menu_item_new_with_mnemonic(mnemonicLabel(def.label).c_str());
        GtkWidget* menu = gtk_menu_new();
        for (const ItemDef& item : def.items) {
            if (item.id == kCmdExit && index == 0 && state.host == MenuHost::Child) continue;
            if (item.id == kCmdAnotherWindow && index == 1 && state.host == MenuHost::Popup) continue;
            GtkWidget* w = item.id == 0 ? gtk_separator_menu_item_new()
                                        : commandItem(item.id, mnemonicLabel(item.label), onCommand,
                                                      item.id == kCmdGrid, state.grid);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
        gtk_menu_shell_append(shell, top);
        ++index;
    }
    char zoom[16];
    std::snprintf(zoom, sizeof zoom, "%d%%", state.zoom);
    // The zoom shows as it is: no access key.
    GtkWidget* zoomItem = gtk_menu_item_new_with_label(zoom);
    connectCommand(zoomItem, kCmdZoomDialog, onCommand);
    gtk_menu_shell_append(shell, zoomItem);
    gtk_menu_shell_append(shell, commandItem(kCmdZoomIn, mnemonicLabel("&+"), onCommand));
    gtk_menu_shell_append(shell, commandItem(kCmdZoomOut, mnemonicLabel("&-"), onCommand));
    gtk_widget_show_all(GTK_WIDGET(shell));
}

GtkWidget* buildSheetList(const std::vector<SheetEntry>& sheets, int current, int perMenu,
                          const CommandHandler& onCommand) {
    // The loop compares for equality: 0 would match before the first sheet and leave the root with
    // nothing but the submenu, and a negative number would not match at all.
    if (perMenu < 1) perMenu = 1;
    GtkWidget* root = gtk_menu_new();
    GtkWidget* menu = root;
    int inMenu = 0, overflowMenus = 0;
    for (const SheetEntry& sheet : sheets) {
        // Tested before an item is added, so an exact multiple of perMenu opens no empty submenu.
        // With perMenu 3, seven sheets give 3, 3 and 1.
        if (inMenu == perMenu) {
            // The root is not counted, so up to 257 menus are filled; sheets beyond them are left
            // out.
            if (overflowMenus == 256) break;
            GtkWidget* more = gtk_menu_item_new_with_label("> その他");
            GtkWidget* next = gtk_menu_new();
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(more), next);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), more);
            menu = next;
            inMenu = 0;
            ++overflowMenus;
        }
        // Sheet names are shown as they are, underscores included.
        GtkWidget* item = gtk_check_menu_item_new_with_label(sheet.name.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), sheet.index == current);
        connectCommand(item, kCmdFirstSheet + sheet.index, onCommand);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        ++inMenu;
    }
    gtk_widget_show_all(root);
    return root;
}

void setMenuCheck(GtkWidget* item, bool on) {
    // Takes the result of findMenuItem as it comes, null included.
    if (!item || !GTK_IS_CHECK_MENU_ITEM(item)) return;
    settingMark = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), on);
    settingMark = false;
}

int menuItemId(GtkWidget* item) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "menu-id")); }

// Searches depth first and returns the first match. Items without a stored id read as 0, so 0
// cannot be used to find a particular item. The list is freed here, the widgets in it still belong
// to the menu.
GtkWidget* findMenuItem(GtkMenuShell* shell, int id) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    GtkWidget* found = nullptr;
    for (GList* l = children; l && !found; l = l->next) {
        GtkWidget* item = GTK_WIDGET(l->data);
        if (menuItemId(item) == id) {
            found = item;
        } else if (GTK_IS_MENU_ITEM(item)) {
            GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
            if (sub) found = findMenuItem(GTK_MENU_SHELL(sub), id);
        }
    }
    g_list_free(children);
    return found;
}

}  // namespace viewer::window
