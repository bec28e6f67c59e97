// Values of a read book as its number formats show them.
#include <cstring>

#include "xlsqrb2.h"

#include "common/CallLock.h"
#include "core/api/BookTable.h"
#include "core/api/Guard.h"
#include "core/api/XlsTargets.h"
#include "core/reader/ValueFormats.h"

using namespace xls;

extern "C" {

int XM_FormatValue(int book, double value, int formatIndex, char* buffer, int size, int* colour) {
    const CallLock lock;
    // At least one byte is required, because the next line writes the terminating zero before
    // anything else is tried.
    if (!buffer || size <= 0) return kBadLength;
    // Emptied first, so that a bad handle or another early failure leaves an empty text and not
    // old contents.
    buffer[0] = '\0';
    return guarded(kBadAttribute, [&] {
        int shownColour = 0;
        const int r = onBook(book, [&](Book& read) {
            return formatBookValue(read, value, formatIndex, buffer, static_cast<size_t>(size), shownColour);
        });
        // The colour is handed out even when the text did not fit; on other errors the caller's
        // variable stays untouched.
        if (colour && (r == kOk || r == kBadLength)) *colour = shownColour;
        return r;
    });
}

int XM_FormatText(int book, const char* text, int formatIndex, char* buffer, int size, int* colour) {
    const CallLock lock;
    if (!buffer || size <= 0) return kBadLength;
    buffer[0] = '\0';
    // Tested after the buffer is emptied, so a null text also leaves an empty result.
    if (!text) return kBadParameter;
    return guarded(kBadAttribute, [&] {
        FormattedValue shown;
        if (int r = onBook(book, [&](Book& read) { return formatBookText(read, text, formatIndex, shown); }); r != kOk) return r;
        // Set before the length test, so a buffer that is too short still gets the colour, as in
        // XM_FormatValue.
        if (colour) *colour = shown.colour;
        // The terminating zero needs a place too: a text of 5 bytes needs size 6, and size 5
        // returns kBadLength with the buffer still empty, not cut.
        if (shown.text.size() >= static_cast<size_t>(size)) return static_cast<int>(kBadLength);
        std::memcpy(buffer, shown.text.c_str(), shown.text.size() + 1);
        return static_cast<int>(kOk);
    });
}

// Works on the handle held in the selected AttrState; otherwise the checks and results are those
// of XM_FormatText.
int XlsFormatText(const char* text, int formatIndex, char* buffer, int size, int* colour) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected(
            [&](AttrState& s) { return XM_FormatText(s.handle, text, formatIndex, buffer, size, colour); });
    });
}

int XlsFormatValue(double value, int formatIndex, char* buffer, int size, int* colour) {
    const CallLock lock;
    return guardedXls([&] {
        return withSelected(
            [&](AttrState& s) { return XM_FormatValue(s.handle, value, formatIndex, buffer, size, colour); });
    });
}

}  // extern "C"
