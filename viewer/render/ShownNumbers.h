#pragma once
// Numbers as cells show them: plain decimal text for ordinary values, the
// exponent form where the decimal text would be wrong or empty of digits.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// Six decimals, then trailing zeros and a bare point dropped (2.5, 3,
// 0.123457); the shortest exact exponent form ("1E+300", "-2.5E-07")
// instead when that text would be longer than maxBytes or would show no
// significant digit of a value that is not 0.
std::string cellNumberText(double value, size_t maxBytes = 256);

// The exponent form with at most digits significant digits, trailing zeros
// dropped: 1.23457E+15, 1E-10.
std::string exponentText(double value, int digits);

// The number a cell text shows, when it is one.
std::optional<double> shownValue(std::string_view text);

// How many bytes of a code page 932 text fit in maxBytes without ending
// inside a double-byte character.
size_t cutLength(std::string_view text, size_t maxBytes);

}  // namespace viewer
