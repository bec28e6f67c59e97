#include "core/reader/ValueFormats.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/reader/ReadState.h"
#include "core/reader/ReadText.h"
#include "core/reader/RecordReader.h"
#include "core/reader/WorkbookReader.h"
#include "core/records/Opcodes.h"

namespace xls {

struct BookFormats {
    bool date1904 = false;
    std::map<int, std::string> codes;  // the book's FORMAT records, by their own index
    // Compiled on first use, indexed by format index: a cell's look-up is one
    // step, as a value of every cell comes through here.
    std::vector<std::unique_ptr<NumberFormat>> compiled;
    // The text of the value formatted last, its memory kept for the next.
    FormattedValue shown;
};

namespace {

std::unique_ptr<BookFormats> readBookFormats(Book& book) {
    auto formats = std::make_unique<BookFormats>();
    const bool biff8 = book.isBiff8();
    RecordReader in(*book.file);
    in.seek(0);
    while (in.read() && in.opcode != op::EOF_) {
        const RecordData d = recordData(in);
        if (in.opcode == op::DATEMODE) {
            formats->date1904 = d.u16(0) == 1;
        } else if (in.opcode == op::FORMAT && d.has(3)) {
            std::string text;
            if (biff8) {
                text = d.n > 5 ? biffChars(d.p + 5, d.n - 5, d.u16(2), d.u8(4) & 1) : std::string{};
            } else {
                const size_t count = d.u8(2);
                text = codePageText(std::string_view(reinterpret_cast<const char*>(d.p + 3), std::min(count, d.n - 3)),
                                    book.file->codePage);
            }
            // The first record of an index counts, as for the other format queries.
            formats->codes.emplace(d.u16(0), std::move(text));
        }
    }
    return formats;
}

// Compiles the format of an index the first time it is asked for.
[[gnu::noinline]] int compileFormat(BookFormats& formats, int formatIndex) {
    const auto slot = static_cast<size_t>(formatIndex);
    if (slot >= formats.compiled.size()) formats.compiled.resize(slot + 1);
    std::string_view code;
    if (auto own = formats.codes.find(formatIndex); own != formats.codes.end())
        code = own->second;
    else if (code = builtInFormatCode(formatIndex); code.empty())
        return kBadAttribute;
    formats.compiled[slot] = std::make_unique<NumberFormat>(code);
    return kOk;
}

// The compiled format of an index, valid while the book is open: one step
// once it has been compiled.
[[gnu::always_inline]] inline int compiledFormat(Book& owner, int formatIndex, const NumberFormat*& format,
                                                 bool& date1904) {
    if (int r = checkReadBook(owner); r != kOk) return r;
    ReadState& state = *owner.file->readState;
    if (!state.formats) state.formats = std::shared_ptr<BookFormats>(readBookFormats(owner));
    BookFormats& formats = *state.formats;
    date1904 = formats.date1904;
    // FORMAT records number their formats in 16 bits.
    if (formatIndex < 0 || formatIndex > 0xFFFF) return kBadAttribute;
    const auto slot = static_cast<size_t>(formatIndex);
    if (slot >= formats.compiled.size() || !formats.compiled[slot])
        if (int r = compileFormat(formats, formatIndex); r != kOk) return r;
    format = formats.compiled[slot].get();
    return kOk;
}

}  // namespace

int formatBookValue(Book& owner, double value, int formatIndex, char* buffer, size_t size, int& colour) {
    const NumberFormat* format = nullptr;
    bool date1904 = false;
    if (int r = compiledFormat(owner, formatIndex, format, date1904); r != kOk) return r;
    // General alone, the format of most numbers, is written in place.
    if (format->isGeneral() && size > kGeneralRoom) {
        *writeGeneralNumber(buffer, value) = '\0';
        colour = 0;
        return kOk;
    }
    FormattedValue& shown = owner.file->readState->formats->shown;
    format->format(value, date1904, shown);
    colour = shown.colour;
    if (shown.text.size() >= size) return kBadLength;
    std::memcpy(buffer, shown.text.c_str(), shown.text.size() + 1);
    return kOk;
}

int formatBookText(Book& owner, const std::string& text, int formatIndex, FormattedValue& out) {
    const NumberFormat* format = nullptr;
    bool date1904 = false;
    if (int r = compiledFormat(owner, formatIndex, format, date1904); r != kOk) return r;
    out = format->formatText(text);
    return kOk;
}

}  // namespace xls
