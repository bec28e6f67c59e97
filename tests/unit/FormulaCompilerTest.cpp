// Formula text to tokens, in both file versions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "core/engine/Errors.h"
#include "core/records/Opcodes.h"
#include "core/styles/FormulaCompiler.h"
#include "core/styles/FunctionTable.h"
#include "xlsqrb2.h"

using namespace xls;
using testing_support::sjis;
using testing_support::TempDir;

namespace {

std::string hex(const Bytes& b) {
    std::string out;
    char buf[4];
    for (uint8_t x : b) {
        // Two upper-case digits per byte, one blank between bytes and none at the ends; the
        // expected strings in the tables have to follow this exactly.
        std::snprintf(buf, sizeof buf, "%02X", x);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

// A book of Sheet1..Sheet3 whose first sheet may refer to Sheet2 and Sheet3.
FormulaContext context(bool biff8) {
    FormulaContext c;
    c.biff8 = biff8;
    // A BIFF5 row field has 14 bits for the row number beside its two flag bits, which gives 16384
    // rows; BIFF8 uses the full 16 bits.
    c.rowLimit = biff8 ? 65536 : 16384;
    c.bookSheets = {"Sheet1", "Sheet2", "Sheet3"};
    // Sheet1 is missing on purpose: it exists in the book but is not listed, so "Sheet1!A1" has to
    // fail.
    c.refSheets = {"Sheet2", "Sheet3"};
    // The order counts for BIFF5, where a token names its sheet by the position in this list:
    // Sheet2 is -1 (FF FF) and Sheet3 is -2 (FE FF).
    c.externSheetNames = {"Sheet2", "Sheet3"};
    return c;
}

struct Compiled {
    // 0 on success. The tests look at the other two members only after a successful compile.
    int rc;
    std::string tokens;
    std::string arrays;
};

Compiled compile(const std::string& text, bool biff8) {
    CompiledFormula out;
    // A fresh context for each call, so EXTERNSHEET entries are numbered from 0 again and no test
    // depends on an earlier one.
    FormulaContext c = context(biff8);
    int rc = compileFormula(text, c, out);
    return {rc, hex(out.tokens), hex(out.arrayData)};
}

// Walks tokens as a reader does: true when every token is whole and the
// operands add up to exactly one result.
bool wellFormed(const Bytes& t, bool biff8) {
    // The number of values on the reader's stack. Operands raise it, binary operators and
    // functions with several arguments lower it, and a complete formula leaves exactly one.
    int depth = 0;
    size_t i = 0;
    // Steps over a token of the given size, its code byte included, and counts the one value it
    // pushes.
    auto operand = [&](size_t size) {
        i += size;
        ++depth;
    };
    while (i < t.size()) {
        uint8_t code = t[i];
        // Binary operators, 03 for + up to 0E for <>: they take two values and leave one.
        if (code >= 0x03 && code <= 0x0E) {
            if (depth < 2) return false;
            --depth;
            ++i;
        } else if (code >= 0x12 && code <= 0x15) {
            // Unary plus and minus, percent and parentheses: each needs a value and replaces it,
            // so the depth stays the same.
            if (depth < 1) return false;
            ++i;
        } else if (code == 0x16) {
            // A missing argument counts as a value; in IF(A1,,1) it makes up the third of the
            // arguments the function token announces.
            operand(1);
        } else if (code == 0x17) {
            // The length byte, and in BIFF8 the flag byte after it, have to be present before they
            // are read.
            if (i + (biff8 ? 2 : 1) >= t.size()) return false;
            size_t n = t[i + 1];
            // A nonzero flag byte means two bytes per character: 17 02 01 42 30 44 30 measures 3 +
            // 2 * 2 = 7. BIFF5 has no flag byte, and its length counts bytes.
            operand(biff8 ? 3 + n * (t[i + 2] ? 2 : 1) : 2 + n);
        } else if (code == 0x1C || code == 0x1D) {
            operand(2);
        } else if (code == 0x1E) {
            operand(3);
        } else if (code == 0x1F) {
            operand(9);
        } else if (code == 0x60) {
            operand(8);
        } else if (code == 0x41 || code == 0x42) {
            // 41 carries only the function's number, so its argument count comes from the function
            // table. 42 carries the count in the byte before the number and is therefore one byte
            // longer.
            int args;
            if (code == 0x41) {
                uint16_t number = getU16(&t[i + 1]);
                const FunctionInfo* f = nullptr;
                for (const auto& e : functionTable())
                    if (e.number == number) f = &e;
                if (!f) return false;
                args = f->minArgs;
                i += 3;
            } else {
                args = t[i + 1];
                i += 4;
            }
            if (depth < args) return false;
            // The arguments are replaced by one result. With no arguments, as in PI(), this adds
            // 1, just as an operand would.
            depth -= args - 1;
        } else if (code == 0x24 || code == 0x44 || code == 0x64 || code == 0x4A) {
            // Code byte, row word and column: the column takes two bytes in BIFF8 and one in
            // BIFF5. The codes 24, 44 and 64 differ only in whether a reference, a value or an
            // array is wanted, not in size.
            operand(biff8 ? 5 : 4);
        } else if (code == 0x25 || code == 0x45 || code == 0x65) {
            // Two rows and two columns: 1 + 4 + 4 bytes in BIFF8, 1 + 4 + 2 in BIFF5.
            operand(biff8 ? 9 : 7);
        } else if (code == 0x3A || code == 0x5A) {
            // BIFF8 puts a two-byte EXTERNSHEET index before the cell: 1 + 2 + 4 = 7. BIFF5 writes
            // the sheet index, eight zero bytes and the first and last sheet number: 1 + 2 + 8 + 4
            // + 3 = 18.
            operand(biff8 ? 7 : 18);
        } else if (code == 0x3B) {
            // As for a single cell on another sheet, with one more row and column: 4 bytes more in
            // BIFF8, 3 more in BIFF5.
            operand(biff8 ? 11 : 21);
        } else {
            return false;
        }
    }
    // A token cut short at the end moves i past the size, so comparing for equality also rejects
    // incomplete tokens.
    return i == t.size() && depth == 1;
}

// One formula with the exact bytes expected in both versions; a null third member saves repeating
// bytes that contain no reference or string.
struct Case {
    const char* formula;
    const char* biff8;  // token bytes
    const char* biff5;  // null: as in BIFF8
};

// Doubles as stored: -5, 70000, 65536, 1, -1, 0.5, 1500, 2.
#define M5 "00 00 00 00 00 00 14 C0"
// Kept as string literals that the compiler joins to their neighbours, so the blanks have to come
// from the surrounding text. 70000 is 40F1170000000000 as a double and stands here with its lowest
// byte first.
#define N70000 "00 00 00 00 00 17 F1 40"
#define N65536 "00 00 00 00 00 00 F0 40"
#define ONE "00 00 00 00 00 00 F0 3F"
#define MINUS_ONE "00 00 00 00 00 00 F0 BF"
#define HALF "00 00 00 00 00 00 E0 3F"
#define N1500 "00 00 00 00 00 70 97 40"
#define TWO "00 00 00 00 00 00 00 40"
#define THREE "00 00 00 00 00 00 08 40"
// Fills the value bytes of an empty array element and the eight zero bytes inside BIFF5 references
// to other sheets.
#define ZERO8 "00 00 00 00 00 00 00 00"

// In the first entry 25 is an area with rows 0 to 2 and columns 0 to 1, 42 01 04 00 calls function
// 4 (SUM) with one argument, 1E 02 00 is the integer 2 and 05 multiplies. C0 marks row and column
// as relative: 80 for the row, 40 for the column, and "$" clears its bit. BIFF8 keeps these bits
// in the column word, BIFF5 in the row word. IV16384 in BIFF5 is therefore 3FFF | C000 = FFFF.
const Case kCases[] = {
    // Area, variable-count function, integer, multiply.
    {"=SUM(A1:B3)*2", "25 00 00 02 00 00 C0 01 C0 42 01 04 00 1E 02 00 05",
     "25 00 C0 02 C0 00 01 42 01 04 00 1E 02 00 05"},
    // Signs: on a reference a unary token, on a number part of it.
    {"-A1", "44 00 00 00 C0 13", "44 00 C0 00 13"},
    {"+A1", "44 00 00 00 C0 12", "44 00 C0 00 12"},
    {"-5", "1F " M5, nullptr},
    {"+5", "1E 05 00", nullptr},
    {"5", "1E 05 00", nullptr},
    {"65535", "1E FF FF", nullptr},
    {"65536", "1F " N65536, nullptr},
    {"70000", "1F " N70000, nullptr},
    {"--1", "1F " MINUS_ONE " 13", nullptr},
    {"-+1", "1E 01 00 13", nullptr},
    {"-(1)", "1E 01 00 15 13", nullptr},
    {"-PI()", "42 00 13 00 13", nullptr},
    {".5", "1F " HALF, nullptr},
    {"1.5E3", "1F " N1500, nullptr},
    {"2e+0", "1F " TWO, nullptr},
    {"3E-0", "1F " THREE, nullptr},
    // Precedence and associativity.
    {"1+2%", "1E 01 00 1E 02 00 14 03", nullptr},
    {"1+2*3", "1E 01 00 1E 02 00 1E 03 00 05 03", nullptr},
    {"2^3^2", "1E 02 00 1E 03 00 07 1E 02 00 07", nullptr},
    {"(1+2)", "1E 01 00 1E 02 00 03 15", nullptr},
    {"2*(3-1)/4", "1E 02 00 1E 03 00 1E 01 00 04 15 05 1E 04 00 06", nullptr},
    // "&" binds tighter than the comparisons and looser than + and -.
    {"A1&B1=C1", "44 00 00 00 C0 44 00 00 01 C0 08 44 00 00 02 C0 0B", "44 00 C0 00 44 00 C0 01 08 44 00 C0 02 0B"},
    {"1=2&3", "1E 01 00 1E 02 00 1E 03 00 08 0B", nullptr},
    {"1&2+3", "1E 01 00 1E 02 00 1E 03 00 03 08", nullptr},
    {"1+2&3", "1E 01 00 1E 02 00 03 1E 03 00 08", nullptr},
    {"1<2&3<>4", "1E 01 00 1E 02 00 1E 03 00 08 09 1E 04 00 0E", nullptr},
    // Every operator.
    {"1+2", "1E 01 00 1E 02 00 03", nullptr},
    {"1-2", "1E 01 00 1E 02 00 04", nullptr},
    {"1*2", "1E 01 00 1E 02 00 05", nullptr},
    {"1/2", "1E 01 00 1E 02 00 06", nullptr},
    {"1^2", "1E 01 00 1E 02 00 07", nullptr},
    {"1&2", "1E 01 00 1E 02 00 08", nullptr},
    {"1<2", "1E 01 00 1E 02 00 09", nullptr},
    {"1<=2", "1E 01 00 1E 02 00 0A", nullptr},
    {"1=2", "1E 01 00 1E 02 00 0B", nullptr},
    {"1>=2", "1E 01 00 1E 02 00 0C", nullptr},
    {"1>2", "1E 01 00 1E 02 00 0D", nullptr},
    {"1<>2", "1E 01 00 1E 02 00 0E", nullptr},
    {"A1%", "44 00 00 00 C0 14", "44 00 C0 00 14"},
    {"  =1 + 2 ", "1E 01 00 1E 02 00 03", nullptr},
    // Functions: missing arguments, fixed and variable forms, number 0.
    {"IF(A1,,1)", "44 00 00 00 C0 16 1E 01 00 42 03 01 00", "44 00 C0 00 16 1E 01 00 42 03 01 00"},
    {"IF(A1,1,)", "44 00 00 00 C0 1E 01 00 16 42 03 01 00", "44 00 C0 00 1E 01 00 16 42 03 01 00"},
    {"IF(1,2)", "1E 01 00 1E 02 00 42 02 01 00", nullptr},
    {"PI()", "42 00 13 00", nullptr},
    {"TRUE()", "42 00 22 00", nullptr},
    {"ABS(A1)", "44 00 00 00 C0 41 18 00", "44 00 C0 00 41 18 00"},
    {"ERROR.TYPE(#N/A)", "1C 2A 41 05 01", nullptr},
    {"COUNT(A1:A9)", "25 00 00 08 00 00 C0 00 C0 42 01 00 00", "25 00 C0 08 C0 00 00 42 01 00 00"},
    {"@sum(1)", "1E 01 00 42 01 04 00", nullptr},
    {"SUM(A1)", "24 00 00 00 C0 42 01 04 00", "24 00 C0 00 42 01 04 00"},
    {"SUM(-A1)", "44 00 00 00 C0 13 42 01 04 00", "44 00 C0 00 13 42 01 04 00"},
    {"ROW(A1)", "24 00 00 00 C0 42 01 08 00", "24 00 C0 00 42 01 08 00"},
    {"COLUMN(A1)", "24 00 00 00 C0 42 01 09 00", "24 00 C0 00 42 01 09 00"},
    {"COLUMNS(A1:B2)", "25 00 00 01 00 00 C0 01 C0 42 01 4D 00", "25 00 C0 01 C0 00 01 42 01 4D 00"},
    {"CHOOSE(1,A1:A2)", "1E 01 00 45 00 00 01 00 00 C0 00 C0 42 02 64 00", "1E 01 00 45 00 C0 01 C0 00 00 42 02 64 00"},
    {"MMULT(A1:B2,A1)", "65 00 00 01 00 00 C0 01 C0 64 00 00 00 C0 42 02 A5 00",
     "65 00 C0 01 C0 00 01 64 00 C0 00 42 02 A5 00"},
    {"SUM(1,SUM(2))", "1E 01 00 1E 02 00 42 01 04 00 42 02 04 00", nullptr},
    // Absolute and relative parts.
    {"$A$1", "44 00 00 00 00", "44 00 00 00"},
    {"A$1", "44 00 00 00 40", "44 00 40 00"},
    {"$A1", "44 00 00 00 80", "44 00 80 00"},
    {"iv1", "44 00 00 FF C0", "44 00 C0 FF"},
    {"IV16384", "44 FF 3F FF C0", "44 FF FF FF"},
    // Areas in ascending order, each part with its own "$".
    {"B3:A1", "25 00 00 02 00 00 C0 01 C0", "25 00 C0 02 C0 00 01"},
    {"$B1:A$3", "25 00 00 02 00 00 C0 01 00", "25 00 C0 02 00 00 01"},
    // Whole columns: every row, row parts fixed; whole rows: columns 0 to 255.
    {"A:A", "25 00 00 FF FF 00 40 00 40", "25 00 40 FF 7F 00 00"},
    {"$B:$A", "25 00 00 FF FF 00 00 01 00", "25 00 00 FF 3F 00 01"},
    {"2:5", "25 01 00 04 00 00 80 FF 80", "25 01 80 04 80 00 FF"},
    {"$3:2", "25 01 00 02 00 00 80 FF 00", "25 01 80 02 00 00 FF"},
    // Literals.
    {"TRUE", "1D 01", nullptr},
    {"false", "1D 00", nullptr},
    {"\"ab\"", "17 02 00 61 62", "17 02 61 62"},
    {"\"a\"\"b\"", "17 03 00 61 22 62", "17 03 61 22 62"},
    {"\"\"", "17 00 00", "17 00"},
    {"#DIV/0!", "1C 07", nullptr},
    {"#null!", "1C 00", nullptr},
    {"#VALUE!", "1C 0F", nullptr},
    {"#NAME?", "1C 1D", nullptr},
    {"#NUM!", "1C 24", nullptr},
    {"#N/A", "1C 2A", nullptr},
    {"#N/A/2", "1C 2A 1E 02 00 06", nullptr},
    {"#REF!", "4A 00 00 00 00", "4A 00 00 00"},
    // Other sheets: BIFF8 through EXTERNSHEET entries, BIFF5 by the sheet's
    // EXTERNSHEET record and the sheet numbers.
    {"Sheet2!B2", "5A 00 00 01 00 01 C0", "5A FF FF " ZERO8 " 01 00 01 00 01 C0 01"},
    {"'Sheet2'!B2", "5A 00 00 01 00 01 C0", "5A FF FF " ZERO8 " 01 00 01 00 01 C0 01"},
    {"sheet3!$A$1", "5A 00 00 00 00 00 00", "5A FE FF " ZERO8 " 02 00 02 00 00 00 00"},
    {"Sheet3!A1+Sheet2!A1+Sheet3!B1", "5A 00 00 00 00 00 C0 5A 01 00 00 00 00 C0 03 5A 00 00 00 00 01 C0 03",
     "5A FE FF " ZERO8 " 02 00 02 00 00 C0 00 5A FF FF " ZERO8 " 01 00 01 00 00 C0 00 03 5A FE FF " ZERO8
     " 02 00 02 00 00 C0 01 03"},
    {"SUM(Sheet2:Sheet3!A1)", "3A 00 00 00 00 00 C0 42 01 04 00", "3A FF FF " ZERO8 " 01 00 02 00 00 C0 00 42 01 04 00"},
    {"Sheet3:Sheet2!A1", "3A 00 00 00 00 00 C0", "3A FF FF " ZERO8 " 01 00 02 00 00 C0 00"},
    {"SUM(Sheet2!A1:B2)", "3B 00 00 00 00 01 00 00 C0 01 C0 42 01 04 00",
     "3B FF FF " ZERO8 " 01 00 01 00 00 C0 01 C0 00 01 42 01 04 00"},
    {"Sheet2!A1:B2+Sheet2!A1:B2", "3B 00 00 00 00 01 00 00 C0 01 C0 3B 01 00 00 00 01 00 00 C0 01 C0 03",
     "3B FF FF " ZERO8 " 01 00 01 00 00 C0 01 C0 00 01 3B FF FF " ZERO8 " 01 00 01 00 00 C0 01 C0 00 01 03"},
    {"SUM(Sheet2:Sheet3!A:A)", "3B 00 00 00 00 FF FF 00 40 00 40 42 01 04 00",
     "3B FF FF " ZERO8 " 01 00 02 00 00 40 FF 7F 00 00 42 01 04 00"},
};

TEST(FormulaCompiler, TokenSequences) {
    for (const auto& c : kCases) {
        // Both versions run from the same table, since a change to operators or functions affects
        // them together and only references and strings are laid out differently.
        for (bool biff8 : {true, false}) {
            SCOPED_TRACE(std::string(c.formula) + (biff8 ? " (BIFF8)" : " (BIFF5)"));
            Compiled out = compile(c.formula, biff8);
            ASSERT_EQ(out.rc, 0);
            // Compiled a second time because wellFormed() needs the bytes, while compile() returns
            // them as text.
            CompiledFormula raw;
            FormulaContext ctx = context(biff8);
            compileFormula(c.formula, ctx, raw);
            EXPECT_TRUE(wellFormed(raw.tokens, biff8));
            // The BIFF5 column is used only for BIFF5 and only when filled in.
            EXPECT_EQ(out.tokens, biff8 || !c.biff5 ? c.biff8 : c.biff5);
            // None of these formulas holds an array constant, so nothing may end up in the array
            // data.
            EXPECT_EQ(out.arrays, "");
        }
    }
}

TEST(FormulaCompiler, JapaneseTextIsUtf16InBiff8AndBytesInBiff5) {
    // The length byte counts characters here: 2, followed by flag 01 for two-byte characters and
    // then U+3042 and U+3044 with the low byte first. In BIFF5 the same text counts 4, its
    // Shift_JIS bytes.
    EXPECT_EQ(compile(sjis("\"あい\""), true).tokens, "17 02 01 42 30 44 30");
    EXPECT_EQ(compile(sjis("\"あい\""), false).tokens, "17 04 82 A0 82 A2");
    // A trail byte that looks like a special character stays part of its character.
    std::string so = sjis("ソ");  // 0x83 0x5C
    // The second byte equals the ASCII backslash; a scanner going byte by byte would take it for a
    // character of its own.
    ASSERT_EQ(so, "\x83\x5C");
    EXPECT_EQ(compile("\"" + so + "\"", false).tokens, "17 02 83 5C");
}

TEST(FormulaCompiler, ArrayConstants) {
    // The array data opens with the column count in one byte and the row count in two. BIFF8
    // stores both less one: {1,"a";TRUE,FALSE} begins with 01 01 00, in BIFF5 with 02 02 00. The
    // elements follow row by row after a type byte: 01 number, 02 string, 04 boolean, 00 empty.
    // All but strings take 9 bytes. The token repeats the two sizes, and the data of several
    // arrays is appended in the order of their tokens.
    struct ArrayCase {
        const char* formula;
        const char* tokens8;
        const char* data8;
        const char* tokens5;
        const char* data5;
    } cases[] = {
        {"{1,\"a\";TRUE,FALSE}", "60 01 01 00 00 00 00 00",
         "01 01 00 01 " ONE " 02 01 00 00 61 04 01 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00",
         "60 02 02 00 00 00 00 00", "02 02 00 01 " ONE " 02 01 61 04 01 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00"},
        // A short row is padded with empty elements.
        {"{1,2;3}", "60 01 01 00 00 00 00 00", "01 01 00 01 " ONE " 01 " TWO " 01 " THREE " 00 " ZERO8,
         "60 02 02 00 00 00 00 00", "02 02 00 01 " ONE " 01 " TWO " 01 " THREE " 00 " ZERO8},
        {"{ -1 ; +2 }", "60 00 01 00 00 00 00 00", "00 01 00 01 " MINUS_ONE " 01 " TWO,
         "60 01 02 00 00 00 00 00", "01 02 00 01 " MINUS_ONE " 01 " TWO},
        {"SUM({1},{2})", "60 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 42 02 04 00", "00 00 00 01 " ONE " 00 00 00 01 " TWO,
         "60 01 01 00 00 00 00 00 60 01 01 00 00 00 00 00 42 02 04 00", "01 01 00 01 " ONE " 01 01 00 01 " TWO},
        {"-{1}", "60 00 00 00 00 00 00 00 13", "00 00 00 01 " ONE, "60 01 01 00 00 00 00 00 13", "01 01 00 01 " ONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        Compiled b8 = compile(c.formula, true);
        ASSERT_EQ(b8.rc, 0);
        EXPECT_EQ(b8.tokens, c.tokens8);
        EXPECT_EQ(b8.arrays, c.data8);
        Compiled b5 = compile(c.formula, false);
        ASSERT_EQ(b5.rc, 0);
        EXPECT_EQ(b5.tokens, c.tokens5);
        EXPECT_EQ(b5.arrays, c.data5);
    }
    // Strings inside an array have a two-byte length in BIFF8 (01 00), unlike the one-byte length
    // of a string token, and then the flag byte.
    EXPECT_EQ(compile("{\"" + sjis("あ") + "\"}", true).arrays, "00 00 00 02 01 00 01 42 30");
}

TEST(FormulaCompiler, NumbersKeepTheirValue) {
    CompiledFormula out;
    FormulaContext c = context(true);
    ASSERT_EQ(compileFormula("1E-5", c, out), 0);
    ASSERT_EQ(out.tokens.size(), 9u);
    EXPECT_EQ(out.tokens[0], 0x1F);
    // A number token is the code byte and then the eight bytes of the double, hence the offset 1.
    EXPECT_DOUBLE_EQ(getF64(out.tokens.data() + 1), 1e-5);
    ASSERT_EQ(compileFormula("-12.75", c, out), 0);
    // The same output object is used again, so this also shows that a compile replaces the earlier
    // tokens instead of appending to them. -12.75 is exact in binary, so plain equality is right.
    EXPECT_EQ(getF64(out.tokens.data() + 1), -12.75);
}

TEST(FormulaCompiler, RowLimitsOfEachVersion) {
    // The last cell of a BIFF5 sheet; one row further fails there but still compiles in BIFF8.
    EXPECT_EQ(compile("IV16384", false).rc, 0);
    EXPECT_EQ(compile("A16385", false).rc, kFormulaError);
    EXPECT_EQ(compile("A16385", true).rc, 0);
    // Rows are stored from 0, so row 65536 becomes FF FF, the largest value the field can hold.
    EXPECT_EQ(compile("A65536", true).tokens, "44 FF FF 00 C0");
    EXPECT_EQ(compile("A65537", true).rc, kFormulaError);
    // The limit holds for both corners of an area, not just for the first.
    EXPECT_EQ(compile("SUM(A1:A16385)", false).rc, kFormulaError);
}

TEST(FormulaCompiler, MalformedFormulasFail) {
    // Some entries fail through the context, not their syntax: Sheet1 is in the book but not in
    // the list of sheets to refer to, and Sheet9 is in neither. A later array row may be shorter
    // than the first, as {1,2;3} shows elsewhere, but not longer, so {1;2,3} fails. 1e999 is too
    // large for a double. "SUM (1)" has a blank before its bracket.
    const char* bad[] = {
        "", "=", "   ", "==1",
        // brackets
        "(1", "1)", "SUM(1", "SUM(1))", "((1)", "()", "SUM(1,2", "SUM(,", "(1,2)", "1,2",
        // names
        "FOO(1)", "abc", "Sheet9!A1", "Sheet1!A1", "Nope:Sheet2!A1", "'Sheet2'", "'Sheet2!A1", "SUM (1)",
        "TRUE(1)", "A1(1)",
        // references
        "A0", "IW1", "A1B", "A1:B", "1:A", "A:1", "A1:", ":A1", "$A$", "A$", "$$1", "AAA1", "A1234567",
        "SUM(A1:B2:C3)", "Sheet2!", "Sheet2!A", "Sheet2!1:A",
        // argument counts
        "ROUND(1)", "PI(1)", "SUM()", "IF(1,2,3,4)", "NOT()", "ABS(1,2)",
        // arrays
        "{1,{2}}", "{}", "{;1}", "{1,}", "{1;2,3}", "{1", "{A1}", "{1;}", "{-TRUE}", "{#N/A}",
        // operators and operands
        "1+", "*1", "/1", "^1", "<1", ">1", "&1", "1=>2", "1+*2", "%", "1 2", "A1 B1", "1%(", "-", "--",
        "1E", "1.2.3", "1e999", "#FOO!", "#", "\"abc", "!A1", "1;2", "1}",
    };
    for (bool biff8 : {true, false}) {
        for (const char* f : bad) EXPECT_EQ(compile(f, biff8).rc, kFormulaError) << f << (biff8 ? " BIFF8" : " BIFF5");
        // This one depends on the version, so it cannot stand in the shared list above.
        EXPECT_EQ(compile(biff8 ? "A65537" : "A16385", biff8).rc, kFormulaError);
    }
}

TEST(FormulaCompiler, ArgumentCountsFollowTheTable) {
    std::string args = "1";
    // Starts at 1 because the string already holds one argument, which makes 30 in total, the most
    // SUM accepts.
    for (int i = 1; i < 30; ++i) args += ",1";
    EXPECT_EQ(compile("SUM(" + args + ")", true).rc, 0);
    EXPECT_EQ(compile("SUM(" + args + ",1)", true).rc, kFormulaError);
    // Arguments left out after a comma count too: one integer, two missing arguments (16) and a
    // count of 3.
    EXPECT_EQ(compile("SUM(1,,)", true).tokens, "1E 01 00 16 16 42 03 04 00");
    for (const auto& f : functionTable()) {
        SCOPED_TRACE(std::string(f.name));
        std::string call(f.name);
        call += '(';
        // Builds the shortest valid call; for a function without required arguments that is an
        // empty pair of brackets.
        for (int i = 0; i < f.minArgs; ++i) call += i ? ",1" : "1";
        Compiled ok = compile(call + ")", true);
        ASSERT_EQ(ok.rc, 0);
        // The number is searched for low byte first, as both forms of the function token store it.
        EXPECT_NE(ok.tokens.find(hex(Bytes{static_cast<uint8_t>(f.number), static_cast<uint8_t>(f.number >> 8)})),
                  std::string::npos);
        // With no required arguments there is no shorter call to try.
        if (f.minArgs > 0) {
            std::string fewer(f.name);
            fewer += '(';
            for (int i = 0; i + 1 < f.minArgs; ++i) fewer += i ? ",1" : "1";
            EXPECT_EQ(compile(fewer + ")", true).rc, kFormulaError);
        }
        std::string more = call + (f.minArgs ? "" : "1");
        // Goes one past the limit: with 1 to 3 arguments the call starts with one and gains three,
        // making four. For a function that takes none, the single "1" added above is already one
        // too many.
        for (int i = std::max<int>(f.minArgs, 1); i <= f.maxArgs; ++i) more += ",1";
        EXPECT_EQ(compile(more + ")", true).rc, kFormulaError);
    }
    // Pins the size of the table, so adding or dropping a function has to be matched here.
    EXPECT_EQ(functionTable().size(), 231u);
}

TEST(FormulaCompiler, LengthLimits) {
    // 4096 bytes of text are accepted, 4097 are not.
    std::string text = std::string(4095, ' ') + "1";
    EXPECT_EQ(compile(text, true).rc, 0);
    EXPECT_EQ(compile(" " + text, true).rc, kFormulaError);
    // 1 + 349 times "+1" is 1399 token bytes; one more term is too many.
    std::string sum = "1";
    // The first term takes 3 bytes and each further one 4, an integer and an operator: 3 + 349 * 4
    // = 1399. The next term would make 1403.
    for (int i = 0; i < 349; ++i) sum += "+1";
    for (bool biff8 : {true, false}) {
        EXPECT_EQ(compile(sum, biff8).rc, 0);
        EXPECT_EQ(compile(sum + "+1", biff8).rc, kFormulaError);
    }
    // Array data counts as well.
    std::string array = "{1";
    for (int i = 0; i < 150; ++i) array += ",1";
    EXPECT_EQ(compile(array + "}", true).rc, 0);  // 8 + 3 + 151 * 9 = 1370
    // Four more elements of 9 bytes bring 1370 to 1406, past the same limit of 1399 bytes for
    // tokens and array data together.
    EXPECT_EQ(compile(array + ",1,1,1,1}", true).rc, kFormulaError);
    // Strings hold at most 255 bytes.
    EXPECT_EQ(compile("\"" + std::string(255, 'x') + "\"", true).rc, 0);
    // The string token has a single byte for the length, so 256 could not be stored.
    EXPECT_EQ(compile("\"" + std::string(256, 'x') + "\"", true).rc, kFormulaError);
    // In BIFF5 a string inside an array has a one-byte length as well.
    EXPECT_EQ(compile("{\"" + std::string(256, 'x') + "\"}", false).rc, kFormulaError);
}

TEST(FormulaCompiler, OtherSheetsNeedTheBookAndTheList) {
    FormulaContext c = context(true);
    CompiledFormula out;
    EXPECT_EQ(compileFormula("Sheet2!A1", c, out), 0);
    // Sheet2 still exists in the book, but the list no longer names it, and that alone is enough
    // to fail.
    c.refSheets = {"Sheet3"};
    EXPECT_EQ(compileFormula("Sheet2!A1", c, out), kFormulaError);
    // The other way round: Sheet4 is listed, but the book has no such sheet.
    c.refSheets = {"Sheet2", "Sheet4"};
    EXPECT_EQ(compileFormula("Sheet4!A1", c, out), kFormulaError);
    c.bookSheets.clear();  // a sheet without a list names no other sheet
    EXPECT_EQ(compileFormula("Sheet2!A1", c, out), kFormulaError);
}

TEST(FormulaCompiler, ExternSheetEntriesAndNamesAreReportedNotApplied) {
    FormulaContext c = context(true);
    // The last two numbers are the first and last sheet by position from 0, so {0, 2, 2} is Sheet3
    // and can be found again for "Sheet3!A1".
    std::vector<ExternSheetEntry> existing = {{1, 0, 0}, {0, 2, 2}};
    std::vector<std::string> names = {"Sheet3"};
    // The context only points to these vectors, so they have to stay alive during the compile.
    c.externSheets = &existing;
    c.formulaNames = &names;
    CompiledFormula out;
    ASSERT_EQ(compileFormula("Sheet3!A1+Sheet2!A1+Sheet2:Sheet3!A1+Sheet2!A1", c, out), 0);
    // Sheet3 reuses entry 1; Sheet2 and the range are new entries 2 and 3.
    EXPECT_EQ(hex(out.tokens), "5A 01 00 00 00 00 C0 5A 02 00 00 00 00 C0 03 3A 03 00 00 00 00 C0 03 5A 02 00 00 00 00 C0 03");
    // Sheet2 occurs twice in the formula but is added once: the second use finds the entry
    // reported by the first.
    ASSERT_EQ(out.addedExternSheets.size(), 2u);
    EXPECT_EQ(out.addedExternSheets[0], (ExternSheetEntry{0, 1, 1}));
    EXPECT_EQ(out.addedExternSheets[1], (ExternSheetEntry{0, 1, 2}));
    // Sheet3 is already among the known names, so only Sheet2 is reported.
    EXPECT_EQ(out.addedNames, std::vector<std::string>{"Sheet2"});
    // The caller's list is untouched. Whoever writes the cell applies the additions afterwards, so
    // a write rejected later leaves the book as it was.
    EXPECT_EQ(existing.size(), 2u);
}

TEST(FormulaCompiler, LongInputStaysLinear) {
    // Deep nesting and long operator chains must not cost more than a pass.
    std::string deep = std::string(2000, '(') + "1" + std::string(2000, ')');
    EXPECT_EQ(compile(deep, true).rc, kFormulaError);  // 2000 parenthesis tokens are too many bytes
    // Only the innermost sign becomes part of the number; the other 3999 are a byte each, far
    // beyond 1399.
    std::string signs = std::string(4000, '-') + "1";
    EXPECT_EQ(compile(signs, true).rc, kFormulaError);
    std::string fine = std::string(600, '(') + "1" + std::string(600, ')');
    // 600 parenthesis tokens and a 3-byte integer give 603 bytes, so this nesting has to compile.
    EXPECT_EQ(compile(fine, true).rc, 0);
}

TEST(FormulaCompiler, RandomTextNeverBreaksIt) {
    // Pieces of formulas put together at random, also bytes of double-byte characters.
    const char* pieces[] = {"(", ")", ",", ";", "{", "}", "\"", "'", "!", ":", "#", "%", "&", "+", "-", "*", "/", "^",
                            "<", ">", "=", " ", "$", "A", "1", "E", ".", "SUM", "IF", "Sheet2", "Sheet3", "TRUE",
                            "#N/A", "#REF!", "IV", "65536", "\x82", "\xA0", "\x83\x5C", "@", "PI()"};
    // A fixed seed makes every run try the same texts, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after a short cycle, so they are dropped
        // before the remainder is taken.
        return seed >> 8;
    };
    int compiled = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // 0 to 23 pieces, so the empty text occurs as well.
        size_t n = next() % 24;
        for (size_t i = 0; i < n; ++i) text += pieces[next() % std::size(pieces)];
        for (bool biff8 : {true, false}) {
            CompiledFormula out;
            FormulaContext c = context(biff8);
            int rc = compileFormula(text, c, out);
            // Any other code would be a failure. The text is printed because it is the only way to
            // find the input again.
            ASSERT_TRUE(rc == 0 || rc == kFormulaError) << text;
            if (rc == 0) {
                ++compiled;
                // What is accepted has to respect the size limit and be readable token by token;
                // nothing is said about which texts are accepted.
                EXPECT_LE(out.tokens.size() + out.arrayData.size(), 1399u) << text;
                EXPECT_TRUE(wellFormed(out.tokens, biff8)) << text;
            }
        }
    }
    // Without this the test would also pass if every text were rejected and the checks above never
    // ran.
    EXPECT_GT(compiled, 0);
}

// Through the exported functions: what a formula cell looks like in the sheet.
class FormulaCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both books have three sheets, so sheet 3 is the first invalid one. One book is BIFF8 and
        // the other BIFF5, as the expected bytes below depend on it.
        b8 = XM_Create97(tmp.path("eight.xls").c_str(), 3);
        b5 = XM_Create(tmp.path("five.xls").c_str(), 3);
    }
    void TearDown() override {
        // The table of open books is shared by the whole process and these tests do not close
        // their books, so every slot is released to keep them out of the next test.
        for (int h = 0; h < BookTable::kSlots; ++h) BookTable::instance().release(h);
    }
    // Dereferences the lookup directly, so it may only be called with the handle of an open book.
    Book& book(int h) { return *BookTable::instance().find(h); }
    const StoredRecord* cell(int h, int sheet, int col, int row) {
        // Takes the row first, while this helper and the exported functions take the column first.
        // The result is null where no cell is stored.
        return book(h).sheets[sheet].cells.find(row, col);
    }
    TempDir tmp;
    // Stays -1 until SetUp has run.
    int b8 = -1, b5 = -1;
};

TEST_F(FormulaCellTest, RecordWithoutResultAsksForCalculation) {
    for (int h : {b8, b5}) {
        // Column 2, row 1: two different numbers, so that swapping them in the record would be
        // noticed below.
        ASSERT_EQ(XM_WriteFunc(h, 0, 2, 1, "=SUM(A1:B3)*2"), 0);
        const StoredRecord* r = cell(h, 0, 2, 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->opcode(), op::FORMULA);
        const uint8_t* p = r->payload();
        // Area 9 or 7 bytes, function 4, integer 3 and operator 1 add up to 17 in BIFF8 and 15 in
        // BIFF5.
        size_t tokens = h == b8 ? 17 : 15;
        // 22 bytes come before the tokens: row, column, format, the 8-byte result, flags, a 4-byte
        // field and the token length.
        EXPECT_EQ(r->length(), 22 + tokens);
        EXPECT_EQ(r->payloadLength(), r->length());
        EXPECT_EQ(getU16(p), 1);
        EXPECT_EQ(getU16(p + 2), 2);
        EXPECT_EQ(getU16(p + 4), 15);
        // With no result given the field holds zeros, which reads as the number 0 until the
        // formula is calculated.
        for (int i = 6; i < 14; ++i) EXPECT_EQ(p[i], 0);
        // Both low bits of the flags are set to ask for calculation on loading; a cell written
        // with a result has 0 here.
        EXPECT_EQ(getU16(p + 14), 3);
        EXPECT_EQ(getU32(p + 16), 0u);
        EXPECT_EQ(getU16(p + 20), tokens);
        EXPECT_EQ(p[22], 0x25);
        // One past the column just written, which was 2.
        EXPECT_EQ(book(h).sheets[0].nextCol, 3);
    }
}

TEST_F(FormulaCellTest, ArrayDataFollowsTheTokens) {
    ASSERT_EQ(XM_WriteFunc(b8, 0, 0, 0, "=SUM({1,2})"), 0);
    const StoredRecord* r = cell(b8, 0, 0, 0);
    // 8 bytes for the array token and 4 for the function. A reader takes the array data from
    // behind this count, so including it here would make it be read as tokens.
    EXPECT_EQ(getU16(r->payload() + 20), 12);          // tokens only
    EXPECT_EQ(r->length(), 22 + 12 + 3 + 18);          // array data inside the record
}

TEST_F(FormulaCellTest, CachedResultsOfEveryKind) {
    // Zeroed first, because each result sets only the members its kind needs.
    FormulaResult num{}, boolean{}, error{}, text{};
    num.kind = 0;
    num.value = 2.5;
    boolean.kind = 1;
    boolean.value = 1;
    error.kind = 2;
    // The error's code as in a token: 7 is #DIV/0!, written 1C 07 there.
    error.value = 7;
    text.kind = 3;
    std::string jp = sjis("日本語");
    std::memcpy(text.text, jp.data(), jp.size());
    // A length in bytes, not characters: three characters of two bytes each make 6. The text is
    // copied without a terminator, so only this length marks its end.
    text.textLength = static_cast<short>(jp.size());
    for (int h : {b8, b5}) {
        SCOPED_TRACE(h == b8 ? "BIFF8" : "BIFF5");
        ASSERT_EQ(XM_WriteFunc3(h, 0, 0, 0, "=1+1.5", 15, &num), 0);
        ASSERT_EQ(XM_WriteFunc3(h, 0, 1, 0, "=1<2", 20, &boolean), 0);
        ASSERT_EQ(XM_WriteFunc3(h, 0, 2, 0, "=1/0", 15, &error), 0);
        ASSERT_EQ(XM_WriteFunc3(h, 0, 3, 0, "=\"a\"", 15, &text), 0);
        const uint8_t* p = cell(h, 0, 0, 0)->payload();
        EXPECT_EQ(getF64(p + 6), 2.5);
        // The result is supplied, so the flags do not ask for calculation.
        EXPECT_EQ(getU16(p + 14), 0);
        p = cell(h, 0, 1, 0)->payload();
        EXPECT_EQ(getU16(p + 4), 20);
        // FF FF in the last two bytes of the result field marks it as something other than a
        // number. Then the first byte is the kind and the third the value; the final 00 00 are the
        // flags.
        EXPECT_EQ(hex(Bytes(p + 6, p + 16)), "01 00 01 00 00 00 FF FF 00 00");
        p = cell(h, 0, 2, 0)->payload();
        EXPECT_EQ(hex(Bytes(p + 6, p + 16)), "02 00 07 00 00 00 FF FF 00 00");
        const StoredRecord* s = cell(h, 0, 3, 0);
        p = s->payload();
        // For text the field only says that a text follows, with kind 0; the characters are in the
        // STRING record.
        EXPECT_EQ(hex(Bytes(p + 6, p + 16)), "00 00 00 00 00 00 FF FF 00 00");
        // The token for "a" takes 4 bytes in BIFF8 and 3 in BIFF5, which has no flag byte.
        // length() leaves the STRING record out and payloadLength() includes it.
        ASSERT_EQ(s->length(), 22 + (h == b8 ? 4 : 3));
        // The STRING record follows in the same node, with its whole text.
        Bytes trailer(p + s->length(), p + s->payloadLength());
        // Opcode and length come first. BIFF8 writes 9 bytes: the count of 3 characters, a flag
        // and 6 bytes of UTF-16. BIFF5 writes 8: a count of 6 bytes and the Shift_JIS text.
        if (h == b8)
            EXPECT_EQ(hex(trailer), "07 02 09 00 03 00 01 E5 65 2C 67 9E 8A");
        else
            EXPECT_EQ(hex(trailer), "07 02 08 00 06 00 93 FA 96 7B 8C EA");
        // The 4 bytes are the header of the FORMULA record. The header of the STRING record is
        // already part of the payload.
        EXPECT_EQ(s->streamSize(), 4 + s->payloadLength());
    }
}

TEST_F(FormulaCellTest, BadResultsAndFormulasWriteNothing) {
    // Makes Sheet2 usable, so the formulas below compile and only the result can be at fault.
    ASSERT_EQ(XM_SetRefSheet(b8, 0, "Sheet2"), 0);
    ASSERT_EQ(XM_WriteInt(b8, 0, 5, 5, 42), 0);
    Sheet& sheet = book(b8).sheets[0];
    // Run after the failed calls. The old cell has to survive, and the EXTERNSHEET entries and
    // names that compiling "=Sheet2!A1" would report may not have reached the book.
    auto unchanged = [&] {
        const StoredRecord* r = cell(b8, 0, 5, 5);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->opcode(), op::RK);
        EXPECT_EQ(sheet.cells.count(), 1u);
        EXPECT_EQ(sheet.nextCol, 6);
        EXPECT_EQ(sheet.nextRow, 5);
        EXPECT_TRUE(book(b8).externSheets.empty());
        EXPECT_TRUE(sheet.formulaNames.empty());
    };
    FormulaResult r{};
    // The kinds run from 0 to 3, so 4 and -1 are the nearest values outside.
    r.kind = 4;
    EXPECT_EQ(XM_WriteFunc3(b8, 0, 5, 5, "=Sheet2!A1", 15, &r), -34);
    unchanged();
    r.kind = -1;
    EXPECT_EQ(XM_WriteFunc3(b8, 0, 5, 5, "=Sheet2!A1", 15, &r), -34);
    r.kind = 3;
    // A bad text length has its own code, -31, while an unknown kind gives -34.
    r.textLength = 257;
    EXPECT_EQ(XM_WriteFunc3(b8, 0, 5, 5, "=Sheet2!A1", 15, &r), -31);
    r.textLength = -1;
    EXPECT_EQ(XM_WriteFunc3(b8, 0, 5, 5, "=Sheet2!A1", 15, &r), -31);
    unchanged();
    // A formula that does not compile is reported before a bad result.
    r.kind = 9;
    // The formula ends in an operator and the kind is bad as well, so the returned -100 shows
    // which of the two is reported.
    EXPECT_EQ(XM_WriteFunc3(b8, 0, 5, 5, "=Sheet2!A1+", 15, &r), -100);
    for (const char* f : {"=SUM(1", "=FOO(1)", "=A0", "=ROUND(1)", "={1,{2}}", "=Sheet3!A1"}) {
        EXPECT_EQ(XM_WriteFunc(b8, 0, 5, 5, f), -100) << f;
        EXPECT_EQ(XM_WriteFunc2(b8, 0, 6, 5, f, 20), -100) << f;
    }
    // 4097 bytes, one more than the compiler accepts.
    EXPECT_EQ(XM_WriteFunc(b8, 0, 5, 5, std::string(4097, '1').c_str()), -100);
    EXPECT_EQ(XM_WriteFunc(b8, 0, 5, 5, nullptr), -100);
    unchanged();
    // Book, sheet and position come first.
    EXPECT_EQ(XM_WriteFunc(32, 0, 0, 0, "=1"), -3);
    // Handle 9 has no open book here and gives the same code as 32.
    EXPECT_EQ(XM_WriteFunc(9, 0, 0, 0, "=1"), -3);
    EXPECT_EQ(XM_WriteFunc(b8, 3, 0, 0, "=1"), -4);
    EXPECT_EQ(XM_WriteFunc(b8, 0, 256, 0, "=1"), -32);
    EXPECT_EQ(XM_WriteFunc(b5, 0, 0, 16384, "=1"), -32);
    // The same row is refused in the BIFF5 book and accepted in the BIFF8 one, as the limit
    // belongs to the file version.
    EXPECT_EQ(XM_WriteFunc(b8, 0, 0, 16384, "=1"), 0);
}

TEST_F(FormulaCellTest, ExternSheetEntriesJoinTheBookWithTheCell) {
    ASSERT_EQ(XM_SetRefSheet(b8, 0, "Sheet2/Sheet3"), 0);
    ASSERT_EQ(XM_WriteFunc(b8, 0, 0, 0, "=Sheet2!A1+Sheet3!A1"), 0);
    ASSERT_EQ(XM_WriteFunc(b8, 0, 0, 1, "=Sheet3!B1+SUM(Sheet2:Sheet3!A1)"), 0);
    // First and last sheet stand in the second and third place. The first formula adds Sheet2 and
    // Sheet3. The second finds Sheet3 again and adds only the range from Sheet2 to Sheet3.
    std::vector<std::array<uint16_t, 3>> expected = {{0, 1, 1}, {0, 2, 2}, {0, 1, 2}};
    EXPECT_EQ(book(b8).externSheets, expected);
    // In order of first use and without repeats; the range brings no new name, as both its ends
    // are known.
    EXPECT_EQ(book(b8).sheets[0].formulaNames, (std::vector<std::string>{"Sheet2", "Sheet3"}));
    // A sheet that names no other sheets cannot refer to them.
    EXPECT_EQ(XM_WriteFunc(b8, 1, 0, 0, "=Sheet1!A1"), -100);
}

TEST_F(FormulaCellTest, NegativeXfIsUsedExactly) {
    ASSERT_EQ(XM_SetAttr(b8, 0, 0, 0, 20), 0);
    const int look = getU16(cell(b8, 0, 0, 0)->payload() + 4);
    // Makes sure the cell really has a format of its own; otherwise the two writes below could not
    // be told apart.
    ASSERT_NE(look, 15);
    // A positive 15 keeps the look the cell already has, while -15 below sets format 15 itself.
    ASSERT_EQ(XM_WriteFunc2(b8, 0, 0, 0, "=1", 15), 0);
    EXPECT_EQ(getU16(cell(b8, 0, 0, 0)->payload() + 4), look);
    ASSERT_EQ(XM_WriteFunc2(b8, 0, 0, 0, "=1", -15), 0);
    EXPECT_EQ(getU16(cell(b8, 0, 0, 0)->payload() + 4), 15);
}

TEST_F(FormulaCellTest, RefSheetRecords) {
    // A handle outside the table gives -2 here and a free slot -3, whereas XM_WriteFunc answers -3
    // to handle 32 as well.
    EXPECT_EQ(XM_SetRefSheet(-1, 0, "Sheet2"), -2);
    EXPECT_EQ(XM_SetRefSheet(32, 0, "Sheet2"), -2);
    EXPECT_EQ(XM_SetRefSheet(9, 0, "Sheet2"), -3);
    EXPECT_EQ(XM_SetRefSheet(b5, 3, "Sheet2"), -4);
    // An empty part between, before or after the slashes is refused, and so is a list of four
    // names for a book of three sheets.
    for (const char* bad : {"", "Sheet2//Sheet3", "/Sheet2", "Sheet2/", "Sheet1/Sheet2/Sheet3/Sheet1"})
        EXPECT_EQ(XM_SetRefSheet(b5, 0, bad), -34) << bad;
    EXPECT_EQ(XM_SetRefSheet(b5, 0, nullptr), -34);
    EXPECT_EQ(XM_SetRefSheet(b5, 0, std::string(33, 'x').c_str()), -34);
    // A refused list leaves no records behind, not even for the valid names in it.
    EXPECT_TRUE(book(b5).sheets[0].externRefs.empty());

    // BIFF5: EXTERNCOUNT counts the EXTERNSHEET records that follow it.
    ASSERT_EQ(XM_SetRefSheet(b5, 0, "Sheet2/Sheet3"), 0);
    ASSERT_EQ(XM_SetRefSheet(b5, 0, "Sheet3"), 0);
    const RecordList& refs = book(b5).sheets[0].externRefs;
    // One EXTERNCOUNT and three EXTERNSHEET records: the second call appends its record and raises
    // the count to 3 instead of starting a new group.
    ASSERT_EQ(refs.count(), 4u);
    EXPECT_EQ(refs[0].opcode, op::EXTERNCOUNT);
    EXPECT_EQ(hex(refs[0].data), "03 00");
    EXPECT_EQ(refs[1].opcode, op::EXTERNSHEET);
    // The length of the name (6), a byte 03 for a sheet of this same book, and then the name's
    // bytes.
    EXPECT_EQ(hex(refs[1].data), "06 03 53 68 65 65 74 32");
    EXPECT_EQ(hex(refs[3].data), "06 03 53 68 65 65 74 33");
    // The text of the list is replaced by the latest call although the earlier records stay, so
    // records and list can differ.
    EXPECT_EQ(book(b5).sheets[0].refSheets, "Sheet3");
    EXPECT_TRUE(book(b5).externals.empty());

    // BIFF8: one SUPBOOK for the book's own sheets.
    ASSERT_EQ(XM_SetRefSheet(b8, 0, "Sheet2"), 0);
    ASSERT_EQ(XM_SetRefSheet(b8, 1, "Sheet1"), 0);
    // The second call comes from another sheet, yet the record belongs to the book and is not
    // added again.
    ASSERT_EQ(book(b8).externals.count(), 1u);
    EXPECT_EQ(book(b8).externals[0].opcode, op::SUPBOOK);
    // The number of sheets in the book, 3, followed by the mark 01 04 for the book itself.
    EXPECT_EQ(hex(book(b8).externals[0].data), "03 00 01 04");
    EXPECT_TRUE(book(b8).sheets[0].externRefs.empty());
}

TEST_F(FormulaCellTest, Biff5SheetReferencesUseTheSheetsExternSheetRecord) {
    // Reversed on purpose: Sheet2 is second in this list but has position 1 in the book, so the
    // two numbers checked below cannot be confused.
    ASSERT_EQ(XM_SetRefSheet(b5, 0, "Sheet3/Sheet2"), 0);
    ASSERT_EQ(XM_WriteFunc(b5, 0, 0, 0, "=Sheet2!A1"), 0);
    // Skips the fixed part of the FORMULA record to reach the first token.
    const uint8_t* p = cell(b5, 0, 0, 0)->payload() + 22;
    EXPECT_EQ(p[0], 0x5A);
    EXPECT_EQ(static_cast<int16_t>(getU16(p + 1)), -2);  // the second EXTERNSHEET record names Sheet2
    // First and last sheet follow the code byte, the two-byte index and the eight zero bytes, at
    // offsets 11 and 13. Both are 1, the position of Sheet2 counted from 0.
    EXPECT_EQ(getU16(p + 11), 1);
    EXPECT_EQ(getU16(p + 13), 1);
}

}  // namespace
