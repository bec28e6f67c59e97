/*
 * Reads a field definition file into a FieldFile in one forward pass. The heading line gives the
 * sheet name, the record length for fixed-length jobs and the column formats; each later line
 * gives one field. parse() splits a line into items and checkField() validates them, fills in
 * offset and default width, and keeps a running count of the record bytes needed. Formats must be
 * read before fields, because a default width is set only where no format gave one.
 */
#include "converter/FieldFile.h"

#include <algorithm>

#include "converter/Attributes.h"
#include "converter/FieldReader.h"
#include "converter/NumberText.h"
#include "converter/ResultCodes.h"
#include "platform/CodePage.h"

namespace tmo {
namespace {

constexpr size_t kMaxSheetName = 32;
constexpr size_t kMaxFieldName = 127;

// A double-byte character is never split by the cut.
std::string cutSheetName(const std::string& name) {
    size_t i = 0;
    // The limit counts bytes. A double-byte character starting at index 31 would also need index
    // 32, so the name is then cut to 31 bytes.
    while (i < name.size() && i < kMaxSheetName) {
        if (platform::isLeadByte(static_cast<uint8_t>(name[i])) && i + 1 < name.size()) {
            if (i + 1 >= kMaxSheetName) break;
            i += 2;
        } else {
            ++i;
        }
    }
    return name.substr(0, i);
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Checks and completes one field line; 0 or the result code.
int checkField(FieldDef& d, bool csv, FieldFile& out, int& required, const std::string& valueText,
               const std::string& lengthText, const std::string& decimalsText, const std::string& offsetText) {
    if (d.attribute == kUnrecognised) return kFieldFileSyntax;
    if (csv && !allowedInCsv(d.attribute)) return kNotForCsv;
    if (d.op == kOpUnrecognised) return kFieldFileSyntax;
    if (d.op != kOpNone) {
        if (d.attribute == kSkip) return kFieldFileSyntax;
        if (isTextAttribute(d.attribute)) d.textValue = valueText;
        else d.numberValue = parseDouble(valueText);
    }
    // The field is not appended yet, so the field count is its own column index; parse() calls
    // this only below kMaxFields, which keeps the index inside the columns.
    ColumnFormat& column = out.columns[out.fields.size()];
    if (csv) {
        d.length = d.decimals = d.offset = 0;
        if (column.width <= 0) column.width = defaultCsvWidth(d.name);
        return kSuccess;
    }

    const int given = parseInteger(lengthText);
    if (given < 0) return kFieldFileSyntax;
    d.length = normalisedLength(d.attribute, given);
    if (d.attribute == kKnj && d.length % 2 != 0) return kFieldFileSyntax;
    if (d.attribute == kNum || d.attribute == kPack) {
        d.decimals = parseInteger(decimalsText);
        if (d.decimals < 0 || d.decimals > d.length) return kFieldFileSyntax;
    } else {
        d.decimals = 0;
    }

    const int bytes = byteLength(d.attribute, d.length);
    // Without explicit offsets the fields lie end to end and required is their running total. With
    // a 100-byte record and 90 bytes taken, a 20-byte field is refused because 20 > 10.
    if (!out.sheet.explicitOffsets) {
        if (out.fields.empty()) {
            d.offset = 0;
        } else {
            const FieldDef& prev = out.fields.back();
            d.offset = prev.offset + byteLength(prev.attribute, prev.length);
        }
        if (bytes > out.sheet.recordLength - required) return kRecordLength;
        required += bytes;
    } else {
        d.offset = parseInteger(offsetText);
        if (d.offset < 0) return kFieldFileSyntax;
        // Beyond the record even before adding: the sum must not overflow.
        if (d.offset > out.sheet.recordLength || bytes > out.sheet.recordLength - d.offset) return kRecordLength;
        // Explicit offsets may leave gaps or overlap, so this is the furthest end reached, not a
        // sum.
        required = std::max(required, d.offset + bytes);
    }

    if (column.width <= 0) column.width = defaultWidth(d.attribute, d.length);
    if (required > out.sheet.recordLength) return kRecordLength;
    return kSuccess;
}

int parse(FieldReader& reader, bool csv, FieldFile& out) {
    std::string f;
    out.lineNumber = 0;

    int rc = reader.read(f);
    // A fixed-length heading needs the record length after the name, hence the comma; a CSV
    // heading may stop after the name.
    if (rc == FieldReader::kEndOfData || (!csv && rc != FieldReader::kComma)) return kFieldFileSyntax;
    out.sheet.sheetName = cutSheetName(f);

    if (!csv) {
        rc = reader.read(f);
        if (rc == FieldReader::kEndOfData) return kFieldFileSyntax;
        size_t i = 0;
        // "P128" means a 128-byte record whose fields state their own offsets; "128" means fields
        // laid end to end.
        if (!f.empty() && upper(f[0]) == 'P') {
            out.sheet.explicitOffsets = true;
            i = 1;
        }
        out.sheet.recordLength = parseInteger(std::string_view(f).substr(i));
        if (out.sheet.recordLength < 1 || out.sheet.recordLength > FieldFile::kMaxRecordLength)
            return kFieldFileSyntax;
    }

    if (rc == FieldReader::kComma) {
        for (int col = 0; rc == FieldReader::kComma; ++col) {
            rc = reader.read(f);
            if (rc == FieldReader::kEndOfData) return kFieldFileSyntax;
            if (col < FieldFile::kMaxColumns) applyColumnFormat(out.columns[static_cast<size_t>(col)], f);
        }
    }

    int required = 0;
    while (out.fields.size() < FieldFile::kMaxFields) {
        // Counts field lines, not text lines, since the reader merges empty lines. It is set
        // before reading so that a failure names this line.
        out.lineNumber = static_cast<int>(out.fields.size()) + 1;
        rc = reader.read(f);
        if (rc == FieldReader::kEndOfData) {
            // A lone last field without a line end is dropped.
            if (out.fields.empty()) return kFieldFileSyntax;
            break;
        }
        FieldDef d;
        std::string items[6];  // keyword, operator, value, length, decimals, offset
        if (rc == FieldReader::kComma) {
            if (f.size() > kMaxFieldName) return kFieldFileSyntax;
            d.name = f;
            for (size_t n = 0; rc == FieldReader::kComma; ++n) {
                rc = reader.read(f);
                // Missing items stay empty; items past the sixth are still read, so that the next
                // field starts on a new line.
                if (n < 6) items[n] = f;
            }
            d.attribute = attributeFromKeyword(items[0]);
            d.op = operatorFromText(items[1]);
        }
        // A last line without a line end still gives a field, so it is checked and kept before the
        // loop stops.
        const bool dataEnded = rc == FieldReader::kEndOfData;
        if (int check = checkField(d, csv, out, required, items[2], items[3], items[4], items[5]); check != 0)
            return check;
        out.fields.push_back(std::move(d));
        if (dataEnded) break;
    }
    if (out.fields.size() == FieldFile::kMaxFields && rc != FieldReader::kEndOfData) {
        // A field beyond the last column would take its values from the next row.
        out.lineNumber = FieldFile::kMaxFields + 1;
        std::string more;
        const int next = reader.read(more);
        // Empty lines after the last field come back as empty text without a comma and are
        // accepted.
        if (!more.empty() || next == FieldReader::kComma) return kFieldFileSyntax;
    }
    if (!csv && required > out.sheet.recordLength) return kRecordLength;
    return kSuccess;
}

}  // namespace

// The reader has already trimmed outer blanks and the match is exact: "=>" is unrecognised, and
// checkField() then refuses the line.
int operatorFromText(const std::string& text) {
    if (text.empty()) return kOpNone;
    if (text == "=") return kOpEqual;
    if (text == "!=") return kOpNotEqual;
    if (text == ">") return kOpGreater;
    if (text == ">=") return kOpGreaterEqual;
    if (text == "<") return kOpLess;
    if (text == "<=") return kOpLessEqual;
    return kOpUnrecognised;
}

void applyColumnFormat(ColumnFormat& column, const std::string& format) {
    size_t start = 0;
    // "W12/F9.5/B/R" sets width 12, size 9.5, bold and align 3. Items apply in turn, so "L/R" ends
    // as right; empty items and unknown letters change nothing.
    while (start <= format.size()) {
        size_t end = format.find('/', start);
        if (end == std::string::npos) end = format.size();
        const std::string_view item = std::string_view(format).substr(start, end - start);
        if (!item.empty()) {
            switch (upper(item[0])) {
            case 'W': column.width = parseInteger(item.substr(1)); break;
            case 'F': column.fontSize = parseDouble(item.substr(1)); break;
            case 'B': column.bold = true; break;
            case 'I': column.italic = true; break;
            case 'L': column.align = 1; break;
            case 'M': column.align = 2; break;
            case 'R': column.align = 3; break;
            default: break;
            }
        }
        start = end + 1;
    }
}

int parseFieldFile(const std::string& path, bool csv, FieldFile& out) {
    // With false, values over 255 bytes are cut, not reported. The caller must pass a newly made
    // out, since parse() appends to fields and does not reset explicitOffsets or the column
    // formats. After a failure out holds what was read so far.
    FieldReader reader(false);
    if (!reader.open(path)) return kFieldFileUnreadable;
    return parse(reader, csv, out);  // the reader closes the file on every way out
}

}  // namespace tmo
