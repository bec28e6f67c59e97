#include "core/reader/CellValues.h"

#include <cmath>
#include <limits>

#include "core/records/Bytes.h"
#include "core/records/CellRecords.h"
#include "core/records/Opcodes.h"

namespace xls {
namespace {

struct ErrorCode {
    int code;
    std::string_view text;
    double number;
};
constexpr ErrorCode kErrors[] = {
    {0, "#NULL! ", 1.0}, {7, "#DIV/0!", 2.0}, {15, "#VALUE!", 3.0}, {23, "#REF!  ", 4.0},
    {29, "#NAME? ", 5.0}, {36, "#NUM!  ", 6.0}, {42, "#N/A   ", 7.0},
};

}  // namespace

std::string_view errorLiteral(int code) {
    for (const auto& e : kErrors)
        if (e.code == code) return e.text;
    return kErrors[0].text;
}

double errorNumber(int code) {
    for (const auto& e : kErrors)
        if (e.code == code) return e.number;
    return 7.0;
}

bool formulaResultIsShort(const uint8_t* result) {
    double v = getF64(result);
    return getU16(result) == 0 && !std::isnan(v) && v <= 2147483647.0;
}

}  // namespace xls
