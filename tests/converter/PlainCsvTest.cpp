// The plain CSV route: splitting fields the way RFC 4180 readers do, telling
// numbers from text, and a conversion that fails leaving nothing behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConverterSupport.h"
#include "TestSupport.h"
#include "converter/PlainCsv.h"

using namespace converter_testing;

namespace {

// One parser input with the rows it must give. The name becomes the test's suffix, so it must be
// unique and keep to letters, digits and underscores, as googletest requires.
struct SplitCase {
    const char* name;
    std::string text;
    tmo::CsvRows rows;
};

class CsvSplitting : public ::testing::TestWithParam<SplitCase> {};

// Rows are compared whole, so a row without fields, as a blank line gives, is not the same as a
// row holding one empty field.
TEST_P(CsvSplitting, GivesTheFieldsOfAnRfc4180Reader) { EXPECT_EQ(tmo::splitCsv(GetParam().text), GetParam().rows); }

// CRLF counts as one break and a lone CR as one too, so "a,b\r\nc\rd" gives three rows. A break at
// the very end adds no row. In the cp932 case the second byte of each character is 0x5C, the
// backslash, which must pass through as plain data.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvSplitting,
    ::testing::Values(
        SplitCase{"plain", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        SplitCase{"crlf_and_cr", "a,b\r\nc\rd", {{"a", "b"}, {"c"}, {"d"}}},
        SplitCase{"no_final_break", "a,b", {{"a", "b"}}},
        SplitCase{"quoted_comma", "\"a,b\",c\n", {{"a,b", "c"}}},
        SplitCase{"doubled_quotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        SplitCase{"break_inside_quotes", "\"two\r\nlines\",x\n", {{"two\r\nlines", "x"}}},
        SplitCase{"empty_fields", ",,\n\"\",x,\n", {{"", "", ""}, {"", "x", ""}}},
        SplitCase{"blank_line_is_a_row", "a\n\nb\n", {{"a"}, {}, {"b"}}},
        SplitCase{"quote_inside_plain_field", "x\"y,z\n", {{"x\"y", "z"}}},
        SplitCase{"text_after_closing_quote", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        SplitCase{"unclosed_quote_runs_to_the_end", "\"ab\ncd", {{"ab\ncd"}}},
        SplitCase{"cp932_trail_bytes", "\x95\x5c,\x83\x5c\n", {{"\x95\x5c", "\x83\x5c"}}},
        SplitCase{"empty_input", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole field must be a number: blanks at either end, thousands separators, hexadecimal and
// trailing letters all make it text. "1e999" has the right form but exceeds the range of a double,
// so it is text as well.
TEST(CsvNumbers, DecimalNumbersOnly) {
    struct Case {
        const char* field;
        bool number;
        double value;
    };
    for (const Case& c : {Case{"12", true, 12}, Case{"-3.5", true, -3.5}, Case{"+2", true, 2}, Case{".5", true, 0.5},
                          Case{"12.", true, 12}, Case{"1e3", true, 1000}, Case{"1.5E-7", true, 1.5e-7},
                          Case{"007", true, 7}, Case{"", false, 0}, Case{"-", false, 0}, Case{".", false, 0},
                          Case{"1e", false, 0}, Case{" 1", false, 0}, Case{"1 ", false, 0}, Case{"1,234", false, 0},
                          Case{"0x10", false, 0}, Case{"inf", false, 0}, Case{"nan", false, 0},
                          Case{"1e999", false, 0}, Case{"TRUE", false, 0}, Case{"12abc", false, 0}}) {
        // No case expects -1, so a field that is accepted without its value being stored fails the
        // comparison below.
        double value = -1;
        EXPECT_EQ(tmo::csvNumber(c.field, value), c.number) << c.field;
        // After a refusal the value is not looked at, so this test sets no rule for what it then
        // holds.
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.field;
        }
    }
}

// An empty result means that the name is usable; otherwise the result is the problem's text. The
// length limit is tried from both sides: 31 characters pass and 32 do not.
TEST(CsvSheetNames, RefusedAsTheFileFormatWould) {
    EXPECT_EQ(tmo::sheetNameProblem("Prices"), "");
    EXPECT_EQ(tmo::sheetNameProblem("売上 2024"), "");
    EXPECT_EQ(tmo::sheetNameProblem(std::string(31, 'x')), "");
    for (const std::string& bad : std::vector<std::string>{"", "a/b", "a[1]", "q?", "x:y", "a*", "back\\slash", std::string(32, 'x'),
                                  std::string("\xff\xfe")})
        EXPECT_NE(tmo::sheetNameProblem(bad), "") << bad;
}

// All cases share one input and one output path. The failing ones run first, because the
// successful conversion at the end creates the file whose absence they check.
TEST(PlainCsvConversion, FailuresLeaveNoWorkbook) {
    testing_support::TempDir tmp;
    const std::string out = tmp.path("out.xls");
    struct Case {
        const char* name;
        std::string content;
        bool biff8;
        const char* message;
    };
    // 256 commas separate 257 fields, one more than a sheet's 256 columns.
    std::string tooManyColumns(256, ',');  // 257 fields
    std::string tooManyRows;
    // One row beyond the 16384 that the older format holds, with a single cell in each.
    for (int i = 0; i < 16385; ++i) tooManyRows += "1\n";
    for (const Case& c : {Case{"bad_utf8", "ok\nbad \xff\n", true, "line 2 is not UTF-8"},
                          Case{"columns", tooManyColumns + "\n", true, "257 fields; a sheet holds 256 columns"},
                          Case{"rows_biff5", tooManyRows, false, "16385 rows; a sheet holds 16384"}}) {
        SCOPED_TRACE(c.name);
        writeFile(tmp.path("in.csv"), c.content);
        tmo::PlainCsvJob job;
        job.input = tmp.path("in.csv");
        job.output = out;
        job.biff8 = c.biff8;
        const tmo::PlainCsvOutcome result = tmo::convertPlainCsv(job);
        EXPECT_FALSE(result.ok);
        // Only a part of the message is compared, so the wording around it may change.
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The same rows fit a BIFF8 sheet.
    writeFile(tmp.path("in.csv"), tooManyRows);
    // The job's biff8 member keeps its default here, and the expected success depends on that
    // default choosing the larger sheet.
    tmo::PlainCsvJob job;
    job.input = tmp.path("in.csv");
    job.output = out;
    const tmo::PlainCsvOutcome result = tmo::convertPlainCsv(job);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.rows, 16385);
    EXPECT_EQ(result.cells, 16385);
}

// A text the code page cannot hold does not fail the conversion; it is only counted. The snowman
// and the u with diaeresis are missing from code page 932 while the Japanese heading is present,
// which makes two.
TEST(PlainCsvConversion, CountsTextsThatCodePage932Lacks) {
    testing_support::TempDir tmp;
    writeFile(tmp.path("in.csv"), "名前,1\nsnow ☃,2\nü,3\n");
    tmo::PlainCsvJob job;
    job.input = tmp.path("in.csv");
    job.output = tmp.path("out.xls");
    const tmo::PlainCsvOutcome result = tmo::convertPlainCsv(job);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.lossyTexts, 2);
}

}  // namespace
