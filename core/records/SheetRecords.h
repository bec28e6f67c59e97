#pragma once
// Bodies of the sheet-settings records: WINDOW2, SETUP, COLINFO and ROW (as
// set before close). Each decoder gives the record's fields or nothing for a
// record too short to hold them (reported through recordCheck).
#include <cstdint>
#include <optional>

#include "core/records/Bytes.h"

namespace xls::records {

// WINDOW2 (0x023E): 10 bytes in BIFF5, 18 in BIFF8.
struct Window2 {
    bool showFormulas = false;
    bool showGrid = true;
    bool showHeaders = true;
    bool frozen = false;
    bool showZeros = true;
    bool defaultGridColour = true;
    bool rightToLeft = false;
    bool showOutline = true;
    bool frozenNoSplit = false;
    bool selected = false;
    bool active = false;  // the sheet shown when the book opens
    bool pageBreakPreview = false;
    uint16_t otherOptions = 0;  // bits 12..15, kept as read
    uint16_t topRow = 0;
    uint16_t leftCol = 0;
    uint32_t gridColour = 0x40;       // BIFF8: palette index; BIFF5: RGB (written 0)
    uint16_t zoomPageBreak = 0;       // BIFF8 only, 0 = default
    uint16_t zoomNormal = 0;          // BIFF8 only, 0 = default

    uint16_t options() const;
    void setOptions(uint16_t bits);
    bool operator==(const Window2&) const = default;
};
std::optional<Window2> decodeWindow2(const uint8_t* data, size_t length, bool biff8);
Bytes encodeWindow2(const Window2& w, bool biff8);

// SETUP (0x00A1), 34 bytes in both versions.
struct Setup {
    static constexpr uint16_t kLeftToRight = 0x0001, kPortrait = 0x0002, kNoPrinterData = 0x0004,
                              kBlackAndWhite = 0x0008, kDraft = 0x0010, kPrintNotes = 0x0020,
                              kNoOrientation = 0x0040, kUseFirstPage = 0x0080;
    uint16_t paper = 9;  // A4
    uint16_t scale = 100;
    uint16_t firstPage = 1;
    uint16_t fitWidth = 1;
    uint16_t fitHeight = 1;
    uint16_t options = kPortrait;
    uint16_t resolution = 0;
    uint16_t verticalResolution = 0;
    double headerMargin = 0.5;  // inches
    double footerMargin = 0.5;
    uint16_t copies = 1;

    bool operator==(const Setup&) const = default;
};
// Paper size to options are needed (12 bytes); a shorter tail reads as zeros.
std::optional<Setup> decodeSetup(const uint8_t* data, size_t length);
Bytes encodeSetup(const Setup& s);

// DIMENSIONS (0x0200): the used rows and columns, each end one past the last.
// 10 bytes in BIFF5 (rows as words), 14 in BIFF8 (rows as double words).
struct Dimensions {
    uint32_t firstRow = 0;
    uint32_t lastRowPlus1 = 0;
    uint16_t firstCol = 0;
    uint16_t lastColPlus1 = 0;

    bool operator==(const Dimensions&) const = default;
};
std::optional<Dimensions> decodeDimensions(const uint8_t* data, size_t length, bool biff8);
Bytes encodeDimensions(const Dimensions& d, bool biff8);

// COLINFO (0x007D), 12 bytes.
namespace colinfo {
constexpr size_t kFirst = 0, kLast = 2, kWidth = 4, kXf = 6, kOptions = 8;
constexpr size_t kMinLength = 10;  // enough to hold the fields above
constexpr uint16_t kHidden = 0x0001;
}  // namespace colinfo
Bytes colInfo(int firstCol, int lastCol, uint16_t width, uint16_t xf, uint16_t options);

// ROW (0x0208) as kept in a sheet's row formats: no columns, XF 0.
constexpr uint16_t kRowCustomHeight = 0x0140;
constexpr uint16_t kRowHidden = 0x0120;
Bytes rowFormat(int row, uint16_t heightTwips, uint16_t options);

}  // namespace xls::records
