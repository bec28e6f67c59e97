#pragma once
// The book the XL_ functions act on: the book in slot 0, from the XL_ call
// that made it until the XL_ call that ends it.
namespace xls {

struct Book;

// Slot 0's book becomes the current book.
void setCurrentBook();
void clearCurrentBook();
// The current book, or null. A book that left slot 0 by another way (an XM_
// close) is no longer current, even when another book took the slot.
Book* currentBook();

// Runs body(sheet) with the current book's current sheet; -3 without a current book.
template <typename F>
int onCurrentSheet(F&& body);

}  // namespace xls

#include "core/engine/Book.h"
#include "core/engine/Errors.h"

namespace xls {
template <typename F>
int onCurrentSheet(F&& body) {
    Book* book = currentBook();
    return book ? body(book->currentSheet) : static_cast<int>(kNotOpen);
}
}  // namespace xls
