/*
 * Reads a whole CSV file into memory, splits it into rows and writes the fields as numbers or
 * texts into a one-sheet workbook. Encoding, row count and column count are checked before the
 * book is created, so an input that fails them leaves no output. Texts are converted to the
 * encoding the library currently uses, and those that lose characters are counted, not refused.
 * The outcome's ok is set last, after the book has closed successfully.
 */
#include "converter/PlainCsv.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "converter/NumberText.h"
#include "converter/OutputBook.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

namespace tmo {
namespace {

constexpr int kDefaultXf = 15;
constexpr int kTextReplacedResult = -38;  // stored with "?" where code page 932 lacks a character

// Takes the length from the lead byte and then checks the continuation bytes. On failure badAt is
// the start of the bad sequence, which lineOf turns into a line number; on success it is left
// alone.
bool validUtf8(std::string_view s, size_t& badAt) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Leads 0xC0 and 0xC1 could only encode ASCII in two bytes, and leads above 0xF4 lie past
        // the last Unicode character.
        if (len == 0 || i + len > s.size() || (len == 2 && c < 0xC2) || (len == 4 && c > 0xF4)) {
            badAt = i;
            return false;
        }
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                badAt = i;
                return false;
            }
        i += len;
    }
    return true;
}

int lineOf(std::string_view text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Scans byte by byte. inQuotes makes commas and line ends ordinary text, and rowStarted tells a
// blank line from a row whose only field is empty.
CsvRows splitCsv(std::string_view text) {
    CsvRows rows;
    std::vector<std::string> row;
    std::string field;
    bool inQuotes = false, quotedField = false, rowStarted = false;
    auto endField = [&] {
        row.push_back(std::move(field));
        // A string that has been moved from has no defined content, so it is cleared before it is
        // used again.
        field.clear();
        quotedField = false;
    };
    auto endRow = [&] {
        // The field after the last comma has no separator of its own and is added here: "a," gives
        // two fields, the second empty.
        if (rowStarted) endField();
        rows.push_back(std::move(row));
        row.clear();
        rowStarted = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '"') {
                // Two quotes inside a quoted field stand for one, so "a""b" in quotes reads as
                // a"b; a single quote closes the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            // CR LF counts as one line end; otherwise each such line would add a blank row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
            continue;
        }
        rowStarted = true;
        if (c == ',') {
            endField();
        } else if (c == '"' && field.empty() && !quotedField) {
            inQuotes = quotedField = true;
        } else {
            field += c;
        }
    }
    // A last line without a line end still counts as a row, also when its quotes are never closed.
    // A file that ends in a line end gets no extra row.
    if (rowStarted || inQuotes) endRow();
    return rows;
}

// The form is checked before parseDouble because strtod alone would also accept leading blanks,
// hexadecimal digits, "inf" and "nan", or stop at the first odd character. "5." and ".5" pass, "."
// and "1e" do not.
bool csvNumber(std::string_view f, double& value) {
    size_t i = 0;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
    size_t digits = 0;
    while (i < f.size() && isDigit(f[i])) ++i, ++digits;
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && isDigit(f[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
        ++i;
        if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < f.size() && isDigit(f[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != f.size()) return false;
    value = parseDouble(f);
    // "1e400" has the right form but overflows to infinity, so it stays text.
    return std::isfinite(value);
}

// The UTF-8 check comes before the length check, which converts the name to the library's encoding
// and counts characters, not bytes.
std::string sheetNameProblem(std::string_view name) {
    if (name.empty()) return "a sheet name cannot be empty";
    size_t bad = 0;
    if (!validUtf8(name, bad)) return "a sheet name must be UTF-8 text";
    if (name.find_first_of("[]:*?/\\") != std::string_view::npos)
        return "a sheet name cannot hold any of [ ] : * ? / \\";
    const int codePage = XE_GetTextEncoding();
    if (platform::characterCount(platform::utf8ToText(name, codePage), codePage) > 31)
        return "a sheet name holds at most 31 characters";
    return {};
}

PlainCsvOutcome convertPlainCsv(const PlainCsvJob& job) {
    PlainCsvOutcome out;
    std::string text;
    {
        std::ifstream in(job.input, std::ios::binary);
        if (!in) {
            out.message = job.input + ": " + std::strerror(errno);
            return out;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            out.message = job.input + ": cannot be read";
            return out;
        }
    }
    if (!job.cp932) {
        // Left in place, the byte order mark would join the first field and turn a leading number
        // into text.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        size_t badAt = 0;
        if (!validUtf8(text, badAt)) {
            out.message = job.input + ": line " + std::to_string(lineOf(text, badAt)) +
                          " is not UTF-8 text (give --encoding cp932 for Shift-JIS input)";
            return out;
        }
    }
    const CsvRows rows = splitCsv(text);
    // These are the row limits of the two file formats; a longer input is refused whole, not cut
    // off.
    const size_t rowLimit = job.biff8 ? 65536 : 16384;
    if (rows.size() > rowLimit) {
        out.message = job.input + ": " + std::to_string(rows.size()) + " rows; a sheet holds " +
                      std::to_string(rowLimit);
        return out;
    }
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() > 256) {
            out.message = job.input + ": row " + std::to_string(r + 1) + " has " + std::to_string(rows[r].size()) +
                          " fields; a sheet holds 256 columns";
            return out;
        }

    std::string sheet = job.sheetName;
    // A file name that breaks the rules for sheet names, such as one of more than 31 characters,
    // must not fail the job.
    if (sheet.empty()) {
        sheet = std::filesystem::path(job.input).stem().string();
        if (!sheetNameProblem(sheet).empty()) sheet = "Sheet1";
    }

    const std::unique_ptr<OutputBook> book = makeCurrentBook();
    if (book->create(job.output, job.biff8, 1) < 0) {
        out.message = job.output + ": cannot be created (a missing or read-only folder?)";
        return out;
    }
    book->selectSheet(0);
    // The libraries take texts in code page 932 or, switched to it, UTF-8.
    const bool utf8Texts = XE_GetTextEncoding() == platform::kUtf8CodePage;
    book->sheetName(platform::utf8ToText(sheet, XE_GetTextEncoding()));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& field = rows[r][c];
            // Empty fields leave their cells unwritten and are not counted in cells.
            if (field.empty()) continue;
            double number = 0;
            int rc;
            // Quotes are gone by now, so a quoted "12" becomes a number too, and "007" is stored
            // as 7.
            if (csvNumber(field, number)) {
                rc = book->writeDouble(static_cast<int>(c), static_cast<int>(r), number, kDefaultXf);
            } else if (job.cp932 && !utf8Texts) {
                rc = book->writeStr(static_cast<int>(c), static_cast<int>(r), field.c_str(), kDefaultXf);
            } else if (utf8Texts) {
                const std::string utf8 = job.cp932 ? platform::cp932ToUtf8(field) : field;
                rc = book->writeStr(static_cast<int>(c), static_cast<int>(r), utf8.c_str(), kDefaultXf);
                // A BIFF5 book stored "?" for characters code page 932 lacks.
                if (rc == kTextReplacedResult) {
                    ++out.lossyTexts;
                    rc = 0;
                }
            } else {
                const std::string bytes = platform::utf8ToCp932(field);
                // Converting back shows the loss: a character missing from code page 932 does not
                // return as itself.
                if (platform::cp932ToUtf8(bytes) != field) ++out.lossyTexts;
                rc = book->writeStr(static_cast<int>(c), static_cast<int>(r), bytes.c_str(), kDefaultXf);
            }
            if (rc < 0) {
                // Gives up the book without writing it, so that a failed job leaves no partial
                // workbook.
                book->cancel();
                out.message = job.input + ": row " + std::to_string(r + 1) + ", field " + std::to_string(c + 1) +
                              " cannot be written (error " + std::to_string(rc) + ")";
                return out;
            }
            ++out.cells;
        }
    }
    if (book->close() < 0) {
        out.message = job.output + ": cannot be written";
        return out;
    }
    // Blank lines count as rows here, since each keeps its place in the sheet.
    out.rows = static_cast<int>(rows.size());
    out.ok = true;
    return out;
}

}  // namespace tmo
