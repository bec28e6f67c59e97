/*
 * Puts C++ control objects behind the C function table that the automation runtime calls. A call
 * enters through a static v-function, which finds its DispatchObject with from() and goes on to a
 * virtual method of the control; vInvoke first checks id, kind and argument count against the
 * member table. Failures return a status and leave their text in the thread's error object. Event
 * sinks live in a list guarded by the object's lock, and fireEvent walks it under a module-wide
 * lock as well. The free functions at the end convert variants and strings for the controls.
 */
#include "common/control/Dispatch.h"

#include "platform/CodePage.h"
#include "xlsqrb2.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace control {

// The array is stored last first: with three arguments, at(0) is args_[2] and at(2) is args_[0].
XlsAutoVariant* Args::at(int i) const {
    if (i < 0 || i >= count_) return nullptr;
    return &args_[count_ - 1 - i];
}

// u16 and u32 pass the memory of their value, so numbers land in the stream in the machine's byte
// order.
void ByteWriter::bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
}

bool ByteReader::bytes(void* out, size_t size) {
    // pos_ never exceeds size_, so this subtraction cannot wrap, whereas pos_ + size could. On
    // failure nothing is consumed and out is left alone.
    if (size > size_ - pos_) return false;
    if (size) std::memcpy(out, data_ + pos_, size);
    pos_ += size;
    return true;
}

// The entries are positional and must follow the order of XlsAutoObjectVtbl. Some share a
// signature, such as vAddRef and vRelease, so swapping them would still compile.
const XlsAutoObjectVtbl DispatchObject::vtbl_ = {
    &DispatchObject::vAddRef, &DispatchObject::vRelease, &DispatchObject::vGetIdOfName, &DispatchObject::vInvoke,
    &DispatchObject::vAdvise, &DispatchObject::vUnadvise, &DispatchObject::vSave,        &DispatchObject::vLoad,
    &DispatchObject::vMemberInfo, &DispatchObject::vDoVerb,
};

// Keeps a reference to the member table, which must outlive the object. The header is filled
// before the object is announced as live. The count starts at 1, so the creator holds the first
// reference.
DispatchObject::DispatchObject(const std::vector<Member>& members) : members_(members) {
    header_.object.vtbl = &vtbl_;
    header_.self = this;
    XlsAutoObjectBorn(&header_.object);
}

// Takes the address off the runtime's list, so later calls with it are refused instead of reaching
// freed memory.
DispatchObject::~DispatchObject() { XlsAutoObjectDied(&header_.object); }

DispatchObject* DispatchObject::from(XlsAutoObject* object) {
    // The object is the first member of the header, which knows its owner.
    return reinterpret_cast<Header*>(object)->self;
}

uint32_t DispatchObject::release() {
    // Kept in a local because refs_ is gone after the delete. Objects must therefore be created
    // with new.
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

void DispatchObject::setErrorInfo(std::u16string_view source, std::u16string_view description,
                                  std::u16string_view helpFile, uint32_t helpContext) {
    // These strings are temporary: the runtime copies them, so they are freed again right after.
    XlsAutoErrorInfo info{fromUtf16(source), fromUtf16(description), fromUtf16(helpFile), helpContext};
    XlsAutoSetErrorInfo(&info);
    XlsAutoErrorInfoClear(&info);
}

int32_t DispatchObject::failWith(int32_t status, const char* description) {
    std::u16string text;
    // The step through unsigned char stops sign extension: byte 0xE9 becomes unit 0x00E9, not
    // 0xFFE9.
    for (const char* p = description; *p; ++p) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    setErrorInfo(u"xlsauto", text, u"", 0);
    return status;
}

bool DispatchObject::hasSinks() {
    std::lock_guard guard(lock_);
    return !sinks_.empty();
}

namespace {

// Sinks run one after the other under the module's lock.
std::recursive_mutex& moduleLock() {
    // Recursive, so that a sink may trigger another event on the same thread.
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

// Both locks stay held while the sinks run. They are recursive, so a sink can connect or
// disconnect from within its own call. The sinks share one argument array, so what one writes
// through a reference is seen by the next.
void DispatchObject::fireEvent(int32_t dispid, XlsAutoVariant* args, int count) {
    std::lock_guard module(moduleLock());
    std::lock_guard guard(lock_);
    // A sink may detach itself or others while it runs: walk a copy, skipping
    // the ones gone in the meantime.
    const std::vector<Sink> sinks = sinks_;
    for (const Sink& s : sinks) {
        bool still = false;
        // The cookie identifies the connection, since the same function may be connected twice.
        // Sinks added during the walk are not in the copy and first hear the next event.
        for (const Sink& now : sinks_) still = still || now.cookie == s.cookie;
        if (still) s.function(s.context, dispid, args, count);
    }
}

int32_t DispatchObject::reportError(int32_t number, int32_t eventId, std::u16string_view classId,
                                    std::u16string_view helpFile, const std::function<std::string()>& message) {
    XlsAutoVariant arg;
    XlsAutoVariantInit(&arg);
    arg.vt = XLSAUTO_VT_BYREF | XLSAUTO_VT_I4;
    // Points at the parameter itself, so a sink's change is what the lines below test and return.
    arg.u.pi4 = &number;
    fireEvent(eventId, &arg, 1);
    // A cancelled report returns before message() is called, so its text is built only when
    // needed.
    if (number == 0) return XLSAUTO_OK;
    setErrorInfo(classId, platform::textToUtf16(message(), XE_GetTextEncoding()), helpFile, 3003);
    // Sets the top bit to mark a failure: number 1004 (0x3EC) gives 0x800003EC.
    return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(number));
}

int32_t DispatchObject::save(ByteWriter&) { return failWith(XLSAUTO_E_NOTIMPL, "The control has no saved form"); }
int32_t DispatchObject::load(ByteReader&) { return failWith(XLSAUTO_E_NOTIMPL, "The control has no saved form"); }

int32_t DispatchObject::doVerb(int32_t) { return failWith(XLSAUTO_E_NOTIMPL, "The control has no such verb"); }
int32_t DispatchObject::vDoVerb(XlsAutoObject* self, int32_t verb) { return from(self)->doVerb(verb); }

uint32_t DispatchObject::vAddRef(XlsAutoObject* self) { return from(self)->addRef(); }
uint32_t DispatchObject::vRelease(XlsAutoObject* self) { return from(self)->release(); }

// Compares without regard to case. An unknown name also sets the id to -1.
int32_t DispatchObject::vGetIdOfName(XlsAutoObject* self, const char* name, int32_t* dispid) {
    for (const Member& m : from(self)->members_) {
        if (strcasecmp(m.name, name) == 0) {
            *dispid = m.dispid;
            return XLSAUTO_OK;
        }
    }
    *dispid = -1;
    return failWith(XLSAUTO_E_UNKNOWNNAME, "Unknown name");
}

int32_t DispatchObject::vInvoke(XlsAutoObject* self, int32_t dispid, int kind, XlsAutoVariant* args, int count,
                                XlsAutoVariant* result) {
    DispatchObject* me = from(self);
    const Member* member = nullptr;
    for (const Member& m : me->members_)
        if (m.dispid == dispid) member = &m;
    if (!member) return failWith(XLSAUTO_E_MEMBERNOTFOUND, "Unknown dispatch id");
    // A script host asks for a method and a property get alike.
    if (kind == (XLSAUTO_METHOD | XLSAUTO_PROPERTYGET))
        kind = (member->kinds & XLSAUTO_METHOD) ? XLSAUTO_METHOD : XLSAUTO_PROPERTYGET;
    // By now kind must be a single flag that the member supports; other combinations are refused.
    if ((kind != XLSAUTO_METHOD && kind != XLSAUTO_PROPERTYGET && kind != XLSAUTO_PROPERTYPUT) ||
        !(member->kinds & kind))
        return failWith(XLSAUTO_E_MEMBERNOTFOUND, "The member cannot be used that way");
    // A put carries the new value as one more argument. A property taking 0 to 1 arguments thus
    // accepts 0 to 1 on a get and 1 to 2 on a put.
    const int extra = kind == XLSAUTO_PROPERTYPUT ? 1 : 0;
    if (count < member->minArgs + extra || count > member->maxArgs + extra)
        return failWith(XLSAUTO_E_BADPARAMCOUNT, "Wrong number of arguments");
    // Overwrites without releasing, so the caller must not pass a variant that still owns
    // something.
    if (result) XlsAutoVariantInit(result);
    // Clears an older error, so that whatever is found after the call comes from this call.
    XlsAutoSetErrorInfo(nullptr);
    return me->call(dispid, kind, Args(args, count), result);
}

// Connecting the same sink again adds a second entry with its own cookie, and it is then called
// twice for each event.
int32_t DispatchObject::vAdvise(XlsAutoObject* self, XlsAutoEventSink sink, void* context, uint32_t* cookie) {
    DispatchObject* me = from(self);
    std::lock_guard guard(me->lock_);
    *cookie = me->nextCookie_++;
    me->sinks_.push_back({*cookie, sink, context});
    return XLSAUTO_OK;
}

int32_t DispatchObject::vUnadvise(XlsAutoObject* self, uint32_t cookie) {
    DispatchObject* me = from(self);
    std::lock_guard guard(me->lock_);
    for (auto it = me->sinks_.begin(); it != me->sinks_.end(); ++it) {
        if (it->cookie == cookie) {
            me->sinks_.erase(it);
            return XLSAUTO_OK;
        }
    }
    return failWith(XLSAUTO_E_NOCONNECTION, "No sink with that cookie");
}

// The control writes its full form even when only the size is wanted. A form of 12 bytes with
// capacity 8 gives size 12 and success but leaves the buffer untouched, so callers must compare
// size with capacity.
int32_t DispatchObject::vSave(XlsAutoObject* self, uint8_t* buffer, size_t capacity, size_t* size) {
    ByteWriter out;
    const int32_t status = from(self)->save(out);
    if (XLSAUTO_FAILED(status)) return status;
    *size = out.data().size();
    if (capacity < out.data().size()) return XLSAUTO_OK;  // the size only
    if (!out.data().empty()) std::memcpy(buffer, out.data().data(), out.data().size());
    return XLSAUTO_OK;
}

int32_t DispatchObject::vLoad(XlsAutoObject* self, const uint8_t* data, size_t size) {
    // The reader only points into data, so load must copy whatever it wants to keep.
    ByteReader in(data, size);
    return from(self)->load(in);
}

namespace {

const XlsAutoVariant* deref(const XlsAutoVariant* v) {
    // The limit ends a chain of references that loops back on itself. What is left then is still a
    // reference to a variant, which the conversions refuse.
    for (int depth = 0; v && v->vt == (XLSAUTO_VT_BYREF | XLSAUTO_VT_VARIANT) && depth < 16; ++depth)
        v = v->u.pvariant;
    return v;
}

std::u16string stringOf(XlsAutoString s) {
    if (!s) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(s), XlsAutoStringLength(s));
}

// On false, out may already have been written, so callers must go by the result. Null pointers
// inside by-reference variants count as not convertible.
bool numberOf(const XlsAutoVariant* v, double& out) {
    v = deref(v);
    if (!v) return false;
    switch (v->vt) {
    case XLSAUTO_VT_I2:
    case XLSAUTO_VT_BOOL: out = v->u.i2; return true;
    case XLSAUTO_VT_I4: out = v->u.i4; return true;
    case XLSAUTO_VT_R8: out = v->u.r8; return true;
    case XLSAUTO_VT_BYREF | XLSAUTO_VT_I2:
    case XLSAUTO_VT_BYREF | XLSAUTO_VT_BOOL:
        if (!v->u.pi2) return false;
        out = *v->u.pi2;
        return true;
    case XLSAUTO_VT_BYREF | XLSAUTO_VT_I4:
        if (!v->u.pi4) return false;
        out = *v->u.pi4;
        return true;
    case XLSAUTO_VT_BYREF | XLSAUTO_VT_R8:
        if (!v->u.pr8) return false;
        out = *v->u.pr8;
        return true;
    case XLSAUTO_VT_BSTR:
    case XLSAUTO_VT_BYREF | XLSAUTO_VT_BSTR: {
        const XlsAutoString s = v->vt == XLSAUTO_VT_BSTR ? v->u.str : (v->u.pstr ? *v->u.pstr : nullptr);
        std::string ascii;
        for (char16_t c : stringOf(s)) {
            // Only ASCII is parsed, so full-width digits do not convert.
            if (c >= 0x80) return false;
            ascii.push_back(static_cast<char>(c));
        }
        const size_t first = ascii.find_first_not_of(' ');
        // Empty or blank text is a failure, not 0.
        if (first == std::string::npos) return false;
        char* end = nullptr;
        out = std::strtod(ascii.c_str() + first, &end);
        while (end && *end == ' ') ++end;
        // Only spaces may follow the number: "12 " gives 12, while "12abc" fails. The finite test
        // refuses "inf", "nan" and overflows such as "1e999", which strtod accepts.
        return end && *end == '\0' && std::isfinite(out);
    }
    default: return false;
    }
}

}  // namespace

bool coerceInt(const XlsAutoVariant* v, int& out) {
    double d = 0;
    if (!numberOf(v, d)) return false;
    // For example 2.5 becomes 2 and 3.5 becomes 4.
    d = std::nearbyint(d);  // the default rounding mode: half to even
    // Must precede the cast, which is undefined for values outside int. Written as a negation, it
    // also refuses NaN.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) return false;
    out = static_cast<int>(d);
    return true;
}

bool coerceDouble(const XlsAutoVariant* v, double& out) { return numberOf(v, out); }

bool coerceText(const XlsAutoVariant* v, std::u16string& out) {
    v = deref(v);
    if (!v) return false;
    if (v->vt == XLSAUTO_VT_BSTR) {
        out = stringOf(v->u.str);
        return true;
    }
    if (v->vt == (XLSAUTO_VT_BYREF | XLSAUTO_VT_BSTR)) {
        if (!v->u.pstr) return false;
        out = stringOf(*v->u.pstr);
        return true;
    }
    double d = 0;
    if (v->vt == XLSAUTO_VT_BOOL || v->vt == XLSAUTO_VT_ERROR || v->vt == XLSAUTO_VT_EMPTY || !numberOf(v, d))
        return false;
    char buf[64];
    // Fifteen significant digits hide binary rounding noise: 0.1 prints as "0.1", and 3.0 as "3".
    std::snprintf(buf, sizeof buf, "%.15g", d);
    out.clear();
    for (const char* p = buf; *p; ++p) out.push_back(static_cast<char16_t>(*p));
    return true;
}

int32_t DispatchObject::vMemberInfo(XlsAutoObject* self, int32_t dispid, int* kinds, int* minArgs, int* maxArgs) {
    for (const Member& m : from(self)->members_) {
        if (m.dispid == dispid) {
            *kinds = m.kinds;
            *minArgs = m.minArgs;
            *maxArgs = m.maxArgs;
            return XLSAUTO_OK;
        }
    }
    return failWith(XLSAUTO_E_MEMBERNOTFOUND, "Unknown dispatch id");
}

std::string toText(XlsAutoString text) {
    if (!text) return {};
    return toText(std::u16string_view(reinterpret_cast<const char16_t*>(text), XlsAutoStringLength(text)));
}

std::string toText(std::u16string_view text) { return platform::utf16ToText(text, XE_GetTextEncoding()); }

// The caller owns the new string and frees it with XlsAutoFreeString or hands it over in a result.
XlsAutoString fromUtf16(std::u16string_view text) {
    return XlsAutoAllocString(reinterpret_cast<const uint16_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

XlsAutoString fromText(std::string_view text) { return fromUtf16(platform::textToUtf16(text, XE_GetTextEncoding())); }

}  // namespace control
