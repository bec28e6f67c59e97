// Process-wide choices of how cells are written.
#include "xlsqrb2.h"

#include "common/CallLock.h"
#include "core/engine/CellWriter.h"
#include "core/engine/Errors.h"

using namespace xls;

extern "C" {

int XE_SetWriteOption(int option, int value) {
    const CallLock lock;
    // Both the option and the value are checked before anything changes, so a value of 2 or -1
    // returns kBadParameter and leaves the setting as it was.
    if (option != XE_WRITE_RK || (value != 0 && value != 1)) return kBadParameter;
    setRkNumbers(value == 1);
    return kOk;
}

int XE_GetWriteOption(int option) {
    const CallLock lock;
    if (option != XE_WRITE_RK) return kBadParameter;
    return rkNumbers() ? 1 : 0;
}

}  // extern "C"
