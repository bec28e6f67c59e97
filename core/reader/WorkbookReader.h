#pragma once
// Opening an existing workbook for queries: the file is checked and its
// globals scanned once; cells stay in the file until a query reads them.
#include <memory>
#include <string>

namespace xls {

struct Book;
struct SheetCache;

constexpr int kReadStandardWidth = 2208;  // 1/256 character: 8 characters and the cell margins

// Opens fileName read-only; null for every failure (not a compound file, no
// workbook stream, no sheet, an encrypted file, a workbook or sheet locked
// with a password).
std::unique_ptr<Book> openReadBook(const std::string& fileName);

// Starts sheetIndex afresh for the queries: the iterator's pending cells are
// dropped. 0; -6 not a read book, -35 no such sheet entry or its position
// lies outside the stream.
int selectReadSheet(Book& book, int sheetIndex);

// 0 for a book opened for reading, else -6.
int checkReadBook(const Book& book);

// The stream position of a sheet's BOF and the sheet's query cache.
int64_t sheetStart(const Book& book, int sheet);
SheetCache& sheetCache(Book& book, int sheet);

}  // namespace xls
