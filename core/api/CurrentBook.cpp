/*
 * Remembers slot 0's book by its serial, not its pointer, so a book with another serial in that
 * slot is not taken for the current one.
 */
#include "core/api/CurrentBook.h"

#include "core/api/BookTable.h"

namespace xls {

namespace {
uint64_t currentSerial = 0;  // 0: no current book
}

void setCurrentBook() {
    const Book* book = BookTable::instance().find(0);
    currentSerial = book ? book->serial : 0;
}
void clearCurrentBook() { currentSerial = 0; }

Book* currentBook() {
    Book* book = BookTable::instance().find(0);
    return book && currentSerial != 0 && book->serial == currentSerial ? book : nullptr;
}

}  // namespace xls
