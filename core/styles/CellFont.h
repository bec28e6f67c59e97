#pragma once
// The font a cell shows, described the way a font is asked for, so that a
// caller can change some of its properties and keep the others.
#include <string>

namespace xls {

struct Book;

struct FontInfo {
    std::string name;  // code page 932
    double size = 11.0;
    int colour = 0;     // 0 automatic
    int style = 0;      // 1 bold, 2 italic, 4 struck out, 8 superscript, 16 subscript
    int underline = 0;
};

// Font fontIndex of the book; false when the book has none of that index.
bool fontInfo(const Book& book, int fontIndex, FontInfo& out);

// The font of the cell at a position: the font of its XF, or of the XF a new
// cell there would start from. 0, or -4, -32 as for cell functions.
int cellFont(Book& book, int sheet, int col, int row, FontInfo& out);

}  // namespace xls
