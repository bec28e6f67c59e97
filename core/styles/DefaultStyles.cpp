/*
 * Gives a new book its fonts and number formats first, then its XFs and styles.
 */
#include "core/styles/DefaultStyles.h"

#include "core/engine/Book.h"
#include "core/styles/AttrTable.h"
#include "core/styles/Fonts.h"

namespace xls {

void addDefaultStyles(Book& book) {
    addDefaultFontsAndFormats(book);
    addDefaultXfsAndStyles(book);
}

}  // namespace xls
