#include "core/records/FormulaRecord.h"

#include "core/records/BiffText.h"
#include "core/records/TextEncoding.h"
#include "core/records/Opcodes.h"

namespace xls::records {
namespace {
constexpr uint16_t kCalculateAlwaysAndOnLoad = 0x0003;
constexpr uint16_t kNotAValue = 0xFFFF;  // last word of a result that is not a number
}  // namespace

Bytes formula(int row, int col, int xf, const Bytes& tokens, const Bytes& arrayData, const CachedResult* result) {
    ByteWriter w(kFormulaHeaderSize + tokens.size() + arrayData.size());
    w.u16(static_cast<uint32_t>(row)).u16(static_cast<uint32_t>(col)).u16(static_cast<uint32_t>(xf));
    if (!result) {
        w.fill(0, 8).u16(kCalculateAlwaysAndOnLoad);
    } else {
        switch (result->kind) {
        case CachedResult::Number:
            w.f64(result->value);
            break;
        case CachedResult::Boolean:
            w.u8(1).u8(0).u8(result->value != 0 ? 1 : 0).u8(0).u16(0).u16(kNotAValue);
            break;
        case CachedResult::Error: {
            const double v = result->value;
            const uint32_t code = (v >= 0 && v < 256) ? static_cast<uint32_t>(v) : 0;
            w.u8(2).u8(0).u8(code).u8(0).u16(0).u16(kNotAValue);
            break;
        }
            break;
        default:  // text, in the STRING record that follows
            w.fill(0, 6).u16(kNotAValue);
            break;
        }
        w.u16(0);
    }
    w.u32(0).u16(static_cast<uint32_t>(tokens.size())).raw(tokens).raw(arrayData);
    return w.take();
}

Bytes stringRecord(std::string_view cp932, bool biff8) {
    ByteWriter data;
    if (biff8) {
        appendUnicodeString(data, cp932, CountWidth::Word);
    } else {
        const std::string stored = biff5Text(cp932);
        data.u16(static_cast<uint32_t>(stored.size())).text(stored);
    }
    ByteWriter w(4 + data.size());
    w.u16(op::STRING).u16(static_cast<uint32_t>(data.size())).raw(data.bytes());
    return w.take();
}

}  // namespace xls::records
