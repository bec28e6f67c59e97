/*
 * Reads numbers from text that need not end in a zero byte. The integer reader does its own
 * scanning and clamping, while the floating-point reader hands a copy to the C library under a
 * fixed locale.
 */
#include "converter/NumberText.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace tmo {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The "C" locale, so that a program's own locale never changes the decimal point.
locale_t cLocale() {
    // Created on first use and kept until the process ends.
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

int parseInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping at INT_MAX + 1 keeps long runs of digits from overflowing, yet lets
        // "-2147483648" reach INT_MIN; a positive value is cut to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

double parseDouble(std::string_view text) {
    const std::string copy(text);  // strtod needs the terminator
    return strtod_l(copy.c_str(), nullptr, cLocale());
}

}  // namespace tmo
