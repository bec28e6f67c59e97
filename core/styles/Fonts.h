#pragma once
// Font and number-format tables of a book, and the process-wide default fonts.
#include <string>

namespace xls {

struct Book;

// The five default fonts and twelve built-in number formats of a new book.
void addDefaultFontsAndFormats(Book& book);

}  // namespace xls
