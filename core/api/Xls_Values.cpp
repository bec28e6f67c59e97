// Values written at and read from A1-style positions of the selected book id.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/BookQueries.h"
#include "core/api/Guard.h"
#include "core/api/ValueText.h"
#include "core/api/XlsTargets.h"

using namespace xls;

namespace {

// Positive, so that readFirst can tell it from kOk and from an error code when the walk hands it
// back.
constexpr int kStop = 1;  // ends a walk over targets early without an error

// Calls write for every rectangle of the position, as an Xls function.
template <typename Write>
int putAt(const char* position, Write&& write) {
    // The position is resolved inside withSelected because forEachTarget needs the state of the
    // selected book. The status from write goes back to the walk, and the walk's status becomes
    // the result of the call.
    return guardedXls([&] {
        return withSelected([&](AttrState& s) {
            return forEachTarget(s, position, [&](const Target& t) { return write(s, t); });
        });
    });
}

// The value of the position's first cell; -7 (no value) gives an empty value.
int readFirst(const char* position, CellValue& value, bool& found) {
    // Cleared before anything can fail, so a missing book or a bad position also leaves found
    // false.
    found = false;
    // Two statuses are kept apart here. The callback must answer kStop to end the walk after the
    // first target, so the outcome of queryCell travels in result, while rc tells only how the
    // walk itself went.
    return withSelected([&](AttrState& s) {
        int result = kCellNotFound;  // a marker only on other sheets: no value
        int rc = forEachTarget(s, position, [&](const Target& t) {
            result = queryCell(s.handle, s.sheet, t.col1, t.row1, value);
            return kStop;
        });
        // kStop means a target was reached and kOk that there was none; other codes are errors of
        // the walk and go to the caller unchanged.
        if (rc != kStop && rc != kOk) return rc;
        // A cell without a value is no error: the caller gets kOk with found still false and must
        // check both.
        if (result == kCellNotFound) return static_cast<int>(kOk);
        found = result == kOk;
        return result;
    });
}

// A number held by a cell, a text cell's leading decimal value.
double numberOf(const CellValue& v) {
    // Kind 1 is a text cell; the other kinds already carry their number in value. The 0 below is
    // what a text gives when classifyValue finds no number in it.
    if (v.kind != 1) return v.value;
    double number = 0;
    int integer = 0;
    classifyValue(v.text, number, integer);
    return number;
}

// The number of the position's first cell; 0 when it has no value.
int readFirstNumber(const char* position, double& number) {
    CellValue v;
    bool found = false;
    const int rc = readFirst(position, v, found);
    // number is left untouched when there is no value, so callers set it to 0 beforehand.
    if (rc == kOk && found) number = numberOf(v);
    return rc;
}

}  // namespace

extern "C" {

int XlsPutStr(const char* text, const char* position) {
    const CallLock lock;
    // Only the first corner of a target is written: a position such as B2:D4 gets the text in B2
    // alone. The number and formula functions below do the same.
    return putAt(position, [&](AttrState& s, const Target& t) {
        return XM_WriteStr(s.handle, s.sheet, t.col1, t.row1, text);
    });
}

int XlsPutLong(int value, const char* position) {
    const CallLock lock;
    return putAt(position, [&](AttrState& s, const Target& t) {
        return XM_WriteInt(s.handle, s.sheet, t.col1, t.row1, value);
    });
}

int XlsPutDouble(double value, const char* position) {
    const CallLock lock;
    return putAt(position, [&](AttrState& s, const Target& t) {
        return XM_WriteDouble(s.handle, s.sheet, t.col1, t.row1, value);
    });
}

int XlsPutFunc(const char* formula, const char* result, const char* position) {
    const CallLock lock;
    if (!formula || !*formula) return xlsResult(kBadParameter);
    // An empty result counts like a null one: the formula is stored without a cached result.
    if (!result || !*result) {
        return putAt(position, [&](AttrState& s, const Target& t) {
            // At a marker the formula takes the marker cell's look.
            return t.fromMarker ? XM_WriteFunc2(s.handle, s.sheet, t.col1, t.row1, formula, t.xf)
                                : XM_WriteFunc(s.handle, s.sheet, t.col1, t.row1, formula);
        });
    }
    // Zeroed first, so text bytes beyond a short result are not left undefined.
    FormulaResult cached{};
    double number = 0;
    int integer = 0;
    const ValueKind kind = classifyValue(result, number, integer);
    // Both numeric kinds are cached as a double: "12" gives kind 0 with value 12. A result of
    // another kind is cached as text, so "abc" gives kind 3 with textLength 3, and a result that
    // looks like a formula is kept as plain text too.
    if (kind == ValueKind::Floating || kind == ValueKind::Integer) {
        cached.kind = 0;
        cached.value = number;
    } else {
        const size_t length = std::strlen(result);
        // The length is stored beside the bytes and no terminator is copied, so a result may fill
        // the text field completely; one byte more is refused before anything is written.
        if (length > sizeof cached.text) return xlsResult(kBadLength);
        cached.kind = 3;
        cached.textLength = static_cast<short>(length);
        std::memcpy(cached.text, result, length);
    }
    return putAt(position, [&](AttrState& s, const Target& t) {
        return XM_WriteFunc3(s.handle, s.sheet, t.col1, t.row1, formula, 15, &cached);
    });
}

int XlsPutValue(const char* text, const char* position) {
    const CallLock lock;
    double number = 0;
    int integer = 0;
    // A null text skips classification and reaches XlsPutStr as null. The function chosen here
    // takes CallLock again while this one holds it, so the lock has to allow nesting within a
    // thread.
    switch (text ? classifyValue(text, number, integer) : ValueKind::Text) {
    case ValueKind::Floating: return XlsPutDouble(number, position);
    case ValueKind::Integer: return XlsPutLong(integer, position);
    case ValueKind::Formula: return XlsPutFunc(text, nullptr, position);
    case ValueKind::Text: break;
    }
    return XlsPutStr(text, position);
}

int XlsPutColWidth(int width, const char* position) {
    const CallLock lock;
    // -1 asks for the default width of 8.
    if (width == -1) width = 8;
    // Columns col1 to col2 are set; the rows of the position play no part.
    return putAt(position, [&](AttrState& s, const Target& t) {
        return XM_SetColWidth(s.handle, s.sheet, t.col1, t.col2, width);
    });
}

int XlsPutRowHeight(double height, const char* position) {
    const CallLock lock;
    // -1 asks for the default height of 13.
    if (height == -1.0) height = 13.0;
    return putAt(position, [&](AttrState& s, const Target& t) {
        // The corners may come in reverse order, so they are sorted first; otherwise the loop
        // would not run for 5 to 2. The wide counter lets the loop end even if the last row is the
        // largest int. Rows set before a failing one keep their new height.
        const auto [r1, r2] = std::minmax(t.row1, t.row2);
        for (long long row = r1; row <= r2; ++row)
            if (int rc = XM_SetRowHeight(s.handle, s.sheet, static_cast<int>(row), height); rc != 0) return rc;
        return 0;
    });
}

int XlsPutBox(int line, int kind, const char* position) {
    const CallLock lock;
    // Style from the top byte to bits 0..3, colour from the low byte to bits 8..15.
    const uint32_t value = static_cast<uint32_t>(line);
    // Multiplying by 256 moves the low byte to bits 8..15 and drops the old top byte, which is
    // then added at the bottom: 0x01000002 becomes 0x200 + 1 = 0x201. The unsigned type keeps the
    // overflow defined.
    const int packed = static_cast<int>(value * 256u + static_cast<uint32_t>(line >> 24));
    using LineFunction = int (*)(int, int, int, int, int, int, int);
    // Kinds other than 1 to 5, 0 included, keep this default and are not an error.
    LineFunction draw = XM_BoxLine;
    switch (kind) {
    case 1: draw = XM_LtcLine; break;
    case 2: draw = XM_OverLine; break;
    case 3: draw = XM_UnderLine; break;
    case 4: draw = XM_LeftLine; break;
    case 5: draw = XM_RightLine; break;
    default: break;
    }
    return putAt(position, [&](AttrState& s, const Target& t) {
        return draw(s.handle, s.sheet, t.col1, t.row1, t.col2, t.row2, packed);
    });
}

int XlsMove(const char* position) {
    const CallLock lock;
    return guardedXls([&] { return withSelected([&](AttrState& s) { return moveTo(s, position); }); });
}

int XlsGetStr(char* buffer, int size, const char* position) {
    const CallLock lock;
    return guardedXls([&] {
        if (!buffer || size <= 0) return static_cast<int>(kBadParameter);
        // Emptied first, so a failure or a cell without a value leaves a valid empty string.
        buffer[0] = '\0';
        CellValue v;
        bool found = false;
        // For a cell without a value rc is kOk here, so the call succeeds with empty text.
        if (int rc = readFirst(position, v, found); rc != kOk || !found) return rc;
        const std::string text = v.kind == 1 ? v.text : numberText(v.value);
        // A text that does not fit gives kBadLength, not a shortened text reported as success.
        return copyWhole(text, buffer, size) ? static_cast<int>(kOk) : static_cast<int>(kBadLength);
    });
}

int XlsGetValue(char* buffer, int size, const char* position) {
    const CallLock lock;
    return XlsGetStr(buffer, size, position);
}

int XlsGetLong(int* value, const char* position) {
    const CallLock lock;
    return guardedXls([&] {
        if (!value) return static_cast<int>(kBadParameter);
        double number = 0;
        // The value is stored whatever rc says, so an empty cell gives 0 with success and a failed
        // read gives 0 with its error.
        const int rc = readFirstNumber(position, number);
        *value = toInt(number);
        return rc;
    });
}

int XlsGetDouble(double* value, const char* position) {
    const CallLock lock;
    return guardedXls([&] {
        if (!value) return static_cast<int>(kBadParameter);
        double number = 0;
        // As in XlsGetLong, 0 is stored when nothing could be read.
        const int rc = readFirstNumber(position, number);
        *value = number;
        return rc;
    });
}

}  // extern "C"
