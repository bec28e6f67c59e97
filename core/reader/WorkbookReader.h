#pragma once
// Opening an existing workbook for queries: the file is checked and its
// globals scanned once; cells stay in the file until a query reads them.
#include <string>

namespace xls {

struct Book;
struct SheetCache;

constexpr int kReadStandardWidth = 2208;  // 1/256 character: 8 characters and the cell margins

// Opens fileName read-only into the lowest free slot; the handle, or -1 for
// every failure (no free slot, not a compound file, no workbook stream, no
// sheet, an encrypted file, a workbook or sheet locked with a password).
int readOpen(const std::string& fileName);

// Starts sheetIndex afresh for the queries: the iterator's pending cells are
// dropped. 0; -2 handle outside 0..31, -3 empty slot, -6 not a read book,
// -35 no such sheet entry or its position lies outside the stream.
int selectReadSheet(int handle, int sheetIndex);

// The read book behind a handle: 0, -2 handle outside 0..31, -3 empty slot,
// -6 a book that was not opened for reading.
int findReadBook(int handle, Book*& book);

// The stream position of a sheet's BOF and the sheet's query cache.
int64_t sheetStart(const Book& book, int sheet);
SheetCache& sheetCache(Book& book, int sheet);

}  // namespace xls
