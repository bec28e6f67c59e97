/*
 * Keeps the process's open books in a fixed array of slots, where the index is the handle. create
 * and adopt fill the lowest empty slot, the check functions turn a handle into a book and pass it
 * to the engine's sheet or cell selection, and cancel, readClose and release empty the slot.
 * closeBook writes first and then gives the slot up through cancel, while readOpen adopts a book
 * made by the reader.
 */
#include "core/api/BookTable.h"

#include "core/engine/Errors.h"
#include "core/engine/Writer.h"
#include "core/reader/WorkbookReader.h"

namespace xls {

constinit BookTable BookTable::table_;

int BookTable::create(const std::string& fileName, int sheetCount, int versionCode) {
    bool forTemplate = false;
    // The comparison is strict: 30000 itself stays a plain count, while 30005 means 5 sheets
    // filled from a template.
    if (sheetCount > kTemplateOffset) {
        sheetCount -= kTemplateOffset;
        forTemplate = true;
    }
    int slot = 0;
    while (slot < kSlots && slots_[slot]) ++slot;
    if (slot == kSlots) return kCannotOpen;

    auto book = makeBook(fileName, sheetCount, versionCode, forTemplate);
    if (!book) return kCannotOpen;
    slots_[slot] = std::move(book);
    return slot;
}

int BookTable::adopt(std::unique_ptr<Book> book) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!slots_[slot]) {
            slots_[slot] = std::move(book);
            return slot;
        }
    }
    // With no empty slot the parameter still owns the book, which is destroyed on return.
    return kCannotOpen;
}

int BookTable::checkSheet(int handle, int sheet, Book*& book) {
    if (handle < 0 || handle >= kSlots) return kBadHandle;
    book = slots_[handle].get();
    return book ? selectSheet(*book, sheet) : kNotOpen;
}

int BookTable::checkCell(int handle, int sheet, int col, int row, Book*& book) {
    book = find(handle);
    return book ? selectCell(*book, sheet, col, row) : kNotOpen;
}

int BookTable::cancel(int handle) {
    if (handle < 0 || handle >= kSlots) return kBadHandle;
    // Taking the book out first frees the slot whatever close returns; the book is destroyed when
    // this function ends.
    std::unique_ptr<Book> book = std::move(slots_[handle]);
    if (!book) return kNotOpen;
    bool keep = book->closedAfterWrite != 0;
    // A file not kept was never put in place: what was there before stays.
    int closed = book->file->close(keep);
    return closed == 0 ? kOk : kWriteFailed;
}

int BookTable::readClose(int handle) {
    if (handle < 0 || handle >= kSlots) return kBadHandle;
    std::unique_ptr<Book> book = std::move(slots_[handle]);
    if (!book) return kNotOpen;
    return book->file->close(false) == 0 ? kOk : kBadHandle;
}

void BookTable::release(int handle) {
    if (handle >= 0 && handle < kSlots) {
        if (slots_[handle]) slots_[handle]->file->close(false);
        slots_[handle].reset();
    }
}

int closeBook(int handle) {
    BookTable& table = BookTable::instance();
    if (handle < 0 || handle >= BookTable::kSlots) return kBadHandle;
    Book* book = table.find(handle);
    if (!book) return kNotOpen;
    if (book->readOnly) return table.cancel(handle);
    const int written = writeBook(*book);
    if (written == kWriteFailed) {
        // Nothing reaches the disk: a file that was there before stays as it was.
        table.release(handle);
        return kWriteFailed;
    }
    // Any other failure leaves the book in its slot, so the handle stays valid.
    if (written != kOk) return written;
    return table.cancel(handle) == kOk ? kOk : kWriteFailed;
}

int readOpen(const std::string& fileName) {
    if (fileName.empty()) return kCannotOpen;
    BookTable& table = BookTable::instance();
    bool freeSlot = false;
    // A full table is refused before the file is opened.
    for (int slot = 0; slot < BookTable::kSlots && !freeSlot; ++slot) freeSlot = table.find(slot) == nullptr;
    if (!freeSlot) return kCannotOpen;

    std::unique_ptr<Book> book = openReadBook(fileName);
    if (!book) return kCannotOpen;
    // The reference survives the move, because adopt passes on the pointer and the Book itself
    // stays where it is.
    Book& opened = *book;
    const int slot = table.adopt(std::move(book));
    if (slot >= 0) selectReadSheet(opened, 0);
    return slot;
}

}  // namespace xls
