#pragma once
// A block of memory for bulk storage, uninitialised. Large blocks are mapped
// on huge-page boundaries and offered to the kernel for huge pages, which
// spares most first-touch page faults; small ones come from the heap.
#include <cstddef>
#include <cstdint>

namespace platform {

class LargeBlock {
public:
    // Blocks at least this large are mapped with huge-page advice.
    static constexpr size_t kHugePage = size_t{2} << 20;

    LargeBlock() = default;
    // An empty block (data() null) when the memory cannot be had.
    static LargeBlock allocate(size_t bytes);
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // Mapped memory (the kernel's pages) rather than the heap.
    bool mapped() const { return mapped_; }
    // Makes the block at least bytes long, keeping its content; the block
    // may move. A mapped block moves its pages without copying them. False,
    // with the block unchanged, when the memory cannot be had.
    bool grow(size_t bytes);

private:
    void release();
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

// Offers the whole huge pages inside [p, p + n) to the kernel as huge pages;
// only advice: without huge pages the memory works the same.
void adviseHugePages(const void* p, size_t n);
// Gives the whole pages inside [p, p + n) back to the kernel: memory touched
// (a huge page faulted in whole) but holding nothing. They read as zeros when
// touched again. Only for memory of a LargeBlock.
void discardPages(void* p, size_t n);

}  // namespace platform
