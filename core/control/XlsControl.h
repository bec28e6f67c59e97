#pragma once
// The Xls control: the attribute-state functions behind a dispatch interface.
#include "common/control/Dispatch.h"

#include <string>

namespace control {

inline constexpr char kXlsClassId[] = "{6A1C9E20-3B7D-4F1A-9C55-0D2E7B1A5101}";
inline constexpr char16_t kXlsClassId16[] = u"{6A1C9E20-3B7D-4F1A-9C55-0D2E7B1A5101}";
inline constexpr char kXlsProgId[] = "ExcelQrbOcx.ExcelQrbOcx.1";
inline constexpr char kXlsProgIdIndependent[] = "ExcelQrbOcx.ExcelQrbOcx";
inline constexpr int32_t kErrorEventId = 1500;

class XlsControl final : public DispatchObject {
public:
    // A new control with one reference.
    static XlsAutoObject* create();
    const std::string& cell() const { return cell_; }

private:
    XlsControl();
    int32_t call(int32_t dispid, int kind, const Args& args, XlsAutoVariant* result) override;
    int32_t doVerb(int32_t verb) override;
    // The error reporting after a member's Xls call.
    int32_t report();
    // An argument the variant readers refused: error 34, reported.
    int32_t badArgument();
    int32_t setCell(const char* address, XlsAutoVariant* result);

    std::string cell_ = "A1";
    int sheetNo_ = 0;
};

}  // namespace control
