/*
 * Hands out memory from two sources, told apart by mapped_: new[] below kHugePage, otherwise mmap
 * in whole huge pages. release() and grow() branch on that flag, so data_, size_ and mapped_ must
 * change together. grow() copies a heap block into a new one, but extends a mapping where it
 * stands or else moves its pages.
 */
#include "platform/LargeBlock.h"

#include <sys/mman.h>

#include <unistd.h>

#include <cstring>
#include <new>
#include <utility>

namespace platform {

void adviseHugePages(const void* p, size_t n) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = LargeBlock::kHugePage;
    // The start rounds up and the end down, leaving partly covered huge pages alone: p at 3 MiB
    // with n of 4 MiB advises 4 to 6 MiB.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(kHuge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

void discardPages(void* p, size_t n) {
    static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(page - 1);
    // MADV_DONTNEED drops the content, so rounding inward is what keeps neighbouring bytes on a
    // shared page.
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

namespace {

// One byte over 2 MiB gives 4 MiB; an exact multiple stays as it is.
size_t wholeHugePages(size_t bytes) { return (bytes + LargeBlock::kHugePage - 1) / LargeBlock::kHugePage * LargeBlock::kHugePage; }

// Fresh zero memory of size bytes (whole huge pages) starting on a huge-page
// boundary; null when it cannot be had. One huge page more than needed is
// mapped and both ends are trimmed to the boundary.
uint8_t* mapAligned(size_t size) {
    void* p = ::mmap(nullptr, size + LargeBlock::kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* raw = static_cast<uint8_t*>(p);
    const auto address = reinterpret_cast<uintptr_t>(raw);
    // An address 0.5 MiB past a boundary moves up 1.5 MiB, leaving 0.5 MiB to trim behind. The
    // outer remainder turns a full 2 MiB step into 0 when raw is already aligned.
    uint8_t* aligned = raw + ((LargeBlock::kHugePage - address % LargeBlock::kHugePage) % LargeBlock::kHugePage);
    if (aligned > raw) ::munmap(raw, static_cast<size_t>(aligned - raw));
    const size_t after = static_cast<size_t>(raw + size + LargeBlock::kHugePage - (aligned + size));
    if (after) ::munmap(aligned + size, after);
    adviseHugePages(aligned, size);
    return aligned;
}

}  // namespace

LargeBlock LargeBlock::allocate(size_t bytes) {
    LargeBlock b;
    if (bytes == 0) return b;
    if (bytes < kHugePage) {
        b.data_ = new (std::nothrow) uint8_t[bytes];
        if (b.data_) b.size_ = bytes;
        return b;
    }
    const size_t size = wholeHugePages(bytes);
    b.data_ = mapAligned(size);
    if (b.data_) {
        b.size_ = size;
        b.mapped_ = true;
    }
    return b;
}

bool LargeBlock::grow(size_t bytes) {
    if (bytes <= size_) return true;
    if (!mapped_) {
        LargeBlock bigger = allocate(bytes);
        if (!bigger.data()) return false;
        // An empty block has a null data_, which memcpy must not be given even for zero bytes.
        if (size_) std::memcpy(bigger.data_, data_, size_);
        *this = std::move(bigger);
        return true;
    }
    const size_t size = wholeHugePages(bytes);
    // In place when the addresses after the block are free; else the pages
    // move to a new aligned place, where the rest is fresh memory.
    if (::mremap(data_, size_, size, 0) != MAP_FAILED) {
        adviseHugePages(data_ + size_, size - size_);
        size_ = size;
        return true;
    }
    uint8_t* target = mapAligned(size);
    if (!target) return false;
    // MREMAP_FIXED puts the old pages over the first size_ bytes of target and unmaps their former
    // range, so the old data_ needs no munmap.
    if (::mremap(data_, size_, size_, MREMAP_MAYMOVE | MREMAP_FIXED, target) == MAP_FAILED) {
        ::munmap(target, size);
        return false;
    }
    data_ = target;
    size_ = size;
    return true;
}

void LargeBlock::release() {
    if (!data_) return;
    if (mapped_)
        ::munmap(data_, size_);
    else
        delete[] data_;
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

LargeBlock::~LargeBlock() { release(); }

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept {
    // Without this check a self-move would free the block it should keep.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

}  // namespace platform
