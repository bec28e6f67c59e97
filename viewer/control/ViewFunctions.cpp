// The _View functions: the viewer for programs that know windows and names
// only, the viewer widget type, and the in-process server functions.
#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/CallLock.h"
#include "include/npvistrel.h"
#include "platform/CodePage.h"
#include "viewer/control/ViewFunctions.h"
#include "viewer/control/VistControl.h"
#include "viewer/control/ViewerWindows.h"
#include "xlsqrb2.h"

namespace control {
namespace {

// What the functions called with no window use.
struct DefaultSettings {
    std::string name;  // up to 511 bytes
    std::vector<uint8_t> printer = std::vector<uint8_t>(kDevModeSize, 0);
    int zoom = 100;
    int grid = 1;
    int sheet = 0;
};

DefaultSettings& defaults() {
    static DefaultSettings settings;
    return settings;
}

int libraryCount = 0;
int classCount = 0;

// A control made by the library's own code, counted while it lives.
class OwnControl {
public:
    OwnControl() {
        countUp();
        object_ = VistControl::create();
    }
    ~OwnControl() {
        if (object_) XlsAutoRelease(object_);
        countDown();
    }
    OwnControl(const OwnControl&) = delete;
    OwnControl& operator=(const OwnControl&) = delete;
    VistControl* get() const { return object_ ? VistControl::fromObject(object_) : nullptr; }
    static void countUp() { ++libraryCount; }
    static void countDown() {
        if (libraryCount > 0) --libraryCount;
    }

private:
    XlsAutoObject* object_ = nullptr;
};

void putDefaultPrinter(VistControl& c) { c.putDevMode(defaults().printer.data()); }

std::u16string wide(const char* name) { return platform::textToUtf16(name ? name : "", XE_GetTextEncoding()); }

// ---- The viewer widget type ----

// The GType name is the C name: "ExcelVistrel1_0".
struct ExcelVistrel1_0 {
    GtkEventBox parent;
};
struct ExcelVistrel1_0Class {
    GtkEventBoxClass parent;
};

G_DEFINE_TYPE(ExcelVistrel1_0, excel_vistrel_widget, GTK_TYPE_EVENT_BOX)

void excel_vistrel_widget_init(ExcelVistrel1_0* self) {
    // The window makes its control while it is created; the control lives
    // until the window is destroyed.
    OwnControl control;
    if (VistControl* c = control.get()) {
        c->createWindow2(GTK_WIDGET(self), nullptr, 0);
        // Released when the window goes: the count follows.
        g_signal_connect(self, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { OwnControl::countDown(); }),
                         nullptr);
        OwnControl::countUp();
    }
}

void excel_vistrel_widget_class_init(ExcelVistrel1_0Class*) {}

}  // namespace

std::map<GtkWidget*, VistControl*>& viewerWindows() {
    static std::map<GtkWidget*, VistControl*> windows;
    return windows;
}

VistControl* controlOfWindow(const void* window) {
    auto& all = viewerWindows();
    const auto it = all.find(static_cast<GtkWidget*>(const_cast<void*>(window)));
    return it == all.end() ? nullptr : it->second;
}

int componentLibraryCount() { return libraryCount; }

void countComponentLibrary(int delta) {
    if (delta > 0)
        OwnControl::countUp();
    else
        OwnControl::countDown();
}
int viewClassCount() { return classCount; }
GType viewerWidgetType() { return excel_vistrel_widget_get_type(); }
const std::string& defaultUrlName() { return defaults().name; }
int defaultZoom() { return defaults().zoom; }

}  // namespace control

using namespace control;

extern "C" {

NPVISTREL_EXPORT void* _ViewCreateWnd(void* parent, const XlsViewRect* rect, int id) {
    const xls::CallLock lock;
    if (!parent) return nullptr;
    OwnControl control;
    VistControl* c = control.get();
    if (!c) return nullptr;
    GtkWidget* window = c->createWindow2(static_cast<GtkWidget*>(parent), rect, 1);
    if (!window) return nullptr;
    g_object_set_data(G_OBJECT(window), "control-id", GINT_TO_POINTER(id));
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { OwnControl::countDown(); }), nullptr);
    OwnControl::countUp();
    return window;
}

NPVISTREL_EXPORT int _ViewCreateClass(void*) {
    const xls::CallLock lock;
    // The type is registered once and stays (GLib types are never removed).
    if (classCount++ == 0) excel_vistrel_widget_get_type();
    return 1;
}

NPVISTREL_EXPORT int _ViewReleaseClass(void*) {
    const xls::CallLock lock;
    if (classCount > 0) --classCount;
    return 1;
}

NPVISTREL_EXPORT int _ViewPutUrlName(void* window, const char* name) {
    const xls::CallLock lock;
    if (!window) {
        std::string& stored = defaults().name;
        stored = name ? name : "";
        if (stored.size() > 511) stored.resize(511);
        return 1;
    }
    VistControl* c = controlOfWindow(window);
    if (!c) return 0;
    c->putUrlName(wide(name));
    return 1;
}

NPVISTREL_EXPORT int _ViewPutZoom(void* window, int zoom) {
    const xls::CallLock lock;
    if (!window) {
        defaults().zoom = zoom;
        return 1;
    }
    VistControl* c = controlOfWindow(window);
    if (!c) return 0;
    c->put_Zoom(zoom);
    return 1;
}

NPVISTREL_EXPORT int _ViewPutModeGrid(void* window, int grid) {
    const xls::CallLock lock;
    if (!window) {
        defaults().grid = grid;
        return 1;
    }
    VistControl* c = controlOfWindow(window);
    if (!c) return 0;
    c->putModeGrid(static_cast<int16_t>(grid));
    return 1;
}

NPVISTREL_EXPORT int _ViewPutSheetNo(void* window, int sheet) {
    const xls::CallLock lock;
    if (!window) {
        defaults().sheet = sheet;
        return 1;
    }
    VistControl* c = controlOfWindow(window);
    if (!c) return 0;
    c->putSheetNo(sheet);
    return 1;
}

NPVISTREL_EXPORT int _ViewSetPrint(void* window) {
    const xls::CallLock lock;
    if (window) {
        VistControl* c = controlOfWindow(window);
        return c && c->setPrint() ? 1 : 0;
    }
    OwnControl control;
    VistControl* c = control.get();
    if (!c) return 0;
    putDefaultPrinter(*c);
    const bool confirmed = c->setPrint();
    defaults().printer = c->printer().settings;
    return confirmed ? 1 : 0;
}

NPVISTREL_EXPORT int _ViewPrint(void* window, int startSheet, int endSheet) {
    const xls::CallLock lock;
    if (window) {
        VistControl* c = controlOfWindow(window);
        if (!c) return 0;
        c->doPrint(startSheet, endSheet);
        return 1;
    }
    OwnControl control;
    VistControl* c = control.get();
    if (!c) return 0;
    putDefaultPrinter(*c);
    c->putUrlName(wide(defaults().name.c_str()));
    c->putSheetNo(defaults().sheet);
    c->doPrint(startSheet, endSheet);
    return 1;
}

NPVISTREL_EXPORT int _ViewPreView(void* window, int x, int y, int width, int height) {
    const xls::CallLock lock;
    if (window) {
        VistControl* c = controlOfWindow(window);
        if (!c) return 0;
        c->preView(x, y, width, height);
        return 1;
    }
    if (!gtk_init_check(nullptr, nullptr)) return 0;
    OwnControl control;
    VistControl* c = control.get();
    if (!c) return 0;
    c->put_Zoom(defaults().zoom);
    putDefaultPrinter(*c);
    c->putUrlName(wide(defaults().name.c_str()));
    c->putModeGrid(static_cast<int16_t>(defaults().grid));
    c->putSheetNo(defaults().sheet);
    c->preView(x, y, width, height);
    return 1;
}

}  // extern "C"
