#pragma once
// One process-wide lock, held by every exported function of the three
// libraries while it runs: calls from several threads are served one after
// the other. It is recursive, so that a function may call others, and a
// callback may call in again, on the same thread.
#include "xlsqrb2.h"

namespace xls {

class CallLock {
public:
    CallLock() noexcept { XlsLockCalls(); }
    ~CallLock() { XlsUnlockCalls(); }
    CallLock(const CallLock&) = delete;
    CallLock& operator=(const CallLock&) = delete;
};

}  // namespace xls
