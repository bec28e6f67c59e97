/*
 * Binds libgsf at run time: one dlopen, then one dlsym for each name in XLS_GSF_FUNCTIONS, filling
 * the pointers of a GsfLibrary. gsfLibrary() does this on its first call, then runs gsf_init and
 * redirects the logs before a caller gets the table. Later calls return the same pointer, or null
 * with the same failure text.
 */
#include "platform/GsfLibrary.h"

#include <dlfcn.h>

#include "platform/Diagnostics.h"

namespace platform {

std::unique_ptr<GsfLibrary> GsfLibrary::load(const char* soname, std::string* problem) {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's names out of other modules' lookups.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        if (problem) *problem = std::string("cannot load libgsf-1 (") + soname + "): " + (why ? why : "not found");
        return nullptr;
    }
    auto library = std::make_unique<GsfLibrary>();
    // Keeps the first name not found for the message; the search still runs through the rest.
    const char* missing = nullptr;
    // dlsym searches the library and the libraries it depends on (GLib's).
#define XLS_GSF_FIND(name)                                                               \
    library->name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));           \
    if (!library->name && !missing) missing = #name;
    XLS_GSF_FUNCTIONS(XLS_GSF_FIND)
#undef XLS_GSF_FIND
    if (missing) {
        if (problem) *problem = std::string("cannot load libgsf-1 (") + soname + "): " + missing + " is missing";
        return nullptr;
    }
    return library;
}

const GsfLibrary* gsfLibrary(std::string* problem) {
    struct Loaded {
        std::unique_ptr<GsfLibrary> library;
        std::string problem;
    };
    // A local static is initialised once even when several threads call together; a failed load is
    // kept too and not tried again.
    static const Loaded loaded = [] {
        Loaded l;
        l.library = GsfLibrary::load(XLS_GSF_SONAME, &l.problem);
        if (!l.library) return l;
        const GsfLibrary& gsf = *l.library;
        gsf.gsf_init();
        // The library must stay silent: libgsf reports damaged files through
        // GLib's log, under several domains of its own and GLib's; those
        // reports go to the diagnostics sink instead of the terminal.
        const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL |
                                                        G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                        G_LOG_LEVEL_DEBUG | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:zip", "libgsf:utils", "GLib", "GLib-GObject",
                                   "GLib-GIO"})
            gsf.g_log_set_handler(
                domain, levels,
                [](const gchar* from, GLogLevelFlags, const gchar* message, gpointer) {
                    diagnose(std::string(from ? from : "GLib") + ": " + (message ? message : ""));
                },
                nullptr);
        return l;
    }();
    if (!loaded.library && problem) *problem = loaded.problem;
    return loaded.library.get();
}

}  // namespace platform
