#pragma once
// Integers and texts out of the variant arguments of dispatch calls, and an
// integer into a variant out-argument. A type a routine does not take shows
// the diagnostic "内部ｴﾗｰ" with the routine's number and the variant's type, and
// the routine reports failure.
#include "include/xlsauto.h"

#include <optional>
#include <string>

namespace control {

// Which copy of the integer reader: their diagnostics differ ("001:%d", "002:%d").
enum class IntReader { first = 1, second = 2 };

// A missing argument (type 10) leaves value as it is and succeeds.
bool intFromVariant(int& value, const XlsAutoVariant& v, IntReader reader = IntReader::first);
// A missing argument leaves text as it is (no text) and succeeds.
bool textFromVariant(std::optional<std::u16string>& text, const XlsAutoVariant& v);
// Stores value into an out-argument: empty becomes a 32-bit integer.
bool intToVariant(int value, XlsAutoVariant& v);

// Shows the diagnostic box "内部ｴﾗｰ", e.g. "003:%d" with the type.
void variantDiagnostic(int routine, int type);

}  // namespace control
