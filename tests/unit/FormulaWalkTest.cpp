// The size of each formula token, as the template loader and sheet deletion step through formulas.
#include <gtest/gtest.h>

#include "core/records/Bytes.h"
#include "core/records/FormulaWalk.h"

using namespace xls;

namespace {

// Every expected size counts the token byte itself and stops where the token stops, even if more
// bytes follow. A BIFF8 cell reference is 1 token byte, 2 for the row and 2 for the column, so 5;
// in BIFF5 the column takes 1 byte, so 4.
TEST(FormulaWalk, TokenSizes) {
    struct Case {
        const char* what;
        bool biff8;
        const char* bytes;  // the token and what may follow it
        size_t size;        // 0: not known or cut short
    };
    // The choice row hands over 10 bytes but expects 8: its count word is 1, the table has one
    // entry more than that, and 1 + 1 + 2 + 2 * 2 = 8 leaves the last two bytes outside.
    const Case cases[] = {
        {"cell reference", true, "24 00 00 00 00", 5},
        {"cell reference", false, "44 00 00 00", 4},
        {"integer", true, "1e 01 00", 3},
        {"addition", false, "03", 1},
        {"shared formula", false, "01 02 00 03 00", 5},
        {"shared formula", true, "01 02 00 03 00", 5},
        {"text of two UTF-16 characters", true, "17 02 01 41 00 42 00", 7},
        {"text of two bytes", false, "17 02 41 42", 4},
        {"choice with a jump table of two", true, "19 04 01 00 02 00 04 00 06 00", 8},
        {"3-D area of this book", false, "3b ff ff 00 00 00 00 00 00 00 00 01 00 01 00 00 00 05 00 00 01", 21},
        {"3-D area", true, "3b 00 00 00 00 05 00 00 00 01 00", 11},
        {"name", false, "23 01 00 00 00 00 00 00 00 00 00 00 00 00 00", 15},
        {"number cut short", true, "1f 00 00 00", 0},
        {"text cut short", true, "17 05 00 41", 0},
        {"unknown token", true, "18 00 00", 0},
        {"nothing", true, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.biff8 ? " (BIFF8)" : " (BIFF5)"));
        const Bytes bytes = hexBytes(c.bytes);
        const auto size = records::formulaTokenSize(bytes.data(), bytes.size(), c.biff8);
        // An absent size is folded into 0 here, so the table needs no separate flag for tokens
        // that must be refused.
        EXPECT_EQ(size.value_or(0), c.size);
    }
}

}  // namespace
