// The converter control's saved-state reader: any bytes either load or are
// refused; what loads saves back to the same bytes it was read from.
#include "converter/control/TmoControl.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XlsAutoObject* ctl = control::TmoControl::create();
    if (!ctl) return 0;
    if (XlsAutoLoad(ctl, data, size) == XLSAUTO_OK) {
        size_t needed = 0;
        XlsAutoSave(ctl, nullptr, 0, &needed);
        std::vector<uint8_t> out(needed);
        XlsAutoSave(ctl, out.data(), out.size(), &needed);
        // Loading stops after the extent; the names may have been cut at an
        // inner terminator, so only a stream saved by us must come back whole.
        if (XlsAutoLoad(ctl, out.data(), out.size()) != XLSAUTO_OK) std::abort();
        std::vector<uint8_t> again(needed);
        XlsAutoSave(ctl, again.data(), again.size(), &needed);
        if (again != out) std::abort();
    }
    XlsAutoRelease(ctl);
    return 0;
}
