#pragma once
// Values of a read book as its number formats show them. The FORMAT records
// and the date system are read from the globals once per book; each format
// is compiled on its first use.
#include <cstddef>
#include <string>

#include "core/styles/NumberFormat.h"

namespace xls {

struct Book;

// A value as the book's own FORMAT record for formatIndex shows it, else the
// built-in format of that index, written into buffer (size bytes with the
// closing NUL) and its colour into colour. -6 as the other read queries, -33
// when neither format exists, -31 when the text does not fit (buffer then
// holds nothing; colour is set).
int formatBookValue(Book& book, double value, int formatIndex, char* buffer, size_t size, int& colour);

// The same for a text cell: the text section of the format, when it has one.
int formatBookText(Book& book, const std::string& text, int formatIndex, FormattedValue& out);

}  // namespace xls
