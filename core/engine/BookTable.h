#pragma once
// The process-wide table of open books. A handle is a slot number 0..31.
#include <array>
#include <memory>
#include <string>

#include "core/engine/Book.h"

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

// Maps a caller's version code to (version flag, version number).
struct BookVersion {
    int flag;
    int number;
};
BookVersion versionFromCode(int versionCode);

}  // namespace xls
