#pragma once
// Numbers as plain decimal text, the way cells show and give them: six
// decimals, then trailing zeros and a bare point dropped (2.5, 3, 0.123457).
// Shared by the engine's value queries and the viewer; independent of the locale.
#include <charconv>
#include <string>

namespace common {

inline std::string numberText(double value) {
    char buf[400];  // the largest double has 309 digits before the point
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return {};
    std::string text(buf, end);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace common
