// Book ids: creating, selecting and closing books; the sheet and book settings.
#include <cmath>
#include <memory>

#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/Guard.h"
#include "core/api/XlsTargets.h"
#include "core/api/BookTable.h"
#include "core/styles/Fonts.h"

using namespace xls;

namespace {

// Ends the engine book of a state the way its mode asks for. A book that
// could not be written stays open in the engine; as its id ends all the
// same, it is then let go without writing, so that nothing is left behind.
int closeEngineBook(const AttrState& s, int save) {
    if (!bookStillOpen(s)) return kNotOpen;  // closed by other means; only the id is left to end
    int rc = kOk;
    switch (s.mode) {
    case BookMode::Read:
        return XM_ReadClose(s.handle);
    case BookMode::Template:
        rc = XM_OpenClose(s.handle, save);
        if (rc != kOk && bookStillOpen(s)) XM_OpenClose(s.handle, 0);
        return rc;
    case BookMode::Created:
        rc = save ? XM_Close(s.handle) : XM_Cancel(s.handle);
        if (rc != kOk && bookStillOpen(s)) XM_Cancel(s.handle);
        return rc;
    }
    return rc;
}

int closeSelected(int save) {
    BookIds& ids = BookIds::instance();
    const int id = ids.selected();
    AttrState* s = ids.find(id);
    if (!s) return kNotOpen;
    const int rc = closeEngineBook(*s, save);
    ids.remove(id);
    ids.select(0);
    return rc;
}

// Lets go of an engine book that got no id: a new file goes again, a file
// opened for reading or for change stays as it was.
void letGo(int handle, BookMode mode) {
    switch (mode) {
    case BookMode::Created: BookTable::instance().cancel(handle); break;
    case BookMode::Read: BookTable::instance().release(handle); break;
    case BookMode::Template: XM_OpenClose(handle, 0); break;
    }
}

// Gives an engine book just made or opened an id, selected at once: 0, or -1
// when the id list is full. A book that gets no id is let go.
int addBookId(int handle, BookMode mode, int& bookId) {
    try {
        const Book& book = *BookTable::instance().find(handle);
        auto state = std::make_unique<AttrState>();
        state->handle = handle;
        state->bookSerial = book.serial;
        state->mode = mode;
        state->defaultFontName = book.defaultFontName;
        const int id = BookIds::instance().add(std::move(state));
        if (id == 0) {
            letGo(handle, mode);
            return kCannotOpen;
        }
        BookIds::instance().select(id);
        bookId = id;
        return kOk;
    } catch (...) {
        letGo(handle, mode);
        throw;
    }
}

// The book of the selected id, for the settings the engine keeps in the book itself.
template <typename F>
int withBook(F&& body) {
    return withSelected([&](AttrState& s) {
        Book* book = BookTable::instance().find(s.handle);
        return book ? body(s, *book) : static_cast<int>(kNotOpen);
    });
}

}  // namespace

extern "C" {

int XlsCreateBook(const char* fileName, int version, int sheetCount, int* bookId) {
    const CallLock lock;
    return guardedXls([&] {
        if (!bookId) return static_cast<int>(kBadParameter);
        *bookId = 0;
        if (!fileName || !*fileName) return static_cast<int>(kCannotOpen);
        const int handle = BookTable::instance().create(fileName, sheetCount, version);
        if (handle < 0) return handle;
        return addBookId(handle, BookMode::Created, *bookId);
    });
}

int XlsReadBook(const char* fileName, int* bookId) {
    const CallLock lock;
    return guardedXls([&] {
        if (!bookId) return static_cast<int>(kBadParameter);
        *bookId = 0;
        const int handle = XM_ReadOpen(fileName);
        if (handle < 0) return handle;
        return addBookId(handle, BookMode::Read, *bookId);
    });
}

int XlsOpenBook(const char* destination, const char* templateName, int* bookId) {
    const CallLock lock;
    return guardedXls([&] {
        if (!bookId) return static_cast<int>(kBadParameter);
        *bookId = 0;
        // Without a template the destination itself is opened and rewritten in place.
        const bool inPlace = !templateName || !*templateName;
        const int handle = inPlace ? XM_Open(destination, nullptr) : XM_Open(templateName, destination);
        if (handle < 0) return handle;
        return addBookId(handle, BookMode::Template, *bookId);
    });
}

int XlsSelectBook(int bookId) {
    const CallLock lock;
    return guardedXls([&] {
        if (!BookIds::instance().find(bookId)) return static_cast<int>(kNotOpen);
        BookIds::instance().select(bookId);
        return static_cast<int>(kOk);
    });
}

int XlsCloseBook(int save) {
    const CallLock lock;
    return guardedXls([&] { return closeSelected(save); });
}

int XlsAllClose(void) {
    const CallLock lock;
    int count = 0;
    const auto ids = BookIds::instance().openIds(count);
    for (int i = 0; i < count; ++i) {
        XlsSelectBook(ids[static_cast<size_t>(i)]);
        XlsCloseBook(1);
    }
    return 1;
}

int XlsSheetNo(int sheet) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected([&](AttrState& s) {
            s.sheet = sheet;
            s.attributes = AttrSet{};
            return static_cast<int>(kOk);
        });
    });
}

int XlsGetVersion(void) {
    const CallLock lock;
    int biff8 = 0;
    const int ok = guardedXls([&] {
        return withBook([&](AttrState&, Book& book) {
            biff8 = book.isBiff8() ? 1 : 0;
            return static_cast<int>(kOk);
        });
    });
    return ok ? biff8 : 0;
}

int XlsPageMode(int paper, int scale, int orientation, double headerMm, double footerMm) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected([&](AttrState& s) {
            return XM_SetPageMode(s.handle, s.sheet, paper, scale, orientation, headerMm, footerMm);
        });
    });
}

int XlsSetMargin(int left, int right, int top, int bottom) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected([&](AttrState& s) { return XM_SetMargin(s.handle, s.sheet, left, right, top, bottom); });
    });
}

int XlsAddSheet(int count) {
    const CallLock lock;
    return guardedXls([&] { return withSelected([&](AttrState& s) { return XM_SetAddSheet(s.handle, count); }); });
}

int XlsDelSheet(int first, int count) {
    const CallLock lock;
    return guardedXls(
        [&] { return withSelected([&](AttrState& s) { return XM_SetDelSheet(s.handle, first, count); }); });
}

int XlsModeGrid(int flag) {
    const CallLock lock;
    return guardedXls(
        [&] { return withSelected([&](AttrState& s) { return XM_SetGridMode(s.handle, s.sheet, flag); }); });
}

int XlsPutRefSheet(const char* names) {
    const CallLock lock;
    return guardedXls(
        [&] { return withSelected([&](AttrState& s) { return XM_SetRefSheet(s.handle, s.sheet, names); }); });
}

int XlsPutSheetName(const char* name) {
    const CallLock lock;
    return guardedXls(
        [&] { return withSelected([&](AttrState& s) { return XM_SheetName(s.handle, s.sheet, name); }); });
}

int XlsPutDefFontName(const char* name) {
    const CallLock lock;
    return guardedXls([&] {
        return withBook([&](AttrState& s, Book& book) {
            if (!name) return static_cast<int>(kBadParameter);
            const int rc = setBookDefaultFont(book, name, s.defaultFontSize / 100.0);
            if (rc == kOk && *name) s.defaultFontName = name;
            return rc;
        });
    });
}

int XlsPutDefFontPoint(double points) {
    const CallLock lock;
    return guardedXls([&] {
        return withBook([&](AttrState& s, Book& book) {
            // Points as the state keeps them: hundredths, truncated.
            const double hundredths = std::isfinite(points) ? std::trunc(points * 100.0) : 0.0;
            const int stored = hundredths >= 1e9 ? 1'000'000'000 : hundredths <= -1e9 ? -1'000'000'000
                                                                                      : static_cast<int>(hundredths);
            const int rc = setBookDefaultFont(book, s.defaultFontName.c_str(), stored / 100.0);
            if (rc == kOk) s.defaultFontSize = stored;
            return rc;
        });
    });
}

}  // extern "C"
