#pragma once
// Where the libraries find their data files (the converter's code table, the
// viewer's font mapping).
#include <string>

namespace platform {

// $environmentVariable when set; else share/<folder> beside the folder of the
// module holding this code (so a build tree and an installation both find
// their own); else installedDirectory.
std::string dataDirectory(const char* environmentVariable, const char* folder, const char* installedDirectory);

// The converter's: $XLSTMO2_DATADIR, share/xlstmo2, or the installed one.
std::string converterDataDirectory();

// Full path of the module (library or program) that holds this code.
std::string ownModulePath();

}  // namespace platform
