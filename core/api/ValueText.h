#pragma once
// Texts as values and values as texts for the Xls functions, and texts handed
// back in a caller's buffer.
#include <string>
#include <string_view>

#include "common/NumberText.h"

namespace xls {

enum class ValueKind { Text = 0, Floating = 1, Integer = 2, Formula = 3 };

// What a text written as a value stands for. A leading "=" or "@" makes a
// formula, a leading apostrophe a text; otherwise a sign, digits and at most
// one decimal point make a number (an integer when it has no point and fits
// 32 bits), anything else a text. number and integer get the text's leading
// decimal value in every case.
ValueKind classifyValue(std::string_view text, double& number, int& integer);

using common::numberText;

// A double as a 32-bit integer: truncated toward zero, saturated, 0 for NaN.
int toInt(double value);

// Copies text and a terminating zero into buffer (size bytes, at least 1);
// false, leaving an empty text, when it does not fit.
bool copyWhole(std::string_view text, char* buffer, int size);
// Copies as much of the code page 932 text as fits without splitting a
// double-byte character; always zero-terminated.
void copyCut(std::string_view text, char* buffer, int size);

}  // namespace xls
