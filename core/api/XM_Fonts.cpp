// Fonts and number formats of a book, and the default fonts of new books.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/Guard.h"
#include "core/api/BookTable.h"
#include "core/styles/Fonts.h"
#include "core/styles/Formats.h"

using namespace xls;

extern "C" {

// Takes no book handle, so it works with no book open and reports no kNotOpen of its own.
int XE_SetDefFont(int row, const char* name, double size, int colour, int style, int underline) {
    const CallLock lock;
    return guarded(kNoMemory, [&] { return setDefaultFont(row, name, size, colour, style, underline); });
}

int XM_FontNo(int book, const char* name, double size, int colour, int style, int underline) {
    const CallLock lock;
    return guarded(kNoMemory, [&] {
        Book* b = BookTable::instance().find(book);
        // The cast is needed because a lambda without a declared return type must return one type
        // throughout, and the other return is an int.
        if (!b) return static_cast<int>(kNotOpen);
        return fontNo(*b, name, size, colour, style, underline);
    });
}

int XM_FmtNo(int book, const char* text) {
    const CallLock lock;
    return guarded(kNoMemory, [&] {
        Book* b = BookTable::instance().find(book);
        // Reported before text is looked at, so with no open book even a bad format text gives
        // kNotOpen.
        if (!b) return static_cast<int>(kNotOpen);
        return fmtNo(*b, text);
    });
}

}  // extern "C"
