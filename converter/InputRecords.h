#pragma once
// Fixed-length records read one after the other from a file.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/InputFile.h"

namespace tmo {

class FixedRecordFile {
public:
    // 0, or 121 when the file cannot be opened.
    int open(const std::string& path, int recordLength);
    void close() { file_.close(); }
    // Reads the next record into the buffer, cleared first; a short last
    // record stays zero-padded. False at the end of the input.
    bool next();
    const uint8_t* record() const { return buffer_.data(); }
    size_t recordLength() const { return buffer_.size(); }
    uint64_t bytesRead() const { return consumed_; }
    uint64_t fileSize() const { return file_.size(); }

private:
    platform::InputFile file_;
    std::vector<uint8_t> buffer_;
    uint64_t consumed_ = 0;
};

}  // namespace tmo
