/*
 * Compiles a formula text and writes it as a cell, with a cached result if the caller gives one.
 * The formula and the result are checked before insertCell is called, and its callback builds the
 * record for the XF it is handed. Names and EXTERNSHEET entries collected by the compiler are
 * added last, after the cell has been accepted.
 */
#include "core/styles/FormulaCell.h"

#include <new>

#include "core/engine/CellWriter.h"
#include "core/records/Opcodes.h"
#include "core/styles/FormulaCompiler.h"

namespace xls {
namespace {
constexpr int kMaxResultText = 256;
constexpr size_t kMaxRecordBuffer = 10240;
}  // namespace

int writeFormula(Book& book, int sheetIndex, int col, int row, const char* text, int xf,
                 const FormulaResultInput* result) {
    // Comes before formulaContext, which uses sheetIndex as an index without a check.
    if (int rc = selectCell(book, sheetIndex, col, row); rc != kOk) return rc;
    if (!text) return kFormulaError;

    CompiledFormula compiled;
    try {
        if (compileFormula(text, formulaContext(book, sheetIndex), compiled) != kOk) return kFormulaError;
    } catch (const std::bad_alloc&) {
        return kFormulaTooLong;  // the compiler's own tables did not fit in memory
    }

    records::CachedResult cached;
    if (result) {
        if (result->kind < 0 || result->kind > records::CachedResult::String) return kBadParameter;
        // Checked for every kind, not only for strings.
        if (result->textLength < 0 || result->textLength > kMaxResultText) return kBadLength;
        if (result->kind == records::CachedResult::String && result->textLength > 0 && !result->text)
            return kBadParameter;
        cached.value = result->value;
        cached.kind = result->kind;
        // The view borrows the caller's text, which must stay in place until the records are
        // built.
        if (result->kind == records::CachedResult::String)
            cached.text = std::string_view(result->text ? result->text : "", static_cast<size_t>(result->textLength));
    }
    const bool biff8 = book.isBiff8();
    Bytes trailer;
    // A string result also needs a STRING record right after the FORMULA record.
    if (result && cached.kind == records::CachedResult::String) trailer = records::stringRecord(cached.text, biff8);
    const size_t formulaLength = records::kFormulaHeaderSize + compiled.tokens.size() + compiled.arrayData.size();
    if (formulaLength + 4 + trailer.size() > kMaxRecordBuffer) return kBadLength;

    int rc = insertCell(book, sheetIndex, col, row, xf, op::FORMULA, [&](int resolvedXf) {
        // The length given here covers the formula alone; the trailer appended below is left out
        // of it.
        CellWithTrailer r{records::formula(row, col, resolvedXf, compiled.tokens, compiled.arrayData,
                                           result ? &cached : nullptr),
                          static_cast<uint16_t>(formulaLength)};
        r.payload.insert(r.payload.end(), trailer.begin(), trailer.end());
        return r;
    });
    if (rc != kOk) return rc;

    // The tokens count on these entries: they join the book only with the cell.
    Sheet& sheet = book.sheets[static_cast<size_t>(sheetIndex)];
    sheet.formulaNames.insert(sheet.formulaNames.end(), compiled.addedNames.begin(), compiled.addedNames.end());
    book.externSheets.insert(book.externSheets.end(), compiled.addedExternSheets.begin(),
                              compiled.addedExternSheets.end());
    return kOk;
}

}  // namespace xls
