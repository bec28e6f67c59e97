// Writing cell values.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/BookTable.h"
#include "core/api/Guard.h"
#include "core/engine/CellWriter.h"

using namespace xls;

namespace {

// The calls with and without a format share one body, so that each takes
// the call lock once.
template <typename Write>
int writeCell(int h, Write&& write) {
    // guarded encloses onCellBook, so the lookup of the book and the write itself are both covered
    // by it. Neither sheet nor position is checked here; they go on to the engine's writer.
    return guarded(kNoMemory, [&] { return onCellBook(h, write); });
}

}  // namespace

extern "C" {

// 15 is the XF used when the caller names none, so this equals XM_WriteStr2 with xf 15. The
// integer, double and formula calls use the same number; change them together.
int XM_WriteStr(int h, int sheet, int col, int row, const char* text) {
    const CallLock lock;
    return writeCell(h, [&](Book& book) { return writeString(book, sheet, col, row, text, 15); });
}
int XM_WriteStr2(int h, int sheet, int col, int row, const char* text, int xf) {
    const CallLock lock;
    return writeCell(h, [&](Book& book) { return writeString(book, sheet, col, row, text, xf); });
}
int XM_WriteInt(int h, int sheet, int col, int row, int value) {
    const CallLock lock;
    return writeCell(h, [&](Book& book) { return writeInt(book, sheet, col, row, value, 15); });
}
int XM_WriteInt2(int h, int sheet, int col, int row, int value, int xf) {
    const CallLock lock;
    return writeCell(h, [&](Book& book) { return writeInt(book, sheet, col, row, value, xf); });
}
int XM_WriteDouble(int h, int sheet, int col, int row, double value) {
    const CallLock lock;
    return writeCell(h, [&](Book& book) { return writeDouble(book, sheet, col, row, value, 15); });
}
int XM_WriteDouble2(int h, int sheet, int col, int row, double value, int xf) {
    const CallLock lock;
    return writeCell(h, [&](Book& book) { return writeDouble(book, sheet, col, row, value, xf); });
}
// Takes no cell, so it uses onBook where the cell writers use onCellBook, and it gives guarded
// kCannotOpen in place of kNoMemory. length and data are passed on as given, so data must really
// hold length bytes.
int XM_WriteBin(int h, int sheet, int opcode, int length, const void* data) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] { return onBook(h, [&](Book& book) { return writeBin(book, sheet, opcode, length, data); }); });
}

}  // extern "C"
