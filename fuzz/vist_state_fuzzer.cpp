// The viewer control's saved-state reader: any bytes either load or are
// refused without harm; what a control saves after loading loads again and
// saves back to the same bytes.
#include "viewer/control/VistControl.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> savedForm(XlsAutoObject* ctl) {
    size_t needed = 0;
    XlsAutoSave(ctl, nullptr, 0, &needed);
    std::vector<uint8_t> out(needed);
    XlsAutoSave(ctl, out.data(), out.size(), &needed);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XlsAutoObject* ctl = control::VistControl::create();
    if (!ctl) return 0;
    XlsAutoLoad(ctl, data, size);
    // Zoom, sheet and name may differ from the stream (ignored values, a name
    // cut at an inner terminator), but a stream saved by us must come back whole.
    const std::vector<uint8_t> out = savedForm(ctl);
    XlsAutoObject* second = control::VistControl::create();
    if (XlsAutoLoad(second, out.data(), out.size()) != XLSAUTO_OK) std::abort();
    if (savedForm(second) != out) std::abort();
    XlsAutoRelease(second);
    XlsAutoRelease(ctl);
    return 0;
}
