// The browser plug-in: one viewer control per embedded object, shown inside
// the browser's window through XEmbed, fed by the browser's stream.
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "include/npvistrel_plugin.h"
#include "viewer/control/ViewFunctions.h"
#include "viewer/control/VistControl.h"

#define NPVISTREL_PLUGIN_API extern "C" __attribute__((visibility("default")))

namespace {

// The largest write the plug-in asks for.
constexpr int32_t kWriteSize = 256;

// One embedded object.
struct PluginInstance {
    bool hasWindow = false;
    NPWindow window{};                 // the record first given with a native window
    GtkWidget* plug = nullptr;         // the XEmbed client inside the browser's window
    XlsAutoObject* control = nullptr;  // our reference to the control
    int zoom = 100;
    int sheet = 0;
    int grid = 1;
    int64_t expected = -1;  // the stream's total length once announced
    int64_t received = 0;

    control::VistControl* vist() const { return control ? control::VistControl::fromObject(control) : nullptr; }
};

NPPluginFuncs* pluginTable = nullptr;
NPNetscapeFuncs* browserTable = nullptr;
bool urlNotifyWanted = false;

// A decimal parameter as the C library reads one: white space, a sign,
// digits up to the first other character; no digits give 0.
int decimal(const char* text) {
    if (!text) return 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}

PluginInstance* instanceOf(NPP instance) { return instance ? static_cast<PluginInstance*>(instance->pdata) : nullptr; }

// The control on the browser's window: the window is taken over through a
// plug embedded into it, then zoom, sheet and grid are applied.
void createControl(PluginInstance& p, unsigned long xid) {
    if (!gtk_init_check(nullptr, nullptr)) return;
    control::countComponentLibrary(+1);
    p.control = control::VistControl::create();
    if (!p.control) {
        control::countComponentLibrary(-1);
        return;
    }
    p.plug = gtk_plug_new(xid);
    control::VistControl& c = *p.vist();
    c.createWindow2(p.plug, nullptr, 0);
    gtk_widget_show_all(p.plug);
    c.put_Zoom(p.zoom);  // only 20..600 take effect
    c.putSheetNo(p.sheet);
    c.putModeGrid(static_cast<int16_t>(p.grid));
}

}  // namespace

NPVISTREL_PLUGIN_API NPError NP_GetEntryPoints(NPPluginFuncs* funcs) {
    if (!funcs) return NPERR_INVALID_FUNCTABLE_ERROR;
    funcs->version = (NPVISTREL_NP_VERSION_MAJOR << 8) | NPVISTREL_NP_VERSION_MINOR;
    funcs->newp = NPP_New;
    funcs->destroy = NPP_Destroy;
    funcs->setwindow = NPP_SetWindow;
    funcs->newstream = NPP_NewStream;
    funcs->destroystream = NPP_DestroyStream;
    funcs->asfile = NPP_StreamAsFile;
    funcs->writeready = NPP_WriteReady;
    funcs->write = NPP_Write;
    funcs->print = NPP_Print;
    if (urlNotifyWanted) funcs->urlnotify = NPP_URLNotify;
    pluginTable = funcs;
    return NPERR_NO_ERROR;
}

NPVISTREL_PLUGIN_API NPError NP_Initialize(NPNetscapeFuncs* funcs) {
    if (!funcs) return NPERR_INVALID_FUNCTABLE_ERROR;
    if ((funcs->version >> 8) > 0) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    browserTable = funcs;
    if ((funcs->version & 0xFF) >= 9) {
        urlNotifyWanted = true;
        if (pluginTable) pluginTable->urlnotify = NPP_URLNotify;
    }
    return NPERR_NO_ERROR;
}

NPVISTREL_PLUGIN_API NPError NP_Shutdown(void) {
    browserTable = nullptr;
    return NPERR_NO_ERROR;
}

NPVISTREL_PLUGIN_API NPError NPP_New(NPMIMEType, NPP instance, uint16_t, int16_t argc, char* argn[], char* argv[],
                                     NPSavedData*) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    auto* p = new (std::nothrow) PluginInstance();
    if (!p) return NPERR_OUT_OF_MEMORY_ERROR;
    for (int i = 0; i < argc && argn && argv; ++i) {
        if (!argn[i]) continue;
        if (!strcasecmp(argn[i], "Zoom"))
            p->zoom = decimal(argv[i]);
        else if (!strcasecmp(argn[i], "SheetNo"))
            p->sheet = decimal(argv[i]);
        else if (!strcasecmp(argn[i], "ModeGrid"))
            p->grid = argv[i] && !strcasecmp(argv[i], "FALSE") ? 0 : 1;
    }
    instance->pdata = p;
    return NPERR_NO_ERROR;
}

NPVISTREL_PLUGIN_API NPError NPP_SetWindow(NPP instance, NPWindow* window) {
    PluginInstance* p = instanceOf(instance);
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    if (!p || p->hasWindow || !window || !window->window) return NPERR_NO_ERROR;
    createControl(*p, reinterpret_cast<uintptr_t>(window->window));
    p->window = *window;
    p->hasWindow = true;
    return NPERR_NO_ERROR;
}

NPVISTREL_PLUGIN_API NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream*, uint8_t, uint16_t* stype) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    if (stype) *stype = NP_NORMAL;
    return NPERR_NO_ERROR;
}

NPVISTREL_PLUGIN_API int32_t NPP_WriteReady(NPP instance, NPStream* stream) {
    PluginInstance* p = instanceOf(instance);
    if (p && p->expected < 0 && stream) p->expected = stream->end;
    return kWriteSize;
}

NPVISTREL_PLUGIN_API int32_t NPP_Write(NPP instance, NPStream*, int32_t, int32_t len, void* buffer) {
    PluginInstance* p = instanceOf(instance);
    if (!p || len <= 0 || !buffer) return len < 0 ? 0 : len;
    // Without a control (no window yet, or it could not be made) the bytes have nowhere to go.
    control::VistControl* c = p->vist();
    if (c) c->appendDownload(static_cast<const char*>(buffer), static_cast<size_t>(len));
    p->received += len;
    if (c && p->received == p->expected) c->finishDownload();
    return len;
}

NPVISTREL_PLUGIN_API NPError NPP_Destroy(NPP instance, NPSavedData**) {
    PluginInstance* p = instanceOf(instance);
    if (!p) return NPERR_INVALID_INSTANCE_ERROR;
    if (p->plug) gtk_widget_destroy(p->plug);  // the view's window parts
    if (p->control) {
        XlsAutoRelease(p->control);  // the control goes, and its download file with it
        control::countComponentLibrary(-1);
    }
    delete p;
    instance->pdata = nullptr;
    return NPERR_NO_ERROR;
}

NPVISTREL_PLUGIN_API NPError NPP_DestroyStream(NPP, NPStream*, NPReason) { return NPERR_NO_ERROR; }
NPVISTREL_PLUGIN_API void NPP_StreamAsFile(NPP, NPStream*, const char*) {}
NPVISTREL_PLUGIN_API void NPP_Print(NPP, void*) {}
NPVISTREL_PLUGIN_API void NPP_URLNotify(NPP, const char*, NPReason, void*) {}
NPVISTREL_PLUGIN_API void* NPP_GetJavaClass(void) { return nullptr; }
