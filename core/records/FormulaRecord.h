#pragma once
// The FORMULA record of a cell and the STRING record of a text result.
#include <cstdint>
#include <string_view>

#include "core/records/Bytes.h"

namespace xls::records {

// The result a formula cell shows until it is calculated.
struct CachedResult {
    enum Kind : int { Number = 0, Boolean = 1, Error = 2, String = 3 };
    double value = 0;  // the number, the boolean (not 0 = TRUE) or the error code
    int kind = Number;
    std::string_view text;  // code page 932, for a text result
};

constexpr size_t kFormulaHeaderSize = 22;  // FORMULA data before the tokens

// FORMULA data: row, column, XF, result, options, tokens and array data.
// Without a result the cell asks to be calculated on load.
Bytes formula(int row, int col, int xf, const Bytes& tokens, const Bytes& arrayData, const CachedResult* result);

// A whole STRING record, header included: BIFF8 text as 8-bit or UTF-16 characters, BIFF5 bytes.
Bytes stringRecord(std::string_view cp932, bool biff8);

}  // namespace xls::records
