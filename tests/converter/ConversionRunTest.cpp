// The conversion run against a workbook that records what it is asked:
// records and rows, row limits, headings, looks, and every way to stop.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ConverterSupport.h"
#include "converter/ConversionRun.h"
#include "converter/JobRunner.h"
#include "xlsqrb2.h"

using namespace converter_testing;

namespace {

std::string rowsOf(int count, const std::string& line) {
    std::string out;
    out.reserve(static_cast<size_t>(count) * (line.size() + 1));
    for (int i = 0; i < count; ++i) out += line + "\n";
    return out;
}

std::string text(const BookLog& log, int row, int col) {
    auto it = log.texts.find({row, col});
    return it == log.texts.end() ? "<none>" : it->second;
}

double number(const BookLog& log, int row, int col) {
    auto it = log.numbers.find({row, col});
    return it == log.numbers.end() ? -999999 : it->second;
}

bool hasCell(const BookLog& log, int row, int col) {
    return log.texts.count({row, col}) || log.numbers.count({row, col});
}

}  // namespace

TEST(ConversionRun, CsvRecordsTakeTheNextFieldsWhateverTheLines) {
    Scratch s;
    RecordedJobs jobs;
    // The values are read as always, but a line that does not fit the fields
    // moved them: the job says so, naming the line.
    EXPECT_EQ(s.convert("Sheet\nFirst,ANK\nSecond,ANK\n", "a,b,c\nd\n", "CSV"), 145);
    const BookLog& log = *jobs.log;
    EXPECT_EQ(tmo::rowsWritten(), 2);
    EXPECT_EQ(text(log, 1, 0), "a");
    EXPECT_EQ(text(log, 1, 1), "b");
    EXPECT_EQ(text(log, 2, 0), "c");
    EXPECT_EQ(text(log, 2, 1), "d");
    EXPECT_EQ(log.fileName, s.path("out.xls"));
    EXPECT_TRUE(log.biff8);
    EXPECT_EQ(log.sheetCount, 16);
    EXPECT_EQ(log.selectedSheet, 0);
    EXPECT_EQ(log.sheetName, "Sheet");
    EXPECT_TRUE(log.closed);
    EXPECT_EQ(text(log, 0, 0), "First");
    EXPECT_EQ(text(log, 0, 1), "Second");
}

TEST(ConversionRun, ALastLineWithoutLineEndKeepsItsValue) {
    Scratch s;
    RecordedJobs jobs;
    EXPECT_EQ(s.convert("S\nA,ANK\n", "x\ny", "CSV"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 2);
    EXPECT_EQ(text(*jobs.log, 2, 0), "y");
    // A short last record is complete with the fields read.
    EXPECT_EQ(s.convert("S\nA,ANK\nB,NUMJ\n", "x,1\ny", "CSV"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 2);
    EXPECT_EQ(text(*jobs.log, 2, 0), "y");
    EXPECT_EQ(number(*jobs.log, 2, 1), 0);
    // Line ends at the very end add nothing.
    EXPECT_EQ(s.convert("S\nA,ANK\n", "x\r\ny\r\n\r\n", "CSV"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 2);
}

TEST(ConversionRun, EmptyInputGivesHeadingsOnly) {
    Scratch s;
    RecordedJobs jobs;
    EXPECT_EQ(s.convert("S\nA,ANK\nB,NUMJ\n", "", "CSV"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 0);
    EXPECT_EQ(jobs.log->maxRow, 0);
    EXPECT_EQ(text(*jobs.log, 0, 1), "B");
    EXPECT_TRUE(jobs.log->closed);
    EXPECT_EQ(s.convert("S,4\nA,ANK,,,4\n", "", "DAT"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 0);
    EXPECT_TRUE(jobs.log->closed);
}

TEST(ConversionRun, CsvConditionsReadEveryFieldOfTheRecord) {
    Scratch s;
    RecordedJobs jobs;
    const std::string fields = "S\nCode,ANK,=,A\nQty,NUMJ,>,10\nNote,ANK\n";
    EXPECT_EQ(s.convert(fields, "A1,20,x\nB1,30,y\nA2,5,z\nA3,11,w\n", "CSV"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 2);
    EXPECT_EQ(text(*jobs.log, 1, 0), "A1");
    EXPECT_EQ(text(*jobs.log, 1, 2), "x");
    EXPECT_EQ(text(*jobs.log, 2, 0), "A3");
    EXPECT_EQ(number(*jobs.log, 2, 1), 11);
    EXPECT_EQ(text(*jobs.log, 2, 2), "w");
}

TEST(ConversionRun, FixedLengthRecordsAndConditions) {
    Scratch s;
    RecordedJobs jobs;
    // 250 bytes of 100-byte records: three records, the third zero-padded after 50 bytes.
    std::string input = std::string(100, 'a') + std::string(100, 'b') + std::string(50, 'c');
    EXPECT_EQ(s.convert("S,100\nA,ANK,,,60\nB,HEX,,,2,0\n", input, "DAT"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 3);
    EXPECT_EQ(text(*jobs.log, 3, 0), std::string(50, 'c'));
    EXPECT_EQ(text(*jobs.log, 3, 1), "0000");
    EXPECT_EQ(text(*jobs.log, 1, 1), "6161");

    // The first failing condition skips the record; nothing is counted for it.
    EXPECT_EQ(s.convert("S,3\nK,ANK,=,b,1\nV,BYTE,>=,2\n", "a\x05xb\x01xb\x02xc\x09x", "DAT"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 1);
    EXPECT_EQ(text(*jobs.log, 1, 0), "b");
    EXPECT_EQ(number(*jobs.log, 1, 1), 2);

    // Every record failing: headings only.
    EXPECT_EQ(s.convert("S,3\nK,ANK,=,z,1\nV,BYTE\n", "a\x05xb\x01x", "DAT"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 0);
    EXPECT_EQ(jobs.log->maxRow, 0);
}

TEST(ConversionRun, RowLimitsOfBothVersions) {
    Scratch s;
    RecordedJobs jobs;
    const std::string fields = "S\nV,NUMJ\n";
    EXPECT_EQ(s.convert(fields, rowsOf(20000, "7"), "CSV E95"), 10);
    EXPECT_EQ(tmo::rowsWritten(), 16383);
    EXPECT_EQ(jobs.log->maxRow, 16383);
    EXPECT_FALSE(jobs.log->biff8);
    EXPECT_TRUE(jobs.log->closed);

    EXPECT_EQ(s.convert(fields, rowsOf(65536, "7"), "CSV"), 10);
    EXPECT_EQ(tmo::rowsWritten(), 65535);
    EXPECT_EQ(jobs.log->maxRow, 65535);
    EXPECT_EQ(s.convert(fields, rowsOf(65535, "7"), "CSV"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 65535);

    // CSV: only an accepted record beyond the limit stops the run.
    EXPECT_EQ(s.convert("S\nV,NUMJ,<,8\n", rowsOf(16383, "7") + "9\n9\n", "CSV E95"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 16383);
    // Fixed-length: any record beyond the limit does, even one failing its condition.
    EXPECT_EQ(s.convert("S,1\nV,ANK,<,8,1\n", std::string(16383, '7') + "9", "DAT E95"), 10);
    EXPECT_EQ(tmo::rowsWritten(), 16383);
    EXPECT_EQ(s.convert("S,1\nV,ANK,<,8,1\n", std::string(16383, '7'), "DAT E95"), 0);
}

TEST(ConversionRun, HeadingsWidthsFontsAndAlignment) {
    Scratch s;
    RecordedJobs jobs;
    EXPECT_EQ(s.convert("S,20,W15/F14/B/R,,I/M,L/w0\nName,ANK,,,8\n,PACK,,,5,2\nSkip,SKIP,,,3\nN,SHORT\n",
                        std::string(20, '\x01'), "DAT"),
              0);
    const BookLog& log = *jobs.log;
    EXPECT_EQ(log.widths.at(0), 15);
    EXPECT_EQ(log.widths.at(1), 8);  // PACK: length + 3
    EXPECT_EQ(log.widths.at(2), 0);  // SKIP
    EXPECT_EQ(log.widths.at(3), 7);  // SHORT; W0 takes the default
    ASSERT_EQ(log.fonts.size(), 4u);
    EXPECT_EQ(log.fonts[0].face, sjis("明朝"));
    EXPECT_DOUBLE_EQ(log.fonts[0].size, 14);
    EXPECT_EQ(log.fonts[0].style, 1);
    EXPECT_EQ(log.fonts[2].style, 2);
    EXPECT_EQ(log.fonts[1].style, 0);
    EXPECT_DOUBLE_EQ(log.fonts[1].size, 11);
    EXPECT_EQ(log.fonts[0].colour, -1);
    EXPECT_EQ(log.fonts[0].underline, -1);
    ASSERT_EQ(log.attrs.size(), 4u);
    EXPECT_EQ(log.attrs[0].horzAlign, 3);
    EXPECT_EQ(log.attrs[1].horzAlign, 0);
    EXPECT_EQ(log.attrs[2].horzAlign, 2);
    EXPECT_EQ(log.attrs[3].horzAlign, 1);
    EXPECT_EQ(log.attrs[0].font, 5);  // the font just made
    EXPECT_EQ(log.attrs[0].lines, -1);
    EXPECT_EQ(log.attrs[0].format, -1);
    // An empty name writes no heading, but the column has its look all the same.
    EXPECT_FALSE(hasCell(log, 0, 1));
    EXPECT_EQ(log.xfs.at({1, 1}), 22);
    EXPECT_EQ(log.xfs.at({0, 0}), 21);
    EXPECT_FALSE(hasCell(log, 1, 2));  // SKIP leaves its column empty
    EXPECT_TRUE(hasCell(log, 1, 3));
}

TEST(ConversionRun, TrailingBlanksAndEmptyTexts) {
    Scratch s;
    RecordedJobs jobs;
    const std::string a = sjis("ａ@"), kana = sjis("ァ");
    std::string csv = "   \n a  b  \n" + sjis("漢字　　") + "  \n" + a + "\n" + kana + " \n";
    EXPECT_EQ(s.convert("S\nT,ANK\n", csv, "CSV"), 0);
    EXPECT_EQ(tmo::rowsWritten(), 5);
    EXPECT_FALSE(hasCell(*jobs.log, 1, 0));  // only blanks: no cell, but the row counts
    EXPECT_EQ(text(*jobs.log, 2, 0), "a  b");
    EXPECT_EQ(text(*jobs.log, 3, 0), sjis("漢字"));
    EXPECT_EQ(text(*jobs.log, 4, 0), a);  // the trail byte of ａ and @ are not a double-byte blank
    EXPECT_EQ(text(*jobs.log, 5, 0), kana);

    // Numbers are written even when they are 0.
    EXPECT_EQ(s.convert("S,2\nA,SHORT\n", std::string(2, '\0'), "DAT"), 0);
    EXPECT_EQ(number(*jobs.log, 1, 0), 0);
}

TEST(ConversionRun, AnUnusableLengthStopsAtTheFirstRecord) {
    Scratch s;
    RecordedJobs jobs;
    EXPECT_EQ(s.convert("S,10\nA,ANK,,,5\nB,ANK,,,0\n", std::string(30, 'x'), "DAT"), 113);
    EXPECT_EQ(tmo::rowsWritten(), 0);
    EXPECT_TRUE(jobs.log->closed);
    EXPECT_EQ(text(*jobs.log, 0, 1), "B");
    EXPECT_EQ(jobs.log->maxRow, 0);
    // A line holding only a name defines such a field.
    EXPECT_EQ(s.convert("S,10\nA,ANK,,,5\nB\n", std::string(30, 'x'), "DAT"), 113);
}

TEST(ConversionRun, AnOverLongCsvFieldStopsWithTheRowsSoFar) {
    Scratch s;
    RecordedJobs jobs;
    CapturedMessages captured;
    const std::string csv = "a,1\nb,2\n" + std::string(300, 'z') + ",3\nd,4\n";
    EXPECT_EQ(s.convert("S\nA,ANK\nB,NUMJ\n", csv, "CSV"), 141);
    EXPECT_EQ(tmo::rowsWritten(), 2);
    EXPECT_TRUE(jobs.log->closed);
    EXPECT_EQ(jobs.log->maxRow, 2);
    // Exactly 255 bytes still convert.
    EXPECT_EQ(s.convert("S\nA,ANK\n", std::string(255, 'z') + "\n", "CSV"), 0);
    EXPECT_EQ(text(*jobs.log, 1, 0), std::string(255, 'z'));
}

TEST(ConversionRun, RefusedWorkbookAndHeading) {
    Scratch s;
    RecordedJobs jobs;
    jobs.createResult = -1;
    EXPECT_EQ(s.convert("S\nA,ANK\n", "x\n", "CSV"), 142);
    EXPECT_FALSE(jobs.log->closed);
    jobs.createResult = 0;
    jobs.headingResult = -5;
    EXPECT_EQ(s.convert("S\nA,ANK\n", "x\n", "CSV"), 143);
    EXPECT_TRUE(jobs.log->closed);
}

TEST(ConversionRun, UnreadableInputCreatesNoWorkbook) {
    Scratch s;
    RecordedJobs jobs;
    writeFile(s.path("f.fld"), "S\nA,ANK\n");
    EXPECT_EQ(tmo::runJob({"IF" + s.path("missing.csv"), "OF" + s.path("o.xls"), "FF" + s.path("f.fld"), "CSV", "NOMSG"}),
              121);
    EXPECT_TRUE(jobs.log->fileName.empty());
    EXPECT_EQ(tmo::runJob({"IF" + s.dir(), "OF" + s.path("o.xls"), "FF" + s.path("f.fld"), "CSV", "NOMSG"}), 121);
    writeFile(s.path("g.fld"), "S,5\nA,ANK,,,5\n");
    EXPECT_EQ(tmo::runJob({"IF" + s.path("missing"), "OF" + s.path("o.xls"), "FF" + s.path("g.fld"), "DAT", "NOMSG"}),
              121);
    EXPECT_TRUE(jobs.log->fileName.empty());
}

TEST(ConversionRun, MissingCodeTableStopsEveryEbcdicJob) {
    Scratch s;
    RecordedJobs jobs;
    const char* old = std::getenv("XLSTMO2_DATADIR");
    const std::string saved = old ? old : "";
    setenv("XLSTMO2_DATADIR", s.dir().c_str(), 1);
    EXPECT_EQ(s.convert("S,2\nA,ANK,,,2\n", "\xC1\xC2", "DAT EBC3"), 102);
    EXPECT_EQ(s.convert("S,2\nA,ANK,,,2\n", "\xC1\xC2", "DAT EBC0"), 102);
    EXPECT_TRUE(jobs.log->fileName.empty());
    EXPECT_EQ(s.convert("S,2\nA,ANK,,,2\n", "\xC1\xC2", "DAT"), 0);  // not EBCDIC: no table needed
    // A table of the wrong size is taken as all blanks.
    writeFile(s.path("EXCELTMO.TBL"), "short");
    EXPECT_EQ(s.convert("S,6\nA,ANK,,,6\n", "\xC1\x0E\x45\x41\x0F\xC2", "DAT EBC3"), 0);
    EXPECT_EQ(text(*jobs.log, 1, 0), "A  B");
    if (old) setenv("XLSTMO2_DATADIR", saved.c_str(), 1);
    else unsetenv("XLSTMO2_DATADIR");
}

TEST(ConversionRun, FieldFileErrorsNameTheirLine) {
    Scratch s;
    RecordedJobs jobs;
    CapturedMessages captured;
    writeFile(s.path("in.csv"), "x\n");
    writeFile(s.path("f.fld"), "S\nA,ANK\nB,ANK\nC,PACK\n");
    EXPECT_EQ(tmo::runJob({"IF" + s.path("in.csv"), "OF" + s.path("o.xls"), "FF" + s.path("f.fld"), "CSV"}), 134);
    ASSERT_EQ(captured.messages.size(), 1u);
    EXPECT_EQ(captured.messages[0].text, "[134]CSV変換では使用出来ない変換属性です(Line:3)");
    writeFile(s.path("f.fld"), "");
    EXPECT_EQ(tmo::runJob({"IF" + s.path("in.csv"), "OF" + s.path("o.xls"), "FF" + s.path("f.fld"), "CSV"}), 133);
    EXPECT_EQ(captured.messages.back().text, "[133]ﾌｨｰﾙﾄﾞﾌｧｲﾙの書式が間違っています(Line:0)");
    EXPECT_EQ(tmo::runJob({"IF" + s.path("in.csv"), "OF" + s.path("o.xls"), "FF" + s.path("none.fld"), "CSV"}), 131);
    EXPECT_EQ(captured.messages.back().text, "[131]ﾌｨｰﾙﾄﾞﾌｧｲﾙが読み込めません\n");
    EXPECT_TRUE(jobs.log->fileName.empty());
}

TEST(ConversionRun, InputThatIsNotWhatTheFieldFileSays) {
    Scratch s;
    RecordedJobs jobs;
    // Binary bytes read as CSV: the first control byte ends the data.
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
    const int csv = s.convert("S\nA,ANK\nB,NUMJ\n", binary, "CSV");
    EXPECT_TRUE(csv == 0 || csv == 141 || csv == 145 || csv == 146) << csv;
    // CSV text read as packed and zoned records still gives numbers.
    EXPECT_EQ(s.convert("S,16\nA,PACK,,,7\nB,NUM,,,4,2\nC,DOUBLE\n", rowsOf(100, "abc,def,1234567"), "DAT"), 0);
    EXPECT_GT(tmo::rowsWritten(), 0);
    // And EBCDIC with every kanji code on the same bytes never fails.
    for (int code = -1; code <= 12; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(s.convert("S,40\nA,ANK,,,30\nB,KNJ,,,10\n", binary, "DAT EBC" + std::to_string(code)), 0);
    }
}

TEST(ConversionRun, TheCallersOwnCurrentBookMakesTheJobFail) {
    Scratch s;
    CapturedMessages captured;
    const int own = XM_Create97(s.path("own.xls").c_str(), 1);
    ASSERT_EQ(own, 0);
    EXPECT_EQ(s.convert("S\nA,ANK\n", "x\n", "CSV"), 142);
    EXPECT_EQ(XM_Cancel(own), 0);
    // With slot 0 free the job uses it and gives it back.
    EXPECT_EQ(s.convert("S\nA,ANK\n", "x\n", "CSV"), 0);
    const int again = XM_Create97(s.path("again.xls").c_str(), 1);
    EXPECT_EQ(again, 0);
    XM_Cancel(again);
}

// With the libraries switched to UTF-8, what the input holds in code page 932
// reaches the book in UTF-8: cell texts, the sheet name, headings, the font.
TEST(ConversionRun, Utf8ModeHandsTheBookUtf8) {
    Scratch s;
    RecordedJobs jobs;
    ASSERT_EQ(XE_SetTextEncoding(65001), 0);
    const int rc = s.convert(sjis("売上\n品名,ANK\n"), sjis("漢字\nｶﾅ abc\n"), "CSV");
    EXPECT_EQ(XE_SetTextEncoding(932), 0);
    EXPECT_EQ(rc, 0);
    const BookLog& log = *jobs.log;
    EXPECT_EQ(log.sheetName, "売上");
    EXPECT_EQ(text(log, 0, 0), "品名");
    EXPECT_EQ(text(log, 1, 0), "漢字");
    EXPECT_EQ(text(log, 2, 0), "ｶﾅ abc");
    ASSERT_FALSE(log.fonts.empty());
    EXPECT_EQ(log.fonts[0].face, "明朝");
}
