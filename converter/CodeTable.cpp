/*
 * Keeps the table as one buffer of 2 * 7600 = 15200 bytes, so at() finds two bytes for every valid
 * index.
 */
#include "converter/CodeTable.h"

#include "platform/DataDirectory.h"
#include "platform/InputFile.h"

namespace tmo {

CodeTable::CodeTable() : bytes_(kFileBytes, 0x20) {}

int CodeTable::load(const std::string& path) {
    platform::InputFile file;
    if (!file.open(path)) return 102;
    std::vector<uint8_t> bytes(kFileBytes, 0x20);
    long n = file.read(bytes.data(), bytes.size());
    // A partial read is dropped whole, and any table loaded earlier goes with it.
    if (n == static_cast<long>(kFileBytes)) bytes_ = std::move(bytes);
    else bytes_.assign(kFileBytes, 0x20);
    return 0;
}

std::string codeTablePath() { return platform::converterDataDirectory() + "/" + CodeTable::kFileName; }

}  // namespace tmo
