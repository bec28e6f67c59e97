#pragma once
// Random-access byte stores under the page cache: a workbook stream being
// built, a stream of a compound file being read, or a plain file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads up to count bytes at offset; returns the bytes read (short at the end).
    virtual size_t readAt(uint64_t offset, void* buffer, size_t count) = 0;
    // Writes count bytes at offset, growing the store; returns the bytes written.
    virtual size_t writeAt(uint64_t offset, const void* data, size_t count) = 0;
    virtual uint64_t size() const = 0;
    // Last operating-system error, 0 when none.
    virtual int lastError() const { return 0; }
    // A hint that the store will grow to bytes; saves regrowing a memory store.
    virtual void reserve(uint64_t bytes) { (void)bytes; }
};

// A growable in-memory store; the content of a stream that is written on commit.
class MemoryStream final : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    size_t readAt(uint64_t offset, void* buffer, size_t count) override;
    size_t writeAt(uint64_t offset, const void* data, size_t count) override;
    uint64_t size() const override { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void reserve(uint64_t bytes) override { bytes_.reserve(bytes); }

private:
    std::vector<uint8_t> bytes_;
};

// A plain file opened through a descriptor that this object owns.
class FileStream final : public ByteStream {
public:
    enum class Mode { OpenExisting, CreateOrOpen, CreateExclusive };
    // Returns null (with errno set) when the file cannot be opened.
    static std::unique_ptr<FileStream> open(const std::string& path, Mode mode, bool writable);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    size_t readAt(uint64_t offset, void* buffer, size_t count) override;
    size_t writeAt(uint64_t offset, const void* data, size_t count) override;
    uint64_t size() const override { return size_; }
    int lastError() const override { return error_; }
    int descriptor() const { return fd_; }

private:
    explicit FileStream(int fd, uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    uint64_t size_;
    int error_ = 0;
};

}  // namespace platform
