/*
 * Keeps the open books of the process in a fixed array and gives callers the slot index as a
 * handle. create and adopt fill the lowest free slot, the check functions turn a handle into a
 * Book pointer and select its sheet, and cancel, readClose and release empty the slot. The table
 * owns its books, so a pointer obtained from a check is valid only until the slot is emptied.
 */
#include "core/engine/BookTable.h"

#include <unistd.h>

#include "core/engine/Errors.h"
#include "core/engine/GlobalsHead.h"
#include "core/records/Opcodes.h"
#include "core/styles/DefaultStyles.h"
#include "core/styles/Fonts.h"

namespace xls {

// constinit has the table initialised before any code runs, so constructors of other static
// objects may already use it.
constinit BookTable BookTable::table_;

// Codes not listed are sorted by comparison with 97: 96 gives {0, 97}, 2010 gives {1, 97}.
BookVersion versionFromCode(int code) {
    switch (code) {
    case 0: case 95: return {0, 97};
    case 1: case 97: return {1, 97};
    case 2000: return {1, 2000};
    case 2002: return {1, 2002};
    default: return code < 97 ? BookVersion{0, 97} : BookVersion{1, 97};
    }
}

uint64_t nextBookSerial() {
    static uint64_t next = 0;
    return ++next;
}

void addSheets(Book& book, int count) {
    book.sheets.reserve(book.sheets.size() + static_cast<size_t>(count));
    // Numbering continues from the sheets present: adding two to a book of three gives 4 and 5.
    for (int i = 0; i < count; ++i) book.sheets.emplace_back(book.sheetCount() + 1);
}

int BookTable::create(const std::string& fileName, int sheetCount, int versionCode) {
    bool forTemplate = false;
    // 30003 asks for a template book of 3 sheets. 30000 itself is not above the offset, so it
    // makes an ordinary book, cut to kMaxSheets.
    if (sheetCount > kTemplateOffset) {
        sheetCount -= kTemplateOffset;
        forTemplate = true;
    }
    if (sheetCount < 1) sheetCount = versionCode < 97 ? 16 : 3;
    if (sheetCount > kMaxSheets) sheetCount = kMaxSheets;

    int slot = 0;
    while (slot < kSlots && slots_[slot]) ++slot;
    // The slot is found before the file is created, so a full table leaves no file behind.
    if (slot == kSlots) return kCannotOpen;

    auto book = std::make_unique<Book>();
    book->file = std::make_unique<BookFile>();
    BookVersion v = versionFromCode(versionCode);
    book->file->setVersion(v.flag, v.number);
    if (book->file->create(fileName, v.flag) != 0) return kCannotOpen;

    book->templateMode = forTemplate;
    book->defaultVertAlign = v.number == 2002 ? 1 : 2;
    book->fileName = fileName;
    book->defaultFontName = v.flag ? pGothicName() : minchoName();
    fillGlobalsHead(book->globalsHead, v.flag, sheetCount);
    if (!forTemplate) addDefaultStyles(*book);
    book->globalsTail.appendEmpty(op::EOF_);
    addSheets(*book, sheetCount);
    // The book enters the table only when complete; on the earlier returns it is destroyed and the
    // slot stays free.
    slots_[slot] = std::move(book);
    return slot;
}

// The book is taken by value, so when the table is full it is destroyed on return and the caller
// does not get it back.
int BookTable::adopt(std::unique_ptr<Book> book) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (!slots_[slot]) {
            slots_[slot] = std::move(book);
            return slot;
        }
    }
    return kCannotOpen;
}

// For a bad handle, book is left as the caller had it; for a bad sheet it already points to the
// book, so the return code must be checked first.
int BookTable::checkSheet(int handle, int sheet, Book*& book) {
    if (handle < 0 || handle >= kSlots) return kBadHandle;
    book = slots_[handle].get();
    if (!book) return kNotOpen;
    if (sheet < 0 || sheet >= book->sheetCount()) return kBadSheet;
    book->currentSheet = sheet;
    return kOk;
}

// find gives null for both a bad handle and an empty slot, which is why they share one code here.
// Row 16384 is refused in a book with version flag 0 but accepted with flag 1.
int BookTable::checkCell(int handle, int sheet, int col, int row, Book*& book) {
    book = find(handle);
    if (!book) return kNotOpen;
    if (sheet < 0 || sheet >= book->sheetCount()) return kBadSheet;
    if (col < 0 || col >= kColumnLimit || row < 0 || row >= book->rowLimit()) return kBadPosition;
    book->currentSheet = sheet;
    return kOk;
}

int BookTable::cancel(int handle) {
    if (handle < 0 || handle >= kSlots) return kBadHandle;
    // Moving the book out frees the slot at once, so the handle is spent even if the close below
    // fails.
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

}  // namespace xls
