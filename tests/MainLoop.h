#pragma once
// Running the GLib main loop of the test's thread: until a condition holds
// (with a time limit), or for a while (for callbacks that must not come).
#include <glib.h>

#include <chrono>

namespace testing_support {

// True when the condition came to hold within the seconds given.
template <class Condition>
bool runMainLoopUntil(Condition condition, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
}

inline void runMainLoopFor(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
}

}  // namespace testing_support
