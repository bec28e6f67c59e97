#include "platform/DataDirectory.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#ifndef XLSTMO2_INSTALL_DATADIR
#define XLSTMO2_INSTALL_DATADIR "/usr/local/share/xlstmo2"
#endif

namespace platform {

std::string ownModulePath() {
    Dl_info info{};
    static const int anchor = 0;
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname) return {};
    std::string name = info.dli_fname;
    // The main program is reported by the name it was started with, which
    // may be relative or empty; the kernel knows its real file.
    if (name.empty() || name == program_invocation_name) name = "/proc/self/exe";
    std::error_code ec;
    auto path = std::filesystem::canonical(name, ec);
    return ec ? name : path.string();
}

std::string dataDirectory(const char* environmentVariable, const char* folder, const char* installedDirectory) {
    if (const char* env = std::getenv(environmentVariable); env && *env) return env;
    const std::string module = ownModulePath();
    if (!module.empty()) {
        auto dir = std::filesystem::path(module).parent_path().parent_path() / "share" / folder;
        std::error_code ec;
        if (std::filesystem::is_directory(dir, ec)) return dir.string();
    }
    return installedDirectory;
}

std::string converterDataDirectory() { return dataDirectory("XLSTMO2_DATADIR", "xlstmo2", XLSTMO2_INSTALL_DATADIR); }

}  // namespace platform
