/*
 * Keeps one process-wide sink and its user pointer under a mutex, so a report gets a matching
 * pair.
 */
#include "platform/Diagnostics.h"

#include <mutex>

namespace platform {
namespace {

std::mutex sinkLock;
DiagnosticSink currentSink = nullptr;
void* currentUser = nullptr;

}  // namespace

void setDiagnosticSink(DiagnosticSink sink, void* user) {
    const std::lock_guard guard(sinkLock);
    currentSink = sink;
    currentUser = user;
}

void diagnose(const std::string& message) {
    DiagnosticSink sink;
    void* user;
    {
        // Copied out first so the sink runs unlocked and may itself call these functions.
        const std::lock_guard guard(sinkLock);
        sink = currentSink;
        user = currentUser;
    }
    if (sink) sink(message.c_str(), user);
}

}  // namespace platform
