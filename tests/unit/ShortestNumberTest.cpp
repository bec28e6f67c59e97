// xlsdump's quick number text must be what std::to_chars writes, digit for digit.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "tools/ShortestNumber.h"

namespace {

// to_chars writes no terminator, so the text is cut at the end pointer it returns; a failed
// conversion yields "?".
std::string reference(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : "?";
}

std::string quick(double v) {
    std::string out = "x";  // appends to what is there
    tools::appendShortest(out, v);
    // Drops the x put there first; had the call replaced the string instead, a digit would be lost
    // here and 7 would compare as empty text.
    return out.substr(1);
}

TEST(ShortestNumber, SameTextAsToChars) {
    // to_chars takes the shorter of plain and exponent form, and plain on a tie: 100000 becomes
    // 1e+05, while 10000 and 120000 stay plain.
    const double cases[] = {0.0, -0.0, 1, -1, 7, 10, 100000, 1e5 + 1, 120, -120, 0.5, -0.5, 1.5, 15000.5, 0.1, 0.3,
                            0.1 + 0.2, 2.05, 1e-7, 123456789012345.0, 99999999999999.9, 99999999999999.5,
                            1e14 - 1, 1e14 + 1, 1e15 + 1, 9007199254740993.0, 4503599627370495.5, 1e300, 5e-324,
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::nan(""), 65535.9, 3.7e13 + 0.1, 10000, -10000, 99990, -99990,
                            120000, 1e13, -1e13, 2e5, 1230000, -5e-1, 1e-1};
    for (double v : cases) EXPECT_EQ(quick(v), reference(v)) << v;
}

// The digits are worked out eight at a time: the counts of digits around
// each power of ten, whole and with one decimal, either sign.
TEST(ShortestNumber, SameTextAroundPowersOfTen) {
    for (int64_t power = 1; power <= 1000000000000000LL; power *= 10) {
        // For power = 100 these are 99, 100, 101, 199 and 990.
        for (int64_t n : {power - 1, power, power + 1, 2 * power - 1, 9 * power + 9 * (power / 10)}) {
            // The minus is applied to the integer, so n = 0 gives 0.0 here; -0.0 is covered by the
            // table above.
            for (double v : {static_cast<double>(n), static_cast<double>(n) / 10, static_cast<double>(-n),
                             static_cast<double>(-n) / 10})
                EXPECT_EQ(quick(v), reference(v)) << v;
        }
    }
}

TEST(ShortestNumber, SameTextOverSweeps) {
    std::mt19937_64 random(21);
    for (int i = 0; i < 100000; ++i) {
        // k runs from -1e15 to 1e15 - 1, and % keeps its sign below, so negative values are swept
        // too.
        const int64_t k = static_cast<int64_t>(random() % 2000000000000000ULL) - 1000000000000000LL;
        const double scale = (i % 4 == 0) ? 1e6 : 1.0;
        for (double v : {static_cast<double>(k % 100000) / 10, static_cast<double>(k % 1000000) / 2,
                         static_cast<double>(k) / 10, static_cast<double>(k / scale), static_cast<double>(k) / 100}) {
            // Stops at the first mismatch, since up to 500000 values are compared.
            ASSERT_EQ(quick(v), reference(v)) << v;
        }
    }
}

}  // namespace
