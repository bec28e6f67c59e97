#include "platform/TempFiles.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace platform {

uint32_t tickMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string tempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return (dir && *dir) ? std::string(dir) : std::string("/tmp");
}

namespace {

constexpr int kNameAttempts = 2000;

// A tick that differs from the one of the previous name made in this process.
uint32_t freshTick() {
    static uint32_t previous = 0;
    static bool first = true;
    uint32_t tick = tickMilliseconds();
    while (!first && tick == previous) tick = tickMilliseconds();
    first = false;
    previous = tick;
    return tick;
}

// Creates dir/name(attempt) exclusively. A name taken by someone else (a
// stale file, or one planted to block us) is passed over for further names
// of the same pattern; when every attempt was taken, blocked names the first.
template <typename Name>
TempFile createExclusive(const std::string& dir, Name&& name, std::string* blocked, int attempts = kNameAttempts) {
    std::string first;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::string path = dir + "/" + name(attempt);
        auto file = FileStream::open(path, FileStream::Mode::CreateExclusive, true);
        if (file) return {path, std::move(file)};
        if (errno != EEXIST) {
            if (blocked) *blocked = path;
            return {};
        }
        if (first.empty()) first = path;
    }
    if (blocked) *blocked = first;
    return {};
}

}  // namespace

std::string nextTempName(int counter) {
    const uint32_t tick = freshTick();
    char name[64];
    if (counter == 0)
        std::snprintf(name, sizeof name, "$$$XLS%u.tmp", tick);
    else
        std::snprintf(name, sizeof name, "$$$XLS%u%02d.tmp", tick, counter);
    return name;
}

TempFile createTempFile(int counter, const std::string& folder, std::string* blocked) {
    // Every counter of one tick first, then a later tick: a few planted
    // names cannot exhaust the pattern.
    uint32_t tick = 0;
    return createExclusive(
        folder.empty() ? tempDirectory() : folder,
        [&](int attempt) {
            if (attempt == 0) return nextTempName(counter);
            if (attempt % 99 == 0 || attempt == 1) tick = freshTick() + static_cast<uint32_t>(attempt) * 1000u;
            const int n = (counter + attempt) % 99 + 1;
            char name[64];
            std::snprintf(name, sizeof name, "$$$XLS%u%02d.tmp", tick, n);
            return std::string(name);
        },
        blocked);
}

TempFile createScratchFile(const std::string& prefix, std::string* blocked) {
    return createExclusive(
        tempDirectory(),
        [&](int attempt) {
            // Later names jump ahead of the clock, past a run of planted ones.
            const uint32_t tick = freshTick() + (attempt < 10 ? 0u : static_cast<uint32_t>(attempt) * 997u);
            return prefix + std::to_string(tick) + ".tmp";
        },
        blocked);
}

TempFile createDownloadFile(std::string* blocked) {
    return createExclusive(
        tempDirectory(),
        [](int) {
            char name[32];
            std::snprintf(name, sizeof name, "View%u.xls", freshTick());
            return std::string(name);
        },
        blocked, 100);
}

}  // namespace platform
