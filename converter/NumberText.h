#pragma once
// Numbers read from text the way the C library reads them, whatever the
// process's locale: leading white space, an optional sign, then digits.
#include <string_view>

namespace tmo {

// Decimal integer; no digits give 0; values beyond int are clamped.
int parseInteger(std::string_view text);
// Decimal or exponent number (strtod in the C locale); no number gives 0.0.
double parseDouble(std::string_view text);

}  // namespace tmo
