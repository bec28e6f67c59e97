#pragma once
// Books that start from an existing workbook: the template loader.

namespace xls {

constexpr int kTemplateUnreadable = -5001;

struct Book;
class BookFile;

// Loads the records of an opened template into a book created for it
// (globals, then every sheet). 0, or -1 for an encrypted template.
int loadTemplate(Book& book, BookFile& tpl, bool keepMarkerText);

}  // namespace xls
