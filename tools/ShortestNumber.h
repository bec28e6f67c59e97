#pragma once
// A number as the shortest text that reads back as the same double, exactly
// as std::to_chars(double) writes it, with a quick way for the numbers cells
// mostly hold: whole numbers and numbers with one decimal.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace tools {

// Below this the doubles lie closer than 0.05 apart, so a number with one
// decimal that reads back exactly has no shorter text.
constexpr double kQuickLimit = 1e14;

// Appends the digits of v = m / 10^decimals (m not a multiple of 10, and
// decimals 0 or 1); false when v has no such form and the caller must use
// the general conversion.
inline bool appendQuick(std::string& out, double v) {
    if (!(std::fabs(v) < kQuickLimit)) return false;
    int decimals = 0;
    double m = v;
    if (m != std::trunc(m)) {
        m = v * 10;
        // The decimal m / 10 must read back as v itself.
        if (m != std::trunc(m) || m / 10 != v) return false;
        decimals = 1;
    }
    const int64_t whole = static_cast<int64_t>(m);
    // Trailing zeros may make the exponent form shorter; zero has its sign.
    if (whole % 10 == 0) return false;
    const uint64_t digits = whole < 0 ? static_cast<uint64_t>(-whole) : static_cast<uint64_t>(whole);
    char buf[24];
    char* p = buf;
    if (whole < 0) *p++ = '-';
    p = std::to_chars(p, buf + sizeof buf, digits / (decimals ? 10 : 1)).ptr;
    if (decimals) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + digits % 10);
    }
    out.append(buf, static_cast<size_t>(p - buf));
    return true;
}

inline void appendShortest(std::string& out, double value) {
    if (appendQuick(out, value)) return;
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec == std::errc{}) out.append(buf, static_cast<size_t>(end - buf));
    else out += '?';
}

}  // namespace tools
