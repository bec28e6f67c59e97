// Printing the 65536 x 16 book (some 2500 A4 pages at 600 dpi) into one PDF
// stream, as a print job would carry it: pages per second, and the resident
// memory once the first pages are out and at the end (it should stay flat).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "BenchBook.h"
#include "viewer/ViewerDocument.h"
#include "viewer/print/PrintDevice.h"
#include "viewer/print/SheetPrinter.h"

namespace {

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_PrintBookToPdf(benchmark::State& state) {
    const std::string& path = bench::bookPath("print-bench");
    for (auto _ : state) {
        viewer::ViewerDocument document;
        if (!document.openBook(path)) {
            state.SkipWithError("cannot open the bench book");
            return;
        }
        viewer::print::SilentPrintUi ui;
        viewer::print::SheetPrinter printer(ui);
        unsigned long long bytes = 0;
        long earlyKiB = 0;
        int writes = 0;
        const auto began = std::chrono::steady_clock::now();
        auto device = viewer::print::PrintDevice::pdfStream(
            [&](const unsigned char*, size_t size) {
                bytes += size;
                // Cairo writes as each page ends: look at memory once the first pages are out.
                if (++writes == 2000) earlyKiB = residentKiB();
                return true;
            },
            2100, 2970, 600, 0, 0);
        printer.printDC(document, *device);
        device->finish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime(seconds);
        state.counters["pages"] = printer.pageCounter();
        state.counters["pages_per_s"] = printer.pageCounter() / seconds;
        state.counters["pdf_MiB"] = double(bytes) / (1 << 20);
        state.counters["rss_early_MiB"] = earlyKiB / 1024.0;
        state.counters["rss_end_MiB"] = residentKiB() / 1024.0;
    }
    unlink(path.c_str());
}
BENCHMARK(BM_PrintBookToPdf)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
