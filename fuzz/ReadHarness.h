#pragma once
// One input for the reader: see ReadHarness.cpp. Shared by the fuzzer and the
// regression test that replays the inputs the fuzzer once broke on.
#include <cstddef>
#include <cstdint>
#include <string>

// Writes the input as a workbook file: the bytes after the first as the
// workbook stream of a well-formed compound file (first byte even) or as the
// whole file (odd); bit 1 of the first byte names the stream "Book". False
// for an empty input or when the file cannot be written.
bool writeHarnessInput(const std::string& path, const uint8_t* data, size_t size);

void runReadHarness(const uint8_t* data, size_t size);
