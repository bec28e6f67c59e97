// Four threads each write their own book at once, built with
// ThreadSanitizer: the process-wide call lock must keep the engine's shared
// state (the book table above all) from races, and every book must come out
// whole, as xlrd reads it. First the lock alone: a thread holds it by bias,
// others arrive while it runs and take it from it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/CallLock.h"
#include "xlsqrb2.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRows = 1500;

bool writeBook(const std::string& path, int n) {
    const int h = XM_Create97(path.c_str(), 2);
    if (h < 0) return false;
    bool ok = true;
    for (int row = 0; row < kRows; ++row) {
        ok = XM_WriteDouble(h, 0, 0, row, n * 100000.0 + row) == 0 && ok;
        const std::string text = "t" + std::to_string(n) + "-" + std::to_string(row);
        ok = XM_WriteStr(h, 0, 1, row, text.c_str()) == 0 && ok;
    }
    ok = XM_SheetName(h, 1, ("book" + std::to_string(n)).c_str()) == 0 && ok;
    return XM_Close(h) == 0 && ok;
}

// What xlrd finds: rows, the first and last number and the last text.
std::string readWithXlrd(const std::string& path) {
    const char* python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string command = std::string(python) +
                                " -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                                "print(s.nrows, int(s.cell_value(0, 0)), int(s.cell_value(s.nrows - 1, 0)), "
                                "s.cell_value(s.nrows - 1, 1))\" '" +
                                path + "' 2>&1";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

// Each round a fresh lock: this thread takes it first (so holds it by bias)
// and goes on counting under it while two more threads count under it too.
// A lost count, or a race ThreadSanitizer sees on the plain counter, is a
// hole in the lock.
bool lockKeepsCountsWhole() {
    constexpr int kRounds = 100, kCounts = 2000;
    for (int round = 0; round < kRounds; ++round) {
        xls::CallMutex lock;
        long counter = 0;
        auto count = [&] {
            for (int i = 0; i < kCounts; ++i) {
                lock.lock();
                lock.lock();  // nested, as a call inside a call
                ++counter;
                lock.unlock();
                lock.unlock();
            }
        };
        lock.lock();
        ++counter;
        lock.unlock();
        std::thread a(count), b(count);
        count();
        a.join();
        b.join();
        if (counter != 1 + 3L * kCounts) {
            std::fprintf(stderr, "round %d: counted %ld, expected %ld\n", round, counter, 1 + 3L * kCounts);
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    if (!lockKeepsCountsWhole()) return 1;
    char pattern[] = "/tmp/xls-threads-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return 2;
    int failures = 0;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> threads;
        std::vector<int> ok(kThreads, 0);
        for (int n = 0; n < kThreads; ++n)
            threads.emplace_back([&, n] { ok[static_cast<size_t>(n)] = writeBook(std::string(dir) + "/book" + std::to_string(n) + ".xls", n); });
        for (auto& t : threads) t.join();
        for (int n = 0; n < kThreads; ++n) {
            const std::string path = std::string(dir) + "/book" + std::to_string(n) + ".xls";
            const std::string expected = std::to_string(kRows) + " " + std::to_string(n * 100000) + " " +
                                         std::to_string(n * 100000 + kRows - 1) + " t" + std::to_string(n) + "-" +
                                         std::to_string(kRows - 1) + "\n";
            const std::string got = readWithXlrd(path);
            if (!ok[static_cast<size_t>(n)] || got != expected) {
                std::fprintf(stderr, "round %d book %d: written %d, xlrd read \"%s\", expected \"%s\"\n", round, n,
                             ok[static_cast<size_t>(n)], got.c_str(), expected.c_str());
                ++failures;
            }
        }
    }
    std::filesystem::remove_all(dir);
    if (failures == 0) std::printf("four threads wrote four whole books, three times\n");
    return failures == 0 ? 0 : 1;
}
