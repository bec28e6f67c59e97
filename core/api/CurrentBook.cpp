#include "core/api/CurrentBook.h"

#include "core/engine/BookTable.h"

namespace xls {

namespace {
const Book* remembered = nullptr;  // compared only, never dereferenced
}

void setCurrentBook() { remembered = BookTable::instance().find(0); }
void clearCurrentBook() { remembered = nullptr; }

Book* currentBook() {
    Book* book = BookTable::instance().find(0);
    return book && book == remembered ? book : nullptr;
}

}  // namespace xls
