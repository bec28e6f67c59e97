// Books started from a template, and files opened for change.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/CurrentBook.h"
#include "core/api/Guard.h"
#include "core/api/BookTable.h"
#include "core/api/OpenForChange.h"

using namespace xls;

extern "C" {

int XM_CreateT(const char* newFileName, const char* templateFileName) {
    const CallLock lock;
    // Both names are required, and a null or empty one is refused before createFromTemplate is
    // called.
    if (!newFileName || !*newFileName || !templateFileName || !*templateFileName) return kCannotOpen;
    return guarded(kCannotOpen, [&] {
        const int r = createFromTemplate(newFileName, templateFileName);
        return r == kNoMemory ? static_cast<int>(kCannotOpen) : r;
    });
}

int XL_CreateT(const char* newFileName, const char* templateFileName) {
    const CallLock lock;
    const int handle = XM_CreateT(newFileName, templateFileName);
    // Only handle 0 becomes the current book; a higher handle is returned without touching the
    // current one.
    if (handle == 0) setCurrentBook();
    return handle;
}

int XM_Open(const char* fileName, const char* otherFileName) {
    const CallLock lock;
    if (!fileName || !*fileName) return kCannotOpen;
    return guarded(kCannotOpen, [&] {
        // Every negative code becomes kCannotOpen, a wider folding than in XM_CreateT, which
        // replaces kNoMemory alone. A null second name is passed on as an empty one.
        const int r = openForChange(fileName, otherFileName ? otherFileName : "");
        return r < 0 ? static_cast<int>(kCannotOpen) : r;
    });
}

int XL_Open(const char* fileName, const char* otherFileName) {
    const CallLock lock;
    // The call is refused while handle 0 is in use. Testing before XM_Open means no book has to be
    // closed again after a refusal.
    if (BookTable::instance().find(0)) return kCannotOpen;
    const int handle = XM_Open(fileName, otherFileName);
    if (handle >= 0) setCurrentBook();
    return handle;
}

int XM_OpenClose(int handle, int write) {
    const CallLock lock;
    return guarded(kBadHandle, [&] {
        // A write that failed says so; everything else that went wrong is -2.
        const int rc = finishOpen(handle, write != 0);
        return rc == kOk || rc == kWriteFailed ? rc : static_cast<int>(kBadHandle);
    });
}

int XL_OpenClose(int handle) {
    const CallLock lock;
    // There is no choice to discard in this form: it asks for writing each time, and discarding
    // needs XM_OpenClose with 0.
    return XM_OpenClose(handle, 1);
}

}  // extern "C"
