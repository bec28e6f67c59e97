#include "core/reader/GlobalsQueries.h"

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/reader/ReadText.h"
#include "core/reader/RecordReader.h"
#include "core/reader/WorkbookReader.h"
#include "core/records/BookRecords.h"
#include "core/records/Opcodes.h"
#include "core/records/XfDecoder.h"

namespace xls {
namespace {

// Calls visit(opcode, data) for each globals record up to EOF until it answers false.
template <typename Visit>
void walkGlobals(Book& book, Visit&& visit) {
    RecordReader in(*book.file);
    in.seek(0);
    while (in.read() && in.opcode != op::EOF_)
        if (!visit(in.opcode, recordData(in))) break;
}

// A text of a record of the book in the interfaces' encoding.
std::string storedTextOf(const Book& book, const records::StoredText& s) {
    const BiffText& t = s.text;
    if (book.isBiff8()) return biffChars(t.bytes.data(), t.bytes.size(), t.charCount, t.wide);
    return codePageText(std::string_view(reinterpret_cast<const char*>(t.bytes.data()), t.bytes.size()),
                        book.file->codePage);
}

}  // namespace

int xfAttr(Book& book, int xfIndex, CellAttr& attr) {
    if (int r = checkReadBook(book); r != kOk) return r;
    if (xfIndex < 0) xfIndex = 15;
    int seen = 0, result = kBadAttribute;
    const bool biff8 = book.isBiff8();
    walkGlobals(book, [&](uint16_t opcode, RecordData d) {
        if (opcode == op::STYLE) return false;
        if (opcode != op::XF) return true;
        if (seen++ != xfIndex) return true;
        records::xfLook(records::salvageXf(d.p, d.n, biff8), biff8, attr);
        result = kOk;
        return false;
    });
    return result;
}

int fontInfo(Book& book, int fontIndex, FontInfo& font) {
    if (int r = checkReadBook(book); r != kOk) return r;
    int index = 0, result = kBadAttribute;
    const bool biff8 = book.isBiff8();
    walkGlobals(book, [&](uint16_t opcode, RecordData d) {
        if (opcode == op::FORMAT) return false;
        if (opcode != op::FONT) return true;
        const int current = index++;
        if (index == 4) ++index;  // index 4 is never used
        if (current != fontIndex) return true;
        const records::Font f = records::salvageFont(d.p, d.n, biff8);
        const records::FontHead& head = f.head;
        font.points = head.height / 20.0;
        font.color = head.colour == 0x7FFF ? 0 : head.colour;
        font.underline = head.underline;
        font.style = (head.weight != 400 ? 1 : 0) | (head.options & 0x0002 ? 2 : 0) | (head.options & 0x0008 ? 4 : 0) |
                     (head.escapement & 1 ? 8 : 0) | (head.escapement & 2 ? 16 : 0);
        font.name = storedTextOf(book, f.name);
        result = kOk;
        return false;
    });
    return result;
}

int formatText(Book& book, int formatIndex, std::string& text) {
    if (int r = checkReadBook(book); r != kOk) return r;
    int result = kBadAttribute;
    const bool biff8 = book.isBiff8();
    walkGlobals(book, [&](uint16_t opcode, RecordData d) {
        if (opcode == op::XF) return false;
        if (opcode != op::FORMAT || !d.has(3) || d.u16(0) != formatIndex) return true;
        text = storedTextOf(book, records::salvageFormat(d.p, d.n, biff8)->code);  // d holds the index
        result = kOk;
        return false;
    });
    return result;
}

int attrCounts(Book& book, int& xfCount, int& formatCount, int& fontCount) {
    if (int r = checkReadBook(book); r != kOk) return r;
    xfCount = formatCount = fontCount = 0;
    walkGlobals(book, [&](uint16_t opcode, RecordData) {
        xfCount += opcode == op::XF;
        formatCount += opcode == op::FORMAT;
        fontCount += opcode == op::FONT;
        return true;
    });
    return kOk;
}

}  // namespace xls
