// Inputs the fuzzers once broke on, opened and drawn by the viewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "TestSupport.h"
#include "fuzz/ViewHarness.h"

TEST(ViewFuzzRegression, KnownInputsPassThroughTheViewer) {
    const std::filesystem::path dir = testing_support::fixture("fuzz");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bin") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        runViewHarness(bytes.data(), bytes.size());
    }
}
