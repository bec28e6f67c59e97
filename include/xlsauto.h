/* xlsauto: a small automation layer for the family's controls.
 *
 * A control is an object reached through a dispatch interface: its members are
 * looked up by name (without regard to case) to dispatch ids and invoked with
 * an array of variants, last argument first. Every call returns a status: 0 on
 * success, a value with the top bit set (0x80000000 | number) on failure; after
 * a failing member the thread's error object holds the source, description,
 * help file and help context.
 *
 * Strings in variants are UTF-16 with a 32-bit byte count stored just before
 * the first character (the string pointer points at the characters, which end
 * in a 0 unit). Allocate them with XlsAutoAllocString, free them with
 * XlsAutoFreeString or XlsAutoVariantClear. Names, ProgIDs, class ids and
 * library paths are zero-terminated byte strings.
 *
 * Controls are created by ProgID ("ExcelQrbOcx.ExcelQrbOcx") or class id
 * ("{....}") from the registry file "$XDG_CONFIG_HOME/xlsauto/registry"
 * (default ~/.config); a library adds its controls there with its exported
 * DllRegisterServer and removes them with DllUnregisterServer.
 */
#ifndef XLSAUTO_H
#define XLSAUTO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(XLSAUTO_BUILDING)
#define XLSAUTO_API __attribute__((visibility("default")))
#else
#define XLSAUTO_API
#endif

/* ---- Statuses ---- */
#define XLSAUTO_OK 0
#define XLSAUTO_FAILED(status) (((uint32_t)(status) & 0x80000000u) != 0)
#define XLSAUTO_E_NOTIMPL ((int32_t)0x80004001u)
#define XLSAUTO_E_POINTER ((int32_t)0x80004003u)  /* null or unknown object */
#define XLSAUTO_E_FAIL ((int32_t)0x80004005u)
#define XLSAUTO_E_OUTOFMEMORY ((int32_t)0x8007000Eu)
#define XLSAUTO_E_INVALIDARG ((int32_t)0x80070057u)
#define XLSAUTO_E_UNKNOWNNAME ((int32_t)0x80020006u)
#define XLSAUTO_E_MEMBERNOTFOUND ((int32_t)0x80020003u)
#define XLSAUTO_E_BADPARAMCOUNT ((int32_t)0x8002000Eu)
#define XLSAUTO_E_TYPEMISMATCH ((int32_t)0x80020005u)
#define XLSAUTO_E_PARAMNOTFOUND ((int32_t)0x80020004u) /* scode of a missing optional argument */
#define XLSAUTO_E_CLASSNOTREG ((int32_t)0x80040154u)
#define XLSAUTO_E_NOCONNECTION ((int32_t)0x80040200u)
#define XLSAUTO_E_STREAM ((int32_t)0x80030003u)        /* saved form cut short or inconsistent */

/* ---- Variants ---- */
enum {
    XLSAUTO_VT_EMPTY = 0,
    XLSAUTO_VT_I2 = 2,
    XLSAUTO_VT_I4 = 3,
    XLSAUTO_VT_R8 = 5,
    XLSAUTO_VT_BSTR = 8,
    XLSAUTO_VT_DISPATCH = 9,
    XLSAUTO_VT_ERROR = 10, /* with scode XLSAUTO_E_PARAMNOTFOUND: an optional argument left out */
    XLSAUTO_VT_BOOL = 11,  /* true is -1 */
    XLSAUTO_VT_VARIANT = 12,
    XLSAUTO_VT_BYREF = 0x4000
};

typedef uint16_t* XlsAutoString;
typedef struct XlsAutoObject XlsAutoObject;

typedef struct XlsAutoVariant {
    uint16_t vt;
    uint16_t reserved[3];
    union {
        int16_t i2;
        int32_t i4;
        double r8;
        int16_t boolean;
        int32_t scode;
        XlsAutoString str;
        XlsAutoObject* dispatch;
        int16_t* pi2;
        int32_t* pi4;
        double* pr8;
        XlsAutoString* pstr;
        struct XlsAutoVariant* pvariant;
    } u;
} XlsAutoVariant;

/* Invoke kinds; a property put passes the new value as args[0]. */
enum { XLSAUTO_METHOD = 1, XLSAUTO_PROPERTYGET = 2, XLSAUTO_PROPERTYPUT = 4 };

/* Copies units UTF-16 units (text may hold zeros); null text gives that many zero units. Null when out of memory. */
XLSAUTO_API XlsAutoString XlsAutoAllocString(const uint16_t* text, uint32_t units);
XLSAUTO_API void XlsAutoFreeString(XlsAutoString text);
/* Number of UTF-16 units (0 for null). */
XLSAUTO_API uint32_t XlsAutoStringLength(XlsAutoString text);
XLSAUTO_API void XlsAutoVariantInit(XlsAutoVariant* v);
/* Frees a string, releases an object; the variant becomes empty. By-reference forms own nothing. */
XLSAUTO_API void XlsAutoVariantClear(XlsAutoVariant* v);

/* ---- Objects ---- */
typedef struct XlsAutoObjectVtbl {
    uint32_t (*addRef)(XlsAutoObject* self);
    uint32_t (*release)(XlsAutoObject* self);
    int32_t (*getIdOfName)(XlsAutoObject* self, const char* name, int32_t* dispid);
    int32_t (*invoke)(XlsAutoObject* self, int32_t dispid, int kind, XlsAutoVariant* args, int argCount,
                      XlsAutoVariant* result);
    int32_t (*advise)(XlsAutoObject* self, int32_t (*sink)(void* context, int32_t dispid, XlsAutoVariant* args,
                                                            int argCount),
                      void* context, uint32_t* cookie);
    int32_t (*unadvise)(XlsAutoObject* self, uint32_t cookie);
    int32_t (*save)(XlsAutoObject* self, uint8_t* buffer, size_t capacity, size_t* size);
    int32_t (*load)(XlsAutoObject* self, const uint8_t* data, size_t size);
    int32_t (*memberInfo)(XlsAutoObject* self, int32_t dispid, int* kinds, int* minArgs, int* maxArgs);
    int32_t (*doVerb)(XlsAutoObject* self, int32_t verb);
} XlsAutoObjectVtbl;

struct XlsAutoObject {
    const XlsAutoObjectVtbl* vtbl;
};

/* An event sink: called with the event's dispid and its arguments (last first); by-reference
 * arguments may be changed. Returns 0. */
typedef int32_t (*XlsAutoEventSink)(void* context, int32_t dispid, XlsAutoVariant* args, int argCount);

/* Creates a control by ProgID or class id. */
XLSAUTO_API int32_t XlsAutoCreate(const char* progIdOrClassId, XlsAutoObject** object);
XLSAUTO_API uint32_t XlsAutoAddRef(XlsAutoObject* object);
/* Drops one reference; the last one destroys the control. */
XLSAUTO_API uint32_t XlsAutoRelease(XlsAutoObject* object);
XLSAUTO_API int32_t XlsAutoGetIdOfName(XlsAutoObject* object, const char* name, int32_t* dispid);
/* args in the platform's order: the last argument first. result may be null. */
XLSAUTO_API int32_t XlsAutoInvoke(XlsAutoObject* object, int32_t dispid, int kind, XlsAutoVariant* args,
                                  int argCount, XlsAutoVariant* result);
/* What a member is, the way type information tells a late-binding host: the invoke kinds it
 * takes and its argument counts (a property put takes the new value besides these). */
XLSAUTO_API int32_t XlsAutoGetMemberInfo(XlsAutoObject* object, int32_t dispid, int* kinds, int* minArgs,
                                         int* maxArgs);
/* Verbs a container offers: 0 the control's first verb ("&About"), -7 its property page. */
enum { XLSAUTO_VERB_PRIMARY = 0, XLSAUTO_VERB_PROPERTIES = -7 };
XLSAUTO_API int32_t XlsAutoDoVerb(XlsAutoObject* object, int32_t verb);
XLSAUTO_API int32_t XlsAutoAdvise(XlsAutoObject* object, XlsAutoEventSink sink, void* context, uint32_t* cookie);
XLSAUTO_API int32_t XlsAutoUnadvise(XlsAutoObject* object, uint32_t cookie);
/* Saved form: *size receives the length needed; the bytes are written when capacity suffices. */
XLSAUTO_API int32_t XlsAutoSave(XlsAutoObject* object, uint8_t* buffer, size_t capacity, size_t* size);
XLSAUTO_API int32_t XlsAutoLoad(XlsAutoObject* object, const uint8_t* data, size_t size);

/* ---- The thread's error object ---- */
typedef struct XlsAutoErrorInfo {
    XlsAutoString source;      /* class id of the failing control */
    XlsAutoString description;
    XlsAutoString helpFile;
    uint32_t helpContext;
} XlsAutoErrorInfo;

/* Copies info (strings copied) into the thread's error object; null clears it. */
XLSAUTO_API void XlsAutoSetErrorInfo(const XlsAutoErrorInfo* info);
/* Hands over the thread's error object (strings owned by the caller) and clears it; 1 when one was set. */
XLSAUTO_API int XlsAutoGetErrorInfo(XlsAutoErrorInfo* info);
XLSAUTO_API void XlsAutoErrorInfoClear(XlsAutoErrorInfo* info);

/* ---- Registry and in-process servers ---- */
/* Adds (or replaces) the entries of one class: ProgID, version-independent ProgID (may be null),
 * class id and the library file that holds it. */
XLSAUTO_API int32_t XlsAutoRegisterClass(const char* progId, const char* versionIndependentProgId,
                                         const char* classId, const char* library);
/* Removes every entry of the class id. */
XLSAUTO_API int32_t XlsAutoUnregisterClass(const char* classId);

/* Controls register their objects here while they live, so that the functions above refuse a
 * pointer that is no (longer a) control. */
XLSAUTO_API void XlsAutoObjectBorn(XlsAutoObject* object);
XLSAUTO_API void XlsAutoObjectDied(XlsAutoObject* object);

/* What each control library exports:
 *   int32_t DllRegisterServer(void);
 *   int32_t DllUnregisterServer(void);
 *   int32_t DllGetClassObject(const char* classId, XlsAutoObject** object);  -- a new control
 *   int32_t DllCanUnloadNow(void);                                             -- 1: never unloaded
 */
typedef int32_t (*XlsAutoFactory)(const char* classId, XlsAutoObject** object);

#ifdef __cplusplus
}
#endif

#endif /* XLSAUTO_H */
