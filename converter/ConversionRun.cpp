/*
 * Carries out one validated job, from the field file to the closed workbook. convert() reads the
 * field file, opens the input, creates the book with column formats and headings, then decodes,
 * tests and writes record by record, in separate loops for fixed records and CSV. One set of value
 * slots, one per field, is cleared and refilled for each record and handed to Writer. run() wraps
 * this so that running out of memory still closes the book.
 */
#include "converter/ConversionRun.h"

#include <new>
#include <vector>

#include "converter/Attributes.h"
#include "converter/CodeTable.h"
#include "converter/FieldDecoder.h"
#include "converter/FieldFile.h"
#include "converter/FieldReader.h"
#include "converter/InputRecords.h"
#include "converter/MessagePresenter.h"
#include "converter/ResultCodes.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

namespace tmo {
namespace {

// A code page 932 text of the input as the libraries take it: unchanged, or
// in UTF-8 once the process speaks UTF-8.
std::string forBook(const std::string& cp932) {
    return XE_GetTextEncoding() == platform::kUtf8CodePage ? platform::cp932ToUtf8(cp932) : cp932;
}

}  // namespace

// Scans from the start because only then is it known which bytes form pairs. Single blanks and the
// double-byte blank 0x81 0x40 do not move end: "A", 0x81 0x40, 0x20 gives 1.
size_t lengthWithoutTrailingBlanks(const std::string& text) {
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (platform::isLeadByte(b) && i + 1 < text.size() && platform::isTrailByte(static_cast<uint8_t>(text[i + 1]))) {
            if (!(b == 0x81 && static_cast<uint8_t>(text[i + 1]) == 0x40)) end = i + 2;
            i += 2;
        } else {
            if (b != 0x20) end = i + 1;
            ++i;
        }
    }
    return end;
}

namespace {

constexpr const char* kFaceName = "\x96\xbe\x92\xa9";  // 明朝 in code page 932
constexpr int kProgressEvery = 4096;

class Writer {
public:
    Writer(OutputBook& book, const FieldFile& ff) : book_(book), ff_(ff) {}

    // Row 0 holds the headings, so r starts at 1. The column is the field's index, so a field that
    // is neither text nor numeric, such as SKIP, leaves its column empty instead of shifting the
    // others. Text that is blank throughout writes no cell.
    void row(int r, std::vector<ValueSlot>& slots) {
        for (size_t c = 0; c < ff_.fields.size(); ++c) {
            const int attribute = ff_.fields[c].attribute;
            // attrNo is filled in while convert() sets up the columns, so that has to happen
            // before the first row.
            const int xf = ff_.columns[c].attrNo;
            ValueSlot& slot = slots[c];
            if (isTextAttribute(attribute)) {
                slot.text.resize(lengthWithoutTrailingBlanks(slot.text));
                if (!slot.text.empty()) book_.writeStr(static_cast<int>(c), r, forBook(slot.text).c_str(), xf);
            } else if (isNumericAttribute(attribute)) {
                book_.writeDouble(static_cast<int>(c), r, slot.number, xf);
            }
        }
    }

private:
    OutputBook& book_;
    const FieldFile& ff_;
};

bool hasCondition(int attribute) { return isTextAttribute(attribute) || isNumericAttribute(attribute); }

void report(int rows, uint64_t bytesRead, uint64_t total, bool done) {
    if (ProgressObserver* o = progressObserver()) o->progress(rows, bytesRead, total, done);
}

}  // namespace

// bookOpen_ tells the handler whether there is a book to close. convert() sets it after create
// succeeds and clears it just before its own close, so a book is not closed twice.
int ConversionRun::run() {
    try {
        return convert();
    } catch (const std::bad_alloc&) {
        if (bookOpen_) book_.close();
        bookOpen_ = false;
        return kNoMemory;
    }
}

int ConversionRun::convert() {
    const bool csv = job_.fileKind == FileKind::Csv;
    FieldFile ff;
    int rc = parseFieldFile(job_.fieldFileName, csv, ff);
    // Stored before the check, so that the line is available when the field file is refused.
    lineNumber_ = ff.lineNumber;
    if (rc != kSuccess) return rc;

    CodeTable table;
    // The table is loaded only for EBCDIC input; otherwise the decoder gets the blank one.
    if (job_.ebcdic && table.load(codeTablePath()) != 0) return kNoCodeTable;
    const FieldDecoder decoder(job_.ebcdic, job_.kanjiCode, table);
    const int rowLimit = job_.biff8 ? kBiff8RowLimit : kBiff5RowLimit;
    std::vector<ValueSlot> slots(ff.fields.size());

    FixedRecordFile records;
    FieldReader reader(true);
    if (csv) {
        if (!reader.open(job_.inputName)) return kInputUnreadable;
    } else if (records.open(job_.inputName, ff.sheet.recordLength) != kSuccess) {
        return kInputUnreadable;
    }

    // The workbook, its sheet name, column looks and headings.
    if (book_.create(job_.outputName, job_.biff8, kSheetCount) < 0) return kCannotCreate;
    bookOpen_ = true;
    book_.selectSheet(0);
    book_.sheetName(forBook(ff.sheet.sheetName));
    for (size_t c = 0; c < ff.fields.size(); ++c) {
        ColumnFormat& column = ff.columns[c];
        const int col = static_cast<int>(c);
        book_.setColWidth(col, col, column.width);
        // Bold adds 1 and italic 2 to the style, so both together give 3.
        const int font = book_.fontNo(forBook(kFaceName), column.fontSize, -1, (column.bold ? 1 : 0) + (column.italic ? 2 : 0), -1);
        column.attrNo = book_.attrNo(-1, -1, column.align, font, -1);
        const std::string name = forBook(ff.fields[c].name);
        if (!name.empty() && book_.writeStr(col, 0, name.c_str(), column.attrNo) < 0) {
            bookOpen_ = false;
            book_.close();
            return kHeadingFailed;
        }
    }

    Writer writer(book_, ff);
    rowsWritten_ = 0;
    int result = kSuccess;
    int recordsSeen = 0;
    if (!csv) {
        while (records.next()) {
            // Checked before decoding, so once the sheet is full any further record ends the job,
            // even one that the conditions would reject. The rows already written stay.
            if (rowsWritten_ >= rowLimit) {
                result = kRowLimit;
                break;
            }
            for (ValueSlot& s : slots) s.clear();
            bool accepted = true;
            for (size_t i = 0; i < ff.fields.size() && accepted; ++i) {
                const FieldDef& f = ff.fields[i];
                // -1 is the mark normalisedLength gives an unusable length. It is met only when a
                // record gets as far as this field: a condition failing on an earlier field ends
                // the loop first.
                if (f.length == -1) {
                    result = kBadFieldFile;
                    break;
                }
                decoder.decodeFixed(f, records.record(), records.recordLength(), slots[i]);
                // The first failed condition ends the record; the slots after it stay cleared and
                // no row is written.
                if (hasCondition(f.attribute) && FieldDecoder::test(f, slots[i]) != 0) accepted = false;
            }
            // The break above leaves only the field loop; this one leaves the record loop.
            if (result != kSuccess) break;
            if (accepted) writer.row(++rowsWritten_, slots);
            if (++recordsSeen % kProgressEvery == 0) report(rowsWritten_, records.bytesRead(), records.fileSize(), false);
        }
        report(rowsWritten_, records.bytesRead(), records.fileSize(), true);
    } else {
        std::string text;
        bool end = false;
        int mismatchLine = 0;  // the first line whose values do not fit the fields
        while (!end) {
            for (ValueSlot& s : slots) s.clear();
            int total = 0;
            size_t decoded = 0;
            for (size_t i = 0; i < ff.fields.size(); ++i) {
                rc = reader.read(text);
                if (rc == FieldReader::kTooLong) {
                    result = kFieldTooLong;
                    break;
                }
                // The data ending before a record begins; a last value without a line end still counts.
                if (rc == FieldReader::kEndOfData && i == 0 && !reader.lastFieldHadBytes()) {
                    end = true;
                    break;
                }
                // Records take the next values whatever the lines, but a line
                // that ends before the last field, or goes on past it, moves
                // every later value to another column: the job cannot succeed.
                const bool last = i + 1 == ff.fields.size();
                // With three fields, the line a,b ends at the second value and a,b,c,d has a comma
                // after the third; both count as a mismatch. Only the first such line is kept, and
                // reading goes on.
                if (mismatchLine == 0 && (last ? rc == FieldReader::kComma : rc == FieldReader::kLineEnd))
                    mismatchLine = reader.fieldLine();
                const FieldDef& f = ff.fields[i];
                FieldDecoder::decodeCsv(f.attribute, text, slots[i]);
                // Every field has to be read to stay in step with the data, so failures are added
                // up here instead of ending the record early. A total of 0 means that all
                // conditions hold.
                if (hasCondition(f.attribute)) total += FieldDecoder::test(f, slots[i]);
                ++decoded;
                if (rc == FieldReader::kEndOfData) {
                    end = true;
                    break;
                }
            }
            if (result != kSuccess) break;
            // decoded is 0 when the data ended before a record began, which must not produce an
            // empty row. The row limit is tested only for a record that would be written.
            if (decoded > 0 && total == 0) {
                if (rowsWritten_ >= rowLimit) {
                    result = kRowLimit;
                    break;
                }
                writer.row(++rowsWritten_, slots);
            }
            if (++recordsSeen % kProgressEvery == 0) report(rowsWritten_, reader.bytesRead(), reader.fileSize(), false);
        }
        // A mismatch outranks success and the row limit, but not a field that is too long. The
        // line number then points at the first bad line, replacing the one from the field file.
        if ((result == kSuccess || result == kRowLimit) && mismatchLine != 0) {
            result = kCsvFieldCount;
            lineNumber_ = mismatchLine;
        } else if (result == kSuccess && reader.endedBeforeData()) {
            result = kCsvDataStopped;
            lineNumber_ = reader.fieldLine();
        }
        report(rowsWritten_, reader.bytesRead(), reader.fileSize(), true);
    }

    bookOpen_ = false;
    // The rows count only once they are in the file.
    if (book_.close() < 0 && result < kBusy) result = kWriteFailed;
    return result;
}

}  // namespace tmo
