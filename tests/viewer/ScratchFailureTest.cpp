// A scratch file that cannot grow (a full temporary folder): the rows that
// were read show, the others show empty, never the values of another row,
// and the failure is said.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "viewer/ViewerDocument.h"
#include "xlsqrb2.h"

using namespace testing_support;

namespace {

constexpr int kRows = 20000;

std::string cellText(int row, int col) { return "r" + std::to_string(row) + "c" + std::to_string(col); }

void limitFiles(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &rl);
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ScratchFailure, RowsPastAFullScratchFileShowEmptyAndTheFailureIsSaid) {
    TempDir dir;
    const std::string path = dir.path("rows.xls");
    const int h = XM_Create97(path.c_str(), 1);
    ASSERT_GE(h, 0);
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < 4; ++col) XM_WriteStr(h, 0, col, row, cellText(row, col).c_str());
    ASSERT_EQ(XM_Close(h), 0);

    uint64_t atOpen = 0;
    {
        viewer::ViewerDocument document;
        ASSERT_TRUE(document.openBook(path));
        atOpen = document.cacheBytes();
    }
    const rlim_t limit = static_cast<rlim_t>(atOpen) + 256 * 1024;

    // 1: the scratch file is full; 2: a row shows another row's text; 3: nothing was shown.
    const pid_t pid = fork();
    if (pid == 0) {
        viewer::ViewerDocument document;
        if (!document.openBook(path)) _exit(10);
        limitFiles(limit);
        document.selectSheet();
        document.getCellText(0, kRows - 1);
        int shown = 0;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < 4; ++col) {
                const std::string text = document.getCellText(col, row).text;
                if (!text.empty() && text != cellText(row, col)) _exit(2);
                if (!text.empty()) ++shown;
            }
        if (shown == 0) _exit(3);
        _exit(document.scratchFailed() ? 1 : 0);
    }
    EXPECT_EQ(waitFor(pid), 1);

    // The program says so and fails. A screen far down decodes only the
    // rows around it, so the file is cut below even those.
    const std::string png = dir.path("out.png");
    const std::string err = dir.path("err.txt");
    const pid_t render = fork();
    if (render == 0) {
        limitFiles(static_cast<rlim_t>(atOpen) + 1024);
        if (!freopen(err.c_str(), "w", stderr)) _exit(126);
        execl(XLSRENDER_PATH, XLSRENDER_PATH, path.c_str(), "-o", png.c_str(), "--size", "200x100", "--first-row",
              std::to_string(kRows - 10).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_EQ(waitFor(render), 1);
    std::FILE* f = std::fopen(err.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buffer[512] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    EXPECT_NE(std::string(buffer, n).find("scratch"), std::string::npos) << buffer;
}
