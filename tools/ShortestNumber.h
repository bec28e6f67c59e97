#pragma once
// A number as the shortest text that reads back as the same double, exactly
// as std::to_chars(double) writes it, with a quick way for the numbers cells
// mostly hold: whole numbers and numbers with one decimal.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace tools {

// Below this the doubles lie closer than 0.05 apart, so a number with one
// decimal that reads back exactly has no shorter text.
constexpr double kQuickLimit = 1e14;

// The most a number's text takes.
constexpr size_t kNumberRoom = 32;

// The digits of 0 to 99, two each.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// How many decimal digits n has.
inline int digitCount(uint64_t n) {
    int count = 1;
    for (; n >= 10000; n /= 10000) count += 4;
    return count + (n >= 10) + (n >= 100) + (n >= 1000);
}

// Writes the decimal digits of n at p, which has 8 bytes at least, and
// returns their end. Up to eight digits are worked out side by side in one
// 64-bit word, a byte each, and stored at once.
inline char* writeDigits(char* p, uint64_t n) {
    if (n < 100000000) {
        // The first four digits in the low half of the word, the last four
        // in the high one; the halves split in two digits each, and those in
        // one digit each: the word's bytes are then the eight digits, the
        // first one lowest, as a little-endian store writes them out.
        static_assert(std::endian::native == std::endian::little);
        const uint64_t halves = (n / 10000) | ((n % 10000) << 32);
        const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;  // x / 100 for x < 10000
        const uint64_t pairs = ((halves - 100 * hundreds) << 16) | hundreds;
        const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;  // y / 10 for y < 100
        const uint64_t digits = tens | ((pairs - 10 * tens) << 8);
        // The leading zeros are the low bytes that are 0; the last digit
        // stays, 0 or not.
        const auto skip = static_cast<unsigned>(std::countr_zero(digits | uint64_t{1} << 56)) / 8;
        const uint64_t word = (digits | 0x3030303030303030ull) >> (8 * skip);
        std::memcpy(p, &word, 8);
        return p + (8 - skip);
    }
    char* const end = p + digitCount(n);
    char* q = end;
    for (; n >= 100; n /= 100) {
        q -= 2;
        std::memcpy(q, kDigitPairs + n % 100 * 2, 2);
    }
    if (n >= 10) std::memcpy(q - 2, kDigitPairs + n * 2, 2);
    else q[-1] = static_cast<char>('0' + n);
    return end;
}

// Writes the digits of v = m / 10^decimals (decimals 0 or 1) at p, which has
// kNumberRoom bytes, and returns their end; null when v has no such form
// or its shortest text may take the exponent form, and the caller must use
// the general conversion.
inline char* writeQuick(char* p, double v) {
    if (!(std::fabs(v) < kQuickLimit)) return nullptr;
    // Below the limit every candidate m converts to a 64-bit integer exactly.
    int64_t whole = static_cast<int64_t>(v);
    bool decimal = false;
    if (static_cast<double>(whole) != v) {
        const double m = v * 10;
        whole = static_cast<int64_t>(m);
        // The decimal m / 10 must read back as v itself; its last digit is
        // then never 0, or v would be whole.
        if (static_cast<double>(whole) != m || m / 10 != v) return nullptr;
        decimal = true;
    } else if ((whole == 0 || whole <= -100000 || whole >= 100000) && whole % 10 == 0) {
        // Zero has its sign; from six digits on, trailing zeros may make the
        // exponent form shorter. Up to five digits the plain form is never
        // longer than the shortest exponent form ("1e+04"), and wins a tie.
        return nullptr;
    }
    const uint64_t digits = whole < 0 ? static_cast<uint64_t>(-whole) : static_cast<uint64_t>(whole);
    if (whole < 0) *p++ = '-';
    if (!decimal) return writeDigits(p, digits);
    // The digits of m with the point put in before the last one, and a 0
    // before the point when m has no other digit.
    if (digits < 10) *p++ = '0';
    char* const end = writeDigits(p, digits);
    end[0] = end[-1];
    end[-1] = '.';
    return end + 1;
}

// The conversion for the numbers without a quick form.
[[gnu::noinline]] inline char* writeToChars(char* p, double value) {
    auto [end, ec] = std::to_chars(p, p + kNumberRoom, value);
    if (ec == std::errc{}) return end;
    *p = '?';
    return p + 1;
}

// Writes the shortest text of value at p, which has kNumberRoom bytes, and
// returns its end.
inline char* writeShortest(char* p, double value) {
    if (char* end = writeQuick(p, value)) return end;
    return writeToChars(p, value);
}

inline void appendShortest(std::string& out, double value) {
    char buf[kNumberRoom];
    out.append(buf, static_cast<size_t>(writeShortest(buf, value) - buf));
}

}  // namespace tools
