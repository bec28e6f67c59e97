// Option strings, the put functions and _ConvStart, the job runner's flags,
// result texts and closing messages.
#include <gtest/gtest.h>

#include <cstring>

#include "ConverterSupport.h"
#include "converter/ConversionJob.h"
#include "converter/JobRunner.h"
#include "converter/PendingSettings.h"
#include "converter/ResultCodes.h"
#include "xlstmo2.h"

using namespace converter_testing;
using tmo::FileKind;

namespace {

std::vector<std::string> split(const std::string& s) { return tmo::splitOptionWords(s); }

// What parsing must yield for one option string, and in valid what validate then returns. The
// cases fill the members by position, so a change of order here must be made in every case;
// neighbours of the same type would swap without a compiler error.
struct OptionCase {
    const char* options;
    const char* input;
    const char* output;
    const char* fieldFile;
    FileKind kind;
    bool ebcdic;
    int kanji;
    bool biff8;
    bool message;
    int valid;
};

}  // namespace

TEST(OptionWords, SplitsAtBlanksOutsideQuotesAndDropsTheQuotes) {
    EXPECT_EQ(split("  IFa.csv   OFb.xls "), (std::vector<std::string>{"IFa.csv", "OFb.xls"}));
    // A quote may open before the keyword or after it, with the same word as the result.
    EXPECT_EQ(split("\"IFmy file.csv\" CSV"), (std::vector<std::string>{"IFmy file.csv", "CSV"}));
    EXPECT_EQ(split("IF\"my file.csv\" CSV"), (std::vector<std::string>{"IFmy file.csv", "CSV"}));
    // A doubled quote is no escape: it closes one quoted piece and opens the next, and the pieces
    // join to ab.
    EXPECT_EQ(split("IF\"a\"\"b\""), (std::vector<std::string>{"IFab"}));
    EXPECT_EQ(split(""), std::vector<std::string>{});
    // Blanks alone give no words at all, not one empty word.
    EXPECT_EQ(split("   "), std::vector<std::string>{});
    // 表 and ソ end in 0x5C: their trail bytes stay theirs.
    const std::string name = sjis("IF表ソ.csv");
    EXPECT_EQ(split(name + " CSV"), (std::vector<std::string>{name, "CSV"}));
}

TEST(OptionWords, KeywordsMatchInAnyCaseAndNamesKeepTheirs) {
    // The first setting wins: of IFa and IFz the a stays, and of CSV and DAT the one written
    // first. Keywords match by their beginning, so CSVFILE counts as CSV and DATA as DAT, and
    // unknown words such as HELLO are passed over. IFOFb is an input named OFb. EBC takes all
    // digits that follow, so ebc10 gives 10, and none gives 0. A bare IF leaves the name empty and
    // fails like a missing one.
    const OptionCase cases[] = {
        {"IFa.csv OFb.xls FFc.fld CSV", "a.csv", "b.xls", "c.fld", FileKind::Csv, false, 0, true, true, 0},
        {"ifData.CSV ofOut.Xls ffF.Fld csv", "Data.CSV", "Out.Xls", "F.Fld", FileKind::Csv, false, 0, true, true, 0},
        {"IFa OFb FFc CSV DAT", "a", "b", "c", FileKind::Csv, false, 0, true, true, 0},
        {"IFa OFb FFc DAT CSV", "a", "b", "c", FileKind::Fixed, false, 0, true, true, 0},
        {"IFa OFb FFc CSV EBC3", "a", "b", "c", FileKind::Csv, true, 3, true, true, tmo::kConflictingOptions},
        {"IFa OFb FFc DAT EBC3", "a", "b", "c", FileKind::Fixed, true, 3, true, true, 0},
        {"IFa OFb FFc DAT ebc10", "a", "b", "c", FileKind::Fixed, true, 10, true, true, 0},
        {"IFa OFb FFc DAT EBC", "a", "b", "c", FileKind::Fixed, true, 0, true, true, 0},
        {"IFa OFb FFc EBC3", "a", "b", "c", FileKind::None, true, 3, true, true, tmo::kNoFileKind},
        {"IFa OFb FFc", "a", "b", "c", FileKind::None, false, 0, true, true, tmo::kNoFileKind},
        {"OFb FFc CSV", "", "b", "c", FileKind::Csv, false, 0, true, true, tmo::kNoInputName},
        {"IF OFb FFc CSV", "", "b", "c", FileKind::Csv, false, 0, true, true, tmo::kNoInputName},
        {"IFa FFc CSV", "a", "", "c", FileKind::Csv, false, 0, true, true, tmo::kNoOutputName},
        {"IFa OFb CSV", "a", "b", "", FileKind::Csv, false, 0, true, true, tmo::kBadFieldFile},
        {"IFa IFz OFb OFy FFc FFx CSV", "a", "b", "c", FileKind::Csv, false, 0, true, true, 0},
        {"IFa OFb FFc CSVFILE", "a", "b", "c", FileKind::Csv, false, 0, true, true, 0},
        {"IFa OFb FFc HELLO DATA", "a", "b", "c", FileKind::Fixed, false, 0, true, true, 0},
        {"IFa OFb FFc CSV E95", "a", "b", "c", FileKind::Csv, false, 0, false, true, 0},
        {"IFa OFb FFc CSV nomsg", "a", "b", "c", FileKind::Csv, false, 0, true, false, 0},
        {"IFOFb OFb FFc CSV", "OFb", "b", "c", FileKind::Csv, false, 0, true, true, 0},
        {"\"IFmy data.csv\" \"OFmy book.xls\" FFc CSV", "my data.csv", "my book.xls", "c", FileKind::Csv, false, 0, true,
         true, 0},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.options);
        // Parsing itself reports no error: incomplete words still give a job, and validate judges
        // it afterwards. That is why the failing cases check every member too.
        const tmo::ConversionJob job = tmo::parseOptionWords(split(c.options));
        EXPECT_EQ(job.inputName, c.input);
        EXPECT_EQ(job.outputName, c.output);
        EXPECT_EQ(job.fieldFileName, c.fieldFile);
        EXPECT_EQ(job.fileKind, c.kind);
        EXPECT_EQ(job.ebcdic, c.ebcdic);
        EXPECT_EQ(job.kanjiCode, c.kanji);
        EXPECT_EQ(job.biff8, c.biff8);
        EXPECT_EQ(job.showMessage, c.message);
        EXPECT_EQ(tmo::validate(job), c.valid);
    }
}

TEST(OptionWords, ValidationFailuresAreTheJobsResult) {
    CapturedMessages captured;
    // The options fail because no input is named, yet NOMSG from the same string is already
    // obeyed.
    EXPECT_EQ(__EXCEL_Conv("OFb FFc CSV NOMSG"), 111);
    EXPECT_TRUE(captured.messages.empty());
    EXPECT_EQ(__EXCEL_Conv("IFa OFb FFc CSV EBC3"), 115);
    ASSERT_EQ(captured.messages.size(), 1u);
    EXPECT_EQ(captured.messages[0].text, "[115]引数に矛盾があります\n");
    EXPECT_EQ(captured.messages[0].caption, "EXCEL Transmo");
    // A null string gives the same result as options that name no input.
    EXPECT_EQ(__EXCEL_Conv(nullptr), 111);
}

TEST(PendingSettings, StartBuildsTheOptionStringWithQuotedNames) {
    tmo::PendingSettings s;
    s.inputName = "in put.dat";
    s.outputName = "out.xls";
    s.fieldFileName = "f.fld";
    // Data kind 2 adds DAT and the EBC word with the kanji code. End message 0 adds NOMSG, and
    // version 97 adds no word.
    s.dataKind = 2;
    s.kanjiCode = 3;
    s.endMessage = 0;
    s.version = 97;
    EXPECT_EQ(tmo::buildOptionString(s), "IF\"in put.dat\" OF\"out.xls\" FF\"f.fld\" DAT EBC3 NOMSG ");
    // With kind 1 the kanji code is still 3 but no EBC word appears: only kind 2 uses it.
    s.dataKind = 1;
    s.endMessage = 1;
    s.version = 95;
    EXPECT_EQ(tmo::buildOptionString(s), "IF\"in put.dat\" OF\"out.xls\" FF\"f.fld\" DAT E95 ");
    s.dataKind = 0;
    // A name that is not set leaves its whole word out; there is no IF with empty quotes.
    s.inputName.reset();
    EXPECT_EQ(tmo::buildOptionString(s), "OF\"out.xls\" FF\"f.fld\" CSV E95 ");

    // Taking the string empties the three names, while version and end message stay for the next
    // start.
    const tmo::ConversionJob job = tmo::parseOptionWords(split(tmo::takeOptionString(s)));
    EXPECT_EQ(job.outputName, "out.xls");
    EXPECT_FALSE(s.outputName || s.fieldFileName || s.inputName);
    EXPECT_EQ(s.version, 95);
    EXPECT_EQ(s.endMessage, 1);
}

TEST(PendingSettings, StartUsesUpTheNamesAndTheDataKind) {
    Scratch scratch;
    CapturedMessages captured;
    writeFile(scratch.path("f.fld"), "S\nA,ANK\n");
    writeFile(scratch.path("my input.csv"), "x\ny\n");
    // These settings belong to the process and outlast a test, so each one the job depends on is
    // set here first.
    _ConvPutEndMessage(0);
    _ConvPutExcelVer(97);
    _ConvPutData(0);
    _ConvPutKanji(0);
    _ConvPutOldName(scratch.path("my input.csv").c_str());
    _ConvPutXlsName(scratch.path("my book.xls").c_str());
    _ConvPutFieldName(scratch.path("f.fld").c_str());
    int result = -1;
    // The return value says only whether the job succeeded, 1 or 0; the result code comes back
    // through the pointer.
    EXPECT_EQ(_ConvStart(&result), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(_ConvGetCnt(), 2);
    EXPECT_FALSE(readFile(scratch.path("my book.xls")).empty());

    // The names were used up: the second start has none.
    EXPECT_EQ(_ConvStart(&result), 0);
    EXPECT_EQ(result, 111);
    EXPECT_TRUE(captured.messages.empty());  // end message 0 still applies
    int count = -1;
    _ConvGetCount(&count);
    EXPECT_EQ(count, 2);  // a job that failed early leaves the count of the one before

    _ConvPutEndMessage(1);
    // The names are still missing, so this start fails with 111 like the one before, but now the
    // message is shown.
    EXPECT_EQ(_ConvStart(&result), 0);
    ASSERT_EQ(captured.messages.size(), 1u);
    EXPECT_EQ(captured.messages[0].text, "[111]入力ﾌｧｲﾙの指定に誤りがあります\n");
    EXPECT_EQ(captured.messages[0].icon, tmo::MessageIcon::Warning);
    // Silences the messages again, for the next call and for later tests, since the setting stays.
    // The null pointer then shows that a caller may ignore the result code.
    _ConvPutEndMessage(0);
    EXPECT_EQ(_ConvStart(nullptr), 0);
}

TEST(PendingSettings, DataKindTwoIsFixedLengthWithEbcdic) {
    Scratch scratch;
    CapturedMessages captured;
    writeFile(scratch.path("f.fld"), "S,4\nA,ANK,,,4\n");
    // One record of 4 bytes, as the field file says, with no line end: records are divided by
    // length alone.
    writeFile(scratch.path("in.dat"), "\xC1\xC2\xC3\x40");
    _ConvPutEndMessage(0);
    _ConvPutExcelVer(95);
    _ConvPutData(2);
    _ConvPutKanji(0);
    _ConvPutOldName(scratch.path("in.dat").c_str());
    _ConvPutXlsName(scratch.path("o.xls").c_str());
    _ConvPutFieldName(scratch.path("f.fld").c_str());
    int result = -1;
    EXPECT_EQ(_ConvStart(&result), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(_ConvGetCnt(), 1);
    // Version 95 would otherwise remain in force for the jobs of later tests.
    _ConvPutExcelVer(97);
}

TEST(ResultTexts, ErrorMessageOfTheLastResult) {
    char buffer[128];
    tmo::setLastResult(0);
    // The filling shows whether the function writes at all: without a terminator from it the
    // buffer would not compare as empty.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(_ConvGetErrorMessage(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    // These texts differ from the closing messages for the same codes, which use half-width
    // letters and add the code in front. 142 and 143 share one text, and an unknown code such as
    // 77 is named in its text.
    const std::pair<int, const char*> texts[] = {
        {10, "Ｅｘｃｅｌ最大行まで変換しました"},
        {100, "現在他で変換中の為、実行できません"},
        {101, "メモリ不足です"},
        {102, "初期化用ファイルがありません"},
        {111, "入力ファイルの指定に誤りがあります"},
        {112, "出力ファイルの指定に誤りがあります"},
        {113, "フィールドファイルの指定に誤りがあります"},
        {114, "ファイル種別の指定がありません"},
        {115, "引数に矛盾があります"},
        {121, "入力ファイルが読み込めません"},
        {122, "入力ファイルにデータがありません"},
        {131, "フィールドファイルが読み込めません"},
        {132, "フィールドファイルのレコード長が不正です"},
        {133, "フィールドファイルの書式が間違っています"},
        {134, "ＣＳＶ変換では使用できない属性です"},
        {141, "ＣＳＶの項目の長さが限界をこえました"},
        {142, "Ｅｘｃｅｌファイルが作成できません"},
        {143, "Ｅｘｃｅｌファイルが作成できません"},
        {77, "存在しないエラーです(77)"},
    };
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE(code);
        // The result is planted directly, so every code can be checked without running a job that
        // fails in that way.
        tmo::setLastResult(code);
        int no = 0;
        EXPECT_EQ(_ConvGetErrorNo(&no), 1);
        EXPECT_EQ(no, code);
        EXPECT_EQ(_ConvGetErrorMessage(buffer, sizeof buffer), 1);
        EXPECT_EQ(std::string(buffer), sjis(text));
    }

    // A short buffer gets a terminated text cut between characters.
    tmo::setLastResult(101);  // メモリ不足です: 7 double-byte characters
    // Of 6 bytes one is for the terminator. The remaining 5 hold two double-byte characters, and
    // the fifth byte stays unused because it would split the third.
    EXPECT_EQ(_ConvGetErrorMessage(buffer, 6), 1);
    EXPECT_EQ(std::string(buffer), sjis("メモ"));
    // One byte has room for the terminator only, and the call still reports 1 because there is an
    // error to tell.
    EXPECT_EQ(_ConvGetErrorMessage(buffer, 1), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(_ConvGetErrorMessage(nullptr, 10), 1);
    EXPECT_EQ(_ConvGetErrorNo(nullptr), 1);
    EXPECT_EQ(_ConvGetCount(nullptr), 1);
    // The last result is shared by the whole process, so it is put back to success.
    tmo::setLastResult(0);
}

TEST(ResultTexts, ClosingMessages) {
    // Results 0 and 10 show the row count and no icon; 133 and 134 show the line, even when it is
    // 0, and end without a line break. A code without its own text, such as 999, keeps its number
    // before a general one.
    struct Case {
        int result, rows, line;
        const char* text;
        tmo::MessageIcon icon;
    } cases[] = {
        {0, 12, 0, "正常に処理を終了しました[12件]\n", tmo::MessageIcon::None},
        {10, 16383, 0, "EXCEL最大行まで変換しました[16383件]\n", tmo::MessageIcon::None},
        {133, 0, 3, "[133]ﾌｨｰﾙﾄﾞﾌｧｲﾙの書式が間違っています(Line:3)", tmo::MessageIcon::Warning},
        {134, 0, 0, "[134]CSV変換では使用出来ない変換属性です(Line:0)", tmo::MessageIcon::Warning},
        {100, 0, 0, "[100]現在 他で変換中の為、実行出来ません\n", tmo::MessageIcon::Warning},
        {141, 0, 0, "[141]項目の長さが限界を越えました\n", tmo::MessageIcon::Warning},
        {142, 0, 0, "[142]EXCELﾌｧｲﾙを作成出来ません。\n", tmo::MessageIcon::Warning},
        {999, 0, 0, "[999]その他のエラー\n", tmo::MessageIcon::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        const tmo::ClosingMessage m = tmo::closingMessage(c.result, c.rows, c.line);
        EXPECT_EQ(m.caption, "EXCEL Transmo");
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.icon, c.icon);
    }
}

TEST(JobRunner, ASecondJobWhileOneRunsIsRefused) {
    Scratch scratch;
    CapturedMessages captured;
    RecordedJobs recorded;
    writeFile(scratch.path("f.fld"), "S\nA,ANK\n");
    writeFile(scratch.path("in.csv"), "x\n");
    const std::vector<std::string> outer = {"IF" + scratch.path("in.csv"), "OF" + scratch.path("o.xls"),
                                            "FF" + scratch.path("f.fld"), "CSV"};
    // The inner job starts while the outer one creates its workbook.
    int inner = -1;
    // The factory is called in the middle of the outer job, which gives a second job on the same
    // thread without any timing. It captures inner and recorded by reference, so both must live as
    // long as jobs can call it.
    tmo::setOutputBookFactory([&] {
        inner = tmo::runOptionString("IFx OFy FFz CSV");
        // The refusal is recorded as the last result at this moment; the outer job overwrites it
        // with its own 0 when it ends.
        EXPECT_EQ(tmo::lastResult(), 100);
        return std::unique_ptr<tmo::OutputBook>(std::make_unique<RecordingBook>(recorded.log));
    });
    EXPECT_EQ(tmo::runJob(outer), 0);
    EXPECT_EQ(inner, 100);
    EXPECT_EQ(tmo::lastResult(), 0);
    // The refusal shows its message under the running job's flag; then the outer job's own.
    ASSERT_EQ(captured.messages.size(), 2u);
    EXPECT_EQ(captured.messages[0].text, "[100]現在 他で変換中の為、実行出来ません\n");
    EXPECT_EQ(captured.messages[1].text, "正常に処理を終了しました[1件]\n");

    // With NOMSG on the running job the refusal is silent.
    captured.messages.clear();
    std::vector<std::string> quiet = outer;
    quiet.push_back("NOMSG");
    // The factory is still installed, so this run starts an inner job as well. The refused job has
    // no NOMSG of its own, so the silence comes from the running one.
    EXPECT_EQ(tmo::runJob(quiet), 0);
    EXPECT_TRUE(captured.messages.empty());
}

TEST(JobRunner, TheClosingMessageCanStartNoSecondJob) {
    Scratch scratch;
    RecordedJobs recorded;
    struct Reentering final : tmo::MessagePresenter {
        int inner = -1;
        int shown = 0;
        void show(const tmo::ClosingMessage&) override {
            // The refused job shows a message too and so comes back into this function. Starting a
            // job only on the first call keeps that from repeating without end.
            if (++shown == 1) inner = __EXCEL_Conv("IFx OFy FFz CSV");
        }
    } presenter;
    tmo::setMessagePresenter(&presenter);
    writeFile(scratch.path("f.fld"), "S\nA,ANK\n");
    writeFile(scratch.path("in.csv"), "x\n");
    const int result = tmo::runJob({"IF" + scratch.path("in.csv"), "OF" + scratch.path("o.xls"),
                                    "FF" + scratch.path("f.fld"), "CSV"});
    // The presenter is a local object, so it must be taken out before the test returns, or later
    // messages would go to a destroyed object.
    tmo::setMessagePresenter(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(presenter.inner, 100);
    // One message is the finished job's own, the other the refusal raised from inside it.
    EXPECT_EQ(presenter.shown, 2);
    // The refusal in between does not remain as the last result: the finished job's 0 stands. The
    // 131 below shows that a new job is accepted again, since it gets as far as its field file.
    EXPECT_EQ(tmo::lastResult(), 0);
    // Free again afterwards.
    EXPECT_EQ(__EXCEL_Conv("IFx OFy FFz CSV NOMSG"), 131);
}
