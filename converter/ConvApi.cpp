// The exported C functions: settings in, a job run, results out. Nothing
// thrown inside crosses this boundary.
#include <algorithm>
#include <cstring>

#include "common/CallLock.h"
#include "converter/JobRunner.h"
#include "converter/PendingSettings.h"
#include "converter/ResultCodes.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"
#include "xlstmo2.h"

using namespace tmo;

namespace {

// A null name empties the slot, while "" fills it with an empty name. If the copy runs out of
// memory the slot is emptied too; the return value is 1 in each case.
int putName(std::optional<std::string>& slot, const char* name) noexcept {
    try {
        if (name) slot = std::string(name);
        else slot.reset();
    } catch (...) {
        slot.reset();
    }
    return 1;
}

// Cut to the room in a caller's buffer without splitting a character.
void copyOut(const std::string& text, char* out, int size) {
    if (!out || size <= 0) return;
    size_t n = 0;
    // One byte is kept back for the terminator. With size 4 and two double-byte characters, room
    // is 3: the first character fits, the second would need 4, so two bytes and the zero are
    // written.
    const size_t room = static_cast<size_t>(size) - 1;
    while (n < text.size()) {
        const size_t step = platform::charBytes(text, n, XE_GetTextEncoding());
        if (n + step > room) break;
        n += step;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

extern "C" {

int _ConvPutExcelVer(int version) {
    const xls::CallLock lock;
    pendingSettings().version = version;
    return 1;
}
int _ConvPutXlsName(const char* name) {
    const xls::CallLock lock;
    return putName(pendingSettings().outputName, name);
}
int _ConvPutOldName(const char* name) {
    const xls::CallLock lock;
    return putName(pendingSettings().inputName, name);
}
int _ConvPutFieldName(const char* name) {
    const xls::CallLock lock;
    return putName(pendingSettings().fieldFileName, name);
}
int _ConvPutData(int kind) {
    const xls::CallLock lock;
    pendingSettings().dataKind = kind;
    return 1;
}
int _ConvPutKanji(int code) {
    const xls::CallLock lock;
    pendingSettings().kanjiCode = code;
    return 1;
}
int _ConvPutEndMessage(int flag) {
    const xls::CallLock lock;
    pendingSettings().endMessage = flag;
    return 1;
}

// The return value only tells success (1) from failure (0); the result code itself goes to
// *result, which may be null.
int _ConvStart(int* result) {
    const xls::CallLock lock;
    int code;
    try {
        code = runOptionString(takeOptionString(pendingSettings()));
    } catch (...) {
        // The code is also stored as the last result, so that _ConvGetErrorNo and
        // _ConvGetErrorMessage agree with what this call reports.
        code = kNoMemory;
        setLastResult(code);
    }
    if (result) *result = code;
    return code == kSuccess ? 1 : 0;
}

// Runs a caller's own option string without touching the pending settings, and returns the result
// code itself, not the 1 or 0 of _ConvStart.
int __EXCEL_Conv(const char* options) {
    const xls::CallLock lock;
    try {
        return runOptionString(options ? options : "");
    } catch (...) {
        setLastResult(kNoMemory);
        return kNoMemory;
    }
}

int _ConvGetErrorNo(int* out) {
    const xls::CallLock lock;
    if (out) *out = lastResult();
    return 1;
}

// Returns 0 with an empty text after a success, 1 after a failure. The text is converted to the
// current encoding before copyOut cuts it, because the cut has to follow that encoding's
// characters.
int _ConvGetErrorMessage(char* out, int size) {
    const xls::CallLock lock;
    const int code = lastResult();
    if (code == kSuccess) {
        copyOut({}, out, size);
        return 0;
    }
    try {
        copyOut(platform::utf8ToText(errorText(code), XE_GetTextEncoding()), out, size);
    } catch (...) {
        // The return value still says that there is an error, even though its text could not be
        // built.
        copyOut({}, out, size);
    }
    return 1;
}

int _ConvGetCount(int* out) {
    const xls::CallLock lock;
    if (out) *out = rowsWritten();
    return 1;
}

int _ConvGetCnt(void) {
    const xls::CallLock lock;
    return rowsWritten();
}

}  // extern "C"
