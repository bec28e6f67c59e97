#pragma once
// Where the converter finds its data files (the code table).
#include <string>

namespace platform {

// $XLSTMO2_DATADIR when set; else share/xlstmo2 beside the folder of the
// module holding this code (so a build tree and an installation both find
// their own); else the installation's data directory.
std::string converterDataDirectory();

// Full path of the module (library or program) that holds this code.
std::string ownModulePath();

}  // namespace platform
