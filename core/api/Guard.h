#pragma once
// Nothing thrown inside the engine crosses the C boundary. Memory exhaustion,
// thrown or answered by the engine as -40 or -41, sets error number 40 and
// warns the user; a thrown one gives the function's no-memory result, and
// anything else thrown its failure result. A call that stored text with
// characters replaced (BIFF5 book, UTF-8 texts) says so instead of success.
#include <exception>
#include <new>

#include "core/api/ErrorState.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"

namespace xls {

inline bool isNoMemory(int result) { return result == kNoMemory || result == kNoMemoryXf; }

template <typename F>
int guarded(int failure, F&& body, int noMemory = kNoMemory) noexcept {
    CallScope scope;
    try {
        const int result = body();
        if (isNoMemory(result)) reportNoMemory();
        return result == kOk && textReplacedInCall() ? kTextReplaced : result;
    } catch (const std::bad_alloc&) {
        reportNoMemory();
        return noMemory;
    } catch (...) {
        return failure;
    }
}

// For the Xls functions: body gives an engine result (0 or negative), the
// function returns 1 or 0 and leaves the error number.
template <typename F>
int guardedXls(F&& body) noexcept {
    CallScope scope;
    try {
        const int result = body();
        if (isNoMemory(result)) reportNoMemory();
        return xlsResult(result == kOk && textReplacedInCall() ? kTextReplaced : result);
    } catch (const std::bad_alloc&) {
        reportNoMemory();
        return 0;
    } catch (...) {
        setErrorNumber(kErrorInternal);
        return 0;
    }
}

}  // namespace xls
