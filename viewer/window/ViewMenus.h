#pragma once
// The viewer's menu 4001 (menu bar of the separate viewer window and source
// of the right-click menu), the sheet list and the labels as GTK shows them.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::window {

// Command ids of the menus.
enum MenuId : int {
    kCmdSave = 4002,
    kCmdExit = 4003,
    kCmdHelp = 4006,
    kCmdAbout = 4007,
    kCmdZoomIn = 4008,
    kCmdZoomOut = 4009,
    kCmdOpen = 4010,
    kCmdPrint = 4011,
    kCmdPrinterSetup = 4012,
    kCmdZoomDialog = 4013,
    kCmdAnotherWindow = 4014,
    kCmdGrid = 4015,
    kCmdFirstSheet = 200,  // 200 + sheet index
    kCmdLastSheet = 456,
    kCmdSheetButton = 2813,
};

// "ﾌｧｲﾙ(&F)" becomes "ﾌｧｲﾙ(_F)": the access key marked the GTK way, a
// literal underscore doubled.
std::string mnemonicLabel(std::string_view windowsLabel);

// What the menu is built for: a child window loses "終了(&X)", a pop-up
// window (the separate viewer window) loses "別の画面を表示".
enum class MenuHost { Child, Popup };

struct MenuState {
    MenuHost host = MenuHost::Child;
    int zoom = 100;
    bool grid = true;
};

// Items carry their command id as object data "menu-id"; activating one
// calls onCommand with it.
using CommandHandler = std::function<void(int id)>;

// Fills a menu bar (or any menu shell) with the items of menu 4001.
void fillMenu4001(GtkMenuShell* shell, const MenuState& state, const CommandHandler& onCommand);

// One sheet in the sheet list.
struct SheetEntry {
    int index = 0;
    std::string name;  // UTF-8
};
// The sheet list: items 200 + index, the current one checked; after every
// perMenu items a "> その他" submenu takes the rest (at most 256 of them).
GtkWidget* buildSheetList(const std::vector<SheetEntry>& sheets, int current, int perMenu,
                          const CommandHandler& onCommand);

// The item with the id anywhere below the shell, or null.
GtkWidget* findMenuItem(GtkMenuShell* shell, int id);
int menuItemId(GtkWidget* item);
// Sets or clears a check item's mark without running its command.
void setMenuCheck(GtkWidget* item, bool on);

}  // namespace viewer::window
