#pragma once
// The number-format table of a book.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

struct Book;

struct BuiltInFormat {
    uint16_t index;
    std::string_view text;  // code page 932; 0x5C is the yen sign
};
// The formats a new book carries, in the order they are written.
extern const std::array<BuiltInFormat, 12> kBuiltInFormats;

void addBuiltInFormats(Book& book);

// Japanese colour words right after a "[" outside double quotes become their
// English names ("[赤]" -> "[Red]").
std::string translateFormatWords(std::string_view text);

// Format index of a number-format text: an equal FORMAT record's own index,
// else a new one numbered from the book's nextFormatIndex. -31 for an empty
// text or one too long.
int fmtNo(Book& book, const char* text);

}  // namespace xls
