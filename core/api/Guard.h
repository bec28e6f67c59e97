#pragma once
// Nothing thrown inside the engine crosses the C boundary. Memory exhaustion
// sets error number 40, warns the user and gives the function's no-memory
// result; anything else gives its failure result.
#include <exception>
#include <new>

#include "core/api/ErrorState.h"
#include "core/engine/Errors.h"

namespace xls {

template <typename F>
int guarded(int failure, F&& body, int noMemory = kNoMemory) noexcept {
    try {
        return body();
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
    try {
        return xlsResult(body());
    } catch (const std::bad_alloc&) {
        reportNoMemory();
        return 0;
    } catch (...) {
        setErrorNumber(kErrorInternal);
        return 0;
    }
}

}  // namespace xls
