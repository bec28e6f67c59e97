#pragma once
// Font and number-format tables of a book, and the process-wide default fonts.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/records/BookRecords.h"

namespace xls {

struct Book;

constexpr int kDefaultFontRows = 5;
constexpr size_t kMaxFontNameBytes = 32;

// Font names in the interfaces' encoding (code page 932 or UTF-8).
std::string_view minchoName();   // 明朝
std::string_view pGothicName();  // ＭＳ Ｐゴシック
std::string_view pMinchoName();  // ＭＳ Ｐ明朝

// The fonts that new books start with, [version flag][row]. Row r becomes
// font list position r. A BIFF8 row without name characters gets ＭＳ Ｐゴシック
// when it is copied into a book.
using DefaultFontTable = std::array<std::array<records::Font, kDefaultFontRows>, 2>;
const DefaultFontTable& defaultFontTable();
void replaceDefaultFontTable(const DefaultFontTable& table);
DefaultFontTable initialDefaultFontTable();

// Index 4 is never used: list positions 0..3 are indices 0..3, later ones shift by one.
constexpr int fontIndexOfPosition(size_t position) {
    return position <= 3 ? static_cast<int>(position) : static_cast<int>(position) + 1;
}

// A size in points as a font can hold it: not above 0 gives 11, then 1..409.
double clampFontSize(double size);

// The font asked for by a caller: an empty name is 明朝. style: 1 bold,
// 2 italic, 4 struck out, 8 superscript, 16 subscript. Returns 0, or -31 for
// a name over 32 bytes.
int buildFont(bool biff8, std::string_view name, double size, int colour, int style, int underline,
              records::Font& out);

// Replaces row of both versions of the default font table. 0, -34 or -31.
int setDefaultFont(int row, const char* name, double size, int colour, int style, int underline);

// The five default fonts and twelve built-in number formats of a new book.
void addDefaultFontsAndFormats(Book& book);

// Font index of an equal font, appended when the book has none. An empty
// name means the book's default font, a size of -1 its default size.
int fontNo(Book& book, const char* name, double size, int colour, int style, int underline);

// Changes the book's default font: rewrites its first font (and in BIFF8
// books the one at index 5) and remembers name and size. 0, or -31 for a
// name over 32 bytes.
int setBookDefaultFont(Book& book, const char* name, double size);

}  // namespace xls
