/*
 * Keeps a growing run of bytes in a scratch file that is deleted with the object. Appended bytes
 * gather in pending_ and reach the file in flush(), so a byte's offset is its place in the file
 * followed by pending_. Reads of up to kWindowBytes are served from window_, a copy of one stretch
 * of the file. Once failed_ is set, appends and overwrites are refused, but bytes below fileSize_
 * can still be read.
 */
#include "viewer/CellCache.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/ByteStream.h"
#include "platform/MessagePresenter.h"
#include "platform/TempFiles.h"

namespace viewer {

namespace {
constexpr size_t kFlushBytes = 64 * 1024;
constexpr size_t kWindowBytes = 16 * 1024;
}  // namespace

std::unique_ptr<CellCache> CellCache::create() {
    std::string blocked;
    platform::TempFile scratch = platform::createScratchFile("XlQbl", &blocked);
    if (!scratch.file) {
        platform::presentMessage("警告", "一時ファイルを作成できません: " + blocked);
        return nullptr;
    }
    return std::unique_ptr<CellCache>(new CellCache(std::move(scratch.path), std::move(scratch.file)));
}

CellCache::CellCache(std::string path, std::unique_ptr<platform::FileStream> file)
    : path_(std::move(path)), file_(std::move(file)) {}

CellCache::~CellCache() {
    file_.reset();
    ::unlink(path_.c_str());
}

bool CellCache::flush() {
    if (pending_.empty()) return true;
    // A short write leaves fileSize_ and pending_ as they were, so another flush starts again at
    // the same offset.
    const size_t written = file_->writeAt(fileSize_, pending_.data(), pending_.size());
    if (written != pending_.size()) return false;
    fileSize_ += pending_.size();
    pending_.clear();
    return true;
}

void CellCache::append(const void* data, size_t count) {
    if (failed_) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    pending_.insert(pending_.end(), bytes, bytes + count);
    // A full disk ends appending: what is missing then reads as empty.
    if (pending_.size() >= kFlushBytes && !flush()) {
        failed_ = true;
        pending_.clear();
    }
}

bool CellCache::writeAt(uint64_t offset, const void* data, size_t count) {
    if (failed_ || !flush()) return false;
    // The window may hold the bytes about to be overwritten.
    window_.clear();
    // Overwrites only what was already appended; a range passing the end is refused whole.
    return offset + count <= fileSize_ && file_->writeAt(offset, data, count) == count;
}

size_t CellCache::readAt(uint64_t offset, void* buffer, size_t count) {
    // With 100 bytes in the file and 20 pending, reading 20 at 90 flushes first; if that fails,
    // only 10 are returned.
    if (offset + count > fileSize_ && !failed_ && !flush()) {
        failed_ = true;
        pending_.clear();
    }
    // Only what was written in full is read back: after a failed write the
    // file may hold part of what was lost beyond its known end.
    if (offset >= fileSize_) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, fileSize_ - offset));
    auto* out = static_cast<uint8_t*>(buffer);
    if (count > kWindowBytes) return file_->readAt(offset, out, count);
    if (offset < windowStart_ || offset + count > windowStart_ + window_.size()) {
        window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindowBytes, fileSize_ - offset)));
        // Cut to what was really read, so that a short read never passes zero filling off as data.
        window_.resize(file_->readAt(offset, window_.data(), window_.size()));
        windowStart_ = offset;
    }
    if (offset + count > windowStart_ + window_.size()) count = static_cast<size_t>(windowStart_ + window_.size() - offset);
    const size_t available = static_cast<size_t>(std::min<uint64_t>(count, windowStart_ + window_.size() - offset));
    std::memcpy(out, window_.data() + (offset - windowStart_), available);
    return available;
}

}  // namespace viewer
