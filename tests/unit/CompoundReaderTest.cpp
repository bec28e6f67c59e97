// The compound-file reader on small files put together sector by sector:
// the layouts it must read and the damage it must refuse without reading
// outside the file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "TestSupport.h"
#include "platform/CompoundStorage.h"

using namespace testing_support;

namespace {

// Reserved values in the FAT, above any real sector number: a free sector, the end of a chain, and
// sectors that hold the FAT or the DIFAT itself.
constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kDifatSector = 0xFFFFFFFC;
// A stream shorter than kCutoff lives in 64-byte pieces of the mini stream; one of exactly 4096
// bytes already has sectors of its own.
constexpr uint32_t kCutoff = 4096, kMini = 64;

struct Stream {
    std::string name;
    size_t size;
    bool fragmented = false;  // its sectors chained from the last to the first
    uint8_t type = 2;         // 1: a storage
};

// i * 31 alone repeats every 256 bytes and would make all sectors alike. The i / 251 term tells
// them apart: byte 0 is seed, byte 512 is seed + 2. The seed is the stream's index, so reading the
// wrong stream shows as well.
std::vector<uint8_t> content(size_t size, int seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + i / 251);
    return bytes;
}

// A compound file laid out as [FAT][DIFAT][directory][mini FAT][mini
// stream][streams...], with a directory of the root and the streams as a
// chain of right siblings.
class CraftedFile {
public:
    // Counts the sectors first, then numbers them, fills in data and chains, and writes header,
    // FAT and directory last, when all the sector numbers are known. A minFatSectors above the
    // need gives a FAT with many free entries, which is how a small file gets DIFAT sectors.
    CraftedFile(unsigned shift, std::vector<Stream> streams, uint32_t minFatSectors = 0)
        : shift_(shift), size_(1u << shift), streams_(std::move(streams)) {
        const uint32_t per = size_ / 4;
        uint32_t miniSectors = 0, dataSectors = 0;
        for (const Stream& s : streams_) {
            if (s.type != 2) continue;
            // Rounded up: 300 bytes take 5 mini sectors, and an empty stream takes none.
            if (s.size < kCutoff) miniSectors += static_cast<uint32_t>((s.size + kMini - 1) / kMini);
            else dataSectors += sectorsFor(s.size);
        }
        // One entry more than there are streams, for the root.
        const uint32_t dirSectors = sectorsFor((streams_.size() + 1) * 128);
        const uint32_t miniFatSectors = sectorsFor(miniSectors * 4);
        const uint32_t miniStreamSectors = sectorsFor(miniSectors * kMini);
        uint32_t fat = std::max<uint32_t>(minFatSectors, 1), difat = 0;
        // The FAT also has to cover its own sectors and those of the DIFAT, so its size depends on
        // itself and grows until it fits.
        for (;;) {
            // The header lists 109 FAT sectors. A DIFAT sector lists per - 1 more, its last slot
            // being the link to the next one. With 240 FAT sectors of 512 bytes, 131 are left over
            // and (131 + 126) / 127 = 2 DIFAT sectors are needed.
            difat = fat > 109 ? (fat - 109 + per - 2) / (per - 1) : 0;
            const uint32_t total = fat + difat + dirSectors + miniFatSectors + miniStreamSectors + dataSectors;
            if (fat * per >= total) break;
            ++fat;
        }
        uint32_t next = 0;
        // Hands out the next n sector numbers, so the order of the calls is the layout of the
        // file.
        const auto take = [&next](uint32_t n) {
            std::vector<uint32_t> run(n);
            for (auto& s : run) s = next++;
            return run;
        };
        const auto fatRun = take(fat), difatRun = take(difat), dirRun = take(dirSectors);
        const auto miniFatRun = take(miniFatSectors), miniStreamRun = take(miniStreamSectors);
        fat_.assign(size_t{fat} * per, kFree);
        // FAT and DIFAT sectors carry a mark instead of a link. They are found through the header
        // and the DIFAT, not through a chain.
        for (uint32_t s : fatRun) fat_[s] = kFatSector;
        for (uint32_t s : difatRun) fat_[s] = kDifatSector;
        chain(dirRun);
        chain(miniFatRun);
        chain(miniStreamRun);
        // The stream sectors aren't taken yet, but they must be counted here so that the buffer
        // has its full size before data is copied in.
        sectorCount_ = next + dataSectors;
        bytes.assign(headerSize() + size_t{sectorCount_} * size_, 0);

        // Streams and the mini stream.
        std::vector<uint32_t> miniFat(size_t{miniFatSectors} * per, kFree);
        uint32_t nextMini = 0;
        for (size_t i = 0; i < streams_.size(); ++i) {
            Stream& s = streams_[i];
            const auto data = content(s.size, static_cast<int>(i));
            // Mini sector numbers for a small stream, ordinary sector numbers for a large one.
            std::vector<uint32_t> run;
            if (s.type == 2 && s.size < kCutoff) {
                for (size_t at = 0; at < s.size; at += kMini) run.push_back(nextMini++);
                for (size_t k = 0; k < run.size(); ++k) {
                    miniFat[run[k]] = k + 1 < run.size() ? run[k + 1] : kEnd;
                    const size_t n = std::min<size_t>(kMini, s.size - k * kMini);
                    const size_t at = size_t{run[k]} * kMini;
                    // Mini sector 9 starts at byte 576 of the mini stream. With 512-byte sectors
                    // that is its second sector, offset 64. A piece never crosses a sector end, as
                    // 64 divides the sector size.
                    std::copy_n(data.begin() + k * kMini, n, bytes.begin() + sectorOffset(miniStreamRun[at >> shift_]) + (at & (size_ - 1)));
                }
            } else if (s.type == 2) {
                run = take(sectorsFor(s.size));
                // Piece k of the data still goes to run[k], so only the place in the file is
                // reversed: a reader that ignores the links and reads straight on gets wrong
                // bytes.
                if (s.fragmented) std::reverse(run.begin(), run.end());
                chain(run);
                for (size_t k = 0; k < run.size(); ++k) {
                    const size_t n = std::min<size_t>(size_, s.size - k * size_);
                    std::copy_n(data.begin() + k * size_, n, bytes.begin() + sectorOffset(run[k]));
                }
            }
            // Pushed for storages and empty streams too, so the index here is the index of the
            // stream.
            streamFirst.push_back(run.empty() ? kEnd : run.front());
        }
        for (size_t k = 0; k < miniFat.size(); ++k)
            put32(sectorOffset(miniFatRun[k * 4 / size_]) + (k * 4) % size_, miniFat[k]);

        // Header.
        const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::copy_n(signature, 8, bytes.begin());
        put16(24, 0x3E);
        // Major version 4 goes with 4096-byte sectors, 3 with 512-byte ones.
        put16(26, shift == 12 ? 4 : 3);
        put16(28, 0xFFFE);
        put16(30, shift);
        // The mini sector size as a power of two: 1 << 6 is kMini.
        put16(32, 6);
        put32(44, fat);
        put32(48, dirRun.front());
        put32(56, kCutoff);
        put32(60, miniFatRun.empty() ? kEnd : miniFatRun.front());
        put32(64, miniFatSectors);
        put32(68, difatRun.empty() ? kEnd : difatRun.front());
        put32(72, difat);
        // 109 slots of 4 bytes from offset 76 end exactly at byte 512. Unused ones are marked
        // free.
        for (uint32_t k = 0; k < 109; ++k) put32(76 + 4 * k, k < fat ? fatRun[k] : kFree);
        for (uint32_t d = 0; d < difat; ++d) {
            const size_t at = sectorOffset(difatRun[d]);
            for (uint32_t k = 0; k + 1 < per; ++k) {
                // With 512-byte sectors the second DIFAT sector starts at FAT sector 109 + 127 =
                // 236, so of 240 it lists the last 4 and marks the rest free.
                const uint32_t index = 109 + d * (per - 1) + k;
                put32(at + 4 * k, index < fat ? fatRun[index] : kFree);
            }
            put32(at + size_ - 4, d + 1 < difat ? difatRun[d + 1] : kEnd);
        }
        // The chains were built in fat_ alone, so this must come after the last call of chain.
        for (size_t k = 0; k < fat_.size(); ++k) put32(sectorOffset(fatRun[k / per]) + (k % per) * 4, fat_[k]);
        fatRun_ = fatRun;

        // Directory: the root, then the streams as right siblings.
        dirRun_ = dirRun;
        // The root's own stream is the mini stream. dirRun_ has to be set by now, since entry
        // finds its place through it.
        entry(0, "Root Entry", 5, miniStreamRun.empty() ? kEnd : miniStreamRun.front(), size_t{miniSectors} * kMini);
        std::copy_n(rootClass.begin(), 16, bytes.begin() + dirEntry(0) + 80);
        // The root's child link leads to entry 1. From there each entry's right link leads to the
        // next, and the last keeps the kFree set by entry.
        if (!streams_.empty()) put32(dirEntry(0) + 76, 1);
        for (size_t i = 0; i < streams_.size(); ++i) {
            const Stream& s = streams_[i];
            entry(static_cast<uint32_t>(i + 1), s.name, s.type, s.type == 2 ? streamFirst[i] : kEnd,
                  s.type == 2 ? s.size : 0);
            if (i + 1 < streams_.size()) put32(dirEntry(static_cast<uint32_t>(i + 1)) + 72, static_cast<uint32_t>(i + 2));
        }
    }

    // The header fills a whole sector when sectors are larger than 512 bytes, so sector 0 starts
    // at 4096 there.
    size_t headerSize() const { return std::max<size_t>(512, size_); }
    size_t sectorOffset(uint32_t s) const { return headerSize() + size_t{s} * size_; }
    // Four entries fit in 512 bytes: entry 5 is in the second directory sector, at offset 128.
    size_t dirEntry(uint32_t index) const { return sectorOffset(dirRun_[index * 128 / size_]) + index * 128 % size_; }
    // Where the FAT holds the link out of sector s.
    size_t fatEntry(uint32_t s) const { return sectorOffset(fatRun_[s * 4 / size_]) + s * 4 % size_; }
    uint32_t sectorSize() const { return size_; }
    uint32_t sectorCount() const { return sectorCount_; }

    // Little-endian. at() throws outside the buffer, so a wrong offset in a test shows up instead
    // of corrupting memory.
    void put16(size_t at, uint32_t v) {
        bytes.at(at) = static_cast<uint8_t>(v);
        bytes.at(at + 1) = static_cast<uint8_t>(v >> 8);
    }
    void put32(size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }

    // Public so that a test can damage the finished file before saving it.
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> streamFirst;
    const platform::ClassId rootClass = platform::classIdFromText("{00020820-0000-0000-C000-000000000046}");

private:
    // Rounds up; 0 bytes need 0 sectors.
    uint32_t sectorsFor(size_t n) const { return static_cast<uint32_t>((n + size_ - 1) / size_); }
    void chain(const std::vector<uint32_t>& run) {
        for (size_t k = 0; k < run.size(); ++k) fat_[run[k]] = k + 1 < run.size() ? run[k + 1] : kEnd;
    }
    // Writes one 128-byte entry. The name is stored in 16-bit units, and its length field counts
    // bytes with the terminator: 10 for "Book". The terminator itself is already there, as the
    // buffer starts out zeroed.
    void entry(uint32_t index, const std::string& name, uint8_t type, uint32_t first, size_t size) {
        const size_t at = dirEntry(index);
        for (size_t k = 0; k < name.size(); ++k) put16(at + 2 * k, static_cast<uint8_t>(name[k]));
        put16(at + 64, static_cast<uint32_t>(2 * (name.size() + 1)));
        bytes[at + 66] = type;
        bytes[at + 67] = 1;
        // No left sibling, right sibling or child; the constructor sets the links it needs
        // afterwards.
        put32(at + 68, kFree);
        put32(at + 72, kFree);
        put32(at + 76, kFree);
        put32(at + 116, first);
        put32(at + 120, static_cast<uint32_t>(size));
    }

    unsigned shift_;
    uint32_t size_;
    std::vector<Stream> streams_;
    std::vector<uint32_t> fat_, fatRun_, dirRun_;
    uint32_t sectorCount_ = 0;
};

std::string save(const TempDir& dir, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.path("crafted.xls");
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned. Each save replaces the one before.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Reads in steps of piece bytes, which must not be 0. A short read gives an empty vector, which no
// comparison with a non-empty stream's content accepts.
std::vector<uint8_t> readAll(platform::ByteStream& s, size_t piece) {
    std::vector<uint8_t> out(s.size());
    for (size_t at = 0; at < out.size(); at += piece)
        if (s.readAt(at, out.data() + at, std::min(piece, out.size() - at)) != std::min(piece, out.size() - at))
            return {};
    return out;
}

TEST(CompoundReader, ReadsEveryLayout) {
    TempDir dir;
    // The two DIFAT cases force the FAT past the header's 109 sectors: 240 need two more list
    // sectors of 512 bytes, 111 need one of 4096.
    struct Case {
        const char* what;
        unsigned shift;
        std::vector<Stream> streams;
        uint32_t minFatSectors;
    } cases[] = {
        {"mini stream", 9, {{"Workbook", 300}}, 0},
        {"mini stream over several mini sectors", 9, {{"Book", 100}, {"Workbook", 4095}}, 0},
        {"regular stream", 9, {{"Workbook", 9000}}, 0},
        {"stream at the cutoff", 9, {{"Workbook", kCutoff}}, 0},
        {"fragmented stream", 9, {{"Workbook", 5000, true}}, 0},
        {"4096-byte sectors", 12, {{"Workbook", 20000}, {"\x05SummaryInformation", 200}}, 0},
        {"4096-byte sectors, fragmented", 12, {{"Workbook", 20000, true}}, 0},
        {"extra DIFAT sectors", 9, {{"Workbook", 70000}}, 240},
        {"extra DIFAT sector, 4096-byte sectors", 12, {{"Workbook", 70000}}, 111},
        {"storage and streams", 9, {{"_VBA_PROJECT_CUR", 0, false, 1}, {"Ctls", 10}, {"Workbook", 6000}}, 0},
        {"empty stream", 9, {{"Workbook", 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedFile file(c.shift, c.streams, c.minFatSectors);
        auto reader = platform::CompoundReader::open(save(dir, file.bytes));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->rootClass(), file.rootClass);
        for (size_t i = 0; i < c.streams.size(); ++i) {
            const Stream& s = c.streams[i];
            SCOPED_TRACE(s.name);
            auto stream = reader->openStream(s.name);
            if (s.type != 2) {
                EXPECT_FALSE(stream);  // a storage is no stream
                continue;
            }
            ASSERT_TRUE(stream);
            ASSERT_EQ(stream->size(), s.size);
            // The same size and seed that CraftedFile used for stream i.
            const auto expected = content(s.size, static_cast<int>(i));
            EXPECT_EQ(readAll(*stream, s.size + 1), expected);
            // 77 is no multiple or divisor of either sector size or of kMini, so reads start and
            // stop in the middle of sectors.
            EXPECT_EQ(readAll(*stream, 77), expected);  // pieces across sector ends
            uint8_t past = 0;
            // Reading at the very end is no error; it gives 0 bytes.
            EXPECT_EQ(stream->readAt(s.size, &past, 1), 0u);
        }
        // Names are compared without regard to case.
        EXPECT_TRUE(reader->openStream("wORKBOOK"));
        // A name that merely starts with an existing one must not match.
        EXPECT_FALSE(reader->openStream("Workbook2"));
    }
}

TEST(CompoundReader, RefusesDamagedFiles) {
    TempDir dir;
    // Damage to the header, the FAT's own list or the directory has to be noticed on opening the
    // file. Damage to one stream's chain or size may only stop that stream.
    enum Stage { kOpen, kStream };
    struct Case {
        const char* what;
        Stage refusedAt;
        std::function<void(CraftedFile&)> damage;
    } cases[] = {
        {"bad signature", kOpen, [](CraftedFile& f) { f.bytes[7] ^= 1; }},
        {"truncated header", kOpen, [](CraftedFile& f) { f.bytes.resize(300); }},
        {"unreasonable sector size", kOpen, [](CraftedFile& f) { f.put16(30, 30); }},
        {"no FAT", kOpen, [](CraftedFile& f) { f.put32(44, 0); }},
        {"more FAT sectors than the file holds", kOpen, [](CraftedFile& f) { f.put32(44, 5000); }},
        {"FAT sector past the end", kOpen, [](CraftedFile& f) { f.put32(76, 9999); }},
        {"directory chain loops", kOpen,
         [](CraftedFile& f) { f.put32(f.fatEntry(f.bytes[48]), f.bytes[48]); }},
        {"directory past the end", kOpen, [](CraftedFile& f) { f.put32(48, 7777); }},
        {"no root entry", kOpen, [](CraftedFile& f) { f.bytes[f.dirEntry(0) + 66] = 2; }},
        {"directory entry out of range", kOpen, [](CraftedFile& f) { f.put32(f.dirEntry(1) + 72, 4000); }},
        {"directory tree loops", kOpen, [](CraftedFile& f) { f.put32(f.dirEntry(2) + 68, 1); }},
        {"truncated file", kStream,
         [](CraftedFile& f) { f.bytes.resize(f.bytes.size() - 2 * f.sectorSize()); }},
        {"FAT loop", kStream,
         [](CraftedFile& f) { f.put32(f.fatEntry(f.streamFirst[1] + 2), f.streamFirst[1]); }},
        {"FAT chain to itself", kStream,
         [](CraftedFile& f) { f.put32(f.fatEntry(f.streamFirst[1]), f.streamFirst[1]); }},
        {"sector past the end", kStream,
         [](CraftedFile& f) { f.put32(f.fatEntry(f.streamFirst[1] + 1), f.sectorCount() + 3); }},
        {"free sector in a chain", kStream,
         [](CraftedFile& f) { f.put32(f.fatEntry(f.streamFirst[1] + 1), kFree); }},
        {"stream size beyond its chain", kStream,
         [](CraftedFile& f) { f.put32(f.dirEntry(2) + 120, 9000 + 600); }},
        {"stream larger than the file", kStream, [](CraftedFile& f) { f.put32(f.dirEntry(2) + 120, 0x7FFFFFF0); }},
        {"mini stream size beyond its chain", kStream,
         [](CraftedFile& f) { f.put32(f.dirEntry(1) + 120, 4000); }},
        {"mini sector beyond the mini stream", kStream,
         [](CraftedFile& f) { f.put32(f.dirEntry(1) + 116, 200); }},
        {"mini FAT past the end", kStream, [](CraftedFile& f) { f.put32(60, 5555); }},
        {"mini stream cut short", kStream, [](CraftedFile& f) { f.put32(f.dirEntry(0) + 120, 64); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sector 0 is the FAT, 1 the directory, 2 the mini FAT, 3 the mini stream, and 4 to 21
        // hold Workbook. Book is entry 1 with 5 mini sectors, Workbook entry 2 with 18 sectors. A
        // size of 9600 would need a 19th sector, so it runs past the chain.
        CraftedFile file(9, {{"Book", 300}, {"Workbook", 9000}});
        c.damage(file);
        auto reader = platform::CompoundReader::open(save(dir, file.bytes));
        if (c.refusedAt == kOpen) {
            EXPECT_FALSE(reader);
            continue;
        }
        ASSERT_TRUE(reader);
        // The text of a case also decides which stream it is about: any case refused at the stream
        // stage with "mini" in its text must damage Book, the others Workbook.
        const bool mini = std::string(c.what).find("mini") != std::string::npos;
        EXPECT_FALSE(reader->openStream(mini ? "Book" : "Workbook"));
        // The undamaged stream stays readable.
        auto other = reader->openStream(mini ? "Workbook" : "Book");
        ASSERT_TRUE(other);
        // The seeds are the stream indexes, 0 for Book and 1 for Workbook.
        EXPECT_EQ(readAll(*other, 1000), content(mini ? 9000 : 300, mini ? 1 : 0));
    }
    // FAT sectors past the header's list, in a DIFAT chain that is missing or
    // lies outside the file.
    for (uint32_t difat : {kEnd, kFree, 7777u}) {
        CraftedFile file(9, {{"Workbook", 70000}}, 240);
        // The header still announces 240 FAT sectors, but 131 of them can no longer be found, so
        // opening must fail rather than go on with part of the FAT.
        file.put32(68, difat);
        EXPECT_FALSE(platform::CompoundReader::open(save(dir, file.bytes))) << difat;
    }
}

}  // namespace
