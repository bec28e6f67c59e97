// Reading compound files: the file is mapped read-only and every structure
// (header, DIFAT, FAT, directory, mini FAT, mini stream) is checked against
// the file's size before it is used, so a damaged file is refused and never
// read outside the map. A stream whose sectors lie back to back is handed out
// in place through ByteStream::view.
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/CompoundStorage.h"
#include "platform/Diagnostics.h"

namespace platform {
namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint64_t kHeaderSize = 512;
constexpr uint32_t kHeaderFatSectors = 109;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr uint64_t kEntrySize = 128;
constexpr uint64_t kWholeChain = UINT64_MAX;
enum EntryType : uint8_t { kStorage = 1, kStream = 2, kRoot = 5 };

uint32_t le16(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint64_t le64(const uint8_t* p) { return le32(p) | uint64_t{le32(p + 4)} << 32; }

bool refuse(const std::string& path, const char* why) {
    diagnose("compound file " + path + ": " + why);
    return false;
}

// The file mapped read-only, kept by the reader and by every stream opened
// from it. The container's structures are read from the mapping; a stream's
// bytes are read through the descriptor, so that reading a large stream does
// not keep its pages in the process.
class Mapping {
public:
    static std::shared_ptr<const Mapping> open(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        void* data = MAP_FAILED;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) >= kHeaderSize)
            data = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        return std::shared_ptr<const Mapping>(
            new Mapping(fd, static_cast<const uint8_t*>(data), static_cast<uint64_t>(st.st_size)));
    }
    ~Mapping() {
        ::munmap(const_cast<uint8_t*>(data_), size_);
        ::close(fd_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }
    // count bytes at offset of the file; the bytes read (short where the
    // file has been cut since it was opened).
    size_t read(uint64_t offset, uint8_t* out, size_t count) const {
        size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

private:
    Mapping(int fd, const uint8_t* data, uint64_t size) : fd_(fd), data_(data), size_(size) {}
    int fd_;
    const uint8_t* data_;
    uint64_t size_;
};

// A run of a stream's bytes that lie back to back in the file.
struct Extent {
    uint64_t at;  // in the stream
    uint64_t fileOffset;
    uint64_t length;
};

void addPiece(std::vector<Extent>& extents, uint64_t fileOffset, uint64_t length) {
    if (!extents.empty() && extents.back().fileOffset + extents.back().length == fileOffset) {
        extents.back().length += length;
        return;
    }
    const uint64_t at = extents.empty() ? 0 : extents.back().at + extents.back().length;
    extents.push_back({at, fileOffset, length});
}

// A stream of a compound file; its extents cover it from 0 to its size.
class MappedStream final : public ByteStream {
public:
    MappedStream(std::shared_ptr<const Mapping> map, std::vector<Extent> extents, uint64_t size)
        : map_(std::move(map)), extents_(std::move(extents)), size_(size) {}

    size_t readAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset >= size_) return 0;
        count = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
        auto out = static_cast<uint8_t*>(buffer);
        size_t done = 0;
        for (auto e = find(offset); done < count; ++e) {
            const uint64_t from = offset + done - e->at;
            const size_t n = static_cast<size_t>(std::min<uint64_t>(count - done, e->length - from));
            const size_t got = map_->read(e->fileOffset + from, out + done, n);
            done += got;
            if (got < n) break;
        }
        return done;
    }
    size_t writeAt(uint64_t, const void*, size_t) override { return 0; }
    uint64_t size() const override { return size_; }

private:
    // The extent holding offset, which lies inside the stream.
    std::vector<Extent>::const_iterator find(uint64_t offset) const {
        return std::upper_bound(extents_.begin(), extents_.end(), offset,
                                [](uint64_t o, const Extent& e) { return o < e.at; }) -
               1;
    }

    std::shared_ptr<const Mapping> map_;
    std::vector<Extent> extents_;
    uint64_t size_;
};

// UTF-16LE to UTF-8, up to the first NUL.
std::string entryName(const uint8_t* entry) {
    const uint32_t units = std::min<uint32_t>(le16(entry + 64) / 2, 32);
    std::string name;
    for (uint32_t i = 0; i < units; ++i) {
        uint32_t c = le16(entry + 2 * i);
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const uint32_t low = le16(entry + 2 * i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        if (c < 0x80) {
            name += static_cast<char>(c);
        } else if (c < 0x800) {
            name += static_cast<char>(0xC0 | c >> 6);
            name += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            name += static_cast<char>(0xE0 | c >> 12);
            name += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            name += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            name += static_cast<char>(0xF0 | c >> 18);
            name += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            name += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            name += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return name;
}

class MappedReader final : public CompoundReader {
public:
    MappedReader(std::shared_ptr<const Mapping> map, std::string path)
        : map_(std::move(map)), path_(std::move(path)), data_(map_->data()), fileSize_(map_->size()) {}

    // Header, FAT, directory and the top-level entries; false on anything
    // damaged.
    bool load() {
        if (std::memcmp(data_, kSignature, sizeof kSignature) != 0) return false;
        shift_ = le16(data_ + 30);
        miniShift_ = le16(data_ + 32);
        if (shift_ < 7 || shift_ > 16 || miniShift_ < 1 || miniShift_ > shift_)
            return refuse(path_, "unreasonable sector sizes");
        sectorSize_ = uint64_t{1} << shift_;
        headerSize_ = std::max(kHeaderSize, sectorSize_);
        sectors_ = fileSize_ > headerSize_ ? (fileSize_ - headerSize_ + sectorSize_ - 1) >> shift_ : 0;
        sectors_ = std::min<uint64_t>(sectors_, kEndOfChain - 1);
        miniCutoff_ = le32(data_ + 56);
        return loadFat() && loadDirectory();
    }

    std::unique_ptr<ByteStream> openStream(const std::string& name) override {
        for (uint32_t index : topLevel_) {
            const uint8_t* e = entry(index);
            if (strcasecmp(entryName(e).c_str(), name.c_str()) != 0) continue;
            if (e[66] != kStream) return nullptr;  // a storage, not a stream
            std::vector<Extent> extents;
            const uint64_t size = entrySize(e);
            if (!streamExtents(le32(e + 116), size, extents)) return nullptr;
            return std::make_unique<MappedStream>(map_, std::move(extents), size);
        }
        return nullptr;
    }

    ClassId rootClass() const override {
        ClassId id{};
        std::memcpy(id.data(), entry(0) + 80, id.size());
        return id;
    }

private:
    uint64_t sectorOffset(uint32_t sector) const { return headerSize_ + (uint64_t{sector} << shift_); }
    // A whole sector of the file's structures; null past the end of the file.
    const uint8_t* sector(uint32_t s) const {
        if (s >= sectors_ || sectorOffset(s) + sectorSize_ > fileSize_) return nullptr;
        return data_ + sectorOffset(s);
    }
    uint32_t entriesPerSector() const { return static_cast<uint32_t>(sectorSize_ / 4); }
    const uint8_t* entry(uint32_t index) const {
        const uint32_t perSector = static_cast<uint32_t>(sectorSize_ / kEntrySize);
        return directory_[index / perSector] + (index % perSector) * kEntrySize;
    }
    uint64_t entrySize(const uint8_t* e) const {
        // Files with 512-byte sectors may leave anything in the upper half.
        return shift_ == 9 ? le32(e + 120) : le64(e + 120);
    }

    // Follows a chain from first through next (a FAT or the mini FAT of
    // limit entries), up to want links or to its end: false when it ends
    // before want links, meets a free or special entry, leaves the table or
    // comes back to a sector it passed.
    template <typename Next>
    static bool walk(uint32_t first, uint64_t want, uint64_t limit, Next&& next, std::vector<uint32_t>& out) {
        out.clear();
        std::vector<bool> seen(want ? limit : 0);
        for (uint32_t s = first; out.size() < want; s = next(s)) {
            if (s == kEndOfChain && want == kWholeChain) return true;
            if (s >= limit || seen[s]) return false;
            seen[s] = true;
            out.push_back(s);
        }
        return true;
    }
    uint32_t fatNext(uint32_t s) const { return le32(fat_[s / entriesPerSector()] + (s % entriesPerSector()) * 4); }
    bool fatChain(uint32_t first, uint64_t want, std::vector<uint32_t>& out) const {
        const uint64_t limit = std::min<uint64_t>(sectors_, uint64_t{fat_.size()} * entriesPerSector());
        return walk(first, want, limit, [this](uint32_t s) { return fatNext(s); }, out);
    }
    // The whole sectors a chain of the file's structures takes.
    bool structureChain(uint32_t first, std::vector<const uint8_t*>& out) const {
        std::vector<uint32_t> chain;
        if (!fatChain(first, kWholeChain, chain)) return false;
        out.clear();
        for (uint32_t s : chain) {
            out.push_back(sector(s));
            if (!out.back()) return false;
        }
        return true;
    }

    bool loadFat() {
        const uint32_t count = le32(data_ + 44);
        if (count == 0 || count > sectors_) return refuse(path_, "the FAT does not fit the file");
        std::vector<uint32_t> where;
        for (uint32_t i = 0; i < std::min(count, kHeaderFatSectors); ++i) where.push_back(le32(data_ + 76 + 4 * i));
        // Further FAT sectors are listed in a chain of DIFAT sectors, each
        // ending with the next one's number.
        uint32_t next = le32(data_ + 68);
        for (uint32_t n = le32(data_ + 72); where.size() < count; --n) {
            const uint8_t* difat = n ? sector(next) : nullptr;
            if (!difat) return refuse(path_, "the DIFAT lists too few FAT sectors");
            for (uint32_t i = 0; i + 1 < entriesPerSector() && where.size() < count; ++i)
                where.push_back(le32(difat + 4 * i));
            next = le32(difat + sectorSize_ - 4);
        }
        for (uint32_t s : where) {
            fat_.push_back(sector(s));
            if (!fat_.back()) return refuse(path_, "a FAT sector lies outside the file");
        }
        return true;
    }

    bool loadDirectory() {
        if (!structureChain(le32(data_ + 48), directory_) || directory_.empty())
            return refuse(path_, "the directory's sector chain is broken");
        entries_ = directory_.size() * (sectorSize_ / kEntrySize);
        if (entry(0)[66] != kRoot) return refuse(path_, "no root entry");
        // The top-level entries hang from the root's child as a binary tree.
        std::vector<bool> seen(entries_);
        seen[0] = true;
        std::vector<uint32_t> pending{le32(entry(0) + 76)};
        while (!pending.empty()) {
            const uint32_t index = pending.back();
            pending.pop_back();
            if (index == kNoEntry) continue;
            if (index >= entries_) return refuse(path_, "a directory entry points outside the directory");
            if (seen[index]) return refuse(path_, "the directory tree loops");
            seen[index] = true;
            const uint8_t* e = entry(index);
            // An unused or unknown entry ends its branch.
            if (e[66] != kStorage && e[66] != kStream) continue;
            topLevel_.push_back(index);
            pending.push_back(le32(e + 72));
            pending.push_back(le32(e + 68));
        }
        return true;
    }

    // Where the stream of size bytes starting at sector first lies: in
    // sectors, or in mini sectors of the mini stream when it is under the
    // cutoff.
    bool streamExtents(uint32_t first, uint64_t size, std::vector<Extent>& extents) {
        if (size > fileSize_) return refuse(path_, "a stream is larger than the file");
        if (size < miniCutoff_) return miniExtents(first, size, extents);
        std::vector<uint32_t> chain;
        if (!fatChain(first, (size + sectorSize_ - 1) >> shift_, chain))
            return refuse(path_, "a stream's sector chain is broken or shorter than the stream");
        uint64_t left = size;
        for (uint32_t s : chain) {
            const uint64_t n = std::min(left, sectorSize_);
            if (sectorOffset(s) + n > fileSize_) return refuse(path_, "a stream runs past the end of the file");
            addPiece(extents, sectorOffset(s), n);
            left -= n;
        }
        return true;
    }

    bool miniExtents(uint32_t first, uint64_t size, std::vector<Extent>& extents) {
        if (size == 0) return true;
        if (!loadMiniStream()) return false;
        const uint64_t miniSize = uint64_t{1} << miniShift_;
        const uint64_t limit = std::min<uint64_t>(uint64_t{miniFat_.size()} * entriesPerSector(),
                                                  (miniStreamSize_ + miniSize - 1) >> miniShift_);
        std::vector<uint32_t> chain;
        const auto next = [this](uint32_t m) {
            return le32(miniFat_[m / entriesPerSector()] + (m % entriesPerSector()) * 4);
        };
        if (!walk(first, (size + miniSize - 1) >> miniShift_, limit, next, chain))
            return refuse(path_, "a stream's mini sector chain is broken or shorter than the stream");
        uint64_t left = size;
        for (uint32_t m : chain) {
            // A mini sector never straddles two sectors of the mini stream.
            const uint64_t at = uint64_t{m} << miniShift_, n = std::min(left, miniSize);
            if (at + n > miniStreamSize_) return refuse(path_, "a mini sector lies outside the mini stream");
            const uint64_t fileOffset = sectorOffset(miniStream_[at >> shift_]) + (at & (sectorSize_ - 1));
            if (fileOffset + n > fileSize_) return refuse(path_, "a stream runs past the end of the file");
            addPiece(extents, fileOffset, n);
            left -= n;
        }
        return true;
    }

    // The mini stream (the root entry's stream) and the mini FAT, at the
    // first stream that needs them.
    bool loadMiniStream() {
        if (miniLoaded_) return !miniFat_.empty();
        miniLoaded_ = true;
        const uint8_t* root = entry(0);
        miniStreamSize_ = entrySize(root);
        if (miniStreamSize_ > fileSize_ ||
            !fatChain(le32(root + 116), (miniStreamSize_ + sectorSize_ - 1) >> shift_, miniStream_))
            return refuse(path_, "the mini stream's sector chain is broken");
        if (!structureChain(le32(data_ + 60), miniFat_) || miniFat_.empty()) {
            miniFat_.clear();
            return refuse(path_, "the mini FAT's sector chain is broken");
        }
        return true;
    }

    std::shared_ptr<const Mapping> map_;
    std::string path_;
    const uint8_t* data_;
    uint64_t fileSize_;
    uint32_t shift_ = 9, miniShift_ = 6;
    uint64_t sectorSize_ = 512, headerSize_ = kHeaderSize;
    uint64_t sectors_ = 0;  // sectors that start inside the file
    uint32_t miniCutoff_ = 4096;
    std::vector<const uint8_t*> fat_;        // the FAT's sectors in order
    std::vector<const uint8_t*> directory_;  // the directory's sectors in order
    uint64_t entries_ = 0;
    std::vector<uint32_t> topLevel_;  // the root's streams and storages
    bool miniLoaded_ = false;
    std::vector<uint32_t> miniStream_;  // its sectors
    uint64_t miniStreamSize_ = 0;
    std::vector<const uint8_t*> miniFat_;
};

}  // namespace

std::unique_ptr<CompoundReader> CompoundReader::open(const std::string& path) {
    auto map = Mapping::open(path);
    if (!map) return nullptr;
    auto reader = std::make_unique<MappedReader>(std::move(map), path);
    if (!reader->load()) return nullptr;
    return reader;
}

}  // namespace platform
