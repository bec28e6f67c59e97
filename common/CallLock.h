#pragma once
// One process-wide lock, held by every exported function of the three
// libraries while it runs: calls from several threads are served one after
// the other. It is recursive, so that a function may call others, and a
// callback may call in again, on the same thread.
#include <atomic>

#include "xlsqrb2.h"

namespace xls {

#if defined(XLSQRB2_BUILDING)

// The lock itself, in XlsQrb2. A recursive lock that costs one
// compare-and-swap when nobody else holds it: the outermost call of a thread
// takes the word, nested calls of the same thread only count. A thread is
// told by its thread pointer, read from its own register without a call. A
// thread that finds the word taken sleeps on it (state 2 tells the holder to
// wake a sleeper when it lets go).
class CallMutex {
public:
    void lock() noexcept {
        void* const self = __builtin_thread_pointer();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        if (int state = 0; !state_.compare_exchange_strong(state, 1, std::memory_order_acquire)) waitFor(state);
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlock() noexcept {
        if (--depth_ != 0) return;
        owner_.store(nullptr, std::memory_order_relaxed);
        if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
    }

private:
    // Out of line: only a thread that finds the word taken comes here.
    void waitFor(int state) noexcept;

    std::atomic<int> state_{0};  // 0 free, 1 held, 2 held with sleepers
    std::atomic<void*> owner_{nullptr};
    unsigned depth_ = 0;  // written only by the holder
};

// Constant-initialised and never destroyed: calls made while the process
// ends still find it, and taking it never allocates. The library's own calls
// take it inline; the other libraries through XlsLockCalls.
extern constinit CallMutex callMutex __attribute__((visibility("hidden")));

class CallLock {
public:
    CallLock() noexcept { callMutex.lock(); }
    ~CallLock() { callMutex.unlock(); }
    CallLock(const CallLock&) = delete;
    CallLock& operator=(const CallLock&) = delete;
};

#else

class CallLock {
public:
    CallLock() noexcept { XlsLockCalls(); }
    ~CallLock() { XlsUnlockCalls(); }
    CallLock(const CallLock&) = delete;
    CallLock& operator=(const CallLock&) = delete;
};

#endif

}  // namespace xls
