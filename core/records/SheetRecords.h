#pragma once
// Bodies of the sheet-settings records: COLINFO, ROW (as set before close) and
// the field positions of SETUP.
#include <cstdint>

#include "core/records/Bytes.h"

namespace xls::records {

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

// SETUP (0x00A1), 34 bytes.
namespace setup {
constexpr size_t kPaper = 0, kScale = 2, kFirstPage = 4, kFitWidth = 6, kFitHeight = 8, kOptions = 10,
                 kResolution = 12, kVerticalResolution = 14, kHeaderMargin = 16, kFooterMargin = 24, kCopies = 32;
constexpr uint16_t kPortrait = 0x0002;
constexpr uint16_t kNoPrinterData = 0x0004;
}  // namespace setup

}  // namespace xls::records
