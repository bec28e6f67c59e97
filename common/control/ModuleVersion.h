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

enum class AboutProduct { core, converter };
// The About box: title, product line, version line and publisher; shown through
// the message presenter.
void showAboutBox(AboutProduct product);
struct AboutTexts {
    std::string title, product, version, publisher;
};
AboutTexts aboutTexts(AboutProduct product);

}  // namespace control
