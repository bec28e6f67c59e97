/*
 * Turns a stored font record back into the terms a caller uses to ask for a font: name, points,
 * colour and a set of style bits. cellFont finds the cell's XF, takes the font index from it and
 * leaves the decoding to fontInfo, which maps the index to a list position and reads the record
 * there. When that index leads nowhere, font 0 and then the book's default name and size stand in.
 */
#include "core/styles/CellFont.h"

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"
#include "core/records/BookRecords.h"
#include "core/styles/AttrTable.h"
#include "platform/CodePage.h"

namespace xls {

namespace {

constexpr uint16_t kAutomaticColour = 0x7FFF;

// The stored name of a font in the interfaces' encoding.
std::string fontName(const records::Font& font, bool biff8) {
    const BiffText& t = font.name.text;
    const std::string bytes(t.bytes.begin(), t.bytes.end());
    if (!biff8) return utf8Texts() ? platform::cp932ToUtf8(bytes) : bytes;
    if (t.wide) return platform::utf16leToText(t.bytes.data(), t.charCount, textCodePage());
    if (!utf8Texts()) return bytes;
    // 8-bit characters are U+0000..U+00FF.
    return textFromUtf16(std::u16string(t.bytes.begin(), t.bytes.end()));
}

}  // namespace

bool fontInfo(const Book& book, int fontIndex, FontInfo& out) {
    if (fontIndex < 0 || fontIndex == 4) return false;
    // Positions after 3 lie one below their index: index 5 is position 4.
    const size_t position = static_cast<size_t>(fontIndex <= 3 ? fontIndex : fontIndex - 1);
    if (position >= book.fonts.size()) return false;
    const records::Font& font = book.fonts[position];
    const records::FontHead* head = &font.head;
    out.name = fontName(font, book.isBiff8());
    out.size = head->height / 20.0;
    // Reported as 0, which buildFont turns back into 0x7FFF.
    out.colour = head->colour == kAutomaticColour ? 0 : head->colour;
    // Either mark of bold counts, the weight or the bit.
    out.style = ((head->weight >= 700 || (head->options & 0x0001)) ? 1 : 0) | ((head->options & 0x0002) ? 2 : 0) |
                ((head->options & 0x0008) ? 4 : 0) | (head->escapement == 1 ? 8 : 0) |
                (head->escapement == 2 ? 16 : 0);
    out.underline = head->underline;
    return true;
}

int cellFont(Book& book, int sheetIndex, int col, int row, FontInfo& out) {
    // An error ends the call here, before sheetIndex is used as an index.
    if (int rc = selectCell(book, sheetIndex, col, row); rc != kOk) return rc;
    Sheet& sheet = book.sheets[static_cast<size_t>(sheetIndex)];
    const CellAttr look = attrOfXf(book, cellXfAt(sheet, col, row));
    if (fontInfo(book, look.font, out) || fontInfo(book, 0, out)) return kOk;
    out = FontInfo{book.defaultFontName, book.defaultFontSize, 0, 0, 0};
    return kOk;
}

}  // namespace xls
