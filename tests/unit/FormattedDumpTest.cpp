// xlsdump --formatted against the cells as LibreOffice's CSV export and
// gnumeric's text export show them: a book with one cell per case of the
// number-format table, and books gnumeric and LibreOffice wrote themselves
// (tests/fixtures/real_formats).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <tuple>

#include "FormatCases.h"
#include "core/styles/NumberFormat.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

using namespace testing_support;

namespace {

// The path comes from the build as a macro, so the test runs the built program itself; dumped() is
// its only user here.
const std::string kDump = XLS_DUMP_PATH;
// Everyday values each format is also tried on.
const std::vector<double> kNumberValues = {0, 3, -3, 0.5, 1234.5678, -1234.5678, 1234567.89, 0.0625};
// Must hold as many values as kNumberValues (eight): the text column's position is computed from
// kNumberValues alone, yet rows of either kind use it. The fractions give times of day as well as
// dates, such as .25 for 6:00.
const std::vector<double> kDateValues = {39045.5, 43831.25, 44197.75, 36526, 45000.6, 40000.125, 41640.375, 42000.5};
// The trailing -1 exports every sheet to a file of its own, named book-sheet.csv, which is why the
// test later opens names like formats-Sheet1.csv. Numbers are written as the cell shows them, not
// as their raw value.
const char* const kShownCsv = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1";
// Each name serves twice: for the fixture's .xls file and for the CSV LibreOffice derives from it,
// so each of these books needs a sheet called Formats.
const char* const kRealBooks[] = {"gnumeric", "libreoffice"};
// xlrd's sample book (python3-xlrd's examples), its sheets by position.
const char* const kXlrdBook = "xlrd-namesdemo";
// The order matters: the index goes to the dump as --sheet, while the name selects LibreOffice's
// CSV and becomes the cell's code when differences are looked up.
const char* const kXlrdSheets[] = {"Sheet1", "Sheet2", "Sheet3", "Seamus O'Reilly"};

// Cells where LibreOffice shows something else; in each the spreadsheet
// whose files these are shows what we show, or (General past 15 digits, which
// it ties to the column's width) LibreOffice strays further from it.
const char* const kGeneralExponent = "General writes two exponent digits (1E+20); LibreOffice writes three (1E+020)";
// These texts are only printed in the report. A difference is accepted by its code and value, so
// rewording a reason changes no result.
const char* const kGeneralSmall =
    "General keeps a small number plain only while it fits the 11 characters of a standard column, else the E form "
    "(1.2345E-06); LibreOffice keeps it plain (0.0000012345)";
const char* const kGeneralLarge =
    "General shows at most 15 significant digits, from 10^15 in the E form (the spreadsheet, tied to the column's "
    "width, shows 1.23457E+15 in a standard column); LibreOffice writes a 16th digit the spreadsheet never shows";
const char* const kTrailingPoint =
    "#.## and 0.###E+0 keep their point when no decimals show (3., 3.E+0), and 0 under #.## shows as \".\"";
// For example -3 under "#,##0," is scaled to -0.003, which rounds to 0 and still shows as -0.
const char* const kNegativeZero = "a negative number rounded to zero keeps its sign (-0), LibreOffice drops it";
// 1/16 on eighths is 0.0625 * 8 = 0.5 of an eighth, exactly halfway, hence the choice of rounding
// decides between 0 and 1/8.
const char* const kFraction =
    "a fraction rounded away leaves spaces as wide as the fraction and the space before it; 1/16 on eighths "
    "rounds half up to 1/8";
const char* const kAmPmCase = "A/P shows as written, upper case; LibreOffice writes a/p";
const char* const kBeforeFirstDay = "a negative date cannot be shown (###)";
const char* const kSecondsRounded =
    "a time is rounded to the nearest second (8.64 s shows as 09, 23:59:59.9 as 0:00:00); LibreOffice cuts the "
    "fraction of a second off";
// From serial 61 (1900-03-01) on, both ways of counting give the same date, so only small serials
// need an entry.
const char* const kLeapDay1900 =
    "serials before 61 count from 1900-01-00 with the leap day 1900-02-29 that never was; LibreOffice counts "
    "from 1899-12-30";

const char* const kRecalculated =
    "a formula shows the result the file holds, as the spreadsheet opening it does: LibreOffice computes its own "
    "(Err:508 where it cannot read the formula, 1 and 0 for TRUE and FALSE, today's date for TODAY())";

// An entry excuses exactly one pair of code and value. The displayed texts are not part of it, so
// a listed cell may change what it shows without failing; only the printed report tells.
struct KnownDifference {
    const char* code;  // or, in the real books, the row's label
    // Compared as text, so it has to be spelled as the test builds it: the case's own string in
    // the first column, "%.17g" for the swept values (1234567.8899999999 for 1234567.89), and the
    // plain dump's text in the real books.
    const char* value;
    const char* reason;
};
const KnownDifference kKnownLibreOffice[] = {
    {"General", "1E+20", kGeneralExponent},
    {"General", "1234567890123456", kGeneralLarge},
    {"General", "0.0000012345", kGeneralSmall},
    {"0", "-0.4", kNegativeZero},
    {"#.##", "0", kTrailingPoint},
    {"#.##", "3", kTrailingPoint},
    {"#.##", "-3", kTrailingPoint},
    {"#.##", "1", kTrailingPoint},
    {"#,##0,", "-3", kNegativeZero},
    {"#,##0,,", "-3", kNegativeZero},
    {"#,##0,,", "-1234.5678", kNegativeZero},
    {"0.0,,\"M\"", "-3", kNegativeZero},
    {"0.0,,\"M\"", "-1234.5678", kNegativeZero},
    {"0,", "-3", kNegativeZero},
    {"0.###E+0", "0", kTrailingPoint},
    {"0.###E+0", "3", kTrailingPoint},
    {"0.###E+0", "-3", kTrailingPoint},
    {"0.###E+0", "0.5", kTrailingPoint},
    {"0.0,\"K\"", "-3", kNegativeZero},
    {"# ?/8", "0", kFraction},
    {"# ?/8", "3", kFraction},
    {"# ?/8", "-3", kFraction},
    {"# ?/8", "0.0625", kFraction},
    {"# ?/4", "1.1", kFraction},
    {"# ?/4", "0", kFraction},
    {"# ?/4", "3", kFraction},
    {"# ?/4", "-3", kFraction},
    {"# ?/4", "1234567.8899999999", kFraction},
    {"# ?/4", "0.0625", kFraction},
    {"0 ?/2", "0", kFraction},
    {"0 ?/2", "3", kFraction},
    {"0 ?/2", "-3", kFraction},
    {"0 ?/2", "1234567.8899999999", kFraction},
    {"0 ?/2", "0.0625", kFraction},
    {"# ?\?/100", "0", kFraction},
    {"# ?\?/100", "3", kFraction},
    {"# ?\?/100", "-3", kFraction},
    {"yyyy-mm-dd", "1", kLeapDay1900},
    {"yyyy-mm-dd", "59", kLeapDay1900},
    {"yyyy-mm-dd", "60", kLeapDay1900},
    {"yyyy-mm-dd", "0", kLeapDay1900},
    {"yyyy-mm-dd", "-1", kBeforeFirstDay},
    {"dd", "5", kLeapDay1900},
    {"h:mm A/P", "0.75", kAmPmCase},
    {"h:mm A/P", "39045.5", kAmPmCase},
    {"h:mm A/P", "43831.25", kAmPmCase},
    {"h:mm A/P", "44197.75", kAmPmCase},
    {"h:mm A/P", "36526", kAmPmCase},
    {"h:mm A/P", "45000.599999999999", kAmPmCase},
    {"h:mm A/P", "40000.125", kAmPmCase},
    {"h:mm A/P", "41640.375", kAmPmCase},
    {"h:mm A/P", "42000.5", kAmPmCase},
    {"h:mm:ss", "0.999999", kSecondsRounded},
    {"hh:mm:ss", "0.0001", kSecondsRounded},
    {"yyyy/mm/dd hh:mm:ss", "39045.123456", kSecondsRounded},
    {"[$-411]ggge", "1", kLeapDay1900},
    // The real books.
    {"Sixteenths", "0.03", kFraction},
    {"Sixteenths", "10", kFraction},
    {"Time 24", "0.123456", kSecondsRounded},
    // xlrd's sample book: LibreOffice recalculates what the file holds as results.
    {"Sheet3", "9876", kRecalculated},
    {"Sheet3", "TRUE", kRecalculated},
    {"Sheet3", "FALSE", kRecalculated},
    {"Sheet3", "39058", kRecalculated},
};

// One cell of a corpus as we and the two oracles show it.
struct Cell {
    // In the xlrd book this is the sheet's name instead, so one entry such as {"Sheet3", "TRUE"}
    // covers that value wherever it stands on the sheet.
    std::string code;  // or, in the real books, the row's label
    std::string value;
    // Set only for the case table. The real books leave it false, so the rule for serials before
    // 61 does not apply to them.
    bool date = false;
    // An oracle that has no cell at this position, or was not run, leaves its text empty.
    std::string ours, libreOffice, gnumeric;
};

// What gnumeric shows otherwise, by kind: it fills General and * to the
// column's width, lacks the Japanese calendar, and lays out fractions and
// conditions its own way.
struct GnumericDifference {
    const char* reason;
    // Unlike the LibreOffice list this is a rule over the whole cell, including both displayed
    // texts, so one entry can cover many cells.
    std::function<bool(const Cell&)> covers;
};
bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
// rfind with start 0 can match at position 0 only, so the rest of the string is never searched.
bool startsWith(const std::string& s, const char* part) { return s.rfind(part, 0) == 0; }
// Without blanks: spaces, and gnumeric's hair and figure spaces (U+2000..U+200A).
std::string withoutSpaces(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ') continue;
        // U+2000 to U+200A are E2 80 80 to E2 80 8A in UTF-8. The third byte of such a character
        // is at least 0x80 anyway, so only the upper bound is tested. Skipping two bytes here and
        // one in the loop header passes the whole character.
        if (s.compare(i, 2, "\xE2\x80") == 0 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 2]) <= 0x8A) {
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}
// Both texts are numbers as close as the few digits of a default-width column allow.
bool nearNumber(const std::string& a, const std::string& b) {
    char *endA = nullptr, *endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
    // Both texts have to be consumed to the end, so "1,234" or "50%" is not taken for a number.
    // The tolerance is 5 % of the larger magnitude: 1234.57 passes against 1234.5678, while 0
    // against 0.01 does not.
    return !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0' &&
           std::fabs(x - y) <= 0.05 * std::max(std::fabs(x), std::fabs(y)) + 1e-200;
}
bool isFraction(const Cell& c) {
    // The case table is recognised by the format code itself, the real books by their row labels,
    // since there the code field holds a label.
    return has(c.code, "?/") || startsWith(c.code, "Fraction") || c.code == "Sixteenths";
}
// The first rule that covers a cell supplies the printed reason, so where two rules overlap their
// order decides the text but not whether the cell passes.
const GnumericDifference kKnownGnumeric[] = {
    {"gnumeric fits General into the column's width (1234.57 for 1234.5678 in a default column)",
     [](const Cell& c) {
         // A format with @ and no digit placeholder shows a number the way General does, so it
         // falls under the same rule.
         const bool general =
             has(c.code, "General") || (has(c.code, "@") && c.code.find_first_of("0#?") == std::string::npos);
         return general && nearNumber(c.ours, c.gnumeric);
     }},
    {"gnumeric repeats the character after * to the column's width, and shows \"-\"?? as - 0",
     [](const Cell& c) {
         std::string theirs = withoutSpaces(c.gnumeric);
         // Removes the 0 gnumeric puts after the dash, but only when our text has no 0 of its own.
         // A shown "$ - 0" becomes "$-0" without blanks and then "$-", the same as our "$ -"
         // without blanks.
         if (const size_t dash = theirs.find("-0"); dash != std::string::npos && !has(c.ours, "0"))
             theirs.erase(dash + 1, 1);
         return (has(c.code, "*") || startsWith(c.code, "Accounting")) && theirs == withoutSpaces(c.ours);
     }},
    {"gnumeric has no Japanese eras (g, e) nor weekday names (aaa) and shows the Gregorian year",
     [](const Cell& c) { return has(c.code, "[$-411]") || c.code == "Era" || c.code == "Weekday JP"; }},
    {"gnumeric pads a fraction by its own widths and picks other approximations (1/7 for 14/99 of 3.14159)",
     [](const Cell& c) {
         // Either only the padding differs, or both show some fraction; in the second case the two
         // fractions themselves are not compared.
         return isFraction(c) && (withoutSpaces(c.ours) == withoutSpaces(c.gnumeric) ||
                                  (has(c.ours, "/") && has(c.gnumeric, "/")));
     }},
    {"a negative number rounded to zero keeps its sign (-0), gnumeric drops it",
     [](const Cell& c) { return c.ours == "-" + c.gnumeric && startsWith(c.gnumeric, "0"); }},
    {"a number no condition covers shows without its sign in the section after the conditions; gnumeric adds it",
     [](const Cell& c) {
         // Limited to codes with a condition in brackets, since a missing sign anywhere else would
         // be a real difference.
         return (has(c.code, "[>") || has(c.code, "[<") || has(c.code, "[=")) && c.gnumeric == "-" + c.ours;
     }},
    {"gnumeric shows a zero under # as 0; the spreadsheet shows no digit",
     [](const Cell& c) {
         const size_t zero = c.gnumeric.find('0');
         // Erases just the first 0, in a copy: gnumeric's "0.5" becomes ".5" and then has to equal
         // our text exactly.
         return zero != std::string::npos && std::string(c.gnumeric).erase(zero, 1) == c.ours;
     }},
    {"gnumeric rounds the double (2.67499...) where the spreadsheet rounds its 15-digit decimal (2.675 to 2.68)",
     [](const Cell& c) { return c.value.size() > 1 && c.value.back() == '5' && c.ours.size() == c.gnumeric.size(); }},
    {"serials before 61 count from 1900-01-00 with the leap day 1900-02-29 that never was; gnumeric shows no "
     "1900-02-29 and counts 0 as 1899-12-31",
     [](const Cell& c) { return c.date && std::stod(c.value) < 61; }},
};

const char* libreOfficeReason(const Cell& c) {
    // Both code and value have to match exactly. Without an entry the result is null, which
    // judge() reports as NEW and fails.
    for (const KnownDifference& k : kKnownLibreOffice)
        if (c.code == k.code && c.value == k.value) return k.reason;
    return nullptr;
}
const char* gnumericReason(const Cell& c) {
    for (const GnumericDifference& k : kKnownGnumeric)
        if (k.covers(c)) return k.reason;
    return nullptr;
}

std::string slurp(const std::string& path) {
    // Binary mode keeps the bytes as the programs wrote them. A file that cannot be opened yields
    // an empty string, so a missing export shows up later as differing cells.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A sheet as gnumeric's text export shows its cells, minus signs as ASCII.
Table shownByGnumeric(const std::string& path) {
    TempDir out;
    // format=preserve makes gnumeric write the cells with their number formats applied; without it
    // there would be nothing to compare with our formatted text.
    run({"ssconvert", "-T", "Gnumeric_stf:stf_assistant", "-O", "format=preserve separator=, quoting-mode=auto", path,
         out.path("shown.csv")});
    std::string text = slurp(out.path("shown.csv"));
    // The minus sign U+2212 takes three bytes in UTF-8, hence the length 3. Our output uses the
    // ASCII hyphen, so without this step negative numbers would differ.
    for (size_t at; (at = text.find("\u2212")) != std::string::npos;) text.replace(at, 3, "-");
    return parseCsv(text);
}

std::string at(const Table& t, size_t row, size_t col) {
    // Positions outside the table read as empty, so exports that leave out trailing rows or cells
    // can be compared without testing their sizes first.
    return row < t.size() && col < t[row].size() ? t[row][col] : std::string();
}
const std::vector<std::string>& at(const Table& t, size_t row) {
    // Static because a reference is returned: for a missing row it has to refer to something that
    // outlives the call.
    static const std::vector<std::string> none;
    return row < t.size() ? t[row] : none;
}

// Counts the cells that agree with one oracle, also counting equal cells
// once, and prints every difference with its reason; a difference no
// decided reason covers fails.
void judge(const std::vector<Cell>& cells, const std::string& part, const std::string& oracle,
           std::string Cell::*shown, const char* (*reason)(const Cell&), size_t minimumPercent = 97) {
    size_t count = 0, agreeing = 0;
    // Keyed by code, value and both texts. Many swept values repeat under the same format, and the
    // distinct counts show how much of the total is such repetition.
    std::set<std::tuple<std::string, std::string, std::string, std::string>> distinct, distinctAgreeing;
    std::string report;
    for (const Cell& c : cells) {
        // The member pointer picks the oracle's field, so one loop serves LibreOffice and gnumeric
        // alike.
        const std::string& theirs = c.*shown;
        // Cells empty on both sides are not counted; otherwise the unused text column would raise
        // the share of agreement.
        if (c.ours.empty() && theirs.empty()) continue;
        ++count;
        distinct.insert({c.code, c.value, c.ours, theirs});
        if (c.ours == theirs) {
            ++agreeing;
            distinctAgreeing.insert({c.code, c.value, c.ours, theirs});
            continue;
        }
        const char* why = reason(c);
        // Covered differences are printed too, so the log holds the complete list even when the
        // test passes.
        report += "  " + c.code + " | " + c.value + " | ours [" + c.ours + "] | " + oracle + " [" + theirs + "] | " +
                  (why ? why : "NEW") + "\n";
        // EXPECT rather than ASSERT, so that one run names every new difference.
        EXPECT_TRUE(why) << part << ": new difference from " << oracle << ": " << c.code << " | " << c.value
                         << " | ours [" << c.ours << "] | " << oracle << " [" << theirs << "]";
    }
    std::printf("%s, %s: %zu of %zu cells agree (%zu of %zu distinct cells)\n%s", part.c_str(), oracle.c_str(),
                agreeing, count, distinctAgreeing.size(), distinct.size(), report.c_str());
    // The decided differences are 3 % of the cells.
    if (oracle == "LibreOffice") {
        // Multiplied out to stay in whole numbers: with 200 cells and 97 %, 194 agreeing cells
        // give 19400 >= 19400 and pass, 193 fail. This bound also catches a growing list of
        // excused cells. For gnumeric a covering reason is enough.
        EXPECT_GE(agreeing * 100, count * minimumPercent) << part;
    }
}

// Where the two oracles show a cell differently.
void compareOracles(const std::vector<Cell>& cells, const std::string& part) {
    // This only prints and has no expectation. Our own text stands beside the two, so a reader can
    // see which oracle we side with.
    size_t count = 0, differing = 0;
    std::string report;
    for (const Cell& c : cells) {
        if (c.libreOffice.empty() && c.gnumeric.empty()) continue;
        ++count;
        if (c.libreOffice == c.gnumeric) continue;
        ++differing;
        report += "  " + c.code + " | " + c.value + " | LibreOffice [" + c.libreOffice + "] | gnumeric [" + c.gnumeric +
                  "] | ours [" + c.ours + "]\n";
    }
    std::printf("%s: LibreOffice and gnumeric differ on %zu of %zu cells\n%s", part.c_str(), differing, count,
                report.c_str());
}

Table dumped(const std::string& book, bool formatted, int sheet = -1) {
    std::vector<std::string> args = {kDump};
    if (formatted) args.push_back("--formatted");
    // A negative sheet leaves the option out, and the program chooses what to dump by itself.
    if (sheet >= 0) args.push_back("--sheet=" + std::to_string(sheet));
    args.push_back(book);
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    Table t = parseCsv(r.out);
    // Without this every row would sit one lower than in the exports, which have no such line.
    if (!t.empty()) t.erase(t.begin());  // the "# Sheet" line
    return t;
}

void judgeAll(const std::vector<Cell>& cells, const std::string& part, bool gnumeric) {
    // LibreOffice is always judged, at the default minimum of 97 %. Without gnumeric its texts are
    // empty, so judging them would turn every filled cell into a difference.
    judge(cells, part, "LibreOffice", &Cell::libreOffice, libreOfficeReason);
    if (!gnumeric) return;
    judge(cells, part, "gnumeric", &Cell::gnumeric, gnumericReason);
    compareOracles(cells, part);
}

}  // namespace

TEST(FormattedDump, AgreesWithLibreOfficeAndGnumericAsShown) {
    // LibreOffice is required while gnumeric is optional: without ssconvert the test still runs
    // and judges one oracle.
    if (!haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    const bool gnumeric = haveProgram("ssconvert");
    TempDir tmp;
    const std::string path = tmp.path("formats.xls");
    std::vector<FormatCase> cases;
    // The 1904 date system is a setting of the whole book, so such cases cannot share a book with
    // the others.
    for (const FormatCase& c : formatCases())
        if (!c.date1904) cases.push_back(c);
    // A text cell after the sweep wherever the format has a text section.
    const size_t textColumn = kNumberValues.size() + 1;
    int h = XM_Create97(path.c_str(), 1);
    ASSERT_GE(h, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        // An empty code stands for format number 0 without registering anything. Other codes go in
        // as Shift_JIS, the encoding the exported functions take.
        const int format = cases[i].code.empty() ? 0 : XM_FmtNo(h, sjis(cases[i].code).c_str());
        ASSERT_GE(format, 0) << cases[i].code;
        const int xf = XM_GetAttrNo(h, -1, -1, 0, 0, format);
        ASSERT_GE(xf, 0);
        const int row = static_cast<int>(i);
        // The column comes before the row in these calls. Each case fills one row, in the order of
        // the cases vector, and the comparison below relies on that to find it again.
        ASSERT_EQ(XM_WriteDouble2(h, 0, 0, row, std::stod(cases[i].value), xf), 0);
        // The same format over everyday values: dates and times of this century, or plain numbers.
        const bool date = xls::NumberFormat(sjis(cases[i].code)).isDate();
        const std::vector<double>& sweep = date ? kDateValues : kNumberValues;
        for (size_t k = 0; k < sweep.size(); ++k)
            ASSERT_EQ(XM_WriteDouble2(h, 0, static_cast<int>(k) + 1, row, sweep[k], xf), 0);
        if (has(cases[i].code, "@")) {
            ASSERT_EQ(XM_WriteStr2(h, 0, static_cast<int>(textColumn), row, "Text", xf), 0);
        }
    }
    // The book has to be closed before the dump and the oracles open the file.
    ASSERT_EQ(XM_Close(h), 0);

    // One LibreOffice run for all books.
    std::vector<std::string> books = {path};
    for (const char* name : kRealBooks) books.push_back(fixture("real_formats/" + std::string(name) + ".xls"));
    books.push_back(fixture("real_formats/" + std::string(kXlrdBook) + ".xls"));
    // The CSV files land in the test's temporary directory under the book's base name, so the base
    // names in this list have to differ from each other.
    ASSERT_TRUE(convertWithLibreOffice(books, kShownCsv, tmp.dir().string()));

    // The case table: the row's code, the value written in each column.
    {
        const Table ours = dumped(path, true), lo = parseCsv(slurp(tmp.path("formats-Sheet1.csv")));
        const Table gn = gnumeric ? shownByGnumeric(path) : Table{};
        std::vector<Cell> cells;
        for (size_t i = 0; i < cases.size(); ++i) {
            const bool date = xls::NumberFormat(sjis(cases[i].code)).isDate();
            const std::vector<double>& sweep = date ? kDateValues : kNumberValues;
            // Runs up to and including the text column. Rows without a text section are empty
            // there on both sides, and judge() passes over them.
            for (size_t k = 0; k <= textColumn; ++k) {
                std::string value = cases[i].value;
                if (k > sweep.size()) {
                    value = "\"Text\"";
                } else if (k > 0) {
                    char number[32];
                    // 17 significant digits identify a double exactly, and the known differences
                    // are spelled this way: 45000.6 becomes 45000.599999999999.
                    std::snprintf(number, sizeof number, "%.17g", sweep[k - 1]);
                    value = number;
                }
                cells.push_back({cases[i].code, value, date, at(ours, i, k), at(lo, i, k), at(gn, i, k)});
            }
        }
        judgeAll(cells, "case table", gnumeric);
    }
    // The real books: the row's label, each value as the plain dump gives it.
    for (const char* name : kRealBooks) {
        SCOPED_TRACE(name);
        const std::string book = fixture("real_formats/" + std::string(name) + ".xls");
        // The formatted dump is what is judged; the plain dump of the same book supplies the row
        // label (column 0) and the value that the known differences are looked up by.
        const Table ours = dumped(book, true), plain = dumped(book, false);
        const Table lo = parseCsv(slurp(tmp.path(std::string(name) + "-Formats.csv")));
        const Table gn = gnumeric ? shownByGnumeric(book) : Table{};
        // Guards against a dump that comes out nearly empty, which would otherwise agree with
        // everything.
        ASSERT_GE(ours.size(), 40u);
        std::vector<Cell> cells;
        for (size_t i = 0; i < ours.size(); ++i)
            for (size_t k = 0; k < ours[i].size(); ++k)
                cells.push_back({at(plain, i, 0), at(plain, i, k), false, at(ours, i, k), at(lo, i, k), at(gn, i, k)});
        judgeAll(cells, name, gnumeric);
    }
    // xlrd's sample book, sheet by sheet: the sheet's name, each value as the plain dump gives it.
    {
        const std::string book = fixture("real_formats/" + std::string(kXlrdBook) + ".xls");
        std::vector<Cell> cells;
        for (size_t sheet = 0; sheet < std::size(kXlrdSheets); ++sheet) {
            const std::string name = kXlrdSheets[sheet];
            const Table ours = dumped(book, true, static_cast<int>(sheet));
            const Table plain = dumped(book, false, static_cast<int>(sheet));
            const Table lo = parseCsv(slurp(tmp.path(std::string(kXlrdBook) + "-" + name + ".csv")));
            // The larger of both sizes is used, so a cell that only LibreOffice shows still counts
            // as a difference. The gnumeric text is left empty, as this book is judged against
            // LibreOffice alone.
            for (size_t i = 0; i < std::max(ours.size(), lo.size()); ++i)
                for (size_t k = 0; k < std::max(at(ours, i).size(), at(lo, i).size()); ++k)
                    cells.push_back({name, at(plain, i, k), false, at(ours, i, k), at(lo, i, k), {}});
        }
        ASSERT_GE(cells.size(), 50u);
        // Its formula cells (every difference) are an eighth of its cells.
        judge(cells, "xlrd", "LibreOffice", &Cell::libreOffice, libreOfficeReason, 85);
    }
}
