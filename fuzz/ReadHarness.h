#pragma once
// One input for the reader: see ReadHarness.cpp. Shared by the fuzzer and the
// regression test that replays the inputs the fuzzer once broke on.
#include <cstddef>
#include <cstdint>

void runReadHarness(const uint8_t* data, size_t size);
