#pragma once
// A cache of 16 pages of 8192 bytes over a byte stream or a plain file.
// Every byte of a workbook stream passes through it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteStream.h"

namespace xls {

class PagedFile {
public:
    static constexpr int kPageCount = 16;
    static constexpr uint32_t kPageSize = 8192;

    enum Status : int32_t {
        Ok = 0,
        ReadAtEnd = 0x10001,
        PageNotLoaded = 0x10002,
        NotOpen = 0x10003,
        PageNotWritten = 0x10004,
        BadOrigin = 0x10005,
    };

    PagedFile();
    ~PagedFile();
    PagedFile(const PagedFile&) = delete;
    PagedFile& operator=(const PagedFile&) = delete;

    // Works on a stream owned by someone else.
    void openOnStream(platform::ByteStream& stream);
    // Opens or creates a plain file; exclusive creation never opens an existing file or link.
    bool openFile(const std::string& name, platform::FileStream::Mode mode);

    // origin 0 = start, 1 = current, 2 = end - offset. No I/O.
    int64_t seek(int64_t offset, int origin);
    size_t read(void* buffer, size_t count);
    size_t write(const void* data, size_t count);
    // Writes back every dirty page; false when a write-back failed.
    bool flush();
    // flush(), then lets go of the stream or file.
    bool close();

    bool isOpen() const { return stream_ != nullptr; }
    int64_t position() const { return position_; }
    int64_t end() const { return end_; }
    int32_t status() const { return status_; }

private:
    struct Page {
        std::vector<uint8_t> data;
        uint8_t flags = 0;  // bit 0 dirty, bit 1 loaded
        int64_t number = -1;
    };
    Page* pageFor(int64_t number);
    Page* findPage(int64_t number);
    bool writeBack(Page& page);

    std::unique_ptr<platform::ByteStream> owned_;
    platform::ByteStream* stream_ = nullptr;
    std::array<Page, kPageCount> pages_;
    int64_t end_ = 0;
    int victim_ = 0;
    Page* last_ = nullptr;  // the page used last
    int64_t position_ = 0;
    int32_t status_ = NotOpen;
};

}  // namespace xls
