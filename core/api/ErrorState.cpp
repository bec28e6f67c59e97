#include "core/api/ErrorState.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/CallLock.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"
#include "platform/MessagePresenter.h"
#include "xlsqrb2.h"

namespace xls {

// The engine's results are the negated numbers the interfaces publish.
static_assert(kCannotOpen == -errDontOpen && kBadHandle == -errFileHandle && kNotOpen == -errNotOpen &&
              kBadSheet == -errSheetNo && kWriteFailed == -errWrite && kWrongMode == -errAction &&
              kCellNotFound == -errDataCat && kCachedError == -errErrorValue && kBadLength == -errLength &&
              kBadPosition == -errLocate && kBadAttribute == -errAttr && kBadParameter == -errParam &&
              kNoSuchSheet == -errNoData && kMarkerNotFound == -errVerPoint && kTextReplaced == -errTextReplaced &&
              kNoMemory == -errMemory1 && kNoMemoryXf == -errMemory2 && kFormulaError == -errFunction);

namespace {

int currentError = 0;

struct Message {
    int number;
    std::string_view text;
};

constexpr std::array<Message, 20> kMessages = {{
    {1, "ファイルがオープンできない"},
    {2, "無効なファイルハンドル"},
    {3, "未オープンエラー"},
    {4, "シート番号エラー"},
    {5, "書き込み時のエラー"},
    {6, "動作モードエラー"},
    {7, "データ種別エラー"},
    {8, "エラー値です"},
    {31, "長さエラー"},
    {32, "座標エラー"},
    {33, "属性番号エラー"},
    {34, "パラメータエラー"},
    {35, "データが無い"},
    {36, "データの終わり"},
    {37, "指定した変数が存在しない"},
    {38, "コード932にない文字を置き換えた"},
    {40, "メモリー不足エラー１"},
    {41, "メモリー不足エラー２"},
    {50, "内部エラー"},
    {100, "計算式形式エラー"},
}};

}  // namespace

int errorNumber() { return currentError; }
void setErrorNumber(int number) { currentError = number; }

int errorNumberOf(int result) {
    if (result >= 0) return 0;
    if (result <= -100 && result >= -199) return kErrorFormula;
    return result == -2147483647 - 1 ? 2147483647 : -result;
}

int xlsResult(int engineResult) {
    currentError = errorNumberOf(engineResult);
    return currentError == 0 ? 1 : 0;
}

void reportNoMemory() noexcept {
    currentError = kErrorNoMemory;
    if (detail::warnedInCall) return;
    platform::presentMessage("警告", "メモリ不足です !!");
    detail::warnedInCall = detail::callDepth > 0;
}

std::string errorMessage(int number) {
    if (number == 0) return {};
    for (const Message& m : kMessages)
        if (m.number == number) return std::string(m.text);
    char buf[64];
    std::snprintf(buf, sizeof buf, "存在しないエラーです(%d)", number);
    return buf;
}

namespace {

// The kernel's barrier on every thread of the process, registered for once.
bool barrierRegistered() {
    static const bool registered = syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return registered;
}

// Makes every running thread of the process pass a full memory barrier. The
// expedited form cannot fail once registered; the global one is the slow
// fallback.
void barrierOnEveryThread() {
    if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        syscall(__NR_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0);
}

void nap() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

}  // namespace

void CallMutex::lockSlowly(void* self) noexcept {
    for (;;) {
        void* bias = bias_.load(std::memory_order_acquire);
        if (bias == nullptr) {
            // The first call of the process: biased to this thread when a
            // revocation can be made safe.
            void* const chosen = barrierRegistered() ? self : revoked();
            bias_.compare_exchange_strong(bias, chosen, std::memory_order_acq_rel);
            if (lockByBias(self)) return;
        } else if (bias == revoking()) {
            nap();
        } else if (bias != revoked()) {
            // Biased to another thread (or to this one, which lost it while
            // trying): revoke, and wait until that thread is out of its call.
            if (bias_.compare_exchange_strong(bias, revoking(), std::memory_order_acq_rel)) {
                barrierOnEveryThread();
                while (inside_.load(std::memory_order_acquire) != 0) nap();
                bias_.store(revoked(), std::memory_order_release);
            }
        } else {
            if (int state = 0; !state_.compare_exchange_strong(state, 1, std::memory_order_acquire)) waitFor(state);
            owner_.store(self, std::memory_order_relaxed);
            depth_ = 1;
            return;
        }
    }
}

// A thread that found the lock word taken sleeps on it until it is free.
void CallMutex::waitFor(int state) noexcept {
    if (state != 2) state = state_.exchange(2, std::memory_order_acquire);
    while (state != 0) {
        state_.wait(2, std::memory_order_relaxed);
        state = state_.exchange(2, std::memory_order_acquire);
    }
}

constinit CallMutex callMutex;

}  // namespace xls

extern "C" {
void XlsLockCalls(void) { xls::callMutex.lock(); }
void XlsUnlockCalls(void) { xls::callMutex.unlock(); }
}  // extern "C"
