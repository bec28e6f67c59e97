#pragma once
// One input for the viewer: see ViewHarness.cpp. Shared by the fuzzer and the
// regression test that replays the inputs the fuzzers once broke on.
#include <cstddef>
#include <cstdint>

void runViewHarness(const uint8_t* data, size_t size);
