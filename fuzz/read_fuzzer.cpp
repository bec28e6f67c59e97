#include "fuzz/ReadHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runReadHarness(data, size);
    return 0;
}
