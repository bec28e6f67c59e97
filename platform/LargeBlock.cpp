#include "platform/LargeBlock.h"

#include <sys/mman.h>

#include <unistd.h>

#include <new>
#include <utility>

namespace platform {

void adviseHugePages(const void* p, size_t n) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = LargeBlock::kHugePage;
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
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

LargeBlock LargeBlock::allocate(size_t bytes) {
    LargeBlock b;
    if (bytes == 0) return b;
    if (bytes < kHugePage) {
        b.data_ = new (std::nothrow) uint8_t[bytes];
        if (b.data_) b.size_ = bytes;
        return b;
    }
    // Map one huge page more than needed and trim both ends to the boundary.
    const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return b;
    auto* raw = static_cast<uint8_t*>(p);
    const auto address = reinterpret_cast<uintptr_t>(raw);
    uint8_t* aligned = raw + ((kHugePage - address % kHugePage) % kHugePage);
    if (aligned > raw) ::munmap(raw, static_cast<size_t>(aligned - raw));
    const size_t after = static_cast<size_t>(raw + size + kHugePage - (aligned + size));
    if (after) ::munmap(aligned + size, after);
    adviseHugePages(aligned, size);
    b.data_ = aligned;
    b.size_ = size;
    b.mapped_ = true;
    return b;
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
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

}  // namespace platform
