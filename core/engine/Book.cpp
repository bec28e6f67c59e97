/*
 * Builds a new in-memory book around a freshly created output file and offers small operations on
 * an existing one. makeBook settles the sheet count and version, creates the file, and only then
 * fills the record lists and sheets, so a failed create costs nothing but the discarded Book.
 * selectSheet records the current sheet in the book after a range check.
 */
#include "core/engine/Book.h"

#include "core/engine/Errors.h"
#include "core/engine/GlobalsHead.h"
#include "core/records/Opcodes.h"
#include "core/styles/DefaultStyles.h"
#include "core/styles/Fonts.h"

namespace xls {
namespace {

// A caller's version code as (version flag, version number).
struct BookVersion {
    int flag;
    int number;
};

// Unlisted codes fall to the side of 97 they lie on: 50 gives {0, 97} and 2003 gives {1, 97}.
BookVersion versionFromCode(int code) {
    switch (code) {
    case 0: case 95: return {0, 97};
    case 1: case 97: return {1, 97};
    case 2000: return {1, 2000};
    case 2002: return {1, 2002};
    default: return code < 97 ? BookVersion{0, 97} : BookVersion{1, 97};
    }
}

}  // namespace

// Counting starts at 1, so 0 is free to mean no book.
uint64_t nextBookSerial() {
    static uint64_t next = 0;
    return ++next;
}

void addSheets(Book& book, int count) {
    book.sheets.reserve(book.sheets.size() + static_cast<size_t>(count));
    // The number is taken before the sheet is added, so three sheets in an empty book get 1, 2 and
    // 3.
    for (int i = 0; i < count; ++i) book.sheets.emplace_back(book.sheetCount() + 1);
}

std::unique_ptr<Book> makeBook(const std::string& fileName, int sheetCount, int versionCode, bool forTemplate) {
    if (sheetCount < 1) sheetCount = versionCode < 97 ? 16 : 3;
    if (sheetCount > kMaxSheets) sheetCount = kMaxSheets;

    auto book = std::make_unique<Book>();
    book->file = std::make_unique<BookFile>();
    BookVersion v = versionFromCode(versionCode);
    // The version number must be set before create, which sets the flag again but keeps the number
    // it finds.
    book->file->setVersion(v.flag, v.number);
    if (book->file->create(fileName, v.flag) != 0) return nullptr;

    book->templateMode = forTemplate;
    book->defaultVertAlign = v.number == 2002 ? 1 : 2;
    book->fileName = fileName;
    book->defaultFontName = v.flag ? pGothicName() : minchoName();
    fillGlobalsHead(book->globalsHead, v.flag, sheetCount);
    if (!forTemplate) addDefaultStyles(*book);
    book->globalsTail.appendEmpty(op::EOF_);
    addSheets(*book, sheetCount);
    return book;
}

int selectSheet(Book& book, int sheet) {
    if (sheet < 0 || sheet >= book.sheetCount()) return kBadSheet;
    book.currentSheet = sheet;
    return kOk;
}


}  // namespace xls
