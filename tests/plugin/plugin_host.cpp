// A stand-in for a web browser that embeds the viewer plug-in: it loads
// libNPVistrel.so, calls the entry points with a browser table of its own,
// gives each embedded object an X11 window (a GtkSocket of its own windows)
// and streams a workbook in writes of the size the plug-in asks for.
//   plugin_host LIBRARY BOOK.xls OUT_DIR REFERENCE_DIR
// Runs under an X server; the temporary directory ($TMPDIR) must be empty
// and private to the run. Prints what failed and exits 1, else 0.
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MainLoop.h"
#include "npvistrel_plugin.h"
#include "viewer/Pictures.h"

namespace fs = std::filesystem;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "plugin_host: %s\n", what.c_str());
        ++failures;
    }
}

std::string tempDir() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// The download files the plug-in left in the temporary directory.
int downloadFiles() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(tempDir())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("View", 0) == 0 && name.size() > 8 && name.substr(name.size() - 4) == ".xls" &&
            !fs::is_symlink(e.symlink_status()))
            ++n;
    }
    return n;
}

struct Host {
    std::string self;
    NPPluginFuncs plugin{};
    std::vector<char> book;
    std::string out, refs;
};

// One embedded object in a 600 x 400 window of ours.
struct Embedded {
    GPid browser = 0;
    NPP_t instance{};

    Embedded(Host& host, std::vector<std::pair<std::string, std::string>> params) {
        // The browser's window lives in a process of its own, as the windows
        // of a browser do for its plug-ins: a GtkSocket that speaks XEmbed.
        const char* args[] = {host.self.c_str(), "--window", nullptr};
        gint out = -1;
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(args), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                      &browser, nullptr, &out, nullptr, &error)) {
            check(false, std::string("cannot start the browser window: ") + (error ? error->message : "?"));
            std::exit(1);
        }
        FILE* lines = fdopen(out, "r");
        char line[32] = {};
        check(lines && std::fgets(line, sizeof line, lines), "the browser window gave no id");
        if (lines) std::fclose(lines);
        const unsigned long xid = std::strtoul(line, nullptr, 10);
        std::vector<char*> names, values;
        for (auto& [n, v] : params) {
            names.push_back(n.data());
            values.push_back(v.data());
        }
        char mime[] = "application/x-excel-plugin";
        check(host.plugin.newp(mime, &instance, 1, static_cast<int16_t>(names.size()), names.data(), values.data(),
                               nullptr) == NPERR_NO_ERROR,
              "NPP_New failed");
        NPWindow w{};
        w.window = reinterpret_cast<void*>(static_cast<uintptr_t>(xid));
        w.width = 600;
        w.height = 400;
        w.type = 1;
        check(host.plugin.setwindow(&instance, &w) == NPERR_NO_ERROR, "NPP_SetWindow failed");
        testing_support::runMainLoopFor(200);
    }

    // Streams bytes [0, upTo) of the book announcing total (0: no length).
    void stream(Host& host, NPStream& s, size_t from, size_t upTo) {
        for (size_t at = from; at < upTo;) {
            const int32_t ready = host.plugin.writeready(&instance, &s);
            check(ready == 256, "NPP_WriteReady gave " + std::to_string(ready));
            const int32_t n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(ready), upTo - at));
            check(host.plugin.write(&instance, &s, static_cast<int32_t>(at), n, host.book.data() + at) == n,
                  "NPP_Write did not take every byte");
            at += static_cast<size_t>(n);
        }
    }

    bool shot(const std::string& path) {
        testing_support::runMainLoopFor(400);
        // What the screen shows where the browser's window is (at 0, 0).
        GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), 0, 0, 600, 400);
        const bool ok = pixels && gdk_pixbuf_save(pixels, path.c_str(), "png", nullptr, nullptr);
        if (pixels) g_object_unref(pixels);
        return ok;
    }

    void destroy(Host& host) {
        check(host.plugin.destroy(&instance, nullptr) == NPERR_NO_ERROR, "NPP_Destroy failed");
        kill(browser, SIGTERM);
        waitpid(browser, nullptr, 0);
        g_spawn_close_pid(browser);
        testing_support::runMainLoopFor(100);
    }
};

// Compares a screenshot with its reference picture (1 % of the pixels may differ).
void compare(Host& host, const std::string& name) {
    const std::string shot = host.out + "/" + name + ".png", ref = host.refs + "/" + name + ".png";
    auto a = testing_support::loadPng(shot), b = testing_support::loadPng(ref);
    check(a && b, "cannot compare " + shot + " with " + ref);
    if (a && b) {
        const double share = testing_support::differingShare(a.get(), b.get());
        check(share <= 0.01, name + " differs from its reference in " + std::to_string(share * 100) + " % (see " + shot + ")");
    }
}

double difference(const std::string& a, const std::string& b) {
    auto pa = testing_support::loadPng(a), pb = testing_support::loadPng(b);
    return pa && pb ? testing_support::differingShare(pa.get(), pb.get()) : 1.0;
}

void entryPoints(Host& host, void* library) {
    auto getEntryPoints = reinterpret_cast<NPError (*)(NPPluginFuncs*)>(dlsym(library, "NP_GetEntryPoints"));
    auto initialize = reinterpret_cast<NPError (*)(NPNetscapeFuncs*)>(dlsym(library, "NP_Initialize"));
    auto shutdown = reinterpret_cast<NPError (*)()>(dlsym(library, "NP_Shutdown"));
    check(getEntryPoints && initialize && shutdown, "the entry points are not exported");
    if (!getEntryPoints || !initialize || !shutdown) std::exit(1);
    check(getEntryPoints(nullptr) == NPERR_INVALID_FUNCTABLE_ERROR, "NP_GetEntryPoints(null) is not 3");
    check(initialize(nullptr) == NPERR_INVALID_FUNCTABLE_ERROR, "NP_Initialize(null) is not 3");
    static NPNetscapeFuncs browser{sizeof(NPNetscapeFuncs), 0x0100};
    check(initialize(&browser) == NPERR_INCOMPATIBLE_VERSION_ERROR, "NP_Initialize of major version 1 is not 8");
    browser.version = 0x0009;
    check(initialize(&browser) == NPERR_NO_ERROR, "NP_Initialize of version 0.9 failed");
    host.plugin.size = sizeof host.plugin;
    check(getEntryPoints(&host.plugin) == NPERR_NO_ERROR, "NP_GetEntryPoints failed");
    check(host.plugin.version == 0x0009, "the plug-in's table is not version 0.9");
    check(host.plugin.urlnotify != nullptr, "NPP_URLNotify is missing for a 0.9 browser");
    check(host.plugin.newp && host.plugin.destroy && host.plugin.setwindow && host.plugin.newstream &&
              host.plugin.writeready && host.plugin.write && host.plugin.print && host.plugin.asfile &&
              host.plugin.destroystream,
          "the plug-in's table misses functions");
}

}  // namespace

// The browser's window: a 600 x 400 window at (0, 0) holding a socket whose
// X11 window id goes to standard output; runs until terminated.
int browserWindow() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 400);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* socket = gtk_socket_new();
    gtk_container_add(GTK_CONTAINER(window), socket);
    gtk_widget_show_all(window);
    std::printf("%lu\n", static_cast<unsigned long>(gtk_socket_get_id(GTK_SOCKET(socket))));
    std::fflush(stdout);
    gtk_main();
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--window")) return gtk_init_check(&argc, &argv) ? browserWindow() : 1;
    if (argc != 5) {
        std::fprintf(stderr, "usage: plugin_host LIBRARY BOOK.xls OUT_DIR REFERENCE_DIR\n");
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "plugin_host: no display\n");
        return 1;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "plugin_host: %s\n", dlerror());
        return 1;
    }
    Host host;
    host.self = argv[0];
    std::ifstream in(argv[2], std::ios::binary);
    host.book.assign(std::istreambuf_iterator<char>(in), {});
    host.out = argv[3];
    host.refs = argv[4];
    entryPoints(host, library);
    const size_t size = host.book.size();

    // The book opens after the last write, not before; the download file is
    // there while it is shown and gone with the view.
    {
        Embedded e(host, {});
        e.shot(host.out + "/empty.png");
        uint16_t type = 0;
        NPStream s{};
        s.end = static_cast<uint32_t>(size);
        check(host.plugin.newstream(&e.instance, nullptr, &s, 0, &type) == NPERR_NO_ERROR && type == NP_NORMAL,
              "NPP_NewStream did not take a normal stream");
        e.stream(host, s, 0, size - 1);
        e.shot(host.out + "/before-last.png");
        check(difference(host.out + "/empty.png", host.out + "/before-last.png") < 0.001,
              "something changed before the last write");
        check(downloadFiles() == 1, "no single download file while the bytes arrive");
        e.stream(host, s, size - 1, size);
        e.shot(host.out + "/streamed.png");
        compare(host, "streamed");
        check(downloadFiles() == 1, "the download file is not kept while its book is shown");
        e.destroy(host);
        check(downloadFiles() == 0, "the download file stayed after the view was destroyed");
    }

    // Parameters: each case against the plain view of the same book.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> params;
        const char* sameAs;  // another case's picture this one must equal, or null for a reference
    } cases[] = {
        {"zoom-700", {{"ZOOM", "700"}}, nullptr},
        {"zoom-abc", {{"Zoom", "abc"}}, "zoom-700"},
        {"grid-false", {{"ModeGrid", "false"}}, nullptr},
        {"grid-0", {{"modegrid", "0"}}, "streamed"},
        {"sheet-1", {{"SheetNo", " +1"}}, nullptr},
        {"zoom-150", {{"zoom", "150"}}, nullptr},
    };
    for (const auto& c : cases) {
        Embedded e(host, c.params);
        NPStream s{};
        s.end = static_cast<uint32_t>(size);
        e.stream(host, s, 0, size);
        e.shot(host.out + "/" + c.name + ".png");
        if (c.sameAs)
            check(difference(host.out + "/" + c.name + ".png", host.out + "/" + c.sameAs + ".png") < 0.001,
                  std::string(c.name) + " does not look like " + c.sameAs);
        else
            compare(host, c.name);
        e.destroy(host);
    }

    // Streams that never complete: no length, more bytes than announced, an
    // instance destroyed halfway. Nothing opens, nothing is left behind.
    for (int kind = 0; kind < 3; ++kind) {
        Embedded e(host, {});
        NPStream s{};
        s.end = kind == 0 ? 0u : kind == 1 ? static_cast<uint32_t>(size - 100) : static_cast<uint32_t>(size);
        e.stream(host, s, 0, kind == 2 ? size / 2 : size);
        if (kind != 2) {
            e.shot(host.out + "/incomplete.png");
            check(difference(host.out + "/incomplete.png", host.out + "/empty.png") < 0.001,
                  "an incomplete stream opened a book (case " + std::to_string(kind) + ")");
        }
        e.destroy(host);
        check(downloadFiles() == 0, "an incomplete stream left its file (case " + std::to_string(kind) + ")");
    }

    // Planted links under the coming names are neither followed nor replaced.
    {
        const std::string victim = host.out + "/victim";
        std::ofstream(victim) << "keep";
        // A file named "-" in the working folder: the view once took that
        // name to mark a download file it could not make, and removed it.
        std::ofstream("-") << "keep";
        const uint32_t now = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now().time_since_epoch())
                                                       .count());
        std::vector<std::string> links;
        for (uint32_t t = now; t < now + 20000; ++t) {
            links.push_back(tempDir() + "/View" + std::to_string(t) + ".xls");
            if (symlink(victim.c_str(), links.back().c_str()) != 0) links.pop_back();
        }
        Embedded e(host, {});
        NPStream s{};
        s.end = static_cast<uint32_t>(size);
        e.stream(host, s, 0, size / 2);  // destroyed while the bytes arrive
        e.destroy(host);
        std::ifstream v(victim);
        std::string kept;
        v >> kept;
        check(kept == "keep", "a planted link was followed");
        check(fs::exists("-"), "a file named \"-\" in the working folder was removed");
        unlink("-");
        for (const auto& l : links) check(fs::is_symlink(l), "a planted link was replaced: " + l);
        for (const auto& l : links) unlink(l.c_str());
        check(downloadFiles() == 0, "a download file was left beside the planted links");
    }

    std::printf("plugin_host: %s\n", failures ? "failed" : "ok");
    return failures ? 1 : 0;
}
