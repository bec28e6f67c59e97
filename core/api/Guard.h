#pragma once
// Nothing thrown inside the engine crosses the C boundary: memory exhaustion
// becomes the no-memory result, anything else the given failure code.
#include <exception>
#include <new>

#include "core/engine/Errors.h"

namespace xls {

template <typename F>
int guarded(int failure, F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (...) {
        return failure;
    }
}

}  // namespace xls
