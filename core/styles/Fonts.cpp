/*
 * Builds font records from a caller's name, points and style bits, and keeps the fonts of a book
 * as well as the table that new books copy theirs from. buildFont does the conversion for both
 * setDefaultFont, which changes that process-wide table, and fontNo, which looks the result up in
 * one book and appends it if needed. A table change reaches only books filled afterwards by
 * addDefaultFontsAndFormats, while setBookDefaultFont rewrites fonts of an existing book in place,
 * so font indexes already handed out keep their meaning.
 */
#include "core/styles/Fonts.h"

#include <algorithm>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"
#include "core/styles/Formats.h"

namespace xls {

namespace {

constexpr uint8_t kBuiltReserved = 162;  // marks a font built on request

// The name stays empty here and is filled in by addDefaultFontsAndFormats, so its encoding is
// settled when a book is made.
records::Font emptyBiff8Row(uint16_t height) {
    records::Font f;
    f.head.height = height;
    f.head.family = 3;
    f.name.text.wide = true;  // no characters yet, wide flag
    f.name.options = 1;
    return f;
}

records::Font biff5Row(uint16_t options, uint16_t weight) {
    records::FontHead h;
    h.height = 220;
    h.options = options;
    h.weight = weight;
    return records::makeFont(h, minchoName(), false);
}

// Built on first use, so the BIFF5 names take the text encoding in force at that moment.
DefaultFontTable& table() {
    static DefaultFontTable t = initialDefaultFontTable();
    return t;
}

// The unit is a twentieth of a point and the rest is cut off, so 10.57 points give 211. The size
// must be clamped first: 409 points give 8180, which fits.
uint16_t twips(double points) { return static_cast<uint16_t>(static_cast<int>(points * 20)); }

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Gives font i of the book a new height and name, and family when asked; the
// rest of its head stays.
void rewriteFont(Book& book, size_t i, uint16_t height, std::string_view name, int family) {
    records::FontHead head = book.fonts[i].head;
    head.height = height;
    if (family >= 0) head.family = static_cast<uint8_t>(family);
    book.fonts[i] = records::makeFont(head, name, book.isBiff8());
}

}  // namespace

std::string_view minchoName() { return utf8Texts() ? "明朝" : "\x96\xbe\x92\xa9"; }
std::string_view pGothicName() {
    return utf8Texts() ? "ＭＳ Ｐゴシック" : "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
}
std::string_view pMinchoName() {
    return utf8Texts() ? "ＭＳ Ｐ明朝" : "\x82\x6c\x82\x72 \x82\x6f\x96\xbe\x92\xa9";
}

DefaultFontTable initialDefaultFontTable() {
    DefaultFontTable t;
    t[0] = {biff5Row(0, 400), biff5Row(0x0001, 700), biff5Row(0x0002, 400), biff5Row(0x0003, 700), biff5Row(0, 400)};
    t[1] = {emptyBiff8Row(220), emptyBiff8Row(220), emptyBiff8Row(220), emptyBiff8Row(220), emptyBiff8Row(120)};
    return t;
}

const DefaultFontTable& defaultFontTable() { return table(); }
void replaceDefaultFontTable(const DefaultFontTable& t) { table() = t; }

double clampFontSize(double size) {
    // Written as a negation because size <= 0 is false for NaN and would let it through.
    if (!(size > 0)) size = 11.0;  // NaN included
    if (size < 1.0) size = 1.0;
    if (size > 409.0) size = 409.0;
    return size;
}

int buildFont(bool biff8, std::string_view name, double size, int colour, int style, int underline,
              records::Font& out) {
    if (name.empty()) name = minchoName();
    if (name.size() > kMaxFontNameBytes) return kBadLength;

    records::FontHead h;
    h.height = twips(clampFontSize(size));
    // A negative style counts as none, and bits above the low eight are dropped.
    int bits = style < 0 ? 0 : (style & 0xFF);
    h.weight = (bits & 1) ? 700 : 400;
    // The bold bit goes with the weight: some readers look only at the bit.
    h.options = static_cast<uint16_t>(((bits & 1) ? 0x0001 : 0) | ((bits & 2) ? 0x0002 : 0) | ((bits & 4) ? 0x0008 : 0));
    // Subscript wins when both bits are set: 8 + 16 gives 2.
    h.escapement = (bits & 16) ? 2 : (bits & 8) ? 1 : 0;
    h.colour = colour > 0 ? static_cast<uint16_t>(colour) : 0x7FFF;
    h.underline = static_cast<uint8_t>(underline < 0 ? 0 : underline);
    h.family = 0;
    h.charset = 128;
    h.reserved = kBuiltReserved;
    out = records::makeFont(h, name, biff8);
    return kOk;
}

int setDefaultFont(int row, const char* name, double size, int colour, int style, int underline) {
    if (row < 0 || row >= kDefaultFontRows) return kBadParameter;
    std::string_view n = name ? std::string_view(name) : std::string_view();
    // Both versions are built before either is stored, so an error leaves the table as it was.
    records::Font biff5, biff8;
    if (int rc = buildFont(false, n, size, colour, style, underline, biff5); rc != kOk) return rc;
    if (int rc = buildFont(true, n, size, colour, style, underline, biff8); rc != kOk) return rc;
    table()[0][static_cast<size_t>(row)] = std::move(biff5);
    table()[1][static_cast<size_t>(row)] = std::move(biff8);
    return kOk;
}

void addDefaultFontsAndFormats(Book& book) {
    bool biff8 = book.isBiff8();
    for (const records::Font& row : table()[biff8 ? 1 : 0]) {
        // The name goes into the book's copy; the table row stays unnamed.
        const bool unnamed = biff8 && row.name.text.charCount == 0;
        book.fonts.push_back(unnamed ? records::makeFont(row.head, pGothicName(), true) : row);
    }
    addBuiltInFormats(book);
}

int fontNo(Book& book, const char* name, double size, int colour, int style, int underline) {
    std::string_view n = (name && *name) ? std::string_view(name) : std::string_view(book.defaultFontName);
    // Only exactly -1 asks for the book's size; other sizes not above 0 end as 11 in buildFont.
    if (size == -1.0) size = book.defaultFontSize;
    records::Font font;
    if (int rc = buildFont(book.isBiff8(), n, size, colour, style, underline, font); rc != kOk) return rc;

    // The first match wins, and its position is turned into an index that skips 4.
    for (size_t p = 0; p < book.fonts.size(); ++p) {
        if (records::sameFont(book.fonts[p], font)) return fontIndexOfPosition(p);
    }
    book.fonts.push_back(std::move(font));
    return fontIndexOfPosition(book.fonts.size() - 1);
}

int setBookDefaultFont(Book& book, const char* name, double size) {
    std::string newName = (name && *name) ? std::string(name) : book.defaultFontName;
    // Checked before anything in the book changes.
    if (newName.size() > kMaxFontNameBytes) return kBadLength;
    if (size == -1.0) size = book.defaultFontSize;
    size = clampFontSize(size);

    if (!book.isBiff8()) {
        if (!book.fonts.empty()) rewriteFont(book, 0, twips(size), newName, -1);
    } else {
        // A suffix test, so both 明朝 and ＭＳ Ｐ明朝 count.
        bool mincho = endsWith(newName, minchoName());
        int family = mincho ? 1 : -1;
        // A book may hold fewer fonts than the default five, so each rewrite checks that its font
        // exists.
        size_t visit = std::min<size_t>(book.fonts.size(), kDefaultFontRows);
        if (visit > 0) rewriteFont(book, 0, twips(size), newName, family);
        // The small font at index 5 follows the default font's style.
        if (visit > 4) rewriteFont(book, 4, mincho ? twips(7.0) : twips(6.0), mincho ? pMinchoName() : pGothicName(), family);
    }
    book.defaultFontName = std::move(newName);
    book.defaultFontSize = size;
    return kOk;
}

}  // namespace xls
