// Formulas we write, recalculated and shown back by gnumeric and LibreOffice,
// and cached results read by xlrd.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "StreamRecords.h"
#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "core/records/Opcodes.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

using namespace testing_support;
using nlohmann::json;

namespace {


// Data of the book: Sheet1 A1:C3 holds 1..9 row by row, Sheet2 A1 = 10 and
// B2 = 20, Sheet3 A1 = 30 and B2 = 40. Formulas go to column E from row 11.
struct FormulaCase {
    const char* formula;  // UTF-8, as written
    const char* value;    // what a spreadsheet shows: a number, TRUE/FALSE, text or an error
    // The formula text each reader shows back; null: the text written. Several
    // forms may be given, separated by "|" (whole rows and columns differ by version).
    // "-": the reader keeps no formula to show.
    const char* gnumeric = nullptr;
    const char* libreOffice = nullptr;
    const char* libreOfficeValue = nullptr;  // null: value
};

// LibreOffice reads an error constant other than #N/A as a formula it cannot
// calculate (Err:520); gnumeric and spreadsheets read them as written.
constexpr const char* kLoBroken = "Err:520";

const FormulaCase kFormulas[] = {
    // Every operator.
    {"=1+2", "3"},
    {"=5-7", "-2"},
    {"=6*7", "42"},
    {"=7/2", "3.5"},
    {"=2^10", "1024"},
    {"=\"ab\"&\"cd\"", "abcd"},
    {"=1<2", "TRUE"},
    {"=2<=2", "TRUE"},
    {"=1=2", "FALSE"},
    {"=3>=4", "FALSE"},
    {"=3>2", "TRUE"},
    {"=1<>2", "TRUE"},
    {"=-A1", "-1"},
    {"=+A2", "4"},
    {"=50%", "0.5"},
    {"=(1+2)*3", "9"},
    // Precedence: "&" below + and -, above the comparisons.
    {"=1+2*3", "7"},
    {"=2^3^2", "64", "(2^3)^2"},
    {"=-2^2", "4", "(-2)^2"},
    {"=-A2^2", "16", "(-A2)^2"},
    {"=1+2&3", "33"},
    {"=A1&B1=\"12\"", "TRUE"},
    {"=\"a\"&1=\"a1\"", "TRUE"},
    {"=2*3%", "0.06"},
    {"=10-2-3", "5"},
    {"=(2+3)*(4-1)/5", "3"},
    // Literals of every kind.
    {"=65535", "65535"},
    {"=70000", "70000"},
    {"=1.5E3", "1500", "1500", "1500"},
    {"=.5", "0.5", "0.5", "0.5"},
    {"=-0.25", "-0.25"},
    {"=TRUE", "TRUE"},
    {"=FALSE", "FALSE"},
    {"=\"x\"\"y\"", "x\"y", "\"x\\\"y\""},
    {"=\"日本\"&\"語\"", "日本語"},
    {"=#DIV/0!", "#DIV/0!", nullptr, "-", kLoBroken},
    {"=#N/A", "#N/A"},
    {"=ISERROR(#VALUE!)", "TRUE", nullptr, "-", kLoBroken},
    {"=ERROR.TYPE(#NUM!)", "6", nullptr, "-", kLoBroken},
    {"=ISERR(#NULL!)", "TRUE", nullptr, "-", kLoBroken},
    {"=ISERR(#REF!)", "TRUE"},
    {"=ISERR(#NAME?)", "TRUE", nullptr, "-", kLoBroken},
    // References: relative, absolute, areas, whole columns and rows.
    {"=A1+B2+C3", "15"},
    {"=$A$1+A$2+$A3", "12"},
    {"=SUM(A1:C3)", "45"},
    {"=SUM(C3:A1)", "45", "SUM(A1:C3)", "SUM(A1:C3)"},
    {"=SUM($A$1:$B$2)", "12"},
    {"=SUM(B$1:$C2)", "16"},
    {"=SUM(A:A)", "12", "SUM(A$1:A$65536)|SUM(A$1:A$16384)", "SUM(A:A)"},
    {"=SUM(A:B)", "27", "SUM(A$1:B$65536)|SUM(A$1:B$16384)", "SUM(A:B)"},
    {"=SUM($B:$B)", "15", "SUM($B$1:$B$65536)|SUM($B$1:$B$16384)", "SUM($B:$B)"},
    {"=SUM(1:1)", "6", "SUM($A1:$IV1)", "SUM($A1:$IV1)|SUM(1:1)"},
    {"=SUM(2:3)", "39", "SUM($A2:$IV3)", "SUM($A2:$IV3)|SUM(2:3)"},
    // Other sheets.
    {"=Sheet2!A1", "10"},
    {"=Sheet3!B2*2", "80"},
    {"='Sheet2'!B2+1", "21", "Sheet2!B2+1", "Sheet2!B2+1"},
    {"=SUM(Sheet2!A1:B2)", "30"},
    {"=SUM(Sheet2:Sheet3!A1)", "40", nullptr, "SUM(Sheet2:Sheet3!A1:A1)"},
    {"=SUM(Sheet2:Sheet3!A1:B2)", "100"},
    {"=Sheet2!A1+Sheet3!A1+Sheet2!B2", "60"},
    // Array constants.
    {"=SUM({1,2,3})", "6"},
    {"=SUM({1,2;3,4})", "10"},
    {"=SUM({-1.5,2E1})", "18.5", "SUM({-1.5,20})", "SUM({-1.5,20})"},
    {"=INDEX({1,2;3,4},2,1)", "3"},
    {"=INDEX({\"a\",\"b\"},1,2)", "b"},
    {"=ROWS({1,2;3,4;5,6})", "3"},
    {"=COUNTA({\"a\",TRUE,1})", "3"},
    {"=AND({TRUE,FALSE})", "FALSE"},
    {"=SUM({1,2;3})", "6", "SUM({1,2;3,})", "SUM({1,2;3,})"},
    // Functions of every argument-count shape.
    {"=PI()", "3.14159265358979"},
    {"=TRUE()", "TRUE"},
    {"=NA()", "#N/A"},
    {"=ABS(-3)", "3"},
    {"=SQRT(16)", "4"},
    {"=LEN(\"abcd\")", "4"},
    {"=NOT(FALSE)", "TRUE"},
    {"=UPPER(\"ab\")", "AB"},
    {"=ROW(B3)", "3"},
    {"=COLUMN(C1)", "3"},
    {"=COLUMNS(A1:C1)", "3"},
    {"=ROUND(2.567,2)", "2.57", "ROUND(2.56700000000000017053,2)"},
    {"=MOD(7,3)", "1"},
    {"=POWER(2,5)", "32"},
    {"=MID(\"abcdef\",2,3)", "bcd"},
    {"=YEAR(DATE(2000,1,1))", "2000"},
    {"=REPLACE(\"abcdef\",2,3,\"X\")", "aXef"},
    {"=LEFT(\"abc\")", "a"},
    {"=LEFT(\"abc\",2)", "ab"},
    {"=LOG(100)", "2"},
    {"=TRUNC(2.7)", "2", "TRUNC(2.70000000000000017764)"},
    {"=IF(A1>0,\"pos\",\"neg\")", "pos"},
    {"=IF(FALSE,1)", "FALSE"},
    {"=IF(A1,,1)", "0", nullptr, "IF(A1,0,1)"},
    {"=FIND(\"c\",\"abc\")", "3"},
    {"=MATCH(5,A2:C2,0)", "2"},
    {"=VLOOKUP(4,A1:C3,3,FALSE)", "6"},
    {"=HLOOKUP(2,A1:C3,2,FALSE)", "5"},
    {"=SUBSTITUTE(\"aaa\",\"a\",\"b\",2)", "aba"},
    {"=INDEX(A1:C3,2,3)", "6"},
    {"=SUM(1,2,3,4)", "10"},
    {"=COUNT(A1:C3)", "9"},
    {"=AVERAGE(A1:C1)", "2"},
    {"=MAX(A1:C3,100)", "100"},
    {"=MIN(A1:C3)", "1"},
    {"=CONCATENATE(\"a\",\"b\",\"c\")", "abc"},
    {"=PRODUCT(A1:C1)", "6"},
    {"=OR(FALSE,TRUE)", "TRUE"},
    {"=CHOOSE(2,\"x\",\"y\",\"z\")", "y"},
    {"=NPV(0.1,110)", "100", "NPV(0.100000000000000005551,110)"},
    {"=PMT(0,10,-100)", "10"},
    {"=FIXED(1234.5,1,TRUE)", "1234.5"},
    {"=ADDRESS(2,3)", "$C$2"},
    {"=VDB(2400,300,10,0,1)", "480"},
    {"=SUMPRODUCT(A1:A3,B1:B3)", "78"},
    {"=SUMIF(A1:C3,\">4\")", "35"},
    {"=COUNTIF(A1:C3,\">4\")", "5"},
    {"=@SUM(1,2)", "3", "SUM(1,2)", "SUM(1,2)"},
    {"=sum(a1:b1)", "3", "SUM(A1:B1)", "SUM(A1:B1)"},
    {"=-SUM(1,2)", "-3"},
    {"=-(1+2)", "-3"},
    {"=IF(A1>0,SUM(A1:C1),0)", "6"},
};

constexpr int kFirstFormulaRow = 10;
constexpr int kFormulaCol = 4;

std::string writeFormulaBook(const TempDir& tmp, const BookVersion& v) {
    std::string path = tmp.path(std::string("formulas-") + v.name + ".xls");
    int h = v.create(path.c_str(), 3);
    EXPECT_GE(h, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(XM_WriteInt(h, 0, c, r, r * 3 + c + 1), 0);
    EXPECT_EQ(XM_WriteInt(h, 1, 0, 0, 10), 0);
    EXPECT_EQ(XM_WriteInt(h, 1, 1, 1, 20), 0);
    EXPECT_EQ(XM_WriteInt(h, 2, 0, 0, 30), 0);
    EXPECT_EQ(XM_WriteInt(h, 2, 1, 1, 40), 0);
    EXPECT_EQ(XM_SetRefSheet(h, 0, "Sheet2/Sheet3"), 0);
    int row = kFirstFormulaRow;
    for (const auto& f : kFormulas)
        EXPECT_EQ(XM_WriteFunc(h, 0, kFormulaCol, row++, sjis(f.formula).c_str()), 0) << f.formula;
    // A stale cached result: shown only by a reader that does not calculate.
    FormulaResult stale{};
    stale.value = 999;
    EXPECT_EQ(XM_WriteFunc3(h, 0, kFormulaCol, row, "=2+3", 15, &stale), 0);
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

// Row of the formula with the stale result.
constexpr int kStaleRow = kFirstFormulaRow + static_cast<int>(std::size(kFormulas));

bool isNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

// Spreadsheets show booleans as TRUE and FALSE or as 1 and 0, numbers with
// their own number of digits.
bool sameValue(const std::string& shown, const std::string& expected) {
    if (expected == "TRUE") return shown == "TRUE" || shown == "1";
    if (expected == "FALSE") return shown == "FALSE" || shown == "0";
    double a, b;
    if (isNumber(expected, b) && isNumber(shown, a)) return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
    return shown == expected;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// Upper case without spaces; LibreOffice writes the constants TRUE, FALSE and
// #N/A as the functions TRUE(), FALSE() and NA().
std::string normalized(std::string text) {
    if (!text.empty() && text[0] == '=') text.erase(0, 1);
    std::string out;
    for (char c : text)
        if (c != ' ') out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    replaceAll(out, "TRUE()", "TRUE");
    replaceAll(out, "FALSE()", "FALSE");
    replaceAll(out, "NA()", "#N/A");
    return out;
}

bool sameFormula(const std::string& shown, const FormulaCase& f, const char* expected) {
    std::string forms = expected ? expected : f.formula;
    size_t start = 0;
    for (;;) {
        size_t bar = forms.find('|', start);
        if (normalized(shown) == normalized(forms.substr(start, bar - start))) return true;
        if (bar == std::string::npos) return false;
        start = bar + 1;
    }
}

std::string cellName(int row) { return "E" + std::to_string(row + 1); }

void checkValues(const Table& sheet, bool libreOffice) {
    int row = kFirstFormulaRow;
    for (const auto& f : kFormulas) {
        SCOPED_TRACE(std::string(libreOffice ? "LibreOffice " : "gnumeric ") + cellName(row) + " " + f.formula);
        ASSERT_GT(sheet.size(), static_cast<size_t>(row));
        ASSERT_GT(sheet[row].size(), static_cast<size_t>(kFormulaCol));
        const std::string& shown = sheet[row][kFormulaCol];
        const char* expected = (libreOffice && f.libreOfficeValue) ? f.libreOfficeValue : f.value;
        EXPECT_TRUE(sameValue(shown, expected)) << "shown " << shown << ", expected " << expected;
        ++row;
    }
    ASSERT_GT(sheet.size(), static_cast<size_t>(kStaleRow));
    EXPECT_EQ(sheet[kStaleRow][kFormulaCol], "5");
}

void checkFormulas(const json& sheets, bool libreOffice) {
    ASSERT_TRUE(sheets.is_array()) << sheets.dump();
    ASSERT_FALSE(sheets.empty());
    const json& formulas = sheets[0]["formulas"];
    int row = kFirstFormulaRow;
    for (const auto& f : kFormulas) {
        std::string cell = cellName(row++);
        SCOPED_TRACE(std::string(libreOffice ? "LibreOffice " : "gnumeric ") + cell + " " + f.formula);
        const char* expected = libreOffice ? f.libreOffice : f.gnumeric;
        if (expected && std::string(expected) == "-") continue;
        ASSERT_TRUE(formulas.contains(cell));
        std::string shown = formulas[cell];
        EXPECT_TRUE(sameFormula(shown, f, expected)) << "shown " << shown;
    }
}

TEST(FormulaReadBack, GnumericRecalculatesAndShowsTheFormulas) {
    if (!haveProgram("ssconvert")) GTEST_SKIP() << "gnumeric not installed";
    TempDir tmp;
    for (const auto& v : kBookVersions) {
        SCOPED_TRACE(v.name);
        std::string path = writeFormulaBook(tmp, v);
        // Left alone, gnumeric shows cached results; told to, it calculates.
        auto sheets = readWithGnumericRecalculated(path);
        ASSERT_EQ(sheets.size(), 3u);
        checkValues(sheets[0], false);
        std::string copy = tmp.path(std::string("formulas-") + v.name + ".gnumeric");
        ASSERT_TRUE(convertWithGnumeric(path, copy));
        checkFormulas(readFormulas(copy), false);
    }
}

TEST(FormulaReadBack, LibreOfficeRecalculatesAndShowsTheFormulas) {
    if (!haveProgram("soffice")) GTEST_SKIP() << "LibreOffice not installed";
    TempDir tmp;
    std::vector<std::string> paths;
    for (const auto& v : kBookVersions) paths.push_back(writeFormulaBook(tmp, v));
    // LibreOffice calculates every formula of a .xls file on load, cached
    // result or not: the formulas without one and the stale result show it.
    auto books = readManyWithLibreOffice(paths);
    TempDir xlsx;
    ASSERT_TRUE(convertWithLibreOffice(paths, "xlsx", xlsx.dir().string()));
    for (const auto& v : kBookVersions) {
        SCOPED_TRACE(v.name);
        std::string stem = std::string("formulas-") + v.name;
        ASSERT_EQ(books[stem].size(), 3u);
        checkValues(books[stem]["Sheet1"], true);
        checkFormulas(readFormulas(xlsx.path(stem + ".xlsx")), true);
    }
}

FormulaResult result(short kind, double value, const std::string& text = "") {
    FormulaResult r{};
    r.kind = kind;
    r.value = value;
    std::memcpy(r.text, text.data(), text.size());
    r.textLength = static_cast<short>(text.size());
    return r;
}

// A book whose first row holds formulas with cached results of every kind.
std::string writeCachedBook(const TempDir& tmp, const BookVersion& v, const std::string& text) {
    const FormulaResult results[] = {result(0, 2.5), result(1, 1), result(2, 7), result(3, 0, text),
                                     result(3, 0, "abc"), result(3, 0, "")};
    const char* formulas[] = {"=1+1.5", "=1<2", "=1/0", "=\"日本\"&\"語\"", "=\"abc\"", "=\"\""};
    std::string path = tmp.path(std::string("cached-") + v.name + ".xls");
    int h = v.create(path.c_str(), 1);
    EXPECT_GE(h, 0);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(XM_WriteFunc3(h, 0, c, 0, sjis(formulas[c]).c_str(), 15, &results[c]), 0);
    EXPECT_EQ(XM_WriteFunc(h, 0, 0, 1, "=A1*2"), 0);
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

TEST(FormulaReadBack, XlrdReadsCachedResultsOfEveryKind) {
    TempDir tmp;
    for (const auto& v : kBookVersions) {
        SCOPED_TRACE(v.name);
        const bool biff8 = v.create == XM_Create97;
        // xlrd counts the bytes of a BIFF5 text result as characters, so that a
        // double-byte text looks cut to it; BIFF5 gets a single-byte text here.
        std::string path = writeCachedBook(tmp, v, biff8 ? sjis("日本語") : "xyz");
        json book = readWithXlrd(path);
        ASSERT_FALSE(book.contains("error")) << book.dump();
        const json& cells = book["sheets"][0]["cells"];
        ASSERT_EQ(cells.size(), 7u);
        EXPECT_EQ(cells[0]["type"], "number");
        EXPECT_EQ(cells[0]["value"], 2.5);
        EXPECT_EQ(cells[1]["type"], "bool");
        EXPECT_EQ(cells[1]["value"], 1);
        EXPECT_EQ(cells[2]["type"], "error");
        EXPECT_EQ(cells[2]["value"], 7);
        EXPECT_EQ(cells[3]["type"], "text");
        EXPECT_EQ(cells[3]["value"], biff8 ? "日本語" : "xyz");
        EXPECT_EQ(cells[4]["value"], "abc");
        EXPECT_EQ(cells[5]["value"], "");
        EXPECT_EQ(cells[6]["type"], "number");  // no result given: a placeholder 0 until calculated
        EXPECT_EQ(cells[6]["value"], 0.0);

        // Each text result follows its FORMULA record; BIFF8 keeps Japanese as UTF-16, whole.
        auto records = streamRecords(path, biff8 ? "Workbook" : "Book");
        std::vector<xls::Bytes> strings;
        for (size_t i = 1; i < records.size(); ++i)
            if (records[i].opcode == xls::op::STRING) {
                EXPECT_EQ(records[i - 1].opcode, xls::op::FORMULA);
                strings.push_back(records[i].data);
            }
        ASSERT_EQ(strings.size(), 3u);
        if (biff8) {
            EXPECT_EQ(strings[0], (xls::Bytes{3, 0, 1, 0xE5, 0x65, 0x2C, 0x67, 0x9E, 0x8A}));
            EXPECT_EQ(strings[1], (xls::Bytes{3, 0, 0, 'a', 'b', 'c'}));
            EXPECT_EQ(strings[2], (xls::Bytes{0, 0, 0}));
        } else {
            EXPECT_EQ(strings[1], (xls::Bytes{3, 0, 'a', 'b', 'c'}));
            EXPECT_EQ(strings[2], (xls::Bytes{0, 0}));
        }
    }
}

TEST(FormulaReadBack, GnumericShowsCachedResults) {
    if (!haveProgram("ssconvert")) GTEST_SKIP() << "gnumeric not installed";
    TempDir tmp;
    for (const auto& v : kBookVersions) {
        SCOPED_TRACE(v.name);
        // Not told to recalculate, gnumeric shows what the cells cache.
        auto sheets = readWithGnumeric(writeCachedBook(tmp, v, sjis("日本語")));
        ASSERT_EQ(sheets.size(), 1u);
        ASSERT_GE(sheets[0].size(), 1u);
        ASSERT_GE(sheets[0][0].size(), 5u);
        EXPECT_EQ(sheets[0][0][0], "2.5");
        EXPECT_EQ(sheets[0][0][1], "TRUE");
        EXPECT_EQ(sheets[0][0][2], "#DIV/0!");
        EXPECT_EQ(sheets[0][0][3], "日本語");
        EXPECT_EQ(sheets[0][0][4], "abc");
    }
}

}  // namespace
