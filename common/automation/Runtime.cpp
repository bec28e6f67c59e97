// The automation runtime: strings, variants, the live-object list, the
// thread's error object, the registry file and creation by ProgID.
#include "include/xlsauto.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- strings ----
// Layout: uint32 byte count, then the units and one terminating 0 unit.
struct StringHead {
    // Counts bytes of text without the terminator. Three units store 6 here, while the whole block
    // takes 4 + 8 = 12 bytes.
    uint32_t bytes;
};

// ---- live objects ----
std::mutex& liveMutex() {
    // Built on first use, so an object created while another module initializes its statics still
    // finds a ready mutex.
    static std::mutex m;
    return m;
}
std::set<const XlsAutoObject*>& liveObjects() {
    // Holds bare addresses and adds no reference. An address enters through XlsAutoObjectBorn and
    // leaves through XlsAutoObjectDied.
    static std::set<const XlsAutoObject*> objects;
    return objects;
}
// Looks the address up without reading through it, so the question may be asked of a pointer whose
// object is gone. The lock is dropped before the caller goes on to the object's table: a release
// that ends in XlsAutoObjectDied takes this same non-recursive mutex and would otherwise deadlock.
bool isLive(const XlsAutoObject* object) {
    if (!object) return false;
    std::lock_guard lock(liveMutex());
    return liveObjects().count(object) != 0;
}

// ---- error object ----
struct ThreadError {
    // Tells a recorded error whose texts are empty from no error at all.
    bool set = false;
    std::u16string source, description, helpFile;
    uint32_t helpContext = 0;
};
// One per thread, so it needs no lock, and an error must be fetched on the thread whose call
// failed.
thread_local ThreadError threadError;

// The caller owns the result. An empty text still yields an allocated string of length 0; null
// comes back only when the allocation fails.
XlsAutoString toString(const std::u16string& s) {
    return XlsAutoAllocString(reinterpret_cast<const uint16_t*>(s.data()), static_cast<uint32_t>(s.size()));
}
// Goes by the stored length, so zero units inside the text survive. Null becomes an empty text.
std::u16string fromString(XlsAutoString s) {
    if (!s) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(s), XlsAutoStringLength(s));
}

// Each char is widened to one unit without decoding, so descriptions must be plain ASCII. Starting
// from a fresh ThreadError keeps a help file or context of an earlier error from lingering.
void setError(const char* description) {
    threadError = ThreadError{};
    threadError.set = true;
    threadError.source = u"xlsauto";
    for (const char* p = description; *p; ++p) threadError.description.push_back(static_cast<char16_t>(*p));
}

int32_t badObject() {
    setError("The object is null or no longer exists");
    return XLSAUTO_E_POINTER;
}

// ---- registry file ----
struct Entry {
    // A class has several entries that share classId and library and differ in progId. One of them
    // carries the class id in the progId column as well.
    std::string progId, classId, library;
};

// A relative or empty XDG_CONFIG_HOME is ignored in favour of HOME: with HOME=/home/u the result
// is /home/u/.config/xlsauto. An empty result means there is no place for a registry, and the
// callers test for it.
std::string registryDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        base = std::string(home) + "/.config";
    }
    return base + "/xlsauto";
}

// A missing file is not an error: the loop ends at once and the list is empty, so the first
// registration starts from nothing.
std::vector<Entry> readRegistry() {
    std::vector<Entry> entries;
    const std::string dir = registryDirectory();
    if (dir.empty()) return entries;
    std::ifstream in(dir + "/registry");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Entry e;
        // The third field runs to the end of the line. Lines with fewer than three fields, or with
        // nothing after the second tab, are skipped. As the registry is rewritten from the parsed
        // entries, skipped lines and hand-written comments vanish at the next write.
        if (!std::getline(fields, e.progId, '\t') || !std::getline(fields, e.classId, '\t') ||
            !std::getline(fields, e.library))
            continue;
        entries.push_back(std::move(e));
    }
    return entries;
}

bool mkdirs(const std::string& path) {
    // Starts at 1 so that a leading slash is not taken for a directory of its own. For "/a/b" it
    // makes "/a" at position 2 and "/a/b" at position 4.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string part = path.substr(0, pos);
        // An existing part counts as success, and its mode stays as it is; 0700 applies only to
        // directories made here.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Written to a fresh temporary file beside the registry and renamed over it,
// so a reader never sees half a file and a planted link is replaced, not followed.
bool writeRegistry(const std::vector<Entry>& entries) {
    const std::string dir = registryDirectory();
    if (dir.empty() || !mkdirs(dir)) return false;
    std::string text = "# ProgID or class id<TAB>class id<TAB>library\n";
    for (const Entry& e : entries) text += e.progId + '\t' + e.classId + '\t' + e.library + '\n';
    // Must lie in the target's directory, because rename works only within one file system.
    std::string tmp = dir + "/registry.XXXXXX";
    // mkstemp replaces the X's in place and so needs a writable, terminated buffer. Afterwards
    // name holds the real path for rename and unlink.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    bool ok = true;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop continues from where it stopped.
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the registry's name
    // on an incomplete file.
    if (::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(name.data(), (dir + "/registry").c_str()) != 0) ok = false;
    // After a failure the temporary file is removed and the previous registry stays in place.
    if (!ok) ::unlink(name.data());
    return ok;
}

// Tabs and line ends separate fields and entries in the registry, so a value holding one would be
// read back as something else. Null and empty values are refused too.
bool validField(const char* s) {
    if (!s || !*s) return false;
    for (; *s; ++s)
        if (*s == '\t' || *s == '\n' || *s == '\r') return false;
    return true;
}

// Held across the whole read, change and write. Otherwise two threads registering at once could
// each write back a list lacking the other's entry.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

extern "C" {

// The result points at the first unit, just past the head, which is why it must be freed with
// XlsAutoFreeString and not with free. A null text gives a string of the wanted length filled with
// zeros.
XLSAUTO_API XlsAutoString XlsAutoAllocString(const uint16_t* text, uint32_t units) {
    // Keeps the byte count and the block size within 32 bits. The largest length allowed is
    // 2147483644 units, for a block of 4294967294 bytes.
    if (units > (UINT32_MAX - sizeof(StringHead) - 2) / 2) return nullptr;
    auto* raw = static_cast<unsigned char*>(std::malloc(sizeof(StringHead) + (size_t(units) + 1) * 2));
    if (!raw) return nullptr;
    StringHead head{units * 2};
    std::memcpy(raw, &head, sizeof head);
    auto* chars = reinterpret_cast<uint16_t*>(raw + sizeof(StringHead));
    if (text)
        std::memcpy(chars, text, size_t(units) * 2);
    else
        std::memset(chars, 0, size_t(units) * 2);
    chars[units] = 0;
    return chars;
}

XLSAUTO_API void XlsAutoFreeString(XlsAutoString text) {
    // Steps back over the head to the address malloc returned, so only strings from
    // XlsAutoAllocString may come here.
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(StringHead));
}

// Reads the stored count instead of searching for the terminator, so zero units inside the text
// are counted. Null has length 0.
XLSAUTO_API uint32_t XlsAutoStringLength(XlsAutoString text) {
    if (!text) return 0;
    StringHead head;
    std::memcpy(&head, reinterpret_cast<unsigned char*>(text) - sizeof(StringHead), sizeof head);
    return head.bytes / 2;
}

// For fresh storage only: a string or object the variant already owns would be overwritten without
// being released. Use XlsAutoVariantClear for those.
XLSAUTO_API void XlsAutoVariantInit(XlsAutoVariant* v) {
    if (v) std::memset(v, 0, sizeof *v);
}

// Frees only what the variant owns. By-reference types match neither test, so the storage they
// point to stays with the caller. Zeroing at the end drops the pointer, so a second clear cannot
// free it twice.
XLSAUTO_API void XlsAutoVariantClear(XlsAutoVariant* v) {
    if (!v) return;
    if (v->vt == XLSAUTO_VT_BSTR) XlsAutoFreeString(v->u.str);
    if (v->vt == XLSAUTO_VT_DISPATCH && v->u.dispatch) XlsAutoRelease(v->u.dispatch);
    std::memset(v, 0, sizeof *v);
}

// Must run before the object's pointer is handed out, since the calls below turn away an object
// that is not in the list.
XLSAUTO_API void XlsAutoObjectBorn(XlsAutoObject* object) {
    if (!object) return;
    std::lock_guard lock(liveMutex());
    liveObjects().insert(object);
}

// Null or an address not in the list changes nothing.
XLSAUTO_API void XlsAutoObjectDied(XlsAutoObject* object) {
    std::lock_guard lock(liveMutex());
    liveObjects().erase(object);
}

XLSAUTO_API uint32_t XlsAutoAddRef(XlsAutoObject* object) {
    if (!isLive(object)) return 0;
    return object->vtbl->addRef(object);
}

// A result of 0 has two meanings: the last reference was just dropped, or the object was already
// gone. Neither case records an error.
XLSAUTO_API uint32_t XlsAutoRelease(XlsAutoObject* object) {
    if (!isLive(object)) return 0;
    return object->vtbl->release(object);
}

// The object is checked first because reading its vtbl is valid only while it lives.
// Implementations can rely on name and dispid being non-null.
XLSAUTO_API int32_t XlsAutoGetIdOfName(XlsAutoObject* object, const char* name, int32_t* dispid) {
    if (!isLive(object)) return badObject();
    if (!name || !dispid) {
        setError("A name and a place for its id are needed");
        return XLSAUTO_E_INVALIDARG;
    }
    return object->vtbl->getIdOfName(object, name, dispid);
}

// The result place is passed on unchecked and may be null when the caller wants no value.
XLSAUTO_API int32_t XlsAutoInvoke(XlsAutoObject* object, int32_t dispid, int kind, XlsAutoVariant* args,
                                  int argCount, XlsAutoVariant* result) {
    if (!isLive(object)) return badObject();
    // A null array is accepted only with a count of 0.
    if (argCount < 0 || (argCount > 0 && !args)) {
        setError("The argument array does not match its count");
        return XLSAUTO_E_INVALIDARG;
    }
    return object->vtbl->invoke(object, dispid, kind, args, argCount, result);
}

XLSAUTO_API int32_t XlsAutoGetMemberInfo(XlsAutoObject* object, int32_t dispid, int* kinds, int* minArgs,
                                         int* maxArgs) {
    if (!isLive(object)) return badObject();
    if (!kinds || !minArgs || !maxArgs) {
        setError("Places for the member's kinds and argument counts are needed");
        return XLSAUTO_E_INVALIDARG;
    }
    return object->vtbl->memberInfo(object, dispid, kinds, minArgs, maxArgs);
}

XLSAUTO_API int32_t XlsAutoDoVerb(XlsAutoObject* object, int32_t verb) {
    if (!isLive(object)) return badObject();
    return object->vtbl->doVerb(object, verb);
}

XLSAUTO_API int32_t XlsAutoAdvise(XlsAutoObject* object, XlsAutoEventSink sink, void* context, uint32_t* cookie) {
    if (!isLive(object)) return badObject();
    if (!sink || !cookie) {
        setError("A sink and a place for its cookie are needed");
        return XLSAUTO_E_INVALIDARG;
    }
    return object->vtbl->advise(object, sink, context, cookie);
}

XLSAUTO_API int32_t XlsAutoUnadvise(XlsAutoObject* object, uint32_t cookie) {
    if (!isLive(object)) return badObject();
    return object->vtbl->unadvise(object, cookie);
}

XLSAUTO_API int32_t XlsAutoSave(XlsAutoObject* object, uint8_t* buffer, size_t capacity, size_t* size) {
    if (!isLive(object)) return badObject();
    // A null buffer with capacity 0 is valid: it asks for the size alone, so that the caller can
    // allocate and call again.
    if (!size || (capacity > 0 && !buffer)) {
        setError("A place for the size is needed");
        return XLSAUTO_E_INVALIDARG;
    }
    return object->vtbl->save(object, buffer, capacity, size);
}

XLSAUTO_API int32_t XlsAutoLoad(XlsAutoObject* object, const uint8_t* data, size_t size) {
    if (!isLive(object)) return badObject();
    // Null data with size 0 is passed on as an empty form; the object decides what to make of it.
    if (size > 0 && !data) {
        setError("No data to load");
        return XLSAUTO_E_INVALIDARG;
    }
    return object->vtbl->load(object, data, size);
}

// Copies the texts, so the caller keeps and frees its own strings. Null just clears the thread's
// error.
XLSAUTO_API void XlsAutoSetErrorInfo(const XlsAutoErrorInfo* info) {
    threadError = ThreadError{};
    if (!info) return;
    threadError.set = true;
    threadError.source = fromString(info->source);
    threadError.description = fromString(info->description);
    threadError.helpFile = fromString(info->helpFile);
    threadError.helpContext = info->helpContext;
}

// Hands the error over once: a second call returns 0 until another error is recorded. The strings
// are new and belong to the caller, who frees them with XlsAutoErrorInfoClear.
XLSAUTO_API int XlsAutoGetErrorInfo(XlsAutoErrorInfo* info) {
    if (!info) return 0;
    // Done before the test for an error, so info can be cleared whatever the result.
    std::memset(info, 0, sizeof *info);
    if (!threadError.set) return 0;
    info->source = toString(threadError.source);
    info->description = toString(threadError.description);
    info->helpFile = toString(threadError.helpFile);
    info->helpContext = threadError.helpContext;
    threadError = ThreadError{};
    return 1;
}

XLSAUTO_API void XlsAutoErrorInfoClear(XlsAutoErrorInfo* info) {
    if (!info) return;
    XlsAutoFreeString(info->source);
    XlsAutoFreeString(info->description);
    XlsAutoFreeString(info->helpFile);
    std::memset(info, 0, sizeof *info);
}

XLSAUTO_API int32_t XlsAutoRegisterClass(const char* progId, const char* versionIndependentProgId,
                                         const char* classId, const char* library) {
    if (!validField(progId) || !validField(classId) || !validField(library) ||
        (versionIndependentProgId && !validField(versionIndependentProgId))) {
        setError("A ProgID, a class id and a library are needed, without tabs or line ends");
        return XLSAUTO_E_INVALIDARG;
    }
    std::lock_guard lock(registryMutex());
    std::vector<Entry> entries;
    for (Entry& e : readRegistry()) {
        // Drops what the class had under any name, and also what other classes had under these
        // names, so registering again replaces entries instead of piling them up.
        const bool replaced = e.classId == classId || e.progId == progId ||
                              (versionIndependentProgId && e.progId == versionIndependentProgId);
        if (!replaced) entries.push_back(std::move(e));
    }
    entries.push_back({progId, classId, library});
    if (versionIndependentProgId) entries.push_back({versionIndependentProgId, classId, library});
    // Filing the class id under itself lets XlsAutoCreate find a class by either kind of name with
    // one comparison on progId.
    entries.push_back({classId, classId, library});
    if (!writeRegistry(entries)) {
        setError("The registry file cannot be written");
        return XLSAUTO_E_FAIL;
    }
    return XLSAUTO_OK;
}

// Removes each entry of the class, whatever its name. An id that is not registered still succeeds,
// and the file is rewritten all the same.
XLSAUTO_API int32_t XlsAutoUnregisterClass(const char* classId) {
    if (!validField(classId)) {
        setError("A class id is needed");
        return XLSAUTO_E_INVALIDARG;
    }
    std::lock_guard lock(registryMutex());
    std::vector<Entry> entries;
    for (Entry& e : readRegistry())
        if (e.classId != classId) entries.push_back(std::move(e));
    if (!writeRegistry(entries)) {
        setError("The registry file cannot be written");
        return XLSAUTO_E_FAIL;
    }
    return XLSAUTO_OK;
}

XLSAUTO_API int32_t XlsAutoCreate(const char* progIdOrClassId, XlsAutoObject** object) {
    if (!object) {
        setError("A place for the object is needed");
        return XLSAUTO_E_INVALIDARG;
    }
    *object = nullptr;
    if (!progIdOrClassId || !*progIdOrClassId) {
        setError("A ProgID or class id is needed");
        return XLSAUTO_E_INVALIDARG;
    }
    // The entry is taken out of the list so that the lock can be released before the library
    // loads. Code run by the library may register classes itself, which would deadlock on this
    // mutex.
    Entry found;
    bool have = false;
    {
        std::lock_guard lock(registryMutex());
        for (Entry& e : readRegistry()) {
            // Names match without regard to case, and the first match in file order wins.
            if (strcasecmp(e.progId.c_str(), progIdOrClassId) == 0) {
                found = std::move(e);
                have = true;
                break;
            }
        }
    }
    if (!have) {
        setError("The class is not registered");
        return XLSAUTO_E_CLASSNOTREG;
    }
    // Libraries stay loaded for the life of the process.
    void* handle = ::dlopen(found.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        setError("The control's library cannot be loaded");
        return XLSAUTO_E_CLASSNOTREG;
    }
    // Looked up through this library's own handle, since each control exports the same name.
    auto factory = reinterpret_cast<XlsAutoFactory>(::dlsym(handle, "DllGetClassObject"));
    if (!factory) {
        setError("The control's library has no DllGetClassObject");
        return XLSAUTO_E_CLASSNOTREG;
    }
    // The factory gets the stored class id even when the caller asked by ProgID, and its status
    // becomes the result.
    return factory(found.classId.c_str(), object);
}

}  // extern "C"
