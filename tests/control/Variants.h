#pragma once
// Variants for the tests, cleared at the end of their scope.
#include "include/xlsauto.h"

#include <string>
#include <vector>

namespace testing_support {

class Var {
public:
    Var() { XlsAutoVariantInit(&v); }
    ~Var() { XlsAutoVariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    Var(Var&& o) noexcept : v(o.v) { XlsAutoVariantInit(&o.v); }

    static Var i2(int16_t n) { Var r; r.v.vt = XLSAUTO_VT_I2; r.v.u.i2 = n; return r; }
    static Var i4(int32_t n) { Var r; r.v.vt = XLSAUTO_VT_I4; r.v.u.i4 = n; return r; }
    static Var r8(double d) { Var r; r.v.vt = XLSAUTO_VT_R8; r.v.u.r8 = d; return r; }
    static Var boolean(bool b) { Var r; r.v.vt = XLSAUTO_VT_BOOL; r.v.u.boolean = b ? -1 : 0; return r; }
    static Var missing() { Var r; r.v.vt = XLSAUTO_VT_ERROR; r.v.u.scode = XLSAUTO_E_PARAMNOTFOUND; return r; }
    static Var str(const std::u16string& s) {
        Var r;
        r.v.vt = XLSAUTO_VT_BSTR;
        r.v.u.str = XlsAutoAllocString(reinterpret_cast<const uint16_t*>(s.data()), static_cast<uint32_t>(s.size()));
        return r;
    }
    static Var refI4(int32_t* p) { Var r; r.v.vt = XLSAUTO_VT_BYREF | XLSAUTO_VT_I4; r.v.u.pi4 = p; return r; }

    std::u16string text() const {
        if (v.vt != XLSAUTO_VT_BSTR || !v.u.str) return {};
        return std::u16string(reinterpret_cast<const char16_t*>(v.u.str), XlsAutoStringLength(v.u.str));
    }

    XlsAutoVariant v;
};

// Arguments in natural order, handed over last first.
inline std::vector<XlsAutoVariant> platformOrder(std::vector<Var>& args) {
    std::vector<XlsAutoVariant> out;
    for (auto it = args.rbegin(); it != args.rend(); ++it) out.push_back(it->v);
    return out;
}

}  // namespace testing_support
