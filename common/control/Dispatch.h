#pragma once
// The base of our controls: a reference-counted object behind the xlsauto
// object table, with member look-up by name, argument access, Error-event
// sinks and the saved form.
#include "include/xlsauto.h"

#include <atomic>
#include <functional>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace control {

// One member of a dispatch interface.
struct Member {
    const char* name;
    int32_t dispid;
    int kinds;    // XLSAUTO_METHOD | XLSAUTO_PROPERTYGET | XLSAUTO_PROPERTYPUT
    int minArgs;  // for methods and gets; a put takes the new value besides these
    int maxArgs;
};

// The arguments of one call in their natural order (the platform passes them last first).
class Args {
public:
    Args(XlsAutoVariant* args, int count) : args_(args), count_(count) {}
    int count() const { return count_; }
    // Argument i, or null when left out (beyond the count or passed as missing).
    XlsAutoVariant* at(int i) const;
    // The value of a property put: always the first of the platform's array.
    XlsAutoVariant* putValue() const { return count_ > 0 ? &args_[0] : nullptr; }
    // The arguments before the put value.
    Args withoutPutValue() const { return count_ > 0 ? Args(args_ + 1, count_ - 1) : Args(args_, 0); }

private:
    XlsAutoVariant* args_;
    int count_;
};

// The saved form as a byte stream.
class ByteWriter {
public:
    void u16(uint16_t v) { bytes(&v, 2); }
    void u32(uint32_t v) { bytes(&v, 4); }
    void bytes(const void* data, size_t size);
    const std::vector<uint8_t>& data() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool u16(uint16_t& v) { return bytes(&v, 2); }
    bool u32(uint32_t& v) { return bytes(&v, 4); }
    bool bytes(void* out, size_t size);
    size_t remaining() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class DispatchObject {
public:
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    XlsAutoObject* object() { return &header_.object; }
    static DispatchObject* from(XlsAutoObject* object);

    uint32_t addRef() { return ++refs_; }
    uint32_t release();

    // Calls every connected sink in turn with the event's arguments (last first).
    void fireEvent(int32_t dispid, XlsAutoVariant* args, int count);
    bool hasSinks();

    // Fills the thread's error object.
    static void setErrorInfo(std::u16string_view source, std::u16string_view description,
                             std::u16string_view helpFile, uint32_t helpContext);
    // A failure of the calling machinery: status and a plain description.
    static int32_t failWith(int32_t status, const char* description);
    // The Error event of our controls: fires eventId with the number by
    // reference; a sink may change it and 0 cancels the report (success).
    // Otherwise the error object gets message() (code page 932), the class
    // id, the help file and context 3003, and the result is 0x80000000 | number.
    int32_t reportError(int32_t number, int32_t eventId, std::u16string_view classId, std::u16string_view helpFile,
                        const std::function<std::string()>& message);

protected:
    explicit DispatchObject(const std::vector<Member>& members);
    virtual ~DispatchObject();

    // The member's work; dispid and kind are already checked against the table
    // and the argument count lies within the member's range.
    virtual int32_t call(int32_t dispid, int kind, const Args& args, XlsAutoVariant* result) = 0;
    virtual int32_t save(ByteWriter& out);
    virtual int32_t load(ByteReader& in);
    // Verb 0 shows the About box in our controls; others are the control's own.
    virtual int32_t doVerb(int32_t verb);
    std::recursive_mutex& lock() { return lock_; }

private:
    struct Header {
        XlsAutoObject object;
        DispatchObject* self;
    };
    struct Sink {
        uint32_t cookie;
        XlsAutoEventSink function;
        void* context;
    };

    static const XlsAutoObjectVtbl vtbl_;
    static uint32_t vAddRef(XlsAutoObject* self);
    static uint32_t vRelease(XlsAutoObject* self);
    static int32_t vGetIdOfName(XlsAutoObject* self, const char* name, int32_t* dispid);
    static int32_t vInvoke(XlsAutoObject* self, int32_t dispid, int kind, XlsAutoVariant* args, int count,
                           XlsAutoVariant* result);
    static int32_t vAdvise(XlsAutoObject* self, XlsAutoEventSink sink, void* context, uint32_t* cookie);
    static int32_t vUnadvise(XlsAutoObject* self, uint32_t cookie);
    static int32_t vSave(XlsAutoObject* self, uint8_t* buffer, size_t capacity, size_t* size);
    static int32_t vLoad(XlsAutoObject* self, const uint8_t* data, size_t size);
    static int32_t vDoVerb(XlsAutoObject* self, int32_t verb);
    static int32_t vMemberInfo(XlsAutoObject* self, int32_t dispid, int* kinds, int* minArgs, int* maxArgs);

    Header header_;
    const std::vector<Member>& members_;
    std::atomic<uint32_t> refs_{1};
    std::recursive_mutex lock_;
    std::vector<Sink> sinks_;
    uint32_t nextCookie_ = 1;
};

// Typed arguments, converted the way the platform's dispatch converts them:
// numbers and booleans between each other (a double to an integer rounds half
// to even), texts holding numbers to numbers, numbers to their text. False for
// a missing argument or a type that does not convert.
bool coerceInt(const XlsAutoVariant* v, int& out);
bool coerceDouble(const XlsAutoVariant* v, double& out);
bool coerceText(const XlsAutoVariant* v, std::u16string& out);

// Text conversion at the interface: UTF-16 strings to and from the encoding
// the libraries speak (code page 932 or UTF-8, XE_GetTextEncoding).
std::string toText(XlsAutoString text);
std::string toText(std::u16string_view text);
// A new string for a result (null when out of memory).
XlsAutoString fromText(std::string_view text);
XlsAutoString fromUtf16(std::u16string_view text);

}  // namespace control
