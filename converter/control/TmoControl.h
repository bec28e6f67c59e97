#pragma once
// The XlsTmo control: the converter's pending settings as properties, a job
// started by reading ConvStart, and its saved state.
#include "common/control/Dispatch.h"

#include <string>

namespace control {

inline constexpr char kTmoClassId[] = "{6A1C9E20-3B7D-4F1A-9C55-0D2E7B1A5201}";
inline constexpr char kTmoProgId[] = "ExcelTmoOcx.ExcelTmoOcx.1";
inline constexpr char kTmoProgIdIndependent[] = "ExcelTmoOcx.ExcelTmoOcx";

// The property values of one control.
struct TmoProperties {
    std::u16string xlsName, oldName, fieldName;
    int32_t data = 0, kanji = 0;
    int16_t endMessage = 0;
    int32_t xlsVer = 97;
    // The framework's part: the control's extent in HIMETRIC (28 x 28 pixels at 96 dpi).
    int32_t extentX = 741, extentY = 741;
};

class TmoControl final : public DispatchObject {
public:
    static XlsAutoObject* create();
    TmoProperties& properties() { return props_; }

    // What a property browser shows for a value of XlsVer, Kanji, Data or
    // EndMessage (UTF-8; "????" outside the list, empty for other properties).
    static std::string displayText(int32_t dispid, int32_t value);
    // The dialog item the property page focuses first.
    static constexpr int32_t kPropCtrl = 1000;

private:
    TmoControl();
    int32_t call(int32_t dispid, int kind, const Args& args, XlsAutoVariant* result) override;
    int32_t save(ByteWriter& out) override;
    int32_t load(ByteReader& in) override;
    int32_t doVerb(int32_t verb) override;
    int32_t convStart();

    TmoProperties props_;
    int32_t convCount_ = 0;
    int32_t errorNo_ = 0;
};

}  // namespace control
