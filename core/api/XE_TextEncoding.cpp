// The process-wide encoding of texts at the interfaces.
#include "xlsqrb2.h"

#include "common/CallLock.h"
#include "core/api/BookTable.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"

using namespace xls;

extern "C" {

int XE_SetTextEncoding(int codePage) {
    const CallLock lock;
    if (codePage != 932 && codePage != 65001) return kBadParameter;
    if (codePage == textCodePage()) return kOk;
    // Open books hold their texts in the encoding they came in.
    for (int h = 0; h < BookTable::kSlots; ++h)
        if (BookTable::instance().find(h)) return kWrongMode;
    setTextCodePage(codePage);
    return kOk;
}

int XE_GetTextEncoding(void) {
    const CallLock lock;
    return textCodePage();
}

}  // extern "C"
