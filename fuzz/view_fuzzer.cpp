#include "fuzz/ViewHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runViewHarness(data, size);
    return 0;
}
