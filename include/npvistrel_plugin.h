/* NPVistrel as a browser plug-in: the entry points a browser (or any host
 * standing in for one) calls, and the tables and records they exchange.
 *
 * The host loads libNPVistrel.so, calls NP_Initialize with its own table and
 * NP_GetEntryPoints for the plug-in's, then per embedded object NPP_New with
 * the object's parameters ("Zoom", "SheetNo", "ModeGrid"), NPP_SetWindow with
 * an X11 window id (the view is embedded into it through XEmbed), and streams
 * the workbook: NPP_NewStream, NPP_WriteReady / NPP_Write (at most 256 bytes a
 * call) until the stream's announced length has arrived, which opens the book.
 * Everything runs on the host's GTK main-loop thread.
 *
 * MIME type "application/x-excel-plugin", extension "xls", "Excel File (*.xls)". */
#ifndef NPVISTREL_PLUGIN_H
#define NPVISTREL_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the plug-in's functions. */
typedef int16_t NPError;
enum {
    NPERR_NO_ERROR = 0,
    NPERR_GENERIC_ERROR = 1,
    NPERR_INVALID_INSTANCE_ERROR = 2,
    NPERR_INVALID_FUNCTABLE_ERROR = 3,
    NPERR_MODULE_LOAD_FAILED_ERROR = 4,
    NPERR_OUT_OF_MEMORY_ERROR = 5,
    NPERR_INVALID_PLUGIN_ERROR = 6,
    NPERR_INVALID_PLUGIN_DIR_ERROR = 7,
    NPERR_INCOMPATIBLE_VERSION_ERROR = 8
};

/* The interface version the plug-in speaks: 0.9 (major in the high byte). */
#define NPVISTREL_NP_VERSION_MAJOR 0
#define NPVISTREL_NP_VERSION_MINOR 9

/* Stream modes of NPP_NewStream. */
enum { NP_NORMAL = 1, NP_SEEK = 2, NP_ASFILE = 3, NP_ASFILEONLY = 4 };

/* One embedded object: pdata is the plug-in's, ndata the browser's. */
typedef struct NPP_t {
    void* pdata;
    void* ndata;
} NPP_t;
typedef NPP_t* NPP;

typedef struct NPRect {
    uint16_t top, left, bottom, right;
} NPRect;

/* The window record: on this system window holds an X11 window id. */
typedef struct NPWindow {
    void* window;
    int32_t x, y;
    uint32_t width, height;
    NPRect clipRect;
    void* ws_info;
    int32_t type; /* 1 window, 2 drawable */
} NPWindow;

/* A stream from the browser: end is its total length (0 when unknown). */
typedef struct NPStream {
    void* pdata;
    void* ndata;
    const char* url;
    uint32_t end;
    uint32_t lastmodified;
    void* notifyData;
    const char* headers;
} NPStream;

typedef struct NPSavedData {
    int32_t len;
    void* buf;
} NPSavedData;

typedef char* NPMIMEType;
typedef int32_t NPReason;

typedef NPError (*NPP_NewProcPtr)(NPMIMEType type, NPP instance, uint16_t mode, int16_t argc, char* argn[],
                                  char* argv[], NPSavedData* saved);
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, NPSavedData** save);
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, NPWindow* window);
typedef NPError (*NPP_NewStreamProcPtr)(NPP instance, NPMIMEType type, NPStream* stream, uint8_t seekable,
                                        uint16_t* stype);
typedef NPError (*NPP_DestroyStreamProcPtr)(NPP instance, NPStream* stream, NPReason reason);
typedef void (*NPP_StreamAsFileProcPtr)(NPP instance, NPStream* stream, const char* fname);
typedef int32_t (*NPP_WriteReadyProcPtr)(NPP instance, NPStream* stream);
typedef int32_t (*NPP_WriteProcPtr)(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
typedef void (*NPP_PrintProcPtr)(NPP instance, void* platformPrint);
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void* event);
typedef void (*NPP_URLNotifyProcPtr)(NPP instance, const char* url, NPReason reason, void* notifyData);
typedef void* (*NPP_GetJavaClassProcPtr)(void);

/* The plug-in's function table, filled by NP_GetEntryPoints (and NPP_URLNotify
 * by NP_Initialize for browsers of minor version 9 or later). */
typedef struct NPPluginFuncs {
    uint16_t size;
    uint16_t version;
    NPP_NewProcPtr newp;
    NPP_DestroyProcPtr destroy;
    NPP_SetWindowProcPtr setwindow;
    NPP_NewStreamProcPtr newstream;
    NPP_DestroyStreamProcPtr destroystream;
    NPP_StreamAsFileProcPtr asfile;
    NPP_WriteReadyProcPtr writeready;
    NPP_WriteProcPtr write;
    NPP_PrintProcPtr print;
    NPP_HandleEventProcPtr event;
    NPP_URLNotifyProcPtr urlnotify;
    void* javaClass;
} NPPluginFuncs;

/* The browser's function table: the plug-in reads its size and version
 * (major in the high byte) and calls none of its functions. */
typedef struct NPNetscapeFuncs {
    uint16_t size;
    uint16_t version;
} NPNetscapeFuncs;

/* A missing table gives NPERR_INVALID_FUNCTABLE_ERROR. */
NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs);
/* A missing table gives NPERR_INVALID_FUNCTABLE_ERROR, a browser of major
 * version above 0 NPERR_INCOMPATIBLE_VERSION_ERROR. */
NPError NP_Initialize(NPNetscapeFuncs* browserFuncs);
NPError NP_Shutdown(void);

NPError NPP_New(NPMIMEType type, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                NPSavedData* saved);
NPError NPP_Destroy(NPP instance, NPSavedData** save);
NPError NPP_SetWindow(NPP instance, NPWindow* window);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, uint8_t seekable, uint16_t* stype);
NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname);
int32_t NPP_WriteReady(NPP instance, NPStream* stream);
int32_t NPP_Write(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
void NPP_Print(NPP instance, void* platformPrint);
void NPP_URLNotify(NPP instance, const char* url, NPReason reason, void* notifyData);
void* NPP_GetJavaClass(void);

#ifdef __cplusplus
}
#endif

#endif /* NPVISTREL_PLUGIN_H */
