#include "core/records/FontRecord.h"

namespace xls::records {

void appendFontHead(ByteWriter& out, const FontHead& h) {
    out.u16(h.height).u16(h.options).u16(h.colour).u16(h.weight).u16(h.escapement);
    out.u8(h.underline).u8(h.family).u8(h.charset).u8(h.reserved);
}

FontHead decodeFontHead(const uint8_t* data) {
    FontHead h;
    h.height = getU16(data);
    h.options = getU16(data + 2);
    h.colour = getU16(data + 4);
    h.weight = getU16(data + 6);
    h.escapement = getU16(data + 8);
    h.underline = data[10];
    h.family = data[11];
    h.charset = data[12];
    h.reserved = data[13];
    return h;
}

}  // namespace xls::records
