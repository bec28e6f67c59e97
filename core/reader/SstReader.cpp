/*
 * Decodes the shared string table in one forward pass that treats the record parts as a single run
 * of bytes. parseSst takes the two counts from the first part, then moves a PartWalker through
 * each string's header, characters and trailing data. Header extras and trailing data may cross a
 * boundary plainly, through ensure inside readBytes and skip. Characters resume behind a fresh
 * option byte, so their loop calls nextPart itself. The walker holds only a reference to the
 * parts, which must outlive it.
 */
#include "core/reader/SstReader.h"

#include <algorithm>

namespace xls {
namespace {

// Walks the parts as one sequence of bytes. Where a string's characters
// cross into a new part, the caller reads that part's option byte itself.
class PartWalker {
public:
    explicit PartWalker(const std::vector<Bytes>& parts, size_t offset) : parts_(parts), at_(offset) {}

    // The clamp keeps the unsigned subtraction from wrapping when at_ lies beyond the end of the
    // part; the result is then 0.
    size_t left() const { return part_ < parts_.size() ? parts_[part_].size() - std::min(at_, parts_[part_].size()) : 0; }
    bool nextPart() {
        if (part_ >= parts_.size()) return false;
        ++part_;
        at_ = 0;
        return part_ < parts_.size();
    }
    // Moves on to the next part when this one is used up.
    bool ensure() {
        // A loop, not a single step, because empty parts may follow one another.
        while (part_ < parts_.size() && left() == 0) {
            ++part_;
            at_ = 0;
        }
        return part_ < parts_.size();
    }
    // Neither here nor byte checks bounds: callers first make sure, through ensure or left, that
    // bytes remain in this part.
    const uint8_t* here() const { return parts_[part_].data() + at_; }
    void advance(size_t n) { at_ += n; }
    uint8_t byte() { return parts_[part_][at_++]; }

    // Reads or skips bytes that may cross part boundaries.
    bool readBytes(uint8_t* out, size_t n) {
        while (n > 0) {
            if (!ensure()) return false;
            size_t take = std::min(n, left());
            std::copy_n(here(), take, out);
            out += take;
            advance(take);
            n -= take;
        }
        return true;
    }
    bool skip(uint64_t n) {
        while (n > 0) {
            if (!ensure()) return false;
            size_t take = static_cast<size_t>(std::min<uint64_t>(n, left()));
            advance(take);
            n -= take;
        }
        return true;
    }

private:
    const std::vector<Bytes>& parts_;
    size_t part_ = 0;
    size_t at_;
};

constexpr uint8_t kWide = 0x01;
constexpr uint8_t kFarEast = 0x04;
constexpr uint8_t kRichText = 0x08;

}  // namespace

bool parseSst(const std::vector<Bytes>& parts, SharedStrings& strings) {
    strings.fileStrings.clear();
    strings.fileTotalCount = strings.fileUniqueCount = 0;
    if (parts.empty() || parts[0].size() < 8) return false;
    strings.fileTotalCount = getU32(parts[0].data());
    strings.fileUniqueCount = getU32(parts[0].data() + 4);

    PartWalker in(parts, 8);
    for (uint32_t i = 0; i < strings.fileUniqueCount; ++i) {
        // The character count is read in place, so both its bytes must lie in the same part.
        if (!in.ensure() || in.left() < 2) return false;
        const uint32_t count = getU16(in.here());
        in.advance(2);
        if (!in.ensure()) return false;
        uint8_t options = in.byte();
        uint8_t extra[4];
        uint32_t runs = 0, farEast = 0;
        if (options & kRichText) {
            if (!in.readBytes(extra, 2)) return false;
            runs = getU16(extra);
        }
        if (options & kFarEast) {
            if (!in.readBytes(extra, 4)) return false;
            farEast = getU32(extra);
        }

        std::u16string text;
        text.reserve(count);
        bool wide = options & kWide;
        while (text.size() < count) {
            if (in.left() == 0) {
                // The characters go on in the next part, which starts with their new option byte.
                if (!in.nextPart() || in.left() == 0) return false;
                uint8_t more = in.byte();
                wide = more & kWide;
                if ((more & kFarEast) && !in.skip(4)) return false;
                if ((more & kRichText) && !in.skip(2)) return false;
                continue;
            }
            const size_t want = count - text.size();
            if (wide) {
                // With 10 characters wanted and 7 bytes left, n is 3 and one byte remains; the
                // next turn finds n at 0 and drops that byte.
                size_t n = std::min(want, in.left() / 2);
                if (n == 0) {  // half a character: the part is unusable
                    in.advance(in.left());
                    continue;
                }
                for (size_t k = 0; k < n; ++k) text.push_back(static_cast<char16_t>(getU16(in.here() + 2 * k)));
                in.advance(2 * n);
            } else {
                size_t n = std::min(want, in.left());
                for (size_t k = 0; k < n; ++k) text.push_back(static_cast<char16_t>(in.here()[k]));
                in.advance(n);
            }
        }
        strings.fileStrings.emplace_back(std::move(text));
        // Each run takes 4 bytes. The sum is made in 64 bits, since a farEast near the 32-bit
        // limit plus the runs would wrap.
        if (!in.skip(4ull * runs + farEast)) return false;
    }
    return true;
}

}  // namespace xls
