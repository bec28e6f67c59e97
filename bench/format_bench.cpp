// xlsdump with and without --formatted on the 65536 x 16 book of the writer
// benchmark, its number columns carrying number formats (thousands, percent,
// dates, scientific, General). The formatted dump should stay within 1.5x of
// the plain one: compare the two timings. With XLS_FORMAT_BENCH_BOOK set the
// book is written to that path and kept, for counting instructions under
// callgrind: valgrind --tool=callgrind xlsdump [--formatted] BOOK.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchBook.h"
#include "xlsqrb2.h"


namespace {

constexpr int kRows = 65536;
constexpr int kCols = 16;

const std::string& bookPath() {
    static const std::string path = [] {
        const char* kept = std::getenv("XLS_FORMAT_BENCH_BOOK");
        std::string p = kept && *kept ? kept : "/tmp/xls-format-bench-" + std::to_string(getpid()) + ".xls";
        int h = XM_Create97(p.c_str(), 1);
        const char* formats[] = {"#,##0.00", "0.0%", "yyyy/m/d", "0.00E+00", "General", "[Red]#,##0;-#,##0"};
        std::vector<int> xfs;
        for (const char* f : formats) xfs.push_back(XM_GetAttrNo(h, -1, -1, 0, 0, XM_FmtNo(h, f)));
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                if (c % 4 == 0)
                    XM_WriteStr(h, 0, c, r, ("text " + std::to_string((r * 7 + c) % 1000)).c_str());
                else
                    XM_WriteDouble2(h, 0, c, r, r * 0.5 + c, xfs[static_cast<size_t>(c) % xfs.size()]);
            }
        if (XM_Close(h) != 0) std::fprintf(stderr, "format_bench: the book could not be written\n");
        return p;
    }();
    return path;
}

int runXlsdump(bool formatted) {
    std::vector<std::string> argv{XLSDUMP_PATH};
    if (formatted) argv.push_back("--formatted");
    argv.push_back(bookPath());
    return bench::runQuietly(argv);
}

void BM_DumpPlain(benchmark::State& state) {
    bookPath();
    for (auto _ : state)
        if (runXlsdump(false) != 0) state.SkipWithError("xlsdump failed");
}

void BM_DumpFormatted(benchmark::State& state) {
    bookPath();
    for (auto _ : state)
        if (runXlsdump(true) != 0) state.SkipWithError("xlsdump --formatted failed");
}

BENCHMARK(BM_DumpPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DumpFormatted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const char* kept = std::getenv("XLS_FORMAT_BENCH_BOOK");
    if (!kept || !*kept) std::remove(bookPath().c_str());
    return 0;
}
