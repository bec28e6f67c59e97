// Creating and releasing books.
#include "xlsqrb2.h"

#include "core/api/Guard.h"
#include "core/engine/BookTable.h"
#include "core/engine/Writer.h"

using namespace xls;

namespace {
int createBook(const char* fileName, int sheetCount, int version) {
    if (!fileName || !*fileName) return kCannotOpen;
    return guarded(kCannotOpen, [&] { return BookTable::instance().create(fileName, sheetCount, version); });
}
}  // namespace

extern "C" {

int XM_Create(const char* fileName, int sheetCount) { return createBook(fileName, sheetCount, 95); }
int XM_Create97(const char* fileName, int sheetCount) { return createBook(fileName, sheetCount, 97); }

int XM_Close(int handle) {
    return guarded(kWriteFailed, [&] {
        try {
            return closeBook(handle);
        } catch (...) {
            // Half written and half rebuilt, the book cannot be closed again:
            // it is freed all the same, as after a failed write.
            BookTable::instance().cancel(handle);
            throw;
        }
    });
}

int XM_Cancel(int handle) {
    return guarded(kWriteFailed, [&] { return BookTable::instance().cancel(handle); });
}

int XM_ReadClose(int handle) {
    return guarded(kBadHandle, [&] { return BookTable::instance().readClose(handle); });
}

}  // extern "C"
