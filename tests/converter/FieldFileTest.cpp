// The field reader and the field file: splitting, the heading line, every
// check of a field line with its result code and line number.
#include <gtest/gtest.h>

#include "ConverterSupport.h"
#include "converter/Attributes.h"
#include "converter/FieldFile.h"
#include "converter/FieldReader.h"

using namespace converter_testing;
using tmo::FieldReader;

namespace {

// One result of FieldReader::read: the value and the code telling what ended it. The defaulted
// comparison lets whole vectors of results be compared at once.
struct Field {
    std::string text;
    int rc;
    bool operator==(const Field&) const = default;
};

// Lets gtest print the value and code of a failed comparison instead of raw bytes. It has to stand
// in the same namespace as Field to be found.
std::ostream& operator<<(std::ostream& os, const Field& f) { return os << "{\"" << f.text << "\", " << f.rc << "}"; }

// Reads a file made of the given bytes and collects the results, including the final kEndOfData.
// With reportTooLong the reader answers kTooLong for a value over the limit; without it the value
// is cut.
std::vector<Field> readAll(const std::string& bytes, bool reportTooLong = false) {
    Scratch scratch;
    writeFile(scratch.path("f"), bytes);
    FieldReader reader(reportTooLong);
    EXPECT_TRUE(reader.open(scratch.path("f")));
    std::vector<Field> out;
    std::string text;
    // The bound of 50 reads ends the test even if the reader never reports the end of the data.
    for (int i = 0; i < 50; ++i) {
        const int rc = reader.read(text);
        out.push_back({text, rc});
        if (rc == FieldReader::kEndOfData) break;
    }
    return out;
}

// The code belongs to the value before it: "a,b" without a line end gives a with C and b with E,
// so the last value arrives together with the end and not before it.
constexpr int C = FieldReader::kComma, L = FieldReader::kLineEnd, E = FieldReader::kEndOfData;

}  // namespace

TEST(FieldReader, SplitsFieldsAndLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Field> fields;
    } cases[] = {
        {"plain", "a,b\nc\n", {{"a", C}, {"b", L}, {"c", L}, {"", E}}},
        {"CR LF and empty lines are one line end", "a\r\n\r\n\nb\r\n", {{"a", L}, {"b", L}, {"", E}}},
        {"no line end at the end", "a,b", {{"a", C}, {"b", E}}},
        {"quoted comma", "\"a,b\",c\n", {{"a,b", C}, {"c", L}}},
        {"escaped comma and backslash", "a\\,b,\\\\\n", {{"a,b", C}, {"\\", L}}},
        {"blanks trimmed, inside quotes kept", "  a b  ,\" x \"\n", {{"a b", C}, {" x ", L}}},
        {"doubled quotes stay", "\"a\"\"b\"\n", {{"a\"\"b", L}}},
        {"one quote alone stays", "\"\n", {{"\"", L}}},
        {"line end inside quotes still ends the line", "\"a\nb\"\n", {{"\"a", L}, {"b\"", L}}},
        {"tab ends the data", "a,b\tc,d\n", {{"a", C}, {"b", E}}},
        {"NUL ends the data", std::string("a\0b\n", 4), {{"a", E}}},
        {"end-of-file mark ends the data", "a\x1A" "b\n", {{"a", E}}},
        {"empty fields", ",,\n", {{"", C}, {"", C}, {"", L}}},
        {"empty file", "", {{"", E}}},
        // 表 is 0x95 0x5C: its trail byte is no escape.
        {"trail byte 0x5C is not a backslash", sjis("表,ソ") + "\n", {{sjis("表"), C}, {sjis("ソ"), L}}},
        {"escape takes a line end", "a\\\nb\n", {{"a\nb", L}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Field> got = readAll(c.bytes);
        // A case may leave out what follows its last listed field, such as the closing empty value
        // with E. The list is only ever shortened: if the reader returned too few fields, the
        // sizes still differ and the case fails.
        got.resize(std::min(got.size(), c.fields.size()));
        EXPECT_EQ(got, c.fields);
    }
}

TEST(FieldReader, LongFieldsAreCutInFieldFilesAndReportedInCsv) {
    const std::string x300(300, 'x');
    // Without reporting, 300 bytes are cut to 255 and the rest is dropped up to the comma, which
    // still ends the field.
    EXPECT_EQ(readAll(x300 + ",y\n")[0], (Field{std::string(255, 'x'), C}));
    EXPECT_EQ(readAll(x300 + ",y\n", true)[0].rc, FieldReader::kTooLong);
    // The limit is on the value: quotes and blanks around it do not count.
    const std::string x255(255, 'x');
    EXPECT_EQ(readAll("\"" + x255 + "\"   ,y\n", true)[0], (Field{x255, C}));
    EXPECT_EQ(readAll("\"" + x255 + "x\",y\n", true)[0].rc, FieldReader::kTooLong);
    // A quoted field cut inside a double-byte character gets its closing quote back.
    const std::string cut = "\"" + std::string(253, 'x') + sjis("漢") + "\"\n";
    // The opening quote and 253 x make 254 bytes, so only the first byte of the kanji would fit
    // within 255. That half is dropped, and the value comes out without quotes.
    EXPECT_EQ(readAll(cut)[0], (Field{std::string(253, 'x'), L}));
}

// Both of the last reads return kEndOfData, so the code alone cannot tell the value "b" from the
// end of the file. lastFieldHadBytes makes the difference; a caller that ignores it would lose the
// last value or add an empty one.
TEST(FieldReader, ALastValueWithoutLineEndHasBytes) {
    Scratch scratch;
    writeFile(scratch.path("f"), "a\nb");
    FieldReader reader;
    ASSERT_TRUE(reader.open(scratch.path("f")));
    std::string t;
    EXPECT_EQ(reader.read(t), L);
    EXPECT_EQ(reader.read(t), E);
    EXPECT_EQ(t, "b");
    EXPECT_TRUE(reader.lastFieldHadBytes());
    EXPECT_EQ(reader.read(t), E);
    EXPECT_FALSE(reader.lastFieldHadBytes());
}

TEST(FieldReader, CannotOpenMissingFilesOrFolders) {
    Scratch scratch;
    FieldReader reader;
    EXPECT_FALSE(reader.open(scratch.path("missing")));
    // Opening a folder for reading can succeed on Linux and fail only at the first read, so open
    // itself must refuse it.
    EXPECT_FALSE(reader.open(scratch.dir()));
}

namespace {

// The result code together with the field file, which is looked at after a failure too, for its
// line number.
struct Parsed {
    int rc;
    tmo::FieldFile ff;
};

// Writes the text to a scratch file and parses it. csv chooses between the rules for CSV jobs and
// those for fixed-length records.
Parsed parse(const std::string& text, bool csv) {
    Scratch scratch;
    writeFile(scratch.path("f.fld"), text);
    Parsed p;
    p.rc = tmo::parseFieldFile(scratch.path("f.fld"), csv, p.ff);
    return p;
}

}  // namespace

TEST(FieldFile, ChecksGiveTheirCodeAndLine) {
    struct Case {
        const char* name;
        std::string text;
        bool csv;
        int rc;
        int line;
    } cases[] = {
        {"CSV: sheet name only, then name and ANK", "Sheet\nA,ANK\nB,ank\n", true, 0, 2},
        {"CSV: empty file", "", true, 133, 0},
        {"CSV: sheet name ends at end of data", "Sheet", true, 133, 0},
        {"CSV: no field line", "Sheet\n", true, 133, 1},
        {"CSV: formats run into the end of data", "Sheet,W10", true, 133, 0},
        {"CSV: NUM not allowed", "S\nA,ANK\nB,NUM\n", true, 134, 2},
        {"CSV: KNJ not allowed", "S\nA,KNJ\n", true, 134, 1},
        {"CSV: line with a name only", "S\nA,ANK\nB\n", true, 134, 2},
        {"CSV: NUMJ and SKIP allowed", "S\nA,NUMJ\nB,SKIP\n", true, 0, 2},
        {"unknown keyword", "S\nA,TEXT\n", true, 133, 1},
        {"DEL is rejected", "S,10\nA,del,,,5\n", false, 133, 1},
        {"DEL is rejected in CSV too", "S\nA,DEL\n", true, 133, 1},
        {"unknown keyword before CSV check", "S\nA,NUMX\n", true, 133, 1},
        {"unknown operator", "S\nA,ANK,<>,x\n", true, 133, 1},
        {"condition on SKIP", "S\nA,SKIP,=,1\n", true, 133, 1},
        {"fixed: sheet name only", "Sheet\nA,ANK,,,5\n", false, 133, 0},
        {"fixed: record length 0", "S,0\nA,ANK,,,5\n", false, 133, 0},
        {"fixed: record length 8193", "S,8193\nA,ANK,,,5\n", false, 133, 0},
        {"fixed: record length 8192", "S,8192\nA,ANK,,,5\n", false, 0, 1},
        {"fixed: record length missing", "S,\nA,ANK,,,5\n", false, 133, 0},
        {"fixed: KNJ of odd length", "S,10\nA,KNJ,,,3\n", false, 133, 1},
        {"fixed: KNJ of length 0", "S,10\nA,KNJ,,,0\n", false, 133, 1},
        {"fixed: ANK of length 0 passes the parse", "S,10\nA,ANK,,,0\n", false, 0, 1},
        {"fixed: negative length", "S,10\nA,ANK,,,-1\n", false, 133, 1},
        {"fixed: NUM decimals above length", "S,10\nA,NUM,,,3,4\n", false, 133, 1},
        {"fixed: NUM negative decimals", "S,10\nA,NUM,,,3,-1\n", false, 133, 1},
        {"fixed: PACK decimals equal to length", "S,10\nA,PACK,,,5,5\n", false, 0, 1},
        {"fixed: too long for the record", "S,59\nA,ANK,,,10\nB,ANK,,,20\nC,ANK,,,30\n", false, 132, 3},
        {"fixed: exactly the record", "S,60\nA,ANK,,,10\nB,ANK,,,20\nC,ANK,,,30\n", false, 0, 3},
        {"fixed: negative explicit offset", "S,P10\nA,ANK,,,5,0,-1\n", false, 133, 1},
        {"fixed: explicit offset past the record", "S,P10\nA,ANK,,,5,0,6\n", false, 132, 1},
        {"fixed: line with a name only", "S,10\nA\nB,ANK,,,5\n", false, 0, 2},
        {"heading name too long", "S\n" + std::string(128, 'n') + ",ANK\n", true, 133, 1},
        {"heading name of 127 bytes", "S\n" + std::string(127, 'n') + ",ANK\n", true, 0, 1},
        {"a tab ends the file", "S\nA,ANK\nB,ANK\tC,NUM\n", true, 0, 2},
        {"lone last field without line end dropped", "S\nA,ANK\nB", true, 0, 2},
        {"lone first field without line end", "S\nB", true, 133, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.text, c.csv);
        EXPECT_EQ(p.rc, c.rc);
        if (c.rc != 0) {  // the line is shown only with failures
            EXPECT_EQ(p.ff.lineNumber, c.line);
        }
    }
}

TEST(FieldFile, MissingOrUnreadableFieldFileGives131) {
    Scratch scratch;
    tmo::FieldFile ff;
    EXPECT_EQ(tmo::parseFieldFile(scratch.path("missing.fld"), true, ff), 131);
    EXPECT_EQ(tmo::parseFieldFile(scratch.dir(), true, ff), 131);
}

TEST(FieldFile, HeadingLineWithExplicitOffsetsAndFormats) {
    // The P before the record length, in either case, switches to explicit offsets, read from the
    // sixth value of a field line. Format letters may also be lower case and stand in any order,
    // as in m/w3.
    const Parsed p = parse("Sales,p100,W12/F9.5/B/I/R,m/w3\nA,ANK,,,10,0,50\nB,LONG,,,0,0,20\nC,ANK,,,5\n", false);
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.ff.sheet.sheetName, "Sales");
    EXPECT_EQ(p.ff.sheet.recordLength, 100);
    EXPECT_TRUE(p.ff.sheet.explicitOffsets);
    // Formats belong to columns by position, so the first one after the record length is for
    // column 0.
    const tmo::ColumnFormat& c0 = p.ff.columns[0];
    EXPECT_EQ(c0.width, 12);
    EXPECT_DOUBLE_EQ(c0.fontSize, 9.5);
    EXPECT_TRUE(c0.bold);
    EXPECT_TRUE(c0.italic);
    EXPECT_EQ(c0.align, 3);
    EXPECT_EQ(p.ff.columns[1].align, 2);
    EXPECT_EQ(p.ff.columns[1].width, 3);
    EXPECT_FALSE(p.ff.columns[1].bold);
    EXPECT_EQ(p.ff.columns[2].width, 6);  // default ANK width: length + 1
    EXPECT_DOUBLE_EQ(p.ff.columns[2].fontSize, 11.0);
    ASSERT_EQ(p.ff.fields.size(), 3u);
    // Fields may overlap and leave gaps.
    EXPECT_EQ(p.ff.fields[0].offset, 50);
    EXPECT_EQ(p.ff.fields[1].offset, 20);
    // A LONG has 4 bytes whatever the line says; here it says 0.
    EXPECT_EQ(p.ff.fields[1].length, 4);
    // With explicit offsets a missing one means 0. It does not continue after the field before,
    // which would give 24 here.
    EXPECT_EQ(p.ff.fields[2].offset, 0);
}

TEST(FieldFile, ImpliedOffsetsAndLengths) {
    const Parsed p = parse(
        "S,200\nA,ANK,,,10,3,99\nB,PACK,,,5,2\nC,PACK,,,6\nD,SHORT,,,99\nE,DOUBLE\nF,HEX,,,2\nG,NUM,,,4,1\n"
        "H,CURR\nI,SKIP,,,3\nJ,CHAR\nK,BYTE,,,0\nL,KNJ,,,4\nM,NUMJ,,,5\n",
        false);
    ASSERT_EQ(p.rc, 0);
    // For PACK the length counts digits, not bytes. Decimals stay 0 for ANK although the line
    // gives 3, and SHORT has length 2 although it gives 99.
    struct Want {
        int attribute, length, decimals, offset, width;
    } want[] = {
        {tmo::kAnk, 10, 0, 0, 11}, {tmo::kPack, 5, 2, 10, 8},  {tmo::kPack, 6, 0, 13, 9},  {tmo::kShort, 2, 0, 17, 7},
        {tmo::kDouble, 8, 0, 19, 22}, {tmo::kHex, 2, 0, 27, 5},  {tmo::kNum, 4, 1, 29, 7},  {tmo::kCurr, 8, 0, 33, 22},
        {tmo::kSkip, 3, 0, 41, 0},  {tmo::kChar, 1, 0, 44, 5},  {tmo::kByte, 1, 0, 45, 4},  {tmo::kKnj, 4, 0, 46, 5},
        {tmo::kNumJ, 5, 0, 50, 6},
    };
    // The loop indexes the parsed fields by the size of the table, so the sizes have to agree
    // first.
    ASSERT_EQ(p.ff.fields.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const tmo::FieldDef& f = p.ff.fields[i];
        EXPECT_EQ(f.attribute, want[i].attribute);
        EXPECT_EQ(f.length, want[i].length);
        EXPECT_EQ(f.decimals, want[i].decimals);
        EXPECT_EQ(f.offset, want[i].offset);
        EXPECT_EQ(p.ff.columns[i].width, want[i].width);
    }
    // PACK of 5 digits takes 3 bytes, of 6 digits 4 bytes.
    EXPECT_EQ(tmo::byteLength(tmo::kPack, 5), 3);
    // Each digit takes half a byte and the sign another half: 5+1 halves fill 3 bytes, 6+1 halves
    // are rounded up to 4.
    EXPECT_EQ(tmo::byteLength(tmo::kPack, 6), 4);
}

// Each limit is tried on both sides: 255 bytes for ANK, 15 for HEX, and 15 for NUMJ with 16
// refused for NUM and PACK. Types of a fixed size ignore the given length, so LONG with 0 still
// gives 4. SKIP needs at least 1 but may be far longer than a text field.
TEST(FieldFile, UnusableLengthsBecomeMinusOne) {
    struct Case {
        int attribute, given, want;
    } cases[] = {
        {tmo::kAnk, 0, -1}, {tmo::kAnk, 255, 255}, {tmo::kAnk, 256, -1}, {tmo::kKnj, 254, 254}, {tmo::kKnj, 256, -1},
        {tmo::kHex, 15, 15}, {tmo::kHex, 16, -1},  {tmo::kBcd, 0, -1},   {tmo::kNum, 16, -1},   {tmo::kNumJ, 15, 15},
        {tmo::kPack, 16, -1}, {tmo::kSkip, 0, -1}, {tmo::kSkip, 5000, 5000}, {tmo::kLong, 0, 4}, {tmo::kULong, 99, 4},
        {tmo::kUShort, 7, 2}, {tmo::kCurr, 1, 8}, {tmo::kNoAttribute, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tmo::attributeKeyword(c.attribute)) + " " + std::to_string(c.given));
        EXPECT_EQ(tmo::normalisedLength(c.attribute, c.given), c.want);
    }
}

TEST(FieldFile, ConditionsAndCsvWidths) {
    // The blanks around 1.5e1 are trimmed before it is read as the number 15. The last line
    // compares with an empty text, which is a condition of its own and not the same as having
    // none.
    const Parsed p = parse("List,,W20\nCode,ANK,=,AB\nPrice,NUMJ,>=, 1.5e1 \n,SKIP\nLong name here,ANK,!=,\n", true);
    ASSERT_EQ(p.rc, 0);
    ASSERT_EQ(p.ff.fields.size(), 4u);
    EXPECT_EQ(p.ff.fields[0].op, tmo::kOpEqual);
    EXPECT_EQ(p.ff.fields[0].textValue, "AB");
    EXPECT_EQ(p.ff.fields[1].op, tmo::kOpGreaterEqual);
    EXPECT_DOUBLE_EQ(p.ff.fields[1].numberValue, 15.0);
    EXPECT_EQ(p.ff.fields[3].op, tmo::kOpNotEqual);
    EXPECT_EQ(p.ff.fields[3].textValue, "");
    // CSV widths: the heading's, else the name's byte length, else 8.
    EXPECT_EQ(p.ff.columns[0].width, 4);
    EXPECT_EQ(p.ff.columns[1].width, 20);
    EXPECT_EQ(p.ff.columns[2].width, 8);
    EXPECT_EQ(p.ff.columns[3].width, 14);
    // CSV fields have no fixed length, so it stays 0.
    EXPECT_EQ(p.ff.fields[0].length, 0);
    // Three outcomes to keep apart: a positive number is a known operator, 0 is an empty text and
    // means no condition, and -1 is an unknown one, which makes the field line an error.
    for (const char* op : {"=", "!=", ">", ">=", "<", "<="}) EXPECT_GT(tmo::operatorFromText(op), 0) << op;
    EXPECT_EQ(tmo::operatorFromText(""), 0);
    EXPECT_EQ(tmo::operatorFromText("=="), -1);
}

TEST(FieldFile, SheetNamesAreCutToThirtyTwoBytes) {
    // The cut is made in bytes, not characters.
    EXPECT_EQ(parse(std::string(40, 's') + "\nA,ANK\n", true).ff.sheet.sheetName, std::string(32, 's'));
    // A double-byte character across the 32nd byte is left out whole.
    const std::string name = std::string(31, 's') + sjis("表") + "t";
    EXPECT_EQ(parse(name + "\nA,ANK\n", true).ff.sheet.sheetName, std::string(31, 's'));
    // Here the character takes bytes 31 and 32 and fits whole; only the "t" is cut off.
    const std::string even = std::string(30, 's') + sjis("表") + "t";
    EXPECT_EQ(parse(even + "\nA,ANK\n", true).ff.sheet.sheetName, std::string(30, 's') + sjis("表"));
}

TEST(FieldFile, FormatsBeyondColumn256AreIgnoredAndFieldsBeyond256Refused) {
    std::string heading = "S";
    // The widths run from 1 to 50 and start again, so neighbours differ and a format put in the
    // wrong column would show.
    for (int i = 0; i < 300; ++i) heading += ",W" + std::to_string(i % 50 + 1);
    std::string text = heading + "\n";
    for (int i = 0; i < 256; ++i) text += "F" + std::to_string(i) + ",ANK\n";
    const Parsed p = parse(text, true);
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.ff.fields.size(), 256u);
    // The last column there is: 255 % 50 + 1 = 6. The 44 formats after it are passed over without
    // an error.
    EXPECT_EQ(p.ff.columns[255].width, 255 % 50 + 1);
    // A 257th field has no column: its values would move into the next row.
    for (int i = 256; i < 300; ++i) text += "F" + std::to_string(i) + ",ANK\n";
    const Parsed more = parse(text, true);
    EXPECT_EQ(more.rc, 133);
    EXPECT_EQ(more.ff.lineNumber, 257);
}
