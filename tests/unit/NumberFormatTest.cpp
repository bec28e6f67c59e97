// Number formats as values are shown: the case table, the built-in formats,
// text sections, codes that do not hold together, and the read-book interface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "FormatCases.h"
#include "TestSupport.h"
#include "core/styles/NumberFormat.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

using namespace xls;
using namespace testing_support;

namespace {

std::string shown(const std::string& code, double value, int* colour = nullptr, bool date1904 = false) {
    FormattedValue v = NumberFormat(sjis(code)).format(value, date1904);
    if (colour) *colour = v.colour;
    return platform::cp932ToUtf8(v.text);
}

}  // namespace

TEST(NumberFormatTest, CaseTable) {
    const std::vector<FormatCase> cases = formatCases();
    ASSERT_GE(cases.size(), 150u);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.code + " | " + c.value);
        int colour = -1;
        EXPECT_EQ(shown(c.code, std::stod(c.value), &colour, c.date1904), c.expected);
        EXPECT_EQ(colour, c.colour);
    }
}

// Every value is shown through its 15 significant digits as printf rounds
// them: whole numbers of millionths, values of many digits, the largest and
// the subnormal ones, and any bit pattern.
TEST(NumberFormatTest, FifteenDigitsAsPrintfRoundsThem) {
    const NumberFormat fifteen("0.00000000000000E+00");
    std::mt19937_64 random(20);
    std::vector<double> values = {0.1, 0.3, 1.0 / 3, 2.675, 1.005, 999999999.999999, 1e-3, 9.999999999999999e-4,
                                  123456789012345.0, 1234567890123456.0, std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                                  7.2065497736596871e-310};
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<double>(random() % 1000000000000ULL) / std::pow(10.0, random() % 10));
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 150));
        double any = 0;
        const uint64_t bits = random();
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any) && any != 0) values.push_back(std::fabs(any));
    }
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.14E", v);
        ASSERT_EQ(fifteen.format(v).text, expected) << std::hexfloat << v;
    }
}

// Plain fixed-point codes (0.00, #,##0.000, 0.0%) take whole numbers of
// millionths by a shorter way; they must show what the same layout shows
// through the general way, which a ? placeholder (a space only where no
// digit stands) takes them: from 1000 up both show every digit.
TEST(NumberFormatTest, PlainFixedPointAsTheGeneralWay) {
    const std::pair<const char*, const char*> codes[] = {
        {"#0", "?0"}, {"#0.00", "?0.00"}, {"#,##0.00", "?,??0.00"}, {"#,##0.000000", "?,??0.000000"},
        {"#0.0%", "?0.0%"}, {"\"$\"#,##0.0_)", "\"$\"?,??0.0_)"},
        {"#,##0.\" x\"", "?,??0.\" x\""}, {"%0.00", "%?0.00"}};
    std::mt19937_64 random(21);
    std::vector<double> values = {1000.005, 1000.125, 2675.675, 999999999.999999, 1234.5, 9999.9995, 1e6};
    for (int i = 0; i < 3000; ++i)
        values.push_back(1000 + static_cast<double>(random() % 1000000000000ULL) / std::pow(10.0, random() % 7));
    for (const auto& [fast, general] : codes) {
        const NumberFormat a(fast), b(general);
        for (double v : values) {
            SCOPED_TRACE(std::string(fast) + " " + std::to_string(v));
            EXPECT_EQ(a.format(v).text, b.format(v).text);
            EXPECT_EQ(a.format(-v).text, b.format(-v).text);
        }
    }
}

// Plain scientific codes (0.00E+00, 0E+0) take whole numbers of millionths
// by a shorter way too; a ? in place of the integer 0 sends the same layout
// the general way, and shows the same for every value but zero.
TEST(NumberFormatTest, PlainScientificAsTheGeneralWay) {
    const std::pair<const char*, const char*> codes[] = {
        {"0.00E+00", "?.00E+00"}, {"0E+0", "?E+0"}, {"0.000E-000", "?.000E-000"},
        {"0.0E+00%", "?.0E+00%"},
        {"\\$0.00000000000000E+00\" u\"", "\\$?.00000000000000E+00\" u\""}, {"\"x\"0.0E-0", "\"x\"?.0E-0"}};
    std::mt19937_64 random(22);
    std::vector<double> values = {0.001, 0.0015, 0.00995, 9.995, 9.9949, 99999.5, 999999999.999999, 1.005, 2.675,
                                  123456789.5, 5, 10, 1e6};
    for (int i = 0; i < 3000; ++i) {
        values.push_back(static_cast<double>(random() % 1000000000000000ULL) / std::pow(10.0, random() % 12));
        values.push_back(static_cast<double>(random() % 100000) / std::pow(10.0, random() % 9));
    }
    for (const auto& [fast, general] : codes) {
        const NumberFormat a(fast), b(general);
        for (double v : values) {
            if (v == 0) continue;
            SCOPED_TRACE(std::string(fast) + " " + std::to_string(v));
            EXPECT_EQ(a.format(v).text, b.format(v).text);
            EXPECT_EQ(a.format(-v).text, b.format(-v).text);
        }
    }
    EXPECT_EQ(NumberFormat("0.00E+00").format(0).text, "0.00E+00");
    EXPECT_EQ(NumberFormat("0.00E+00").format(-0.0).text, "0.00E+00");
}

// Dates of numeric parts only (yyyy/m/d, h:mm:ss AM/PM) are put together by
// a shorter way; a long literal after them sends the same parts the general way.
TEST(NumberFormatTest, SimpleDatesAsTheGeneralWay) {
    const std::string tail(70, '-');
    const char* codes[] = {"yyyy/m/d", "h:mm:ss", "yyyy/mm/dd hh:mm:ss", "h:mm AM/PM", "m/d/yy h:mm a/p",
                           "d-m-yyyy", "hhh:mmm:sss", "yy", "[Red]dd\\.mm\\.yyyy"};
    std::mt19937_64 random(24);
    std::vector<double> values = {0, 1, 59, 60, 61, 0.5, 0.999999, 0.99999999, 2958465.99999, 39045.75, 43831.5};
    for (int i = 0; i < 3000; ++i)
        values.push_back(static_cast<double>(random() % 2958465000000ULL) / 1000000.0);
    for (const char* code : codes) {
        const NumberFormat simple(code), general(std::string(code) + "\"" + tail + "\"");
        for (double v : values)
            for (bool date1904 : {false, true}) {
                SCOPED_TRACE(std::string(code) + " " + std::to_string(v));
                const std::string shown = simple.format(v, date1904).text;
                // Past the last day both show ### alone.
                EXPECT_EQ(shown == "###" ? shown : shown + tail, general.format(v, date1904).text);
            }
    }
}

// General writes whole numbers of millionths from 0.001 below 10^9 straight
// from their digits: what printf's 15 significant digits show.
TEST(NumberFormatTest, GeneralAsPrintfShowsFifteenDigits) {
    std::mt19937_64 random(23);
    std::vector<double> values = {0.001, 0.0015, 999999999.999999, 1e8, 0.1, 0.3, 2.675, 1234.5};
    for (int i = 0; i < 5000; ++i)
        values.push_back(static_cast<double>(random() % 1000000000000000ULL) / std::pow(10.0, random() % 16));
    for (double v : values) {
        if (!(v >= 0.001 && v < 1e9)) continue;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.15g", v);
        ASSERT_EQ(generalNumberText(v), expected) << std::hexfloat << v;
        ASSERT_EQ(generalNumberText(-v), std::string("-") + expected) << std::hexfloat << v;
    }
}

TEST(NumberFormatTest, BuiltInFormats) {
    for (int i = 0; i <= 58; ++i) EXPECT_FALSE(builtInFormatCode(i).empty()) << i;
    EXPECT_TRUE(builtInFormatCode(59).empty());
    EXPECT_TRUE(builtInFormatCode(-1).empty());
    struct Case {
        int index;
        double value;
        const char* expected;
    } cases[] = {
        {0, 1234.5, "1234.5"},        {1, 2.5, "3"},
        {2, 2.5, "2.50"},             {3, 1234567, "1,234,567"},
        {4, -1234.5, "-1,234.50"},    {5, -1234, "\\-1,234"},
        {6, 1234, "\\1,234"},         {8, 0.5, "\\0.50"},
        {9, 0.256, "26%"},            {10, 0.256, "25.60%"},
        {11, 12345, "1.23E+04"},      {12, 2.25, "2 1/4"},
        {13, 0.5, "  1/2 "},          {14, 39045, "2006/11/24"},
        {15, 39045, "24-Nov-06"},     {16, 39045, "24-Nov"},
        {17, 39045, "Nov-06"},        {18, 0.75, "6:00 PM"},
        {19, 0.75, "6:00:00 PM"},     {20, 0.75, "18:00"},
        {21, 0.75, "18:00:00"},       {22, 39045.75, "2006/11/24 18:00"},
        {23, -5, "($5)"},             {26, 5, "$5.00 "},
        {27, 39045, "H18.11.24"},     {28, 39045, "平成18年11月24日"},
        {30, 39045, "11/24/06"},      {31, 39045, "2006年11月24日"},
        {32, 0.75, "18時00分"},       {33, 0.75, "18時00分00秒"},
        {34, 39045, "2006年11月"},    {35, 39045, "11月24日"},
        {37, -5, "(5)"},              {38, 5, "5 "},
        {39, -5, "(5.00)"},           {41, 0, " - "},
        {42, 1234, " \\1,234 "},      {43, -1234.5, " -1,234.50 "},
        {44, 0, " \\-   "},           {45, 0.0125, "18:00"},
        {46, 1.5, "36:00:00"},        {47, 0.00001, "00:00.9"},
        {48, 12345, "12.3E+3"},       {49, 12.5, "12.5"},
        {57, 39045, "H18.11.24"},     {58, 39045, "平成18年11月24日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        FormattedValue v = NumberFormat(builtInFormatCode(c.index)).format(c.value);
        EXPECT_EQ(platform::cp932ToUtf8(v.text), c.expected);
    }
    EXPECT_EQ(NumberFormat(builtInFormatCode(6)).format(-1).colour, 10);
}

TEST(NumberFormatTest, TextCells) {
    struct Case {
        const char* code;
        const char* text;
        const char* expected;
        int colour;
    } cases[] = {
        {"@", "abc", "abc", 0},
        {"0.00", "abc", "abc", 0},
        {"0;-0;0;\"<\"@\">\"", "abc", "<abc>", 0},
        {"[Blue]@\" pcs\"", "12", "12 pcs", 12},
        {"0;-0;0;", "abc", "", 0},
        {"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ", "x", " x ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        FormattedValue v = NumberFormat(c.code).formatText(c.text);
        EXPECT_EQ(v.text, c.expected);
        EXPECT_EQ(v.colour, c.colour);
    }
    EXPECT_TRUE(NumberFormat("yyyy/m/d").isDate());
    EXPECT_TRUE(NumberFormat("[h]:mm").isDate());
    EXPECT_FALSE(NumberFormat("#,##0").isDate());
    EXPECT_FALSE(NumberFormat("\"d\"0").isDate());
}

TEST(NumberFormatTest, CodesThatDoNotHoldTogether) {
    const char* codes[] = {
        "",     "[",     "\"",        "\\",      "_",        "*",        "0;;;;;;;", "[>",     "[>=abc]0", "E+",
        "#/",   "0.0E+", "[h",        "[$",      "[$-",      "0.0.0",    "0,0,0",    "#,##0,,,,,,,,,,,,,,,,,,,,,,,,,,",
        "?/?/?", "0/0",  "# ?/0",     "[Color99]0", "[Color0]0", "00000000000000000000000000000000000000.000000000000000000000000000000",
        "yyyyyyyyyyyy", "mmmmmmmm", "000000000000000000000000000000", "#,##0000000000000000000000000000.00", "[hhhhhhhh]", "s.0000000", "ggggg eeee", "\x81", "\"\x81", "0\x81", ";", ";;;",
    };
    const double values[] = {0, 1, -1, 0.5, -0.5, 1e300, -1e300, 1e-300, 2958465.5, 2958466, 123456789.987654321};
    for (const char* code : codes)
        for (double v : values) {
            NumberFormat f(code);
            (void)f.format(v);
            (void)f.format(v, true);
            (void)f.formatText("x");
        }
    // Random codes from the characters formats are made of.
    std::mt19937 random(20);
    const std::string alphabet = "0#?.,%E+-/\"\\_*[]<>=;@$ hmsdyegaAP:RedGnrl123\x81\x40";
    for (int i = 0; i < 3000; ++i) {
        std::string code;
        const int length = static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k) code.push_back(alphabet[random() % alphabet.size()]);
        NumberFormat f(code);
        for (double v : {0.0, -12.345, 39045.75, 1e20}) (void)f.format(v);
    }
    EXPECT_EQ(shown("0", std::numeric_limits<double>::infinity()), "#NUM!");
    EXPECT_EQ(shown("", 1.5), "1.5");
}

TEST(NumberFormatTest, ValuesOfAReadBook) {
    TempDir tmp;
    for (const BookVersion& version : kBookVersions) {
        SCOPED_TRACE(version.name);
        const std::string path = tmp.path(std::string(version.name) + ".xls");
        int h = version.create(path.c_str(), 1);
        ASSERT_GE(h, 0);
        const int percent = XM_FmtNo(h, "0.0%");
        const int red = XM_FmtNo(h, sjis("[赤]#,##0;[青]-#,##0").c_str());
        const int era = XM_FmtNo(h, sjis("[$-411]ggge\"年\"m\"月\"d\"日\"").c_str());
        ASSERT_GE(percent, 176);
        XM_WriteDouble2(h, 0, 0, 0, 0.25, XM_GetAttrNo(h, -1, -1, 0, 0, percent));
        ASSERT_EQ(XM_Close(h), 0);

        const int book = XM_ReadOpen(path.c_str());
        ASSERT_GE(book, 0);
        char text[64];
        int colour = -1;
        EXPECT_EQ(XM_FormatValue(book, 0.25, percent, text, sizeof text, &colour), 0);
        EXPECT_STREQ(text, "25.0%");
        EXPECT_EQ(colour, 0);
        EXPECT_EQ(XM_FormatValue(book, -1234, red, text, sizeof text, &colour), 0);
        EXPECT_STREQ(text, "-1,234");
        EXPECT_EQ(colour, 12);
        EXPECT_EQ(XM_FormatValue(book, 39045, era, text, sizeof text, nullptr), 0);
        EXPECT_EQ(platform::cp932ToUtf8(text), "平成18年11月24日");
        // The book's own FORMAT records override the built-in meaning: 5 is the yen form here.
        EXPECT_EQ(XM_FormatValue(book, 1234, 5, text, sizeof text, nullptr), 0);
        EXPECT_STREQ(text, "\\1,234");
        EXPECT_EQ(XM_FormatValue(book, 39045, 14, text, sizeof text, nullptr), 0);
        EXPECT_STREQ(text, "2006/11/24");
        // The text and its zero must fit.
        EXPECT_EQ(XM_FormatValue(book, 0.25, percent, text, 5, nullptr), -31);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(XM_FormatValue(book, 0.25, percent, text, 6, nullptr), 0);
        EXPECT_EQ(XM_FormatValue(book, 0.25, percent, nullptr, 6, nullptr), -31);
        EXPECT_EQ(XM_FormatValue(book, 1, 170, text, sizeof text, nullptr), -33);
        EXPECT_EQ(XM_FormatValue(book, 1, -1, text, sizeof text, nullptr), -33);
        EXPECT_EQ(XM_FormatValue(40, 1, 0, text, sizeof text, nullptr), -2);

        int id = -1;
        ASSERT_EQ(XlsReadBook(path.c_str(), &id), 1);
        EXPECT_EQ(XlsFormatValue(0.5, percent, text, sizeof text, &colour), 1);
        EXPECT_STREQ(text, "50.0%");
        EXPECT_EQ(XlsFormatValue(0.5, 170, text, sizeof text, &colour), 0);
        int number = 0;
        XlsGetErrorNo(&number);
        EXPECT_EQ(number, 33);
        XlsCloseBook(0);
        XM_ReadClose(book);
    }
    EXPECT_EQ(XlsFormatValue(0.5, 0, nullptr, 0, nullptr), 0);
}

// A read book's values in General alone are written straight into the
// caller's buffer; a code that adds anything to General (a colour, words, a
// condition, a second section) goes the whole way. Either way the text, its
// colour and the length rule are the format's own.
TEST(NumberFormatTest, GeneralAloneAndItsNeighboursOfAReadBook) {
    TempDir tmp;
    const std::string path = tmp.path("general.xls");
    const int h = XM_Create97(path.c_str(), 1);
    ASSERT_GE(h, 0);
    const char* const codes[] = {"General", "[Red]General", "General\" kg\"", "General;-General",
                                 "[>=100]General;0.0", "0.00"};
    std::vector<int> indices;
    for (const char* code : codes) {
        indices.push_back(XM_FmtNo(h, code));
        ASSERT_GE(indices.back(), 0) << code;
    }
    ASSERT_EQ(XM_WriteDouble(h, 0, 0, 0, 1), 0);
    ASSERT_EQ(XM_Close(h), 0);
    const int book = XM_ReadOpen(path.c_str());
    ASSERT_GE(book, 0);
    const double values[] = {0, -0.0, 1, -1234.5, 0.001, 1e-7, 123456789012.0, 1e15, -2.5e-300, 0.1 + 0.2,
                             std::numeric_limits<double>::infinity(), std::nan("")};
    for (size_t c = 0; c < std::size(codes); ++c) {
        const NumberFormat format(codes[c]);
        for (double v : values) {
            SCOPED_TRACE(std::string(codes[c]) + " " + std::to_string(v));
            const FormattedValue expected = format.format(v);
            char text[64];
            int colour = -1;
            ASSERT_EQ(XM_FormatValue(book, v, indices[c], text, sizeof text, &colour), 0);
            EXPECT_EQ(text, expected.text);
            EXPECT_EQ(colour, expected.colour);
            const int size = static_cast<int>(expected.text.size());
            EXPECT_EQ(XM_FormatValue(book, v, indices[c], text, size, nullptr), -31);
            EXPECT_STREQ(text, "");
            EXPECT_EQ(XM_FormatValue(book, v, indices[c], text, size + 1, nullptr), 0);
            EXPECT_EQ(text, expected.text);
        }
    }
    XM_ReadClose(book);
}

TEST(NumberFormatTest, BookIn1904DateSystem) {
    // xlwt writes the 1904 system when asked.
    TempDir tmp;
    const std::string path = tmp.path("1904.xls");
    RunResult r = run({python(), "-c",
                       "import sys, xlwt\n"
                       "b = xlwt.Workbook(); b.dates_1904 = True\n"
                       "s = b.add_sheet('S')\n"
                       "s.write(0, 0, 37583, xlwt.easyxf(num_format_str='yyyy-mm-dd'))\n"
                       "b.save(sys.argv[1])\n",
                       path});
    ASSERT_EQ(r.status, 0) << r.err;
    const int book = XM_ReadOpen(path.c_str());
    ASSERT_GE(book, 0);
    char text[64];
    EXPECT_EQ(XM_FormatValue(book, 37583, 14, text, sizeof text, nullptr), 0);
    EXPECT_STREQ(text, "2006/11/24");
    XM_ReadClose(book);
}
