#pragma once
// The viewer's scratch file: looks, fonts and decoded rows of one open
// workbook, so that memory holds only offsets. Created exclusively in the
// temporary directory and deleted with this object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class FileStream;
}

namespace viewer {

class CellCache {
public:
    // Null when no scratch file can be made.
    static std::unique_ptr<CellCache> create();
    ~CellCache();
    CellCache(const CellCache&) = delete;
    CellCache& operator=(const CellCache&) = delete;

    const std::string& path() const { return path_; }
    // The end of the data, appended bytes not yet on disk included.
    uint64_t size() const { return fileSize_ + pending_.size(); }

    // False once the file could not take what was appended.
    bool good() const { return !failed_; }
    // Adds bytes at the end; they reach the file in large pieces.
    void append(const void* data, size_t count);
    // Overwrites bytes already in the cache; false on a write failure.
    bool writeAt(uint64_t offset, const void* data, size_t count);
    // Reads up to count bytes; the bytes read (short at the end).
    size_t readAt(uint64_t offset, void* buffer, size_t count);

private:
    CellCache(std::string path, std::unique_ptr<platform::FileStream> file);
    bool flush();

    std::string path_;
    std::unique_ptr<platform::FileStream> file_;
    uint64_t fileSize_ = 0;
    std::vector<uint8_t> pending_;  // appended, not yet written
    bool failed_ = false;
    // A window of the file kept for reading along a row.
    uint64_t windowStart_ = 0;
    std::vector<uint8_t> window_;
};

}  // namespace viewer
