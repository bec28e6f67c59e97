#include "converter/control/TmoControl.h"

#include "common/control/ModuleVersion.h"
#include "converter/ResultCodes.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"
#include "xlstmo2.h"

#include <new>
#include <vector>

namespace control {
namespace {

enum : int32_t {
    idDumy = 0x60020000,
    idAbout = -552,
    idConvStart = 0x44C,
    idXlsVer = 0x3EF,
    idXlsName = 0x3E8,
    idOldName = 0x3E9,
    idFieldName = 0x3EA,
    idData = 0x3EB,
    idKanji = 0x3EC,
    idEndMessage = 0x3ED,
    idConvCount = 0x3EE,
    idErrorNo = 0x4B1,
    idErrorMessage = 0x4B0,
    idPropCtrl = 0x60020015,
};

constexpr int M = XLSAUTO_METHOD, G = XLSAUTO_PROPERTYGET, P = XLSAUTO_PROPERTYPUT;

const std::vector<Member>& members() {
    static const std::vector<Member> table = {
        {"Dumy", idDumy, M, 3, 3},
        {"About", idAbout, M, 0, 0},
        {"ConvStart", idConvStart, G, 0, 0},
        {"XlsVer", idXlsVer, G | P, 0, 0},
        {"XlsName", idXlsName, G | P, 0, 0},
        {"OldName", idOldName, G | P, 0, 0},
        {"FieldName", idFieldName, G | P, 0, 0},
        {"Data", idData, G | P, 0, 0},
        {"Kanji", idKanji, G | P, 0, 0},
        {"EndMessage", idEndMessage, G | P, 0, 0},
        {"ConvCount", idConvCount, G, 0, 0},
        {"ErrorNo", idErrorNo, G | P, 0, 0},
        {"ErrorMessage", idErrorMessage, G, 0, 0},
        {"PropCtrl", idPropCtrl, G, 0, 0},
    };
    return table;
}

constexpr uint32_t kFrameworkVersion = 0x0202;

int32_t typeMismatch() { return DispatchObject::failWith(XLSAUTO_E_TYPEMISMATCH, "Type mismatch"); }

void writeName(ByteWriter& out, const std::u16string& name) {
    if (name.empty()) {
        out.u32(0);
        return;
    }
    out.u32(static_cast<uint32_t>((name.size() + 1) * 2));
    for (char16_t c : name) out.u16(c);
    out.u16(0);
}

// A name as saved: its byte count covers the text and its terminator.
bool readName(ByteReader& in, std::u16string& name) {
    uint32_t bytes = 0;
    if (!in.u32(bytes)) return false;
    name.clear();
    if (bytes == 0) return true;
    if (bytes % 2 != 0 || bytes > in.remaining()) return false;
    const uint32_t units = bytes / 2;
    for (uint32_t i = 0; i < units; ++i) {
        uint16_t c = 0;
        if (!in.u16(c)) return false;
        if (i + 1 < units) name.push_back(static_cast<char16_t>(c));
        else if (c != 0) return false;
    }
    // Text that stops early keeps only what comes before the terminator.
    name.resize(std::char_traits<char16_t>::length(name.c_str()));
    return true;
}

}  // namespace

TmoControl::TmoControl() : DispatchObject(members()) {}

XlsAutoObject* TmoControl::create() {
    auto* control = new (std::nothrow) TmoControl();
    return control ? control->object() : nullptr;
}

std::string TmoControl::displayText(int32_t dispid, int32_t value) {
    struct Text {
        int32_t value;
        const char* text;
    };
    static const Text versions[] = {{95, "Excel95"}, {97, "Excel97"}};
    static const Text kanji[] = {{0, "未使用"}, {1, "NEC内部"}, {2, "JIPS(E)"}, {3, "IBM標準"}, {4, "JEF9"},
                                 {5, "JEF12"},  {6, "KEIS"},    {7, "MELCOM"},  {8, "HAYAC"},  {9, "JIS C6226"}};
    static const Text data[] = {{0, "CSV"}, {1, "ﾊﾞｲﾅﾘ"}, {2, "通信ﾃﾞｰﾀ"}};
    static const Text endMessage[] = {{1, "表示する"}, {0, "表示しない"}};
    auto find = [&](const Text* begin, const Text* end) -> std::string {
        for (const Text* t = begin; t != end; ++t)
            if (t->value == value) return t->text;
        return "????";
    };
    switch (dispid) {
    case idXlsVer: return find(std::begin(versions), std::end(versions));
    case idKanji: return find(std::begin(kanji), std::end(kanji));
    case idData: return find(std::begin(data), std::end(data));
    case idEndMessage: return find(std::begin(endMessage), std::end(endMessage));
    default: return {};
    }
}

int32_t TmoControl::doVerb(int32_t verb) {
    if (verb == XLSAUTO_VERB_PRIMARY) {
        showAboutBox(AboutProduct::converter);
        return XLSAUTO_OK;
    }
    if (verb != XLSAUTO_VERB_PROPERTIES) return DispatchObject::doVerb(verb);
    std::u16string* names[3] = {&props_.xlsName, &props_.oldName, &props_.fieldName};
    std::string utf8[3];
    const int codePage = XE_GetTextEncoding();
    for (int i = 0; i < 3; ++i) utf8[i] = platform::textToUtf8(toText(*names[i]), codePage);
    if (!showFileNamePage(utf8[0], utf8[1], utf8[2], kPropCtrl))
        return failWith(XLSAUTO_E_FAIL, "The property page needs a display");
    for (int i = 0; i < 3; ++i) *names[i] = platform::textToUtf16(platform::utf8ToText(utf8[i], codePage), codePage);
    return XLSAUTO_OK;
}

int32_t TmoControl::convStart() {
    _ConvPutExcelVer(props_.xlsVer);
    _ConvPutXlsName(toText(props_.xlsName).c_str());
    _ConvPutOldName(toText(props_.oldName).c_str());
    _ConvPutFieldName(toText(props_.fieldName).c_str());
    _ConvPutData(props_.data);
    _ConvPutKanji(props_.kanji);
    _ConvPutEndMessage(props_.endMessage);
    convCount_ = 0;
    if (_ConvStart(&errorNo_) == 1 && errorNo_ == 0) {
        _ConvGetCount(&convCount_);
        return 1;
    }
    return 0;
}

int32_t TmoControl::call(int32_t dispid, int kind, const Args& all, XlsAutoVariant* result) {
    auto setInt = [&](int32_t value) {
        if (!result) return;
        result->vt = XLSAUTO_VT_I4;
        result->u.i4 = value;
    };
    auto setBool = [&](bool value) {
        if (!result) return;
        result->vt = XLSAUTO_VT_BOOL;
        result->u.boolean = value ? -1 : 0;
    };
    auto setText = [&](const std::u16string& text) {
        if (!result) return;
        result->vt = XLSAUTO_VT_BSTR;
        result->u.str = fromUtf16(text);
    };

    if (kind == P) {
        const XlsAutoVariant* value = all.putValue();
        std::u16string text;
        int number = 0;
        switch (dispid) {
        case idXlsName:
        case idOldName:
        case idFieldName:
            if (!coerceText(value, text)) return typeMismatch();
            (dispid == idXlsName ? props_.xlsName : dispid == idOldName ? props_.oldName : props_.fieldName) = text;
            return XLSAUTO_OK;
        default:
            if (!coerceInt(value, number)) return typeMismatch();
            switch (dispid) {
            case idXlsVer: props_.xlsVer = number; break;
            case idData: props_.data = number; break;
            case idKanji: props_.kanji = number; break;
            case idEndMessage: props_.endMessage = number != 0 ? 1 : 0; break;
            case idErrorNo: errorNo_ = number; break;
            }
            return XLSAUTO_OK;
        }
    }

    switch (dispid) {
    case idDumy: return XLSAUTO_OK;
    case idAbout: showAboutBox(AboutProduct::converter); return XLSAUTO_OK;
    case idConvStart: setBool(convStart() == 1); return XLSAUTO_OK;
    case idXlsVer: setInt(props_.xlsVer); return XLSAUTO_OK;
    case idXlsName: setText(props_.xlsName); return XLSAUTO_OK;
    case idOldName: setText(props_.oldName); return XLSAUTO_OK;
    case idFieldName: setText(props_.fieldName); return XLSAUTO_OK;
    case idData: setInt(props_.data); return XLSAUTO_OK;
    case idKanji: setInt(props_.kanji); return XLSAUTO_OK;
    case idEndMessage: setBool(props_.endMessage != 0); return XLSAUTO_OK;
    case idConvCount: setInt(convCount_); return XLSAUTO_OK;
    case idErrorNo: setInt(errorNo_); return XLSAUTO_OK;
    case idErrorMessage:
        if (errorNo_ != 0) setText(platform::cp932ToUtf16(platform::utf8ToCp932(tmo::errorText(errorNo_))));
        return XLSAUTO_OK;
    case idPropCtrl: setInt(kPropCtrl); return XLSAUTO_OK;
    default: break;
    }
    return failWith(XLSAUTO_E_MEMBERNOTFOUND, "Unknown dispatch id");
}

int32_t TmoControl::save(ByteWriter& out) {
    writeName(out, props_.xlsName);
    writeName(out, props_.oldName);
    writeName(out, props_.fieldName);
    out.u32(static_cast<uint32_t>(props_.data));
    out.u32(static_cast<uint32_t>(props_.kanji));
    out.u16(static_cast<uint16_t>(props_.endMessage));
    out.u32(static_cast<uint32_t>(props_.xlsVer));
    out.u32(kFrameworkVersion);
    out.u32(static_cast<uint32_t>(props_.extentX));
    out.u32(static_cast<uint32_t>(props_.extentY));
    return XLSAUTO_OK;
}

int32_t TmoControl::load(ByteReader& in) {
    // Read into a copy: a stream that is cut short or lies leaves the control as it was.
    TmoProperties p;
    uint32_t data = 0, kanji = 0, version = 0, xlsVer = 0, cx = 0, cy = 0;
    uint16_t endMessage = 0;
    if (!readName(in, p.xlsName) || !readName(in, p.oldName) || !readName(in, p.fieldName) || !in.u32(data) ||
        !in.u32(kanji) || !in.u16(endMessage) || !in.u32(xlsVer) || !in.u32(version) || !in.u32(cx) || !in.u32(cy))
        return failWith(XLSAUTO_E_STREAM, "The saved state is cut short or its lengths are wrong");
    if (version != kFrameworkVersion) return failWith(XLSAUTO_E_STREAM, "The saved state has an unknown version");
    p.data = static_cast<int32_t>(data);
    p.kanji = static_cast<int32_t>(kanji);
    p.endMessage = static_cast<int16_t>(endMessage);
    p.xlsVer = static_cast<int32_t>(xlsVer);
    p.extentX = static_cast<int32_t>(cx);
    p.extentY = static_cast<int32_t>(cy);
    props_ = std::move(p);
    return XLSAUTO_OK;
}

}  // namespace control
