#pragma once
// The process-wide table of open books. A handle is a slot number 0..31;
// the C functions turn handles into books here and hand the books down.
#include <array>
#include <memory>
#include <string>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"

namespace xls {

class BookTable {
public:
    static constexpr int kSlots = 32;
    static constexpr int kTemplateOffset = 30000;

    static BookTable& instance() { return table_; }

    // Creates a book in the lowest free slot. versionCode: 95 (BIFF5), 97,
    // 2000, 2002 (BIFF8), or 0 and 1 for the version flag itself. A sheet
    // count above 30000 asks for a book to be filled from a template.
    // Returns the handle or -1.
    int create(const std::string& fileName, int sheetCount, int versionCode);
    // Takes a book built elsewhere (a reader) into the lowest free slot; -1 when full.
    int adopt(std::unique_ptr<Book> book);

    Book* find(int handle) { return (handle >= 0 && handle < kSlots) ? slots_[handle].get() : nullptr; }

    // Validation in the engine's order: handle outside 0..31 -> -2, empty slot
    // -> -3, sheet outside the book -> -4; on success currentSheet = sheet.
    int checkSheet(int handle, int sheet, Book*& book);
    // For the functions that take a cell: a bad or empty handle -> -3, bad
    // sheet -> -4, column outside 0..255 or row outside the version's rows -> -32.
    int checkCell(int handle, int sheet, int col, int row, Book*& book);

    // Releases a book without writing: its file is deleted unless it was
    // written or read. 0, -2, -3, or -5 when no stream was open.
    int cancel(int handle);
    // Releases a book opened for reading. 0, -2, -3.
    int readClose(int handle);

    // Frees a slot without touching the file system; for tests and shutdown.
    void release(int handle);

private:
    static BookTable table_;
    std::array<std::unique_ptr<Book>, kSlots> slots_;
};

// Writes the book of handle and releases it: 0; -2 handle outside 0..31;
// -3 no book; -1 the active sheet and every sheet after it are hidden (the
// book stays open); -5 a write failed (nothing of it reaches the disk). A
// book opened for reading is only released.
int closeBook(int handle);

// Opens fileName read-only into the lowest free slot; the handle, or -1 for
// every failure (no free slot, not a compound file, no workbook stream, no
// sheet, an encrypted file, a workbook or sheet locked with a password).
int readOpen(const std::string& fileName);

// Runs body(book) on the book of handle: -2 for a handle outside 0..31, -3
// for an empty slot.
template <typename Body>
int onBook(int handle, Body&& body) {
    if (handle < 0 || handle >= BookTable::kSlots) return kBadHandle;
    Book* book = BookTable::instance().find(handle);
    return book ? body(*book) : kNotOpen;
}

// The same for the functions that take a cell, where any handle without a
// book answers -3.
template <typename Body>
int onCellBook(int handle, Body&& body) {
    Book* book = BookTable::instance().find(handle);
    return book ? body(*book) : kNotOpen;
}

}  // namespace xls
