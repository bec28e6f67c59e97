#pragma once
// A plain CSV file (RFC 4180: fields separated by commas, quoted fields with
// doubled quotes and line breaks inside) straight into a one-sheet workbook,
// numbers recognised, without a field definition file.
#include <string>
#include <string_view>
#include <vector>

namespace tmo {

using CsvRows = std::vector<std::vector<std::string>>;

// Splits CSV text into rows of fields. Lines end with CR LF, LF or CR outside
// quotes; a blank line is a row without fields; text after a closing quote
// joins the field. The text is bytes: UTF-8 and code page 932 both work,
// since no lead or trail byte of either is a comma, a quote or a line end.
CsvRows splitCsv(std::string_view text);

// A field that reads as a decimal number ("12", "-3.5", ".5", "1e-7"),
// without blanks or other characters around it.
bool csvNumber(std::string_view field, double& value);

struct PlainCsvJob {
    std::string input;      // the CSV file
    std::string output;     // the workbook to create
    std::string sheetName;  // UTF-8; empty: the input's name without extension
    bool cp932 = false;     // the input is code page 932 rather than UTF-8
    bool biff8 = true;      // false writes an Excel 95 (BIFF5) book
};

struct PlainCsvOutcome {
    bool ok = false;
    std::string message;  // UTF-8, why it failed
    int rows = 0;
    int cells = 0;
    int lossyTexts = 0;   // texts holding characters code page 932 lacks ("?" in the book)
};

// Reads, checks and writes; a failed job leaves no workbook behind.
PlainCsvOutcome convertPlainCsv(const PlainCsvJob& job);

// Empty when name can be a sheet's name (UTF-8), else what is wrong with it.
std::string sheetNameProblem(std::string_view name);

}  // namespace tmo
