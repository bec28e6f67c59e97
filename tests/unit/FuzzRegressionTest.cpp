// Inputs the reader fuzzer found once; each must go through the reader quietly.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "fuzz/ReadHarness.h"

TEST(FuzzRegression, KnownInputsPassThroughTheReader) {
    const auto inputs = testing_support::fuzzInputs();
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        runReadHarness(bytes.data(), bytes.size());
    }
    RecordProperty("replayed", static_cast<int>(inputs.size()));
}
