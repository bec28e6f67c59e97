// Writing a large sheet: 65536 rows x 16 columns, every fourth column text
// (1000 distinct texts), the rest numbers, in a BIFF8 book. Each run happens
// in a child process so that its peak memory can be measured on its own.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "xlsqrb2.h"

namespace {

constexpr int kRows = 65536;
constexpr int kCols = 16;

// Built on the first call. Only writeBook's cells ask for it and that runs in the child, so each
// run builds the 1000 strings anew, inside its measured time and memory.
const std::vector<std::string>& texts() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> v;
        for (int i = 0; i < 1000; ++i) v.push_back("text " + std::to_string(i));
        return v;
    }();
    return t;
}

// The value depends on row and column alone, so both writing orders give the same cells: row 200,
// column 4 is "text 404" (1404 % 1000), and row 3, column 2 is 3.5.
void writeCell(int h, int col, int row) {
    if (col % 4 == 0)
        XM_WriteStr(h, 0, col, row, texts()[static_cast<size_t>(row * 7 + col) % 1000].c_str());
    else
        XM_WriteDouble(h, 0, col, row, row * 0.5 + col);
}

// The result is the child's exit status: 0 once the book is closed without error, otherwise 1.
int writeBook(const char* path, bool byColumn) {
    int h = XM_Create97(path, 1);
    if (h < 0) return 1;
    if (byColumn) {
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r) writeCell(h, c, r);
    } else {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) writeCell(h, c, r);
    }
    return XM_Close(h) == 0 ? 0 : 1;
}

void runInChild(benchmark::State& state, bool byColumn) {
    std::string path = "/tmp/xls-bench-" + std::to_string(getpid()) + ".xls";
    long peakKb = 0;
    off_t size = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        // _exit leaves without running the exit handlers or flushing the stdio buffers inherited
        // from the parent.
        if (pid == 0) _exit(writeBook(path.c_str(), byColumn));
        int status = 0;
        struct rusage usage {};
        // wait4 gives the usage of this one child, so an earlier run's higher peak cannot carry
        // over. The time taken below includes the fork and the wait.
        wait4(pid, &status, 0, &usage);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("writing failed");
        peakKb = usage.ru_maxrss;
        struct stat st {};
        stat(path.c_str(), &st);
        size = st.st_size;
    }
    unlink(path.c_str());
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peakKb) / 1e3;
    // ru_maxrss is in KiB, hence the 1024 to compare bytes with bytes; an empty file gives 0
    // instead of a division by zero.
    state.counters["peak_per_file"] = size ? static_cast<double>(peakKb) * 1024 / static_cast<double>(size) : 0;
    // The total over all iterations, 1048576 cells each, which kIsRate divides by the manually set
    // time.
    state.counters["cells_per_s"] =
        benchmark::Counter(static_cast<double>(kRows) * kCols * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_WriteRowByRow(benchmark::State& state) { runInChild(state, false); }
void BM_WriteColumnByColumn(benchmark::State& state) { runInChild(state, true); }

BENCHMARK(BM_WriteRowByRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteColumnByColumn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
