/*
 * Moves bytes between callers and a stream through cached pages, so the stream is written only
 * when a dirty page is evicted or flushed, or when a gap is filled. An open call must come first;
 * read and write then walk their range page by page through pageFor, which turns to findPage when
 * the page differs from the last one. Written bytes can stay in memory until flush or close, so
 * end_ may run ahead of the stream. status_ keeps the latest failure until an open succeeds.
 */
#include "core/engine/PagedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace xls {

namespace {
constexpr uint8_t kDirty = 1;
constexpr uint8_t kLoaded = 2;
}  // namespace

PagedFile::PagedFile() = default;
PagedFile::~PagedFile() { close(); }

// The stream must outlive its use here, because close and the destructor still write dirty pages
// to it.
void PagedFile::openOnStream(platform::ByteStream& stream) {
    close();
    stream_ = &stream;
    end_ = static_cast<int64_t>(stream.size());
    status_ = Ok;
}

bool PagedFile::openFile(const std::string& name, platform::FileStream::Mode mode) {
    close();
    owned_ = platform::FileStream::open(name, mode, true);
    if (!owned_) {
        // status_ can hold a system errno as well as the class's own codes, which start at
        // 0x10001.
        status_ = errno ? errno : NotOpen;
        return false;
    }
    stream_ = owned_.get();
    end_ = static_cast<int64_t>(owned_->size());
    status_ = Ok;
    return true;
}

int64_t PagedFile::seek(int64_t offset, int origin) {
    switch (origin) {
    case 0: position_ = offset; break;
    case 1: position_ += offset; break;
    // The offset counts backwards: with end_ 1000, an offset of 100 gives 900. A position past the
    // end is allowed, and write fills the gap later.
    case 2: position_ = end_ - offset; break;
    default: status_ = BadOrigin; return position_;
    }
    if (position_ < 0) position_ = 0;
    return position_;
}

bool PagedFile::writeBack(Page& page) {
    if (!(page.flags & kDirty)) return true;
    int64_t start = page.number * kPageSize;
    // Cuts the last page at the end so the stream isn't padded to a full page: with end_ 10000,
    // page 1 starts at 8192 and writes 1808 bytes.
    size_t n = static_cast<size_t>(std::min<int64_t>(kPageSize, end_ - start));
    if (stream_->writeAt(static_cast<uint64_t>(start), page.data.data(), n) != n) {
        status_ = PageNotWritten;
        return false;
    }
    page.flags &= static_cast<uint8_t>(~kDirty);
    return true;
}

PagedFile::Page* PagedFile::pageFor(int64_t number) {
    // Sequential traffic stays on one page for a while.
    if (last_ && (last_->flags & kLoaded) && last_->number == number) return last_;
    last_ = findPage(number);
    return last_;
}

// Replacement is round robin, not by last use: on a miss the slot at victim_ is reused and victim_
// moves on, from 15 back to 0. A slot not yet loaded is filled without moving it.
PagedFile::Page* PagedFile::findPage(int64_t number) {
    for (int i = 0; i < victim_; ++i)
        if ((pages_[i].flags & kLoaded) && pages_[i].number == number) return &pages_[i];
    Page* slot = &pages_[victim_];
    if (slot->flags & kLoaded) {
        for (int i = victim_; i < kPageCount; ++i)
            if ((pages_[i].flags & kLoaded) && pages_[i].number == number) return &pages_[i];
        victim_ = (victim_ + 1) % kPageCount;
    }
    // The old content must reach the stream before its buffer is reused; on failure that page
    // stays loaded and dirty.
    if (!writeBack(*slot)) {
        status_ = PageNotLoaded;
        return nullptr;
    }
    if (slot->data.empty()) slot->data.resize(kPageSize);
    int64_t start = number * kPageSize;
    // A page starting at the end gives 0 and needs no read, as when a write begins at 8192 with
    // end_ 8192.
    size_t n = static_cast<size_t>(std::clamp<int64_t>(end_ - start, 0, kPageSize));
    if (n && stream_->readAt(static_cast<uint64_t>(start), slot->data.data(), n) != n) {
        slot->flags = 0;
        status_ = PageNotLoaded;
        return nullptr;
    }
    // The bytes past the end are left as they are: nothing reads them, and
    // they are cleared when the end moves past them without a write.
    slot->flags = kLoaded;
    slot->number = number;
    return slot;
}

size_t PagedFile::read(void* buffer, size_t count) {
    if (!stream_) {
        status_ = NotOpen;
        return 0;
    }
    if (position_ >= end_) {
        status_ = ReadAtEnd;
        return 0;
    }
    count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), end_ - position_));
    auto out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        Page* page = pageFor(position_ / kPageSize);
        if (!page) return 0;
        size_t offset = static_cast<size_t>(position_ % kPageSize);
        // Stops at the page border: 500 bytes from position 8000 take 192 from page 0, then 308
        // from page 1.
        size_t n = std::min<size_t>(count - done, kPageSize - offset);
        std::memcpy(out + done, page->data.data() + offset, n);
        done += n;
        position_ += static_cast<int64_t>(n);
    }
    return done;
}

size_t PagedFile::write(const void* data, size_t count) {
    if (!stream_) {
        status_ = NotOpen;
        return 0;
    }
    // A count of -1 means data is a zero-terminated string, written without its terminator.
    if (count == static_cast<size_t>(-1)) count = std::strlen(static_cast<const char*>(data));
    if (position_ > end_) {
        // Fill the gap with zeros straight into the file.
        std::vector<uint8_t> zeros(static_cast<size_t>(position_ - end_));
        if (stream_->writeAt(static_cast<uint64_t>(end_), zeros.data(), zeros.size()) != zeros.size()) {
            status_ = PageNotWritten;
            return 0;
        }
        // Cached pages hold whatever was there past the old end: zeros now.
        for (Page& page : pages_) {
            if (!(page.flags & kLoaded)) continue;
            const int64_t start = page.number * kPageSize;
            // The part of this page inside the gap. Its dirty flag needn't change, as the stream
            // already has these zeros.
            const int64_t from = std::max(start, end_), to = std::min(start + kPageSize, position_);
            if (from < to)
                std::memset(page.data.data() + (from - start), 0, static_cast<size_t>(to - from));
        }
        end_ = position_;
    }
    auto in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < count) {
        Page* page = pageFor(position_ / kPageSize);
        if (!page) return 0;
        size_t offset = static_cast<size_t>(position_ % kPageSize);
        size_t n = std::min<size_t>(count - done, kPageSize - offset);
        std::memcpy(page->data.data() + offset, in + done, n);
        page->flags |= kDirty;
        done += n;
        position_ += static_cast<int64_t>(n);
        end_ = std::max(end_, position_);
    }
    return done;
}

bool PagedFile::flush() {
    if (!stream_) return true;
    bool ok = true;
    // Carries on after a failure so the other pages are still saved; a failed page stays dirty for
    // a later flush.
    for (auto& page : pages_)
        if ((page.flags & kLoaded) && !writeBack(page)) ok = false;
    return ok;
}

bool PagedFile::close() {
    // Has to run first, since it needs the pages, end_ and the stream that are dropped below.
    bool ok = flush();
    for (auto& page : pages_) page = Page{};
    last_ = nullptr;
    stream_ = nullptr;
    owned_.reset();
    victim_ = 0;
    position_ = 0;
    end_ = 0;
    if (!ok) status_ = PageNotWritten;
    return ok;
}

}  // namespace xls
