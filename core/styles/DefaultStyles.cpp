#include "core/styles/DefaultStyles.h"

#include "core/engine/Book.h"

namespace xls {

void addDefaultStyles(Book&) {}

}  // namespace xls
