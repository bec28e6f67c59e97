#pragma once
// A plain file read from start to end, shared with other readers.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class InputFile {
public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False when the file cannot be opened for reading (a folder cannot).
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // Fills buffer as far as the file goes; returns the bytes read, 0 at the
    // end, -1 when reading fails.
    long read(void* buffer, size_t count);
    // Size when opened, 0 for files that have none (pipes).
    uint64_t size() const { return size_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace platform
