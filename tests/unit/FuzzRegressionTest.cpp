// Inputs the reader fuzzer found once; each must go through the reader quietly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestSupport.h"
#include "fuzz/ReadHarness.h"

TEST(FuzzRegression, KnownInputsPassThroughTheReader) {
    const std::filesystem::path dir = testing_support::fixture("fuzz");
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bin") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        runReadHarness(bytes.data(), bytes.size());
        ++replayed;
    }
    RecordProperty("replayed", static_cast<int>(replayed));
}
