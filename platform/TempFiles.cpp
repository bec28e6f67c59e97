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

// Creates dir/name() exclusively; a name taken by someone else is skipped,
// the next tick gives a new one.
template <typename Name>
TempFile createExclusive(const std::string& dir, Name&& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = dir + "/" + name();
        auto file = FileStream::open(path, FileStream::Mode::CreateExclusive, true);
        if (file) return {path, std::move(file)};
        if (errno != EEXIST) break;
    }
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

TempFile createTempFile(int counter, const std::string& folder) {
    return createExclusive(folder.empty() ? tempDirectory() : folder, [&] { return nextTempName(counter); });
}

TempFile createScratchFile(const std::string& prefix) {
    return createExclusive(tempDirectory(), [&] { return prefix + std::to_string(freshTick()) + ".tmp"; });
}

}  // namespace platform
