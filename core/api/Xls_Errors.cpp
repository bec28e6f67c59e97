// The error number and its messages; cell-address texts; texts as values.
#include <cstdio>
#include <string>

#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/Guard.h"
#include "core/api/ValueText.h"
#include "platform/CodePage.h"

using namespace xls;

namespace {

constexpr int kLastColumn = 255;
constexpr int kLastRow = 65535;

// The texts CELL and POS return; the next call overwrites them.
std::string& addressBuffer() {
    static std::string text;
    return text;
}

// Column letters as A1 references write them: A..Z, then AA..IV.
std::string columnName(int col) {
    std::string name;
    if (col >= 26) name += static_cast<char>(col / 26 + 64);
    name += static_cast<char>(col % 26 + 'A');
    return name;
}

bool validCell(int col, int row) { return col >= 0 && col <= kLastColumn && row >= 0 && row <= kLastRow; }

// Returns the address buffer after build filled it; empty when memory ran out.
template <typename Build>
const char* addressText(Build&& build) noexcept {
    try {
        std::string& out = addressBuffer();
        out.clear();
        build(out);
        return out.c_str();
    } catch (const std::bad_alloc&) {
        reportNoMemory();
    } catch (...) {
        setErrorNumber(kErrorInternal);
    }
    addressBuffer().clear();  // clearing keeps the capacity: nothing to allocate
    return addressBuffer().c_str();
}

}  // namespace

extern "C" {

int XlsGetErrorNo(int* number) {
    const CallLock lock;
    if (!number) return xlsResult(kBadParameter);
    *number = errorNumber();
    return 1;
}

int XlsSetErrorNo(int number) {
    const CallLock lock;
    setErrorNumber(number);
    return 1;
}

int XlsGetErrorMessage(char* buffer, int size) {
    const CallLock lock;
    if (!buffer || size <= 0) return xlsResult(kBadParameter);
    buffer[0] = '\0';
    const int number = errorNumber();
    // The message describes the error number; answering must not change it.
    try {
        copyCut(textFromUtf8(errorMessage(number)), buffer, size);
    } catch (const std::bad_alloc&) {
        reportNoMemory();
        return 0;
    }
    return 1;
}

const char* CELL(const char* name, int colOffset, int rowOffset) {
    const CallLock lock;
    return addressText([&](std::string& out) {
        if (name) out = name;
        if (colOffset != 0 || rowOffset != 0) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, "_[%d:%d]", colOffset, rowOffset);
            out += suffix;
        }
    });
}

const char* POS(int col1, int row1, int col2, int row2) {
    const CallLock lock;
    return addressText([&](std::string& out) {
        const bool range = col2 != -1;
        if (!validCell(col1, row1) || (range && !validCell(col2, row2))) {
            setErrorNumber(32);
            return;
        }
        out = columnName(col1) + std::to_string(row1 + 1);
        if (range) out += ":" + columnName(col2) + std::to_string(row2 + 1);
    });
}

int XlsStrToValue(const char* text, double* number, int* integer) {
    const CallLock lock;
    double d = 0;
    int l = 0;
    const ValueKind kind = text ? classifyValue(text, d, l) : ValueKind::Text;
    if (number) *number = d;
    if (integer) *integer = l;
    return static_cast<int>(kind);
}

}  // extern "C"
