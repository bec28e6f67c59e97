#pragma once
// The fonts, number formats, cell attributes and styles every new book starts with.
namespace xls {
struct Book;
void addDefaultStyles(Book& book);
}  // namespace xls
