// Formula cells and the sheets their formulas may refer to.
#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/BookTable.h"
#include "core/api/Guard.h"
#include "core/engine/RefSheets.h"
#include "core/styles/FormulaCell.h"

using namespace xls;

extern "C" {

// Uses XF 15 and no given result. XM_WriteFunc3 does all the work for the three formula calls, its
// guard and error codes included.
int XM_WriteFunc(int h, int sheet, int col, int row, const char* text) {
    const CallLock lock;
    return XM_WriteFunc3(h, sheet, col, row, text, 15, nullptr);
}

int XM_WriteFunc2(int h, int sheet, int col, int row, const char* text, int xf) {
    const CallLock lock;
    return XM_WriteFunc3(h, sheet, col, row, text, xf, nullptr);
}

int XM_WriteFunc3(int h, int sheet, int col, int row, const char* text, int xf, const FormulaResult* result) {
    const CallLock lock;
    return guarded(kFormulaError, [&] {
        // The public structure is carried over field by field into the engine's own type, so a
        // field added to one must be added here as well. input outlives the write because
        // onCellBook runs inside this lambda.
        FormulaResultInput input;
        if (result) {
            input.value = result->value;
            input.kind = result->kind;
            input.textLength = result->textLength;
            input.text = result->text;
        }
        return onCellBook(h, [&](Book& book) {
            // Null is passed on when the caller gave no result, so that writeFormula can tell a
            // missing result from one whose value is 0.
            return writeFormula(book, sheet, col, row, text, xf, result ? &input : nullptr);
        });
    });
}

int XM_SetRefSheet(int h, int sheet, const char* names) {
    const CallLock lock;
    // This function reports no memory as -1.
    return guarded(
        kCannotOpen, [&] { return onBook(h, [&](Book& book) { return setRefSheets(book, sheet, names); }); },
        kCannotOpen);
}

}  // extern "C"
