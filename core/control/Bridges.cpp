// The View and Conv functions: they load the viewer (libNPVistrel.so) or the
// converter (libXlsTmo2.so) at the first call and hand the call to the
// module's function of the same name with a leading underscore. The core is
// not linked against either; a missing module or function gives 0.
#include "core/control/Bridges.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/CallLock.h"
#include "common/control/ModuleVersion.h"
#include "xlsqrb2.h"

// Exported whatever the object library was compiled with.
#define BRIDGE_API __attribute__((visibility("default")))

namespace control::bridges {
namespace {

// State shared by the bridge functions. A handle stays null until its module has been loaded and
// is then reused; viewerLoads counts successful loads of the viewer, not attempts.
struct Modules {
    std::string viewerName = "libNPVistrel.so";
    std::string converterName = "libXlsTmo2.so";
    void* viewer = nullptr;
    void* converter = nullptr;
    int viewerLoads = 0;
};

// Built at the first call, so the names are ready even if a bridge function runs during the
// start-up of another module.
Modules& modules() {
    static Modules m;
    return m;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty text, which navigatorFrom treats like a file
    // without the entry.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string configuredDirectory() {
    // A variable that is set but empty counts as unset, here and for the two below.
    if (const char* env = std::getenv("XLSQRB2_NAVIGATOR"); env && *env) return env;
    std::string home;
    // XDG_CONFIG_HOME wins over HOME: with only HOME=/home/u the file read is
    // /home/u/.config/xlsqrb2/config. With neither set, the user's file is skipped.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        home = xdg;
    else if (const char* h = std::getenv("HOME"); h && *h)
        home = std::string(h) + "/.config";
    if (!home.empty()) {
        const std::string dir = navigatorFrom(readFile(home + "/xlsqrb2/config"));
        // An empty entry in the user's file does not block the system-wide one; the search goes on
        // to /etc.
        if (!dir.empty()) return dir;
    }
    return navigatorFrom(readFile("/etc/xlsqrb2/config"));
}

std::string inDirectory(const std::string& dir, const std::string& name) {
    // back() needs a non-empty dir; viewerCandidates passes nothing else. A trailing slash is not
    // doubled.
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

void* viewerModule() {
    Modules& m = modules();
    // Only success is remembered. After a failure the handle is still null, so the next call
    // builds the candidates and tries them again, which picks up a directory configured in the
    // meantime.
    if (m.viewer) return m.viewer;
    for (const std::string& candidate : viewerCandidates()) {
        // RTLD_NOW makes a library with unresolved functions fail here, where the next candidate
        // can still be tried, and not later in the middle of a call. RTLD_LOCAL keeps its symbols
        // from being used to resolve those of modules loaded later.
        m.viewer = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m.viewer) {
            ++m.viewerLoads;
            break;
        }
    }
    return m.viewer;
}

void* converterModule() {
    Modules& m = modules();
    // The converter has no list of candidates: its name goes straight to dlopen, and a failed load
    // is tried again at the next call.
    if (!m.converter) m.converter = ::dlopen(m.converterName.c_str(), RTLD_NOW | RTLD_LOCAL);
    return m.converter;
}

// dlsym gives null for a name the module does not export, so callers need one null check for both
// cases.
template <typename Function>
Function target(void* module, const char* name) {
    return module ? reinterpret_cast<Function>(::dlsym(module, name)) : nullptr;
}

// Hands a call to the module's function; 0 when the module or the function is missing.
template <typename... A>
int forward(void* (*load)(), const char* name, A... args) {
    // load is passed as a function and not as a handle, so that the loading also happens under
    // this lock. The lock is held until the module's function returns.
    const xls::CallLock lock;
    // The signature called is built from the types of the arguments given, with nothing to check
    // it against the module. A call passing long where the module expects int would compile and go
    // wrong at run time.
    auto f = target<int (*)(A...)>(load(), name);
    return f ? f(args...) : 0;
}

}  // namespace

// The first line whose key is exactly Navigator decides; case matters and blanks around key and
// value are dropped. "Navigator = /opt/view " gives /opt/view.
std::string navigatorFrom(const std::string& configText) {
    std::istringstream lines(configText);
    std::string line;
    while (std::getline(lines, line)) {
        // Files with CR LF line ends leave a CR here, which would become part of the directory
        // name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The split is at the first equals sign, so a directory name may contain further ones.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        size_t start = key.find_first_not_of(" \t");
        if (start == std::string::npos || key.substr(start) != "Navigator") continue;
        std::string value = line.substr(eq + 1);
        start = value.find_first_not_of(" \t");
        // A blank value ends the search with an empty answer; later Navigator lines are not looked
        // at.
        if (start == std::string::npos) return {};
        value = value.substr(start);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        return value;
    }
    return {};
}

std::vector<std::string> viewerCandidates() {
    const std::string& name = modules().viewerName;
    std::vector<std::string> out;
    const std::string configured = configuredDirectory();
    if (!configured.empty()) out.push_back(inDirectory(configured, name));
    // The slash is kept in the part passed on, so a library directly under the root still gives a
    // non-empty directory. A path without a slash adds no candidate.
    const std::string own = ownModuleFile();
    if (const size_t slash = own.rfind('/'); slash != std::string::npos)
        out.push_back(inDirectory(own.substr(0, slash + 1), name));
    // Without a slash in the name, dlopen searches the system's library paths.
    out.push_back(name);
    return out;
}

// New names count from the next load on; a module already loaded stays in use until forgetModules
// is called.
void setModuleNames(const std::string& viewer, const std::string& converter) {
    modules().viewerName = viewer;
    modules().converterName = converter;
}

int viewerLoads() { return modules().viewerLoads; }

// The handles are dropped without dlclose, so code still running in a module stays mapped.
// viewerLoads is not reset and rises again with the next load.
void forgetModules() {
    modules().viewer = nullptr;
    modules().converter = nullptr;
}

}  // namespace control::bridges

using control::bridges::converterModule;
using control::bridges::forward;
using control::bridges::viewerModule;

extern "C" {

BRIDGE_API void* ViewCreateWnd(void* parent, const void* rect, int id) {
    const xls::CallLock lock;
    // Not done through forward, whose int result would cut a 64-bit pointer. The lock above must
    // therefore be taken here, before viewerModule touches the shared handles.
    auto f = control::bridges::target<void* (*)(void*, const void*, int)>(viewerModule(), "_ViewCreateWnd");
    return f ? f(parent, rect, id) : nullptr;
}
// void* is spelled out because a bare nullptr would be deduced as its own type and give the wrong
// signature. The caller's argument is ignored.
BRIDGE_API int ViewCreateClass(void*) { return forward<void*>(viewerModule, "_ViewCreateClass", nullptr); }
BRIDGE_API int ViewReleaseClass(void) { return forward<void*>(viewerModule, "_ViewReleaseClass", nullptr); }
BRIDGE_API int ViewPutZoom(void* window, int zoom) { return forward(viewerModule, "_ViewPutZoom", window, zoom); }
BRIDGE_API int ViewPutUrlName(void* window, const char* name) {
    return forward(viewerModule, "_ViewPutUrlName", window, name);
}
BRIDGE_API int ViewPutModeGrid(void* window, int grid) {
    return forward(viewerModule, "_ViewPutModeGrid", window, grid);
}
BRIDGE_API int ViewPutSheetNo(void* window, int sheet) {
    return forward(viewerModule, "_ViewPutSheetNo", window, sheet);
}
BRIDGE_API int ViewSetPrint(void* window) { return forward(viewerModule, "_ViewSetPrint", window); }
BRIDGE_API int ViewPrint(void* window, int start, int end) {
    return forward(viewerModule, "_ViewPrint", window, start, end);
}
BRIDGE_API int ViewPreView(void* window, int x, int y, int width, int height) {
    return forward(viewerModule, "_ViewPreView", window, x, y, width, height);
}
// The error functions of the viewer are answered by the core itself, so they work without the
// viewer being loaded.
BRIDGE_API int ViewGetErrorNo(int* number) { return XlsGetErrorNo(number); }
BRIDGE_API int ViewGetErrorMessage(char* buffer, int size) { return XlsGetErrorMessage(buffer, size); }

BRIDGE_API int ConvPutExcelVer(int version) { return forward(converterModule, "_ConvPutExcelVer", version); }
BRIDGE_API int ConvPutXlsName(const char* name) { return forward(converterModule, "_ConvPutXlsName", name); }
BRIDGE_API int ConvPutOldName(const char* name) { return forward(converterModule, "_ConvPutOldName", name); }
BRIDGE_API int ConvPutFieldName(const char* name) { return forward(converterModule, "_ConvPutFieldName", name); }
BRIDGE_API int ConvPutData(int kind) { return forward(converterModule, "_ConvPutData", kind); }
BRIDGE_API int ConvPutKanji(int code) { return forward(converterModule, "_ConvPutKanji", code); }
BRIDGE_API int ConvPutEndMessage(int flag) { return forward(converterModule, "_ConvPutEndMessage", flag); }
BRIDGE_API int ConvGetCount(int* out) { return forward(converterModule, "_ConvGetCount", out); }
BRIDGE_API int ConvStart(int* result) { return forward(converterModule, "_ConvStart", result); }
BRIDGE_API int ConvGetErrorNo(int* out) { return forward(converterModule, "_ConvGetErrorNo", out); }
BRIDGE_API int ConvGetErrorMessage(char* out, int size) {
    return forward(converterModule, "_ConvGetErrorMessage", out, size);
}
// The module's name for this one has two leading underscores.
BRIDGE_API int EXCEL_Conv(const char* options) { return forward(converterModule, "__EXCEL_Conv", options); }
BRIDGE_API int ConvGetCnt(void) { return forward<>(converterModule, "_ConvGetCnt"); }

}  // extern "C"
