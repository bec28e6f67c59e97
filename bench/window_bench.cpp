// The viewer window's painting on the 65536 x 16 book, without a display:
// the window's backing picture and scrolling (ViewCanvas) driven as the
// window drives them. One full screen at the top, one after jumping to the
// last row, and 200 consecutive one-row scrolls, each moving the pixels and
// painting the uncovered strip; the median scroll should stay well inside
// a 60 Hz frame (under 8 ms).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "viewer/ViewerDocument.h"
#include "viewer/render/SheetView.h"
#include "viewer/window/ViewCanvas.h"
#include "BenchBook.h"
#include "xlsqrb2.h"

namespace {

using bench::kCols;
using bench::kRows;
constexpr int kWidth = 1024, kHeight = 768, kBar = 16;

const std::string& bookPath() { return bench::bookPath("xls-window-bench"); }

// A document, a view set up as a window sets it up, and its canvas.
struct Screen {
    viewer::ViewerDocument document;
    std::unique_ptr<viewer::SheetView> view;
    viewer::window::ViewCanvas canvas;

    bool open() {
        if (!document.openBook(bookPath())) return false;
        view = std::make_unique<viewer::SheetView>(document);
        view->setResolution(viewer::window::ViewCanvas::kDpi);
        auto& hooks = view->windowHooks();
        hooks.hasWindow = true;
        hooks.scrollBarThickness = kBar;
        hooks.laidOut = [this] { canvas.invalidate(view->viewRect()); };
        hooks.invalidate = [this](const viewer::Rect& area) { canvas.noteInterrupted(area); };
        canvas.resize(kWidth, kHeight);
        view->setViewRect({0, 0, kWidth, kHeight});
        view->layout(100);
        return true;
    }
    // Paints until nothing is left (a widened row-number band paints again).
    void paint() {
        for (int i = 0; i < 4 && canvas.invalidArea().height() > 0; ++i) canvas.paint(*view, {});
    }
    void scroll(bool vertical, int code) {
        const int first = vertical ? view->firstRow() : view->firstColumn();
        const int next = viewer::window::scrollTarget(*view, vertical, code, 0);
        if (next == first) return;
        if (vertical)
            view->setFirstCell(view->firstColumn(), next);
        else
            view->setFirstCell(next, view->firstRow());
        canvas.scrolled(*view, vertical, first);
        paint();
    }
};

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_WindowFirstScreen(benchmark::State& state) {
    bookPath();
    for (auto _ : state) {
        Screen screen;
        if (!screen.open()) {
            state.SkipWithError("the book cannot be opened");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        screen.paint();
        state.SetIterationTime(millisecondsSince(start) / 1000);
    }
}

void BM_WindowJumpToLastRow(benchmark::State& state) {
    bookPath();
    for (auto _ : state) {
        Screen screen;
        if (!screen.open()) {
            state.SkipWithError("the book cannot be opened");
            return;
        }
        screen.paint();
        const auto start = std::chrono::steady_clock::now();
        screen.scroll(true, 7);
        state.SetIterationTime(millisecondsSince(start) / 1000);
    }
}

// 200 one-row scrolls down from the top; the median of one scroll is the counter.
void BM_WindowScrollOneRow(benchmark::State& state) {
    bookPath();
    std::vector<double> times;
    for (auto _ : state) {
        Screen screen;
        if (!screen.open()) {
            state.SkipWithError("the book cannot be opened");
            return;
        }
        screen.paint();
        double total = 0;
        for (int i = 0; i < 200; ++i) {
            const auto start = std::chrono::steady_clock::now();
            screen.scroll(true, 1);
            const double ms = millisecondsSince(start);
            times.push_back(ms);
            total += ms;
        }
        state.SetIterationTime(total / 1000);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p95_ms"] = times[times.size() * 95 / 100];
    }
}

}  // namespace

BENCHMARK(BM_WindowFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WindowJumpToLastRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WindowScrollOneRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(bookPath().c_str());
    return 0;
}
