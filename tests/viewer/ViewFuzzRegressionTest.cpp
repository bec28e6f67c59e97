// Inputs the fuzzers once broke on, opened and drawn by the viewer.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "fuzz/ViewHarness.h"

TEST(ViewFuzzRegression, KnownInputsPassThroughTheViewer) {
    for (const auto& [name, bytes] : testing_support::fuzzInputs()) {
        SCOPED_TRACE(name);
        runViewHarness(bytes.data(), bytes.size());
    }
}
