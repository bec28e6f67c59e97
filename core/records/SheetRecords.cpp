#include "core/records/SheetRecords.h"

namespace xls::records {

Bytes colInfo(int firstCol, int lastCol, uint16_t width, uint16_t xf, uint16_t options) {
    return ByteWriter(12)
        .u16(static_cast<uint32_t>(firstCol))
        .u16(static_cast<uint32_t>(lastCol))
        .u16(width)
        .u16(xf)
        .u16(options)
        .u16(0)
        .take();
}

Bytes rowFormat(int row, uint16_t heightTwips, uint16_t options) {
    return ByteWriter(16).u16(static_cast<uint32_t>(row)).u16(0).u16(0).u16(heightTwips).u16(0).u16(0).u16(options).u16(0).take();
}

}  // namespace xls::records
