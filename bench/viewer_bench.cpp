// Viewing a large sheet: the 65536 x 16 book of the writer benchmark opened
// in the viewer, its first screen drawn, then the screen at the last row
// (which decodes only the row blocks it shows), against xlsdump reading
// the whole file. Each run happens in a child process so that its peak
// memory is its own. The far scroll over a run of filler records goes
// through a book whose row blocks the filler has moved: the viewer reads it
// in file order, every row into the scratch file, so its peak stays near
// that of the first screen.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/CompoundStorage.h"
#include "platform/drawing/CairoSurface.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/SheetView.h"
#include "BenchBook.h"
#include "xlsqrb2.h"


namespace {

using bench::kCols;
using bench::kRows;
const std::string& bookPath() { return bench::bookPath("xls-view-bench"); }

// A book with A1, A65536 and a run of `filler` records that mean nothing
// between them: the far scroll must pass over the run once, not once per row.
int writeFarBook(const std::string& path, int filler) {
    const std::string plain = path + ".plain";
    const int h = XM_Create97(plain.c_str(), 1);
    XM_WriteDouble(h, 0, 0, 0, 1.5);
    XM_WriteDouble(h, 0, 0, kRows - 1, 2.5);
    if (XM_Close(h) != 0) return 1;
    auto reader = platform::CompoundReader::open(plain);
    auto stream = reader ? reader->openStream("Workbook") : nullptr;
    if (!stream) return 1;
    std::vector<uint8_t> bytes(stream->size());
    stream->readAt(0, bytes.data(), bytes.size());
    unlink(plain.c_str());
    // The last cell's record: NUMBER or RK of row 65535.
    size_t at = 0;
    for (size_t p = 0; p + 6 <= bytes.size(); p += 4u + (bytes[p + 2] | bytes[p + 3] << 8)) {
        const int opcode = bytes[p] | bytes[p + 1] << 8;
        const int row = bytes[p + 4] | bytes[p + 5] << 8;
        if ((opcode == 0x0203 || opcode == 0x027E) && row == kRows - 1) at = p;
    }
    if (at == 0) return 1;
    std::vector<uint8_t> run;
    for (int i = 0; i < filler; ++i) run.insert(run.end(), {0x34, 0x12, 0x04, 0x00, 0, 0, 0, 0});
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
    auto writer = platform::CompoundWriter::create(
        path, platform::classIdFromText("{00020820-0000-0000-C000-000000000046}"), "Workbook");
    if (!writer || writer->stream().writeAt(0, bytes.data(), bytes.size()) != bytes.size()) return 1;
    return writer->commit() ? 0 : 1;
}

std::map<int, std::string> farBooks;  // filler count -> path

const std::string& farBookPath(int filler) {
    auto [it, added] = farBooks.emplace(filler, "");
    if (added) {
        it->second = "/tmp/xls-far-bench-" + std::to_string(getpid()) + "-" + std::to_string(filler) + ".xls";
        const pid_t pid = fork();
        if (pid == 0) _exit(writeFarBook(it->second, filler));
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return it->second;
}

// Draws the screen whose first row is firstRow; 0 on success.
int drawScreen(int firstRow, const std::string& path = bookPath()) {
    viewer::ViewerDocument document;
    if (!document.openBook(path)) return 1;
    auto surface = platform::drawing::CairoSurface::createImage(1280, 1024);
    if (!surface) return 1;
    viewer::SheetView view(document);
    view.setViewRect({0, 0, 1280, 1024});
    view.setFirstCell(0, firstRow);
    view.layout(100);
    view.paintWhole(*surface);
    return 0;
}

int runXlsdump() { return bench::runQuietly({XLSDUMP_PATH, bookPath()}); }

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

// Time linear in the file size: twice the records, twice the time.
void BM_FarScrollOverARunOfRecords(benchmark::State& state) {
    const std::string& path = farBookPath(static_cast<int>(state.range(0)));
    inChild(state, [&] { return drawScreen(kRows - 50, path); });
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e3;
}

BENCHMARK(BM_FarScrollOverARunOfRecords)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_DrawFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawLastScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XlsdumpWholeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(bookPath().c_str());
    for (const auto& [filler, path] : farBooks) unlink(path.c_str());
    return 0;
}
