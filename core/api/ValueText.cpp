/*
 * Sorts the text of a value into formula, text, integer or floating, and copies strings into
 * buffers of a given size. classifyValue takes the leading number through leadingValue and toInt,
 * then scans the whole text to choose the kind. copyWhole refuses a text that does not fit, where
 * copyCut shortens it.
 */
#include "core/api/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/records/BiffText.h"

namespace xls {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal value of a text, as the C library's atof reads it.
double leadingValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // from_chars takes no sign of its own and ignores the locale.
    if (first < last && (isDigit(*first) || *first == '.')) {
        const std::errc ec = std::from_chars(first, last, value).ec;
        if (ec == std::errc::result_out_of_range) value = HUGE_VAL;
        else if (ec != std::errc()) value = 0;
    }
    return negative ? -value : value;
}

}  // namespace

// Casting a double outside int's range is undefined, so such values are pinned to the nearest
// limit and NaN becomes 0. Fractions are dropped toward zero: -2.7 gives -2.
int toInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

ValueKind classifyValue(std::string_view text, double& number, int& integer) {
    if (!text.empty() && (text[0] == '=' || text[0] == '@')) return ValueKind::Formula;
    if (!text.empty() && text[0] == '\'') return ValueKind::Text;
    // From here on both outputs are set even when the answer is Text: "12abc" leaves 12 in each.
    // The returns above leave them untouched.
    number = leadingValue(text);
    integer = toInt(number);

    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    int digits = 0, points = 0;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) ++digits;
        else if (text[i] == '.') ++points;
        else return ValueKind::Text;
    }
    if (digits == 0 || points > 1) return ValueKind::Text;
    if (points == 1) return ValueKind::Floating;
    // Both limits are excluded, so 2147483647 itself is Floating.
    return number > -2147483648.0 && number < 2147483647.0 ? ValueKind::Integer : ValueKind::Floating;
}

bool copyWhole(std::string_view text, char* buffer, int size) {
    // One byte goes to the terminator: 5 characters need a size of 6.
    if (text.size() + 1 > static_cast<size_t>(size)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

void copyCut(std::string_view text, char* buffer, int size) {
    // size must be at least 1, or the subtraction wraps to a huge limit.
    const std::string_view fits = cutText(text, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, fits.data(), fits.size());
    buffer[fits.size()] = '\0';
}

}  // namespace xls
