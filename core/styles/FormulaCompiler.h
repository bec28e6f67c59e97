#pragma once
// Formula text to the tokens of a FORMULA record, in one pass over the text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/Bytes.h"

namespace xls {

struct Book;

constexpr size_t kMaxFormulaText = 4096;   // bytes of text
constexpr size_t kMaxFormulaBytes = 1399;  // tokens and array data together
constexpr size_t kMaxStringLiteral = 255;  // bytes
constexpr size_t kMaxFormulaNames = 255;   // sheet names the formulas of one sheet may use
constexpr size_t kMaxExternSheets = 1370;  // what one EXTERNSHEET record holds

// Supporting book, first sheet, last sheet.
using ExternSheetEntry = std::array<uint16_t, 3>;

// What the formulas of one sheet may refer to.
struct FormulaContext {
    bool biff8 = true;
    int rowLimit = 65536;
    // The book's sheet names in order; left empty when the sheet names no
    // other sheets, so that none can be referred to.
    std::vector<std::string_view> bookSheets;
    std::vector<std::string_view> refSheets;  // the sheet's list of sheets it may refer to
    // BIFF5: the sheet names of the sheet's EXTERNSHEET records, in order.
    std::vector<std::string_view> externSheetNames;
    const std::vector<std::string>* formulaNames = nullptr;       // names used so far
    const std::vector<ExternSheetEntry>* externSheets = nullptr;  // BIFF8: the book's table
};

// The context of a sheet of a book; views into the book, valid while it is unchanged.
FormulaContext formulaContext(const Book& book, int sheet);

struct CompiledFormula {
    Bytes tokens;
    Bytes arrayData;  // follows the tokens in the record
    // To be appended to the sheet's formulaNames and the book's EXTERNSHEET
    // table once the formula is in place.
    std::vector<std::string> addedNames;
    std::vector<ExternSheetEntry> addedExternSheets;
};

// kOk, or kFormulaError for any fault of the text: syntax, an unknown name or
// function, a wrong argument count, a reference outside the sheet, a string
// over 255 bytes, a text over 4096 bytes or tokens over 1399 bytes.
int compileFormula(std::string_view text, const FormulaContext& context, CompiledFormula& out);

}  // namespace xls
