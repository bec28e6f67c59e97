#include "core/records/SheetRecords.h"

#include <algorithm>
#include <iterator>

#include "core/records/Check.h"
#include "core/records/Opcodes.h"

namespace xls::records {

namespace {
// The option bits of WINDOW2 from bit 0 upward.
constexpr bool Window2::* kWindowBits[] = {
    &Window2::showFormulas, &Window2::showGrid,    &Window2::showHeaders,   &Window2::frozen,
    &Window2::showZeros,    &Window2::defaultGridColour, &Window2::rightToLeft, &Window2::showOutline,
    &Window2::frozenNoSplit, &Window2::selected,   &Window2::active,        &Window2::pageBreakPreview,
};
constexpr uint16_t kOtherWindowBits = 0xF000;
}  // namespace

uint16_t Window2::options() const {
    uint16_t bits = otherOptions & kOtherWindowBits;
    for (size_t i = 0; i < std::size(kWindowBits); ++i)
        if (this->*kWindowBits[i]) bits = static_cast<uint16_t>(bits | 1u << i);
    return bits;
}

void Window2::setOptions(uint16_t bits) {
    for (size_t i = 0; i < std::size(kWindowBits); ++i) this->*kWindowBits[i] = (bits >> i) & 1;
    otherOptions = bits & kOtherWindowBits;
}

std::optional<Window2> decodeWindow2(const uint8_t* data, size_t length, bool biff8) {
    if (!recordCheck(length >= (biff8 ? 10u : 6u), op::WINDOW2, biff8 ? "length >= 10" : "length >= 6"))
        return std::nullopt;
    Window2 w;
    w.setOptions(getU16(data));
    w.topRow = getU16(data + 2);
    w.leftCol = getU16(data + 4);
    if (biff8) {
        w.gridColour = getU16(data + 6);
        if (length >= 14) {
            w.zoomPageBreak = getU16(data + 10);
            w.zoomNormal = getU16(data + 12);
        }
    } else {
        w.gridColour = length >= 10 ? getU32(data + 6) : 0;
    }
    return w;
}

Bytes encodeWindow2(const Window2& w, bool biff8) {
    ByteWriter out(18);
    out.u16(w.options()).u16(w.topRow).u16(w.leftCol);
    if (biff8)
        out.u16(w.gridColour).u16(0).u16(w.zoomPageBreak).u16(w.zoomNormal).u32(0);
    else
        out.u32(w.gridColour);
    return out.take();
}

std::optional<Setup> decodeSetup(const uint8_t* data, size_t length) {
    if (!recordCheck(length >= 12, op::SETUP, "length >= 12")) return std::nullopt;
    uint8_t body[34] = {};
    std::copy_n(data, std::min<size_t>(length, sizeof body), body);
    Setup s;
    s.paper = getU16(body);
    s.scale = getU16(body + 2);
    s.firstPage = getU16(body + 4);
    s.fitWidth = getU16(body + 6);
    s.fitHeight = getU16(body + 8);
    s.options = getU16(body + 10);
    s.resolution = getU16(body + 12);
    s.verticalResolution = getU16(body + 14);
    s.headerMargin = getF64(body + 16);
    s.footerMargin = getF64(body + 24);
    s.copies = getU16(body + 32);
    return s;
}

Bytes encodeSetup(const Setup& s) {
    return ByteWriter(34)
        .u16(s.paper)
        .u16(s.scale)
        .u16(s.firstPage)
        .u16(s.fitWidth)
        .u16(s.fitHeight)
        .u16(s.options)
        .u16(s.resolution)
        .u16(s.verticalResolution)
        .f64(s.headerMargin)
        .f64(s.footerMargin)
        .u16(s.copies)
        .take();
}

std::optional<Dimensions> decodeDimensions(const uint8_t* data, size_t length, bool biff8) {
    if (!recordCheck(length >= (biff8 ? 12u : 8u), op::DIMENSIONS, biff8 ? "length >= 12" : "length >= 8"))
        return std::nullopt;
    if (biff8) return Dimensions{getU32(data), getU32(data + 4), getU16(data + 8), getU16(data + 10)};
    return Dimensions{getU16(data), getU16(data + 2), getU16(data + 4), getU16(data + 6)};
}

Bytes encodeDimensions(const Dimensions& d, bool biff8) {
    ByteWriter out(14);
    if (biff8)
        out.u32(d.firstRow).u32(d.lastRowPlus1);
    else
        out.u16(d.firstRow).u16(d.lastRowPlus1);
    return out.u16(d.firstCol).u16(d.lastColPlus1).u16(0).take();
}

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
