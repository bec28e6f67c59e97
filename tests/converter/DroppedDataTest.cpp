// A job never reports success when values were dropped or moved to other
// columns, nor when its workbook could not be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "ConverterSupport.h"
#include "converter/JobRunner.h"
#include "converter/ResultCodes.h"

using namespace converter_testing;

namespace {

std::string manyFields(int count) {
    std::string fields = "S\n";
    for (int i = 0; i < count; ++i) fields += "F" + std::to_string(i) + ",ANK\n";
    return fields;
}

// The comma goes before each value but the first, so a line of 300 values has 299 commas and no
// empty value at its end.
std::string manyValues(int count) {
    std::string line;
    for (int i = 0; i < count; ++i) line += (i ? "," : "") + std::to_string(i);
    return line + "\n";
}

}  // namespace

TEST(DroppedData, JobsThatDropOrMoveValuesSaySoWithTheLine) {
    struct Case {
        const char* name;
        std::string fields, input;
        int result;
        int rows;            // rows written, -1 when not checked
        const char* line;    // in the closing message, null when none
    };
    const std::string two = "S\nA,ANK\nB,ANK\n";
    // The NUL case passes its length, 9, because a plain literal would end at the NUL and the job
    // would see only "a,b". Lines of the input are counted from 1 here.
    const Case cases[] = {
        {"lines that fit", two, "a,b\nc,d\n", 0, 2, nullptr},
        {"a short last line keeps its columns", two, "a,b\nc", 0, 2, nullptr},
        {"an end-of-file mark at the end", two, "a,b\r\n\x1a", 0, 1, nullptr},
        {"a value too many", two, "a,b\nc,d,e\nf,g\n", 145, -1, "(Line:2)"},
        {"a value too few", two, "a\nb,c\n", 145, -1, "(Line:1)"},
        {"a tab ends the data early", two, "a,b\nc,d\te,f\ng,h\n", 146, 2, "(Line:2)"},
        {"a NUL ends the data early", two, std::string("a,b\n\0c,d\n", 9), 146, 1, "(Line:2)"},
        {"300 fields", manyFields(300), manyValues(300), 133, -1, "(Line:257)"},
        {"256 fields fit", manyFields(256), manyValues(256), 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        RecordedJobs jobs;
        CapturedMessages captured;
        writeFile(s.path("f.fld"), c.fields);
        writeFile(s.path("in.csv"), c.input);
        EXPECT_EQ(tmo::runJob({"IF" + s.path("in.csv"), "OF" + s.path("o.xls"), "FF" + s.path("f.fld"), "CSV"}),
                  c.result);
        if (c.rows >= 0) {
            EXPECT_EQ(tmo::rowsWritten(), c.rows);
        }
        // Must stay an ASSERT: back() on an empty vector is undefined.
        ASSERT_FALSE(captured.messages.empty());
        const std::string& text = captured.messages.back().text;
        if (c.line)
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        else
            EXPECT_NE(text.find("正常"), std::string::npos) << text;
    }
}

TEST(DroppedData, OffsetsBeyondTheRecordAreRefusedWithoutOverflow) {
    Scratch s;
    RecordedJobs jobs;
    // With a length of 5, the first offset overflows an int when the two are added, the second
    // gives 2147483645 and still fits, and 11 lies just past the record of 10 bytes.
    for (const char* offset : {"2147483647", "2147483640", "11"}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(s.convert(std::string("S,P10\nA,ANK,,,5,,") + offset + "\n", "abcdefghij", "DAT NOMSG"), 132);
    }
    // Offset 5 plus length 5 ends exactly at byte 10, the last place allowed.
    EXPECT_EQ(s.convert("S,P10\nA,ANK,,,5,,5\n", "abcdefghij", "DAT NOMSG"), 0);
}

// With the real engine and a disk that fills up: the job fails and leaves no file.
TEST(DroppedData, AWorkbookThatCannotBeWrittenIsNoSuccess) {
    Scratch s;
    std::string input;
    for (int i = 0; i < 20000; ++i) input += "name" + std::to_string(i) + "," + std::to_string(i) + "\n";
    writeFile(s.path("in.csv"), input);
    writeFile(s.path("f.fld"), "S\nA,ANK\nB,NUMJ,,,8\n");
    // The size limit holds for a whole process, so the job runs in a child and the test process
    // can go on writing files. The input files are written before the limit exists.
    const pid_t pid = fork();
    if (pid == 0) {
        // By default this signal ends the process. Ignored, the write that passes 64 KiB fails
        // with an error instead, which the job can turn into its result code.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &rl);
        // _exit hands the result to the parent without running the exit handlers or flushing the
        // output buffers copied from the parent. An exit status keeps 8 bits, enough for 144.
        _exit(tmo::runJob({"IF" + s.path("in.csv"), "OF" + s.path("out.xls"), "FF" + s.path("f.fld"), "CSV",
                           "NOMSG"}));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 144);
    EXPECT_FALSE(std::filesystem::exists(s.path("out.xls")));
    EXPECT_EQ(tmo::errorText(144), "Ｅｘｃｅｌファイルが書き込めません");
}
