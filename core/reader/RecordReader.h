#pragma once
// Reading a workbook stream record by record: opcode (uint16), length
// (uint16), data. A record longer than 8224 bytes is never read, and no
// read reaches past the stream's end.
#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "core/engine/BookFile.h"
#include "core/reader/OpcodeSet.h"
#include "core/reader/ReadState.h"
#include "core/records/Opcodes.h"

namespace xls {

struct RecordView;

class RecordReader {
public:
    // Inline: the cell iterator makes one per call.
    explicit RecordReader(BookFile& file)
        : file_(file), window_(windowOf(file)), data_(window_.bytes.data()), end_(file.paged().end()) {}
    // A reader that never moves the book's stream window, so that records
    // can be looked at while a scan passes over it: a read that needs bytes
    // the window does not hold fails and sets missed.
    struct WindowOnly {};
    RecordReader(BookFile& file, WindowOnly) : RecordReader(file) { windowOnly_ = true; }
    bool missed = false;

    void seek(int64_t position) { next_ = position; }
    // Where the next record starts.
    int64_t position() const { return next_; }

    // Reads the record at position() with its data. False at the end of the
    // stream, on a short read or for a length above 8224.
    bool read() { return header() && fetch(); }
    // Reads only the header; fetch() then reads the data (at most limit
    // bytes of it), or the next header() or read() steps over it.
    bool header() {
        if (next_ < 0 || next_ + 4 > end_) return false;
        const uint8_t* head = bytesAt(next_, 4);
        if (!head) return false;
        at = next_;
        fetched = 0;
        opcode = getU16(head);
        length = getU16(head + 2);
        if (length > kMaxRecordLength || at + 4 + length > end_) return false;
        next_ = at + 4 + length;
        return true;
    }
    bool fetch(size_t limit = kMaxRecordLength) {
        const size_t n = length < limit ? length : limit;
        fetched = 0;
        if (n == 0) return true;
        const uint8_t* p = bytesAt(at + 4, n);
        if (!p) return false;
        data_ = p;
        fetched = n;
        return true;
    }

    uint16_t opcode = 0;
    uint16_t length = 0;
    int64_t at = 0;  // the record's header
    // The data fetched, valid until the next fetch by any reader of the book.
    const uint8_t* data() const { return data_; }
    size_t fetched = 0;  // bytes of data fetched
    // The record's end: where the next one starts.
    int64_t end() const { return at + 4 + length; }

    // Steps over a substream that starts with the BOF just read, up to and
    // including its EOF; false when the stream ends first.
    bool skipSubstream();

    // The records from position(), read as header() and fetch(peek) would,
    // straight from the stream window while they lie inside it: those whose
    // opcode is in wanted are given to visit as a RecordView, the rest are
    // stepped over. visit must not read the book's stream. When visit
    // returns false, the reader stands on that record as after read()
    // (position() is the next one) and scan returns true; false where read()
    // would have failed.
    template <typename Visit>
    bool scan(size_t peek, const OpcodeSet& wanted, Visit&& visit);

    // A tag for each opcode below 0x1000 (those above have none): 0 for
    // the records scanTagged steps over.
    using OpcodeTags = std::array<uint8_t, 0x1000>;
    // What scan(4, the opcodes with a tag, visit) does, for a visit that
    // also takes the record's tag: visit(record, tag). A record goes the
    // quick way only while it lies whole in the window; one that crosses
    // the window's end is read through header() and fetch(4), as scan
    // would read what it needs of it.
    // quick(base, offset, safe) may first step over records itself: those
    // that start in [offset, safe) of the window's bytes at base lie whole
    // in the window and the stream, and quick returns the offset of the
    // first record it leaves to visit (with offset <= result).
    template <typename Quick, typename Visit>
    bool scanTagged(const OpcodeTags& tags, Quick&& quick, Visit&& visit);

private:
    static StreamWindow& windowOf(BookFile& file) {
        return file.readState ? file.readState->window : firstWindow(file);
    }
    static StreamWindow& firstWindow(BookFile& file);

    // count bytes at position, from the book's stream window; null when the
    // stream cannot give them all.
    const uint8_t* bytesAt(int64_t position, size_t count) {
        const StreamWindow& w = window_;
        if (position >= w.start && position - w.start + static_cast<int64_t>(count) <= static_cast<int64_t>(w.length))
            return w.bytes.data() + (position - w.start);
        return refill(position, count);
    }
    const uint8_t* refill(int64_t position, size_t count);
    // Stands on a record a scan handed out, as after read().
    void standOn(const RecordView& record);

    BookFile& file_;
    StreamWindow& window_;
    const uint8_t* data_;
    int64_t end_;
    int64_t next_ = 0;
    bool windowOnly_ = false;
};

// Record data with bounds: values past the end read as 0.
struct RecordData {
    const uint8_t* p;
    size_t n;
    bool has(size_t bytes) const { return n >= bytes; }
    uint8_t u8(size_t at) const { return at < n ? p[at] : 0; }
    uint16_t u16(size_t at) const { return at + 2 <= n ? getU16(p + at) : 0; }
    uint32_t u32(size_t at) const { return at + 4 <= n ? getU32(p + at) : 0; }
    double f64(size_t at) const { return at + 8 <= n ? getF64(p + at) : 0.0; }
};

inline RecordData recordData(const RecordReader& in) { return {in.data(), in.fetched}; }

// One record as RecordReader::scan hands it out: its header and the first
// fetched bytes of its data.
struct RecordView {
    uint16_t opcode;
    uint16_t length;
    const uint8_t* data;
    size_t fetched;
    int64_t at;  // the record's header
    int64_t end() const { return at + 4 + length; }
    RecordData bytes() const { return {data, fetched}; }
};

inline void RecordReader::standOn(const RecordView& record) {
    at = record.at;
    opcode = record.opcode;
    length = record.length;
    data_ = record.data;
    fetched = record.fetched;
    next_ = record.end();
}

template <typename Visit>
bool RecordReader::scan(size_t peek, const OpcodeSet& wanted, Visit&& visit) {
    for (;;) {
        // The records that lie whole (up to peek bytes of data) in the window.
        // Only the window's bytes inside the stream are looked at: a record
        // passed over that reaches past the stream's end leaves them, and the
        // ordinary read below refuses it.
        const uint8_t* base = window_.bytes.data();
        const int64_t start = window_.start;
        const size_t held = start < end_ ? std::min<size_t>(window_.length, static_cast<size_t>(end_ - start)) : 0;
        if (next_ >= start && held >= 4) {
            const size_t last = held - 4;  // the last offset a header fits at
            size_t offset = static_cast<size_t>(next_ - start);
            // A header read as one word: opcode below, length above.
            constexpr uint32_t kTooLong = (kMaxRecordLength + 1) << 16;
            const uint64_t lowBits = wanted.lowBits();
            while (offset <= last) {
                uint32_t head = getU32(base + offset);
                // The records the set certainly leaves out, in a loop of their own.
                while (head < kTooLong && !OpcodeSet::mayHave(lowBits, head)) {
                    offset += 4 + (head >> 16);
                    if (offset > last) break;
                    head = getU32(base + offset);
                }
                if (offset > last) break;
                if (head >= kTooLong) return false;
                const size_t size = head >> 16;
                const uint16_t code = static_cast<uint16_t>(head);
                if (!wanted.has(code)) {
                    offset += 4 + size;
                    continue;
                }
                const int64_t position = start + static_cast<int64_t>(offset);
                if (position + 4 + static_cast<int64_t>(size) > end_) return false;
                const size_t n = size < peek ? size : peek;
                if (offset + 4 + n > held) break;
                const RecordView record{code, static_cast<uint16_t>(size), base + offset + 4, n, position};
                offset += 4 + size;
                if (!visit(record)) {
                    standOn(record);
                    return true;
                }
            }
            next_ = start + static_cast<int64_t>(offset);
        }
        // One record past the window's end, through the ordinary reads.
        if (!header() || !fetch(peek)) return false;
        if (wanted.has(opcode) && !visit(RecordView{opcode, length, data_, fetched, at})) return true;
    }
}

template <typename Quick, typename Visit>
bool RecordReader::scanTagged(const OpcodeTags& tags, Quick&& quick, Visit&& visit) {
    constexpr size_t kPeek = 4;
    // A header read as one word: opcode below, length above.
    constexpr uint32_t kTooLong = (kMaxRecordLength + 1) << 16;
    enum class Step { On, Across, Failed, Stopped };
    for (;;) {
        const uint8_t* base = window_.bytes.data();
        const int64_t start = window_.start;
        const size_t held = start < end_ ? std::min<size_t>(window_.length, static_cast<size_t>(end_ - start)) : 0;
        if (next_ >= start && held >= 4) {
            size_t offset = static_cast<size_t>(next_ - start);
            // The record at offset; checkEnd false where any record that
            // starts there ends inside held (and so inside the stream).
            auto step = [&](auto checkEnd) {
                const uint32_t head = getU32(base + offset);
                if (head >= kTooLong) return Step::Failed;
                const size_t size = head >> 16;
                const size_t end = offset + 4 + size;
                const uint16_t code = static_cast<uint16_t>(head);
                const uint8_t tag = code < tags.size() ? tags[code] : 0;
                if (tag == 0) {
                    offset = end;
                    return Step::On;
                }
                if (checkEnd && end > held) return Step::Across;
                const RecordView record{code, static_cast<uint16_t>(size), base + offset + 4, std::min(size, kPeek),
                                        start + static_cast<int64_t>(offset)};
                offset = end;
                if (visit(record, tag)) return Step::On;
                standOn(record);
                return Step::Stopped;
            };
            Step s = Step::On;
            constexpr size_t kLongest = 4 + kMaxRecordLength;
            const size_t safe = held > kLongest ? held - kLongest : 0;
            while (offset < safe && s == Step::On) {
                offset = quick(base, offset, safe);
                if (offset < safe) s = step(std::false_type{});
            }
            for (const size_t last = held - 4; offset <= last && s == Step::On;) s = step(std::true_type{});
            if (s == Step::Failed) return false;
            if (s == Step::Stopped) return true;
            next_ = start + static_cast<int64_t>(offset);
        }
        // One record past the window's end, or across it.
        if (!header() || !fetch(kPeek)) return false;
        if (opcode < tags.size() && tags[opcode] != 0 &&
            !visit(RecordView{opcode, length, data_, fetched, at}, tags[opcode]))
            return true;
    }
}

// Scans the substream whose BOF is at start from in's position to its EOF,
// substreams inside it left out, giving visit the records in wanted. True
// when the EOF was reached, false where a read failed.
template <typename Visit>
bool scanToEof(RecordReader& in, int64_t start, size_t peek, OpcodeSet wanted, Visit&& visit) {
    wanted.add({op::BOF, op::EOF_});
    for (;;) {
        const bool stopped = in.scan(peek, wanted, [&](const RecordView& r) {
            if (r.opcode == op::EOF_ || r.opcode == op::BOF) return false;
            visit(r);
            return true;
        });
        if (!stopped) return false;
        if (in.opcode == op::EOF_) return true;
        if (in.at != start && !in.skipSubstream()) return false;
    }
}

}  // namespace xls
