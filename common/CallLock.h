#pragma once
// One process-wide lock, held by every exported function of the three
// libraries while it runs: calls from several threads are served one after
// the other. It is recursive, so that a function may call others, and a
// callback may call in again, on the same thread.
#include <atomic>
#include <cstdint>

#include "xlsqrb2.h"

namespace xls {

#if defined(XLSQRB2_BUILDING)

// The lock itself, in XlsQrb2. A recursive lock that costs no atomic
// read-modify-write while a single thread uses it, as most programs do:
//  - The first thread to take it holds it "by bias": it marks each call with
//    plain stores to inside_.
//  - A second thread revokes the bias once. It announces the revocation, has
//    the kernel run a memory barrier on every thread of the process, and
//    waits until the first thread is out of its call. From then on the
//    first thread sees the revocation before it marks a call.
//  - After that every thread takes the lock word with one compare-and-swap;
//    a thread that finds it taken sleeps on it (state 2 tells the holder to
//    wake a sleeper when it lets go).
// Nested calls of the holding thread only count. A thread is told by its
// thread pointer, read from its own register without a call.
class CallMutex {
public:
    void lock() noexcept {
        void* const self = __builtin_thread_pointer();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        if (!lockByBias(self)) lockSlowly(self);
    }
    void unlock() noexcept {
        if (--depth_ != 0) return;
        owner_.store(nullptr, std::memory_order_relaxed);
        if (heldByBias_) {
            heldByBias_ = false;
            inside_.store(0, std::memory_order_release);
            return;
        }
        if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
    }

private:
    // The values of bias_ other than null and a thread pointer.
    static void* revoking() { return reinterpret_cast<void*>(uintptr_t{1}); }
    static void* revoked() { return reinterpret_cast<void*>(uintptr_t{2}); }

    bool lockByBias(void* self) noexcept {
        if (bias_.load(std::memory_order_relaxed) != self) return false;
        inside_.store(1, std::memory_order_relaxed);
        // Only the compiler is kept from reordering here: a revoking thread
        // makes the processor's barrier itself.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (bias_.load(std::memory_order_relaxed) != self) {
            inside_.store(0, std::memory_order_release);
            return false;
        }
        heldByBias_ = true;
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }
    // Out of line: the first call of the process, a revocation, the lock word.
    void lockSlowly(void* self) noexcept;
    void waitFor(int state) noexcept;

    std::atomic<void*> bias_{nullptr};  // null until the first call, then the biased thread, revoking(), revoked()
    std::atomic<int> inside_{0};  // 1 while the biased thread is in a call it took by bias
    std::atomic<int> state_{0};  // the lock word: 0 free, 1 held, 2 held with sleepers
    std::atomic<void*> owner_{nullptr};
    unsigned depth_ = 0;  // written only by the holder
    bool heldByBias_ = false;  // likewise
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
