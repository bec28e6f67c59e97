#pragma once
// Cell looks, fonts and number formats of a read book, read from the
// records of its globals.
#include <string>

#include "core/records/CellAttr.h"

namespace xls {

struct Book;

// The functions answer -6 for a book not opened for reading.

// Decodes XF record xfIndex (15 when negative) into attr; the fields the
// XF does not hold keep their values. -33 when the globals have no such XF.
int xfAttr(Book& book, int xfIndex, CellAttr& attr);

struct FontInfo {
    std::string name;  // code page 932
    double points = 0.0;
    int color = 0;      // palette index, 0 for automatic
    int style = 0;      // 1 bold, 2 italic, 4 struck out, 8 superscript, 16 subscript
    int underline = 0;  // the FONT record's underline byte
};
// Font fontIndex (numbered 0, 1, 2, 3, 5, ...: index 4 does not exist); -33
// when there is no such font.
int fontInfo(Book& book, int fontIndex, FontInfo& font);

// The text of the FORMAT record whose own index is formatIndex (code page
// 932); -33 when there is none.
int formatText(Book& book, int formatIndex, std::string& text);

// The numbers of XF, FORMAT and FONT records in the globals.
int attrCounts(Book& book, int& xfCount, int& formatCount, int& fontCount);

}  // namespace xls
