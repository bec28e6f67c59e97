#pragma once
// The version each of our library files carries, and the About box of the controls.
#include <string>

namespace control {

// True when the file carries a version: text = "major.minor.build.revision".
bool moduleVersion(const std::string& moduleFile, std::string& text);
// The file of the library (or program) this copy of the routines is part of.
std::string ownModuleFile();
// "Version " followed by the own module's version ("Version " alone without one).
std::string versionLine();

enum class AboutProduct { core, converter, viewer };
// The About box: a modal dialog when a display is present and the dialogs
// module beside this library loads, else its texts through the message presenter.
void showAboutBox(AboutProduct product);
// A message box (OK only) when a display is present and the dialogs module
// loads, else the title and text through the message presenter.
void showMessageBox(const std::string& title, const std::string& text);
// The converter control's file-name page over three UTF-8 names; false
// without a display (the names are then unchanged).
bool showFileNamePage(std::string& xlsName, std::string& oldName, std::string& fieldName, int focus);
struct AboutTexts {
    std::string title, product, version, publisher;
};
AboutTexts aboutTexts(AboutProduct product);

}  // namespace control
