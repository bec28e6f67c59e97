#include "core/engine/Writer.h"

#include "core/engine/BookTable.h"
#include "core/engine/Errors.h"

namespace xls {

int closeBook(int handle) {
    Book* book = BookTable::instance().find(handle);
    if (handle < 0 || handle >= BookTable::kSlots) return kBadHandle;
    if (!book) return kNotOpen;
    return BookTable::instance().cancel(handle);
}

}  // namespace xls
