#include "core/styles/CellFont.h"

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"
#include "core/records/FontRecord.h"
#include "core/styles/AttrTable.h"
#include "platform/CodePage.h"

namespace xls {

namespace {

constexpr uint16_t kAutomaticColour = 0x7FFF;

// The stored name of a FONT body in code page 932; empty when the body is cut short.
std::string fontName(const Bytes& body, bool biff8) {
    const size_t countAt = records::kFontHeadSize;
    if (body.size() <= countAt) return {};
    const size_t count = body[countAt];
    if (!biff8) {
        if (body.size() < countAt + 1 + count) return {};
        const std::string bytes(reinterpret_cast<const char*>(&body[countAt + 1]), count);
        return utf8Texts() ? platform::cp932ToUtf8(bytes) : bytes;
    }
    if (body.size() < countAt + 2) return {};
    const bool wide = body[countAt + 1] & 1;
    const size_t start = countAt + 2;
    if (body.size() < start + (wide ? count * 2 : count)) return {};
    if (wide) return platform::utf16leToText(&body[start], count, textCodePage());
    if (!utf8Texts()) return std::string(reinterpret_cast<const char*>(&body[start]), count);
    // 8-bit characters are U+0000..U+00FF.
    return textFromUtf16(std::u16string(&body[start], &body[start] + count));
}

}  // namespace

bool fontInfo(const Book& book, int fontIndex, FontInfo& out) {
    if (fontIndex < 0 || fontIndex == 4) return false;
    const size_t position = static_cast<size_t>(fontIndex <= 3 ? fontIndex : fontIndex - 1);
    if (position >= book.fonts.count()) return false;
    const Bytes& body = book.fonts[position].data;
    const auto head = records::decodeFontHead(body);
    if (!head) return false;
    out.name = fontName(body, book.isBiff8());
    out.size = head->height / 20.0;
    out.colour = head->colour == kAutomaticColour ? 0 : head->colour;
    out.style = ((head->weight >= 700 || (head->options & 0x0001)) ? 1 : 0) | ((head->options & 0x0002) ? 2 : 0) |
                ((head->options & 0x0008) ? 4 : 0) | (head->escapement == 1 ? 8 : 0) |
                (head->escapement == 2 ? 16 : 0);
    out.underline = head->underline;
    return true;
}

int cellFont(Book& book, int sheetIndex, int col, int row, FontInfo& out) {
    if (int rc = selectCell(book, sheetIndex, col, row); rc != kOk) return rc;
    Sheet& sheet = book.sheets[static_cast<size_t>(sheetIndex)];
    const CellAttr look = attrOfXf(book, cellXfAt(sheet, col, row));
    if (fontInfo(book, look.font, out) || fontInfo(book, 0, out)) return kOk;
    out = FontInfo{book.defaultFontName, book.defaultFontSize, 0, 0, 0};
    return kOk;
}

}  // namespace xls
