#pragma once
// The printer-settings record a viewer control keeps and hands to hosts as
// bytes, and the printer-names block that goes with it.
//
// Bytes: the record's fixed part (156 bytes in the byte form, 220 in the
// wide form, whose device and form names are 32 UTF-16 characters instead of
// 32 bytes), followed by the driver's extra bytes. Offsets of the byte form:
// device name 0 (code page 932, zero-terminated), fixed-part size 36, extra
// size 38, field flags 40, orientation 44 (1 portrait, 2 landscape), paper
// size 46, paper length 48, paper width 50 (tenths of a millimetre), copies
// 54, paper source 56; the wide form has them 32 bytes further on. All
// little-endian. An empty record is all zeros.
//
// The names block: four 16-bit offsets (in characters) of the driver, device
// and port names and a default flag, then the zero-terminated names; bytes
// of code page 932 in the byte form, UTF-16 characters in the wide form.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/ViewerApi.h"

namespace viewer::print {

enum class SettingsForm { Byte, Wide };

struct NPVISTREL_API PrinterSettings {
    static constexpr int kByteFixedSize = 156;
    static constexpr int kWideFixedSize = 220;
    static constexpr int kPortrait = 1;
    static constexpr int kLandscape = 2;

    int fixedSize = 0;       // the record's own size field: 0 until set
    std::string deviceName;  // UTF-8
    int orientation = 0;
    int paperSize = 0;
    int paperLength = 0;
    int paperWidth = 0;
    int paperSource = 0;
    int copies = 0;
    std::vector<uint8_t> extra;  // the driver's bytes, kept as given

    bool empty() const { return deviceName.empty() && paperSize == 0 && fixedSize == 0; }
    static int fixedSizeOf(SettingsForm form) { return form == SettingsForm::Wide ? kWideFixedSize : kByteFixedSize; }
    // The fixed part and the extra bytes.
    std::vector<uint8_t> toBytes(SettingsForm form) const;
    // None when the bytes are shorter than the fixed part or than the extra size they give.
    static std::optional<PrinterSettings> fromBytes(std::span<const uint8_t> bytes, SettingsForm form);
    bool operator==(const PrinterSettings&) const = default;
};

struct NPVISTREL_API PrinterNames {
    std::string driver, device, port;  // UTF-8
    std::vector<uint8_t> toBytes(SettingsForm form) const;
    static std::optional<PrinterNames> fromBytes(std::span<const uint8_t> bytes, SettingsForm form);
    bool operator==(const PrinterNames&) const = default;
};

}  // namespace viewer::print
