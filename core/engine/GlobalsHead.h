#pragma once
// The fixed records with which the globals of a new book start.
#include "core/engine/RecordList.h"

namespace xls {

extern const char* const kAuthorText;

void fillGlobalsHead(RecordList& head, int versionFlag, int sheetCount);

}  // namespace xls
