/*
 * Converts between dispatch variants and plain integers or texts. The public readers run a
 * recursive helper on a copy of the caller's value and store the result only on success; a refused
 * variant goes to variantDiagnostic instead, and the caller's value stays as it was.
 */
#include "common/control/VariantReaders.h"

#include "common/control/ModuleVersion.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace control {
namespace {

// constexpr, so that the combined types can serve as case labels.
constexpr uint16_t byRef(uint16_t vt) { return XLSAUTO_VT_BYREF | vt; }

// Truncation toward zero, held to the int range (a NaN gives 0).
int truncated(double d) {
    // Every comparison with NaN is false, so without this test a NaN would reach the cast, which
    // is undefined for it. The bounds below do the same for large values: 1e10 gives 2147483647,
    // while -3.7 passes through and gives -3.
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(d);
}

// By-reference variants may point at variants again; a chain this deep is a loop.
constexpr int maxDepth = 16;

bool readInt(int& value, const XlsAutoVariant& v, int depth, bool& known) {
    known = true;
    switch (v.vt) {
    case XLSAUTO_VT_I2:
    case XLSAUTO_VT_BOOL: value = v.u.i2; return true;
    case XLSAUTO_VT_I4: value = v.u.i4; return true;
    case XLSAUTO_VT_R8: value = truncated(v.u.r8); return true;
    case XLSAUTO_VT_ERROR: return true;
    case byRef(XLSAUTO_VT_I2):
    case byRef(XLSAUTO_VT_BOOL):
        if (!v.u.pi2) break;
        value = *v.u.pi2;
        return true;
    case byRef(XLSAUTO_VT_I4):
        if (!v.u.pi4) break;
        value = *v.u.pi4;
        return true;
    case byRef(XLSAUTO_VT_R8):
        if (!v.u.pr8) break;
        value = truncated(*v.u.pr8);
        return true;
    case byRef(XLSAUTO_VT_VARIANT):
        // Depth starts at 0, so up to 16 references are followed; a variant pointing at itself
        // ends as a failure instead of endless recursion.
        if (!v.u.pvariant || depth >= maxDepth) break;
        return readInt(value, *v.u.pvariant, depth + 1, known);
    default: break;
    }
    known = false;
    return false;
}

bool readText(std::optional<std::u16string>& text, const XlsAutoVariant& v, int depth) {
    auto take = [&](XlsAutoString s) {
        // A null string counts as a present but empty text, unlike a missing argument, which
        // leaves the optional untouched. The length comes from the string itself, so embedded
        // zeros are kept.
        text = s ? std::u16string(reinterpret_cast<const char16_t*>(s), XlsAutoStringLength(s)) : std::u16string();
        return true;
    };
    switch (v.vt) {
    case XLSAUTO_VT_BSTR: return take(v.u.str);
    case byRef(XLSAUTO_VT_BSTR):
        if (!v.u.pstr) return false;
        return take(*v.u.pstr);
    case byRef(XLSAUTO_VT_VARIANT):
        if (!v.u.pvariant || depth >= maxDepth) return false;
        return readText(text, *v.u.pvariant, depth + 1);
    case XLSAUTO_VT_ERROR: return true;
    default: return false;
    }
}

}  // namespace

void variantDiagnostic(int routine, int type) {
    // Routine 5 with type 8 shows "005:8".
    char text[32];
    std::snprintf(text, sizeof text, "%03d:%d", routine, type);
    showMessageBox("内部ｴﾗｰ", text);
}

bool intFromVariant(int& value, const XlsAutoVariant& v, IntReader reader) {
    bool known = false;
    int read = value;
    if (readInt(read, v, 0, known)) {
        value = read;
        return true;
    }
    variantDiagnostic(static_cast<int>(reader), v.vt);
    return false;
}

bool textFromVariant(std::optional<std::u16string>& text, const XlsAutoVariant& v) {
    std::optional<std::u16string> read = text;
    if (readText(read, v, 0)) {
        text = std::move(read);
        return true;
    }
    variantDiagnostic(3, v.vt);
    return false;
}

bool intToVariant(int value, XlsAutoVariant& v) {
    switch (v.vt) {
    // An empty variant has no type yet, so it gets one here; any other accepted type is kept.
    case XLSAUTO_VT_EMPTY:
        v.vt = XLSAUTO_VT_I4;
        v.u.i4 = value;
        return true;
    case XLSAUTO_VT_I4: v.u.i4 = value; return true;
    case XLSAUTO_VT_ERROR: return true;
    case byRef(XLSAUTO_VT_I4):
        if (!v.u.pi4) break;
        *v.u.pi4 = value;
        return true;
    default: break;
    }
    variantDiagnostic(5, v.vt);
    return false;
}

}  // namespace control
