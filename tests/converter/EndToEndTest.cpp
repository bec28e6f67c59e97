// Real conversions through the engine, read back by xlrd and LibreOffice:
// a Japanese CSV file, a fixed-length binary file, an EBCDIC file with IBM
// kanji made by iconv; and bad input of every kind.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <filesystem>

#include "ConverterSupport.h"
#include "TestSupport.h"
#include "converter/JobRunner.h"
#include "xlsqrb2.h"

using namespace converter_testing;
namespace ts = testing_support;
using nlohmann::json;

namespace {

// Converts UTF-8 text with iconv and cuts the buffer down to the bytes written. The buffer has
// four bytes for each input byte and 16 more, which leaves room for shift codes. A failed
// conversion is reported as a test failure, but the function still returns.
std::string iconvTo(const char* to, const std::string& utf8Text) {
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8Text.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(utf8Text.data());
    char* dst = out.data();
    size_t srcLeft = utf8Text.size(), dstLeft = out.size();
    EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<size_t>(-1));
    // A call without input writes what is needed to return to the initial shift state. In IBM930,
    // text that ends in kanji gets its closing 0F here; without it the blanks padded on afterwards
    // would count as double-byte text.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

// Searches the cells of the sheet one after the other. A cell that is not in the dump gives the
// static "none" object, so a comparison fails instead of reading a missing entry. That object has
// no "look", so ask for the look only of cells that exist. The reference may point into the sheet,
// which must outlive it.
const json& cellAt(const json& sheet, int row, int col) {
    static const json none = json{{"value", nullptr}, {"type", "none"}};
    for (const json& c : sheet["cells"])
        if (c["row"] == row && c["col"] == col) return c;
    return none;
}

// Lowest byte first, whatever the machine's own order: le(123456, 4) gives 40 E2 01 00. Higher
// bytes of v are dropped, which is why negative numbers are first cast to an unsigned type.
std::string le(uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// The bits are copied with memcpy, since reading a double through an integer pointer is undefined,
// and then written lowest byte first by le().
std::string doubleBytes(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return le(bits, 8);
}

// Also cuts: a string longer than n loses its end, so each record keeps its fixed length in any
// case.
std::string padded(std::string s, size_t n, char pad) {
    s.resize(n, pad);
    return s;
}

// Runs three jobs in its constructor and keeps their result codes and book paths. It checks no
// result itself; each test asserts the code of the book it needs before reading it. The books lie
// in the scratch folder, so this object has to live as long as they are read.
struct Books {
    Scratch scratch;
    std::string csvBook, fixedBook, ebcdicBook;
    int csvResult = -1, fixedResult = -1, ebcdicResult = -1;
    std::vector<std::string> ebcdicTexts;

    Books() {
        // CSV with Japanese text, quotes and escapes (code page 932 as the files are).
        csvBook = scratch.path("csvbook.xls");
        // After the sheet name come the formats by column: column 2 has an empty one and keeps the
        // defaults, and column 3, the nameless SKIP field, gets W3.
        writeFile(scratch.path("csv.fld"), sjis("売上明細,W20/B/M,F12/R/I,,W3\n品名,ANK\n数量,NUMJ\n備考,ANK\n,SKIP\n"));
        // Each line tries another rule of the reader: a comma inside quotes, blanks around quotes,
        // escaped comma and backslash, and a last line without a line end. In code page 932 the
        // character ソ ends in byte 5C, so a reader that goes byte by byte would take it for a
        // backslash and swallow the comma after it.
        writeFile(scratch.path("data.csv"),
                  sjis("りんご,120,\"赤い, 甘い\",x\r\n"
                       "\"ﾊﾞﾅﾅ\" , 3.5 ,a\\,b\\\\c,x\r\n"
                       "表示ソ,-1e3,  \"  空白  \"  ,x\r\n"
                       "全角　空白　　,0,,x"));
        csvResult = tmo::runJob({"IF" + scratch.path("data.csv"), "OF" + csvBook, "FF" + scratch.path("csv.fld"),
                                 "csv", "nomsg"});

        // Fixed-length binary records, written as an Excel 95 book.
        fixedBook = scratch.path("fixedbook.xls");
        // The record length of 48 is more than the fields use: 10+4+2+3+4+8+8+2+2+1 = 44. PACK of
        // 5 digits takes 3 bytes. The last 4 bytes of each record belong to no field.
        writeFile(scratch.path("fixed.fld"),
                  sjis("固定長,48,W12,,,,F9/B\n名前,ANK,,,10\n整数,LONG\n短整数,SHORT\n金額,PACK,,,5,2\n"
                       "ゾーン,NUM,,,4,1\n実数,DOUBLE\n通貨,CURR\n符号,HEX,,,2\n予備,SKIP,,,2\nバイト,BYTE\n"));
        std::string records;
        // Packed 12 34 5C is 12345 with a plus sign, and two decimals make it 123.45. The zoned
        // digits 1234 with one decimal give 123.4. The currency value counts ten-thousandths, so
        // 12345678 is 1234.5678.
        records += padded(sjis("東京"), 10, ' ') + le(123456, 4) + le(static_cast<uint16_t>(-42), 2) +
                   "\x12\x34\x5C" + "\x31\x32\x33\x34" + doubleBytes(3.25) + le(12345678, 8) + "\x0A\xFF" + "zz" +
                   "\xC8" + std::string(4, '\0');
        // The negative side: packed 00 00 1D is -1, hence -0.01; the zoned field ends in 75, a 5
        // with a minus sign, hence -0.5; currency -10000 is -1. Strings that hold NUL bytes need
        // their length given, or they would end early and shift every later field.
        records += padded(sjis("大阪"), 10, ' ') + le(static_cast<uint32_t>(-7), 4) + le(0, 2) + std::string("\x00\x00\x1D", 3) +
                   "\x30\x30\x30\x75" + doubleBytes(-0.5) + le(static_cast<uint64_t>(-10000), 8) + std::string("\x00\x01", 2) + "zz" +
                   std::string("\x00", 1) + std::string(4, '\0');
        writeFile(scratch.path("fixed.dat"), records);
        fixedResult = tmo::runJob({"IF" + scratch.path("fixed.dat"), "OF" + fixedBook, "FF" + scratch.path("fixed.fld"),
                                   "DAT", "E95", "NOMSG"});

        // EBCDIC records with IBM kanji, made by iconv from known text.
        ebcdicBook = scratch.path("ebcdicbook.xls");
        ebcdicTexts = {"ABC 東京都千代田区", "ｶﾀｶﾅ 漢字テスト", "ZIP 100-0001 全角　空白"};
        // The fields fill the record exactly: 40+5+4+3 = 52. The condition on the last one keeps
        // the records whose value is not X, so the second of the three is left out.
        writeFile(scratch.path("ebcdic.fld"), sjis("通信,52\n住所,ANK,,,40\n数値,NUM,,,5,2\n漢字,KNJ,,,4\n種別,ANK,!=,X,3\n"));
        std::string ebcdic;
        // In EBCDIC the last digit carries the sign in its upper half: F1 F2 F3 F4 C5 is +12345,
        // which two decimals turn into 123.45. The second number, with D1 at its end, is negative
        // but belongs to the record that is skipped.
        const char* numbers[] = {"\xF1\xF2\xF3\xF4\xC5", "\xF0\xF0\xF0\xF0\xD1", "\xF9\xF9\xF9\xF9\xF9"};
        const char* kinds[] = {"\xC1\x40\x40", "\xE7\x40\x40", "\xC2\xC2\x40"};  // "A", "X" (skipped), "BB"
        for (size_t i = 0; i < ebcdicTexts.size(); ++i) {
            // Pads with 40, the EBCDIC blank; an ASCII blank, 20, would be another character
            // there.
            ebcdic += padded(iconvTo("IBM930", ebcdicTexts[i]), 40, '\x40');
            ebcdic += numbers[i];
            const std::string kanji = iconvTo("IBM930", "漢字");  // 0E xx xx xx xx 0F
            // A KNJ field holds only double-byte characters without shift codes, so the 0E in
            // front and the 0F behind are left out and four bytes remain for two kanji.
            ebcdic += kanji.substr(1, 4);
            ebcdic += kinds[i];
        }
        writeFile(scratch.path("ebcdic.dat"), ebcdic);
        ebcdicResult = tmo::runJob({"IF" + scratch.path("ebcdic.dat"), "OF" + ebcdicBook,
                                    "FF" + scratch.path("ebcdic.fld"), "DAT", "EBC3", "NOMSG"});
    }
};

// Built at the first call and shared by the tests after that, so the three jobs run once in a
// process, and also when a single test is picked by a filter.
Books& books() {
    static Books b;
    return b;
}

}  // namespace

TEST(EndToEnd, JapaneseCsvReadBackByXlrd) {
    ASSERT_EQ(books().csvResult, 0);
    const json dump = ts::readWithXlrd(books().csvBook, false);
    ASSERT_FALSE(dump.contains("error")) << dump.dump();
    EXPECT_EQ(dump["biff"], 80);
    ASSERT_EQ(dump["sheets"].size(), 16u);
    const json& sheet = dump["sheets"][0];
    EXPECT_EQ(sheet["name"], "売上明細");
    // One heading row and four records; the last record counts although its line has no end.
    EXPECT_EQ(sheet["nrows"], 5);
    EXPECT_EQ(cellAt(sheet, 0, 0)["value"], "品名");
    EXPECT_EQ(cellAt(sheet, 0, 2)["value"], "備考");
    EXPECT_EQ(cellAt(sheet, 1, 0)["value"], "りんご");
    EXPECT_EQ(cellAt(sheet, 1, 1)["value"], 120.0);
    EXPECT_EQ(cellAt(sheet, 1, 2)["value"], "赤い, 甘い");
    EXPECT_EQ(cellAt(sheet, 2, 0)["value"], "ﾊﾞﾅﾅ");
    EXPECT_EQ(cellAt(sheet, 2, 1)["value"], 3.5);
    EXPECT_EQ(cellAt(sheet, 2, 2)["value"], "a,b\\c");
    EXPECT_EQ(cellAt(sheet, 3, 0)["value"], "表示ソ");
    // The input is -1e3: NUMJ accepts an exponent.
    EXPECT_EQ(cellAt(sheet, 3, 1)["value"], -1000.0);
    EXPECT_EQ(cellAt(sheet, 3, 2)["value"], "  空白");  // blanks inside the quotes stay, trailing ones go
    // The two full-width blanks at the end of the value are trimmed, while the one in the middle
    // stays.
    EXPECT_EQ(cellAt(sheet, 4, 0)["value"], "全角　空白");
    EXPECT_EQ(cellAt(sheet, 4, 1)["value"], 0.0);
    // The empty value writes no cell at all, not a cell with empty text.
    EXPECT_EQ(cellAt(sheet, 4, 2)["type"], "none");
    EXPECT_EQ(cellAt(sheet, 1, 3)["type"], "none");  // SKIP

    // Widths: the heading's 20 and 3, the name's byte length, 8 for a nameless column.
    const json& cols = sheet["cols"];
    EXPECT_EQ(cols["0"]["width"], GetColVal(11, 20));
    // The name 数量 takes four bytes in code page 932. The first argument stays 11 although this
    // column's own font has size 12, because widths count in the book's default font.
    EXPECT_EQ(cols["1"]["width"], GetColVal(11, 4));
    EXPECT_EQ(cols["2"]["width"], GetColVal(11, 4));
    EXPECT_EQ(cols["3"]["width"], GetColVal(11, 3));
    // Fonts and alignment of the columns, headings included.
    const json& look0 = cellAt(sheet, 1, 0)["look"];
    EXPECT_EQ(look0["font"]["name"], "明朝");
    EXPECT_EQ(look0["font"]["bold"], true);
    // Heights are in twentieths of a point: the default size 11 gives 220, and F12 below gives
    // 240.
    EXPECT_EQ(look0["font"]["height"], 220);
    // 2 is centred, from M in the format; 3 is right, from R; 0 is the general alignment of a
    // column without a format.
    EXPECT_EQ(look0["align"]["horz"], 2);
    const json& look1 = cellAt(sheet, 0, 1)["look"];
    EXPECT_EQ(look1["font"]["italic"], true);
    EXPECT_EQ(look1["font"]["bold"], false);
    EXPECT_EQ(look1["font"]["height"], 240);
    EXPECT_EQ(look1["align"]["horz"], 3);
    EXPECT_EQ(cellAt(sheet, 2, 2)["look"]["align"]["horz"], 0);
}

TEST(EndToEnd, FixedLengthBinaryReadBackByXlrd) {
    ASSERT_EQ(books().fixedResult, 0);
    const json dump = ts::readWithXlrd(books().fixedBook, false);
    ASSERT_FALSE(dump.contains("error")) << dump.dump();
    EXPECT_EQ(dump["biff"], 70);  // xlrd calls the Excel 95 stream BIFF7
    const json& sheet = dump["sheets"][0];
    EXPECT_EQ(sheet["name"], "固定長");
    EXPECT_EQ(sheet["nrows"], 3);
    const char* headings[] = {"名前", "整数", "短整数", "金額", "ゾーン", "実数", "通貨", "符号", "予備", "バイト"};
    // The SKIP field still gets its heading, 予備, though its values are not written.
    for (int c = 0; c < 10; ++c) EXPECT_EQ(cellAt(sheet, 0, c)["value"], headings[c]) << c;
    EXPECT_EQ(cellAt(sheet, 1, 0)["value"], "東京");
    EXPECT_EQ(cellAt(sheet, 1, 1)["value"], 123456.0);
    EXPECT_EQ(cellAt(sheet, 1, 2)["value"], -42.0);
    EXPECT_EQ(cellAt(sheet, 1, 3)["value"], 123.45);
    EXPECT_EQ(cellAt(sheet, 1, 4)["value"], 123.4);
    EXPECT_EQ(cellAt(sheet, 1, 5)["value"], 3.25);
    EXPECT_EQ(cellAt(sheet, 1, 6)["value"], 1234.5678);
    // HEX is written as text, two digits for each byte, so the leading zeros in this column
    // survive.
    EXPECT_EQ(cellAt(sheet, 1, 7)["value"], "0AFF");
    EXPECT_EQ(cellAt(sheet, 1, 8)["type"], "none");
    EXPECT_EQ(cellAt(sheet, 1, 9)["value"], 200.0);
    EXPECT_EQ(cellAt(sheet, 2, 0)["value"], "大阪");
    EXPECT_EQ(cellAt(sheet, 2, 1)["value"], -7.0);
    EXPECT_EQ(cellAt(sheet, 2, 2)["value"], 0.0);
    EXPECT_EQ(cellAt(sheet, 2, 3)["value"], -0.01);
    EXPECT_EQ(cellAt(sheet, 2, 4)["value"], -0.5);
    EXPECT_EQ(cellAt(sheet, 2, 5)["value"], -0.5);
    EXPECT_EQ(cellAt(sheet, 2, 6)["value"], -1.0);
    EXPECT_EQ(cellAt(sheet, 2, 7)["value"], "0001");
    EXPECT_EQ(cellAt(sheet, 2, 9)["value"], 0.0);
    // Default widths by attribute (in the book's default font), the heading's width for column 0, the
    // hidden SKIP column.
    const json& cols = sheet["cols"];
    // Column 0 has W12 in the heading. The others take the width of their attribute: 12 for LONG,
    // 8 for PACK of 5 digits, 22 for DOUBLE, 5 for HEX of 2 bytes.
    EXPECT_EQ(cols["0"]["width"], GetColVal(11, 12));
    EXPECT_EQ(cols["1"]["width"], GetColVal(11, 12));
    EXPECT_EQ(cols["3"]["width"], GetColVal(11, 8));
    EXPECT_EQ(cols["5"]["width"], GetColVal(11, 22));
    EXPECT_EQ(cols["7"]["width"], GetColVal(11, 5));
    EXPECT_EQ(cols["8"]["hidden"], true);
    // F9/B is the fifth format of the heading line, after W12 and three empty ones, so it belongs
    // to column 4; 9 points are 180 twentieths.
    EXPECT_EQ(cellAt(sheet, 1, 4)["look"]["font"]["height"], 180);
    EXPECT_EQ(cellAt(sheet, 1, 4)["look"]["font"]["bold"], true);
    EXPECT_EQ(cellAt(sheet, 1, 4)["look"]["font"]["name"], "明朝");
}

TEST(EndToEnd, EbcdicWithIbmKanjiReadBackByXlrd) {
    ASSERT_EQ(books().ebcdicResult, 0);
    const json dump = ts::readWithXlrd(books().ebcdicBook);
    ASSERT_FALSE(dump.contains("error")) << dump.dump();
    const json& sheet = dump["sheets"][0];
    EXPECT_EQ(sheet["name"], "通信");
    EXPECT_EQ(sheet["nrows"], 3);  // the record of kind X is filtered out
    EXPECT_EQ(cellAt(sheet, 1, 0)["value"], books().ebcdicTexts[0]);
    EXPECT_EQ(cellAt(sheet, 1, 1)["value"], 123.45);
    EXPECT_EQ(cellAt(sheet, 1, 2)["value"], "漢字");
    EXPECT_EQ(cellAt(sheet, 1, 3)["value"], "A");
    // Rows close up over the skipped record: the third record stands in row 2, with no gap.
    EXPECT_EQ(cellAt(sheet, 2, 0)["value"], books().ebcdicTexts[2]);
    EXPECT_EQ(cellAt(sheet, 2, 1)["value"], 999.99);
    EXPECT_EQ(cellAt(sheet, 2, 3)["value"], "BB");
}

TEST(EndToEnd, LibreOfficeReadsTheSameValues) {
    if (!ts::haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    ASSERT_EQ(books().csvResult, 0);
    // One call reads the three books. The result is looked up by the book's file name without its
    // ending, then by sheet name, then by row and column.
    auto read = ts::readManyWithLibreOffice({books().csvBook, books().fixedBook, books().ebcdicBook});
    const auto& csv = read["csvbook"]["売上明細"];
    // Guards the row indexes below; a vector that is too short would be read past its end.
    ASSERT_GE(csv.size(), 5u);
    EXPECT_EQ(csv[0][0], "品名");
    EXPECT_EQ(csv[1][0], "りんご");
    // Values arrive here as text, so 120.0 reads as "120" and has to be compared as a string.
    EXPECT_EQ(csv[1][1], "120");
    EXPECT_EQ(csv[1][2], "赤い, 甘い");
    EXPECT_EQ(csv[2][0], "ﾊﾞﾅﾅ");
    EXPECT_EQ(csv[3][1], "-1000");
    EXPECT_EQ(csv[4][0], "全角　空白");
    const auto& fixed = read["fixedbook"]["固定長"];
    ASSERT_GE(fixed.size(), 3u);
    EXPECT_EQ(fixed[1][0], "東京");
    EXPECT_EQ(fixed[1][3], "123.45");
    EXPECT_EQ(fixed[2][0], "大阪");
    EXPECT_EQ(fixed[2][7], "0001");
    const auto& ebcdic = read["ebcdicbook"]["通信"];
    ASSERT_GE(ebcdic.size(), 3u);
    EXPECT_EQ(ebcdic[1][0], books().ebcdicTexts[0]);
    EXPECT_EQ(ebcdic[1][2], "漢字");
    EXPECT_EQ(ebcdic[2][0], books().ebcdicTexts[2]);
}

TEST(EndToEnd, RowLimitOfExcel95ReadBack) {
    Scratch s;
    std::string csv;
    for (int i = 1; i <= 20000; ++i) csv += std::to_string(i) + "\n";
    // An Excel 95 sheet has 16384 rows. The heading takes one, so 16383 of the 20000 records fit,
    // and result 10 tells that the rest did not.
    EXPECT_EQ(s.convert("S\nN,NUMJ\n", csv, "CSV E95"), 10);
    EXPECT_EQ(tmo::rowsWritten(), 16383);
    const json dump = ts::readWithXlrd(s.path("out.xls"));
    EXPECT_EQ(dump["sheets"][0]["nrows"], 16384);
    // Rows count from 0 and row 0 is the heading, so record n stands in row n and the last row
    // holds 16383.
    EXPECT_EQ(cellAt(dump["sheets"][0], 16383, 0)["value"], 16383.0);
}

TEST(EndToEnd, HeadingsOnlyWorkbooks) {
    Scratch s;
    EXPECT_EQ(s.convert("S\nA,ANK\nB,NUMJ\n", "", "CSV"), 0);
    json dump = ts::readWithXlrd(s.path("out.xls"));
    EXPECT_EQ(dump["sheets"][0]["nrows"], 1);
    EXPECT_EQ(cellAt(dump["sheets"][0], 0, 1)["value"], "B");
    // An unusable length stops at the first record: the book has its headings.
    EXPECT_EQ(s.convert("S,10\nA,ANK,,,5\nB,HEX,,,0\n", std::string(20, 'x'), "DAT"), 113);
    // Two records of 10 bytes were given, but HEX of length 0 passes the field file check and
    // stops the job with 113 before a row is written.
    dump = ts::readWithXlrd(s.path("out.xls"));
    EXPECT_EQ(dump["sheets"][0]["nrows"], 1);
    EXPECT_EQ(cellAt(dump["sheets"][0], 0, 0)["value"], "A");
    // An over-long CSV field: closed with the rows converted so far.
    EXPECT_EQ(s.convert("S\nA,ANK\n", "one\ntwo\n" + std::string(256, 'x') + "\nfour\n", "CSV"), 141);
    dump = ts::readWithXlrd(s.path("out.xls"));
    // The heading, "one" and "two". The field of 256 bytes is one over the limit, and "four"
    // behind it is never reached.
    EXPECT_EQ(dump["sheets"][0]["nrows"], 3);
    EXPECT_EQ(cellAt(dump["sheets"][0], 2, 0)["value"], "two");
}

TEST(EndToEnd, BadInputGivesItsCodeAndMessage) {
    Scratch s;
    CapturedMessages captured;
    writeFile(s.path("in.csv"), "a,b\n");
    writeFile(s.path("good.fld"), "S\nA,ANK\n");
    writeFile(s.path("empty.fld"), "");
    writeFile(s.path("bad.fld"), "S\nA,ANK\nB,WHAT\n");
    writeFile(s.path("garbage.fld"), std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    // Messages for files that cannot be read end in a line break; those for a bad field file end
    // in the line number instead. A folder given in place of a file has to fail like a missing
    // file.
    struct Case {
        std::string fieldFile, input, kind;
        int result;
        std::string message;
    } cases[] = {
        {s.path("missing.fld"), s.path("in.csv"), "CSV", 131, "[131]ﾌｨｰﾙﾄﾞﾌｧｲﾙが読み込めません\n"},
        {s.dir(), s.path("in.csv"), "CSV", 131, "[131]ﾌｨｰﾙﾄﾞﾌｧｲﾙが読み込めません\n"},
        {s.path("empty.fld"), s.path("in.csv"), "CSV", 133, "[133]ﾌｨｰﾙﾄﾞﾌｧｲﾙの書式が間違っています(Line:0)"},
        {s.path("bad.fld"), s.path("in.csv"), "CSV", 133, "[133]ﾌｨｰﾙﾄﾞﾌｧｲﾙの書式が間違っています(Line:2)"},
        {s.path("garbage.fld"), s.path("in.csv"), "DAT", 133, "[133]ﾌｨｰﾙﾄﾞﾌｧｲﾙの書式が間違っています(Line:0)"},
        {s.path("good.fld"), s.path("missing.csv"), "CSV", 121, "[121]入力ﾌｧｲﾙが読み込めません\n"},
        {s.path("good.fld"), s.dir(), "CSV", 121, "[121]入力ﾌｧｲﾙが読み込めません\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldFile + " " + c.input);
        // The recorder is shared by all cases, so it is emptied here; otherwise the check for
        // exactly one message would count those of earlier cases.
        captured.messages.clear();
        // Clears away a book from an earlier case, so that the last check of the loop speaks about
        // this job alone.
        std::filesystem::remove(s.path("o.xls"));
        EXPECT_EQ(tmo::runJob({"IF" + c.input, "OF" + s.path("o.xls"), "FF" + c.fieldFile, c.kind}), c.result);
        ASSERT_EQ(captured.messages.size(), 1u);
        EXPECT_EQ(captured.messages[0].text, c.message);
        EXPECT_FALSE(std::filesystem::exists(s.path("o.xls")));
    }
    // A workbook that cannot be created.
    EXPECT_EQ(tmo::runJob({"IF" + s.path("in.csv"), "OF" + s.path("no/such/dir/o.xls"), "FF" + s.path("good.fld"),
                           "CSV", "NOMSG"}),
              142);
}
