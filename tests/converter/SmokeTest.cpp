/*
 * Checks that result code 0 gives the Japanese message for normal completion.
 */
#include <gtest/gtest.h>

#include "converter/ResultCodes.h"

TEST(ConverterSmoke, Builds) { EXPECT_EQ(tmo::closingText(0), "正常に処理を終了しました"); }
