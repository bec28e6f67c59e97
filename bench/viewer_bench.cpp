// Viewing a large sheet: the 65536 x 16 book of the writer benchmark opened
// in the viewer, its first screen drawn, then the screen at the last row
// (which decodes every row into the scratch file), against xlsdump reading
// the whole file. Each run happens in a child process so that its peak
// memory is its own; decoded cells live in the scratch file, so the peak of
// the last screen stays near that of the first.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/drawing/CairoSurface.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/SheetView.h"
#include "xlsqrb2.h"

extern char** environ;

namespace {

constexpr int kRows = 65536;
constexpr int kCols = 16;

int writeBook(const std::string& path) {
    const int h = XM_Create97(path.c_str(), 1);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            if (c % 4 == 0)
                XM_WriteStr(h, 0, c, r, ("text " + std::to_string((r * 7 + c) % 1000)).c_str());
            else
                XM_WriteDouble(h, 0, c, r, r * 0.5 + c);
        }
    return XM_Close(h) == 0 ? 0 : 1;
}

// Written by a child, so that the children that time reading inherit no memory of it.
const std::string& bookPath() {
    static const std::string path = [] {
        std::string p = "/tmp/xls-view-bench-" + std::to_string(getpid()) + ".xls";
        const pid_t pid = fork();
        if (pid == 0) _exit(writeBook(p));
        int status = 0;
        waitpid(pid, &status, 0);
        return p;
    }();
    return path;
}

// Draws the screen whose first row is firstRow; 0 on success.
int drawScreen(int firstRow) {
    viewer::ViewerDocument document;
    if (!document.openBook(bookPath())) return 1;
    auto surface = platform::drawing::CairoSurface::createImage(1280, 1024);
    if (!surface) return 1;
    viewer::SheetView view(document);
    view.setViewRect({0, 0, 1280, 1024});
    view.setFirstCell(0, firstRow);
    view.layout(100);
    view.paintWhole(*surface);
    return 0;
}

int runXlsdump() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string program = XLSDUMP_PATH;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(bookPath().c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Times body in a child process and reports the child's peak memory.
void inChild(benchmark::State& state, const std::function<int()>& body) {
    bookPath();
    long peakKb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) _exit(body());
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the child failed");
        peakKb = usage.ru_maxrss;
    }
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1e3;
}

void BM_DrawFirstScreen(benchmark::State& state) {
    inChild(state, [] { return drawScreen(0); });
}
void BM_DrawLastScreen(benchmark::State& state) {
    inChild(state, [] { return drawScreen(kRows - 50); });
}
void BM_XlsdumpWholeFile(benchmark::State& state) {
    inChild(state, runXlsdump);
}

BENCHMARK(BM_DrawFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawLastScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XlsdumpWholeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(bookPath().c_str());
    return 0;
}
