#pragma once
// Shift-JIS codes of IBM host double-byte codes, read from the code table file.
#include <cstdint>
#include <string>
#include <vector>

namespace tmo {

class CodeTable {
public:
    static constexpr int kEntries = 7600;  // 40 rows of 190 codes from 0x4141
    static constexpr int kRowLength = 190;
    static constexpr size_t kFileBytes = 2 * kEntries;
    static constexpr const char* kFileName = "EXCELTMO.TBL";

    CodeTable();  // every entry two single-byte blanks
    // 0, or 102 when the file cannot be opened; a short file leaves every entry blank.
    int load(const std::string& path);
    // Shift-JIS code (first byte high) of entry index, 0 <= index < kEntries.
    uint16_t at(int index) const {
        return static_cast<uint16_t>(bytes_[2 * static_cast<size_t>(index)] << 8 | bytes_[2 * static_cast<size_t>(index) + 1]);
    }

private:
    std::vector<uint8_t> bytes_;
};

// The code table file of this installation: in the converter's data directory.
std::string codeTablePath();

}  // namespace tmo
