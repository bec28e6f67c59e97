// Placeholder until the font and format tables land.
#include "core/styles/Fonts.h"

namespace xls {
void addDefaultFontsAndFormats(Book&) {}
}  // namespace xls
