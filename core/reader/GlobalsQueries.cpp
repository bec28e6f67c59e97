#include "core/reader/GlobalsQueries.h"

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/reader/ReadText.h"
#include "core/reader/RecordReader.h"
#include "core/reader/WorkbookReader.h"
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

}  // namespace

int xfAttr(Book& owner, int xfIndex, CellAttr& attr) {
    Book* const book = &owner;
    if (int r = checkReadBook(owner); r != kOk) return r;
    if (xfIndex < 0) xfIndex = 15;
    int seen = 0, result = kBadAttribute;
    const bool biff8 = book->isBiff8();
    walkGlobals(*book, [&](uint16_t opcode, RecordData d) {
        if (opcode == op::STYLE) return false;
        if (opcode != op::XF) return true;
        if (seen++ != xfIndex) return true;
        records::decodeXf(d.p, d.n, biff8, attr);
        result = kOk;
        return false;
    });
    return result;
}

int fontInfo(Book& owner, int fontIndex, FontInfo& font) {
    Book* const book = &owner;
    if (int r = checkReadBook(owner); r != kOk) return r;
    int index = 0, result = kBadAttribute;
    const bool biff8 = book->isBiff8();
    walkGlobals(*book, [&](uint16_t opcode, RecordData d) {
        if (opcode == op::FORMAT) return false;
        if (opcode != op::FONT) return true;
        const int current = index++;
        if (index == 4) ++index;  // index 4 is never used
        if (current != fontIndex) return true;
        font.points = d.u16(0) / 20.0;
        const uint16_t options = d.u16(2), colour = d.u16(4), weight = d.u16(6), escapement = d.u16(8);
        font.color = colour == 0x7FFF ? 0 : colour;
        font.underline = d.u8(10);
        font.style = (weight != 400 ? 1 : 0) | (options & 0x0002 ? 2 : 0) | (options & 0x0008 ? 4 : 0) |
                     (escapement & 1 ? 8 : 0) | (escapement & 2 ? 16 : 0);
        const size_t count = d.u8(14);
        if (biff8)
            font.name = d.n > 16 ? biffChars(d.p + 16, d.n - 16, count, d.u8(15) & 1) : std::string{};
        else
            font.name = d.n > 15 ? codePageText(std::string_view(reinterpret_cast<const char*>(d.p + 15),
                                                                   std::min(count, d.n - 15)),
                                                  book->file->codePage)
                                 : std::string{};
        result = kOk;
        return false;
    });
    return result;
}

int formatText(Book& owner, int formatIndex, std::string& text) {
    Book* const book = &owner;
    if (int r = checkReadBook(owner); r != kOk) return r;
    int result = kBadAttribute;
    const bool biff8 = book->isBiff8();
    walkGlobals(*book, [&](uint16_t opcode, RecordData d) {
        if (opcode == op::XF) return false;
        if (opcode != op::FORMAT || !d.has(3) || d.u16(0) != formatIndex) return true;
        if (biff8) {
            text = d.n > 5 ? biffChars(d.p + 5, d.n - 5, d.u16(2), d.u8(4) & 1) : std::string{};
        } else {
            const size_t count = d.u8(2);
            text = codePageText(std::string_view(reinterpret_cast<const char*>(d.p + 3), std::min(count, d.n - 3)),
                                book->file->codePage);
        }
        result = kOk;
        return false;
    });
    return result;
}

int attrCounts(Book& owner, int& xfCount, int& formatCount, int& fontCount) {
    Book* const book = &owner;
    if (int r = checkReadBook(owner); r != kOk) return r;
    xfCount = formatCount = fontCount = 0;
    walkGlobals(*book, [&](uint16_t opcode, RecordData) {
        xfCount += opcode == op::XF;
        formatCount += opcode == op::FORMAT;
        fontCount += opcode == op::FONT;
        return true;
    });
    return kOk;
}

}  // namespace xls
