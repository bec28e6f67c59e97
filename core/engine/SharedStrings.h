#pragma once
// The shared string table of a BIFF8 book: every distinct text once, numbered
// in the order first added, assembled into SST and CONTINUE records as texts
// arrive, with the positions the EXTSST index needs.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/engine/RecordList.h"

namespace xls {

class SharedStrings {
public:
    static constexpr size_t kMaxRecordData = 8224;
    static constexpr size_t kMaxChars = 32767;

    // Finds or adds text (code page 932, cut to 32767 bytes); returns its index.
    uint32_t add(std::string_view text);
    // Starts the table with a template's SST data and CONTINUE parts, unchanged,
    // holding unique strings: later texts are numbered after them, so the
    // template's LABELSST indexes stay valid. Only on an empty table.
    void takeTemplate(const std::vector<Bytes>& parts, uint32_t unique);
    // Completes the last record and writes the counts into the SST record.
    void finish();
    // EXTSST data for an SST whose count field sits 4 bytes before sstBase.
    Bytes buildExtSst(uint32_t sstBase) const;

    const RecordList& records() const { return records_; }

    // The strings of a file that was read, by SST index; the writer never
    // touches them. When the file's table could not be read to its end,
    // there are fewer of them than its unique count says.
    std::vector<std::u16string> fileStrings;
    uint32_t fileTotalCount = 0;
    uint32_t fileUniqueCount = 0;
    // The file's EXTSST: strings per bucket and, per bucket, the stream
    // position of its first string and that string's offset in its record.
    uint16_t fileBucketSize = 0;
    std::vector<std::pair<uint32_t, uint16_t>> fileBuckets;
    // The characters of string index of the file; null when there is none.
    const std::u16string* fileString(uint32_t index) const {
        return index < fileStrings.size() ? &fileStrings[index] : nullptr;
    }
    // Takes the bucket size and positions of an EXTSST record's data.
    void takeFileExtSst(const uint8_t* data, size_t length);

    uint32_t totalCount = 0;
    uint32_t uniqueCount = 0;
    uint32_t lastIndex = 0;
    uint32_t templateCount = 0;
    uint16_t bucketSize = 8;

private:
    void flush();
    void locateTemplateBuckets(const std::vector<Bytes>& parts, uint32_t unique);

    struct Position {
        uint32_t bytesBefore;  // stream bytes of the records finished before
        uint16_t offset;       // offset inside the record being assembled
    };
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // text -> ordinal from 0; looked up without copying the text
    std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> index_;
    std::vector<Position> positions_;                  // one per bucketSize strings
    RecordList records_;
    Bytes buffer_;
    uint32_t bytesBefore_ = 0;
    bool first_ = true;
};

}  // namespace xls
