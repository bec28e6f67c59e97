#pragma once
// Writes a book into its workbook stream in one pass.
namespace xls {

struct Book;

// 0 (the book is marked as written); -1 the active sheet and every sheet
// after it are hidden (nothing written); -5 a write failed (nothing of it
// reaches the disk once the book's file is closed without keeping).
int writeBook(Book& book);

}  // namespace xls
