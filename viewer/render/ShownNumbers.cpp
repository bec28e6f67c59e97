#include "viewer/render/ShownNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/CodePage.h"
#include "xlsqrb2.h"

namespace viewer {
namespace {

// "1.250000e+15" -> "1.25E+15": mantissa zeros and a bare point dropped.
std::string tidyExponent(const char* begin, const char* end) {
    std::string text(begin, end);
    const size_t e = text.find('e');
    if (e == std::string::npos) return text;
    std::string mantissa = text.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    return mantissa + "E" + text.substr(e + 1);
}

}  // namespace

std::string cellNumberText(double value, size_t maxBytes) {
    if (value == 0) return "0";  // -0 as well
    char buf[400];  // the largest double has 309 digits before the point
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) return {};
    std::string text(buf, end);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    const bool digits = std::any_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
    if (!std::isfinite(value) || (digits && text.size() <= maxBytes)) return text;
    auto [sciEnd, sciEc] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (sciEc != std::errc()) return text;
    return tidyExponent(buf, sciEnd);
}

std::string exponentText(double value, int digits) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, std::max(digits, 1) - 1);
    if (ec != std::errc()) return {};
    return tidyExponent(buf, end);
}

std::optional<double> shownValue(std::string_view text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

size_t cutLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    size_t at = 0;
    while (at < maxBytes) {
        const size_t step = platform::charBytes(text, at, XE_GetTextEncoding());
        if (at + step > maxBytes) break;
        at += step;
    }
    return at;
}

}  // namespace viewer
