#pragma once
// Writing a formula cell: compile, build the FORMULA record, insert it.
#include "core/records/FormulaRecord.h"

namespace xls {

struct Book;

// The cached result as a caller gives it; text holds textLength bytes.
struct FormulaResultInput {
    double value = 0;
    int kind = 0;
    int textLength = 0;
    const char* text = nullptr;
};

// xf < 0 writes XF -xf exactly. 0, -100 for a formula that does not compile
// (nothing is written), -34 for a result kind above 3, -31 for a result text
// length outside 0..256, -101 when the compiler runs out of memory, or the
// errors of cell writing.
int writeFormula(Book& book, int sheet, int col, int row, const char* text, int xf, const FormulaResultInput* result);

}  // namespace xls
