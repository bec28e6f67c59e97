// Creating and releasing books.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/Guard.h"
#include "core/api/BookTable.h"
#include "core/api/OpenForChange.h"

using namespace xls;

namespace {
int createBook(const char* fileName, int sheetCount, int version) {
    if (!fileName || !*fileName) return kCannotOpen;
    return guarded(kCannotOpen, [&] { return BookTable::instance().create(fileName, sheetCount, version); });
}
}  // namespace

extern "C" {

int XM_Create(const char* fileName, int sheetCount) {
    const CallLock lock;
    return createBook(fileName, sheetCount, 95);
}
int XM_Create97(const char* fileName, int sheetCount) {
    const CallLock lock;
    return createBook(fileName, sheetCount, 97);
}

int XM_Close(int handle) {
    const CallLock lock;
    return guarded(kWriteFailed, [&] {
        try {
            // A book opened for change ends its open too: the change is made.
            const int rc = openActive(handle) ? finishOpen(handle, true) : closeBook(handle);
            // Replaced characters were reported when their texts came in.
            clearTextReplaced();
            return rc;
        } catch (...) {
            // Half written and half rebuilt, the book cannot be closed again:
            // it is freed all the same, as after a failed write.
            if (openActive(handle))
                finishOpen(handle, false);
            else
                BookTable::instance().cancel(handle);
            throw;
        }
    });
}

int XM_Cancel(int handle) {
    const CallLock lock;
    return guarded(kWriteFailed,
                   [&] { return openActive(handle) ? finishOpen(handle, false) : BookTable::instance().cancel(handle); });
}

int XM_ReadClose(int handle) {
    const CallLock lock;
    return guarded(kBadHandle, [&] { return BookTable::instance().readClose(handle); });
}

}  // extern "C"
