/*
 * Parses position lists with a small cursor over the text. parsePositions makes one Reader and
 * calls readElement until the text is used up; each call consumes one element and its comma, so a
 * malformed element costs only itself. Addresses are read as 1-based numbers in long long, then
 * made 0-based with the offsets added, and only then checked against the sheet.
 */
#include "core/api/Position.h"

#include <algorithm>
#include <cstdint>

#include "core/records/TextEncoding.h"
#include "platform/CodePage.h"

namespace xls {

namespace {

constexpr int kColumns = 256;
constexpr long long kSaturate = 1'000'000'000;  // beyond any sheet; keeps the sums in range

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int letterValue(char c) { return (c >= 'a' ? c - 'a' : c - 'A') + 1; }

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no letter or digit, which lets the loops below run without a
    // bounds test of their own.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    bool startsWith(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
    size_t pos() const { return pos_; }
    void skipTo(size_t p) { pos_ = p; }

    // Letters as a base-26 number with A = 1; false when there are none.
    bool letters(long long& value) {
        // "AB" gives 1 * 26 + 2 = 28. The limit is applied at each character, so a long run of
        // letters stops at kSaturate instead of overflowing.
        value = 0;
        size_t start = pos_;
        while (isLetter(peek())) value = std::min(kSaturate, value * 26 + letterValue(text_[pos_++]));
        return pos_ > start;
    }
    bool digits(long long& value) {
        value = 0;
        size_t start = pos_;
        while (isDigit(peek())) value = std::min(kSaturate, value * 10 + (text_[pos_++] - '0'));
        return pos_ > start;
    }
    bool signedNumber(long long& value) {
        const bool negative = take('-');
        if (!negative) take('+');
        if (!digits(value)) return false;
        if (negative) value = -value;
        return true;
    }
    // One corner: letters, then digits, each giving a 1-based number.
    bool corner(long long& col, long long& row) { return letters(col) && digits(row); }
    // "_[c:r]" when it stands here.
    bool offsets(long long& c, long long& r) {
        // Offsets are optional: without them this succeeds and c and r keep the caller's zeros.
        if (!startsWith("_[")) return true;
        pos_ += 2;
        return signedNumber(c) && take(':') && signedNumber(r) && take(']');
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

int clampInt(long long v) { return static_cast<int>(std::clamp(v, -kSaturate, kSaturate)); }

// Reads one element; leaves the reader after its closing comma (or at the end).
PositionElement readElement(Reader& in, std::string_view text, int rowLimit) {
    PositionElement e;
    long long c = 0, r = 0;
    bool ok = true;
    if (in.startsWith("**")) {
        const size_t start = in.pos();
        size_t end = start;
        // A double-byte character is skipped whole: its second byte may be "_".
        while (end < text.size() && text[end] != ',' && !text.substr(end).starts_with("_[")) {
            end += textCharBytes(text, end);
        }
        e.markerName = std::string(text.substr(start, end - start));
        in.skipTo(end);
        ok = in.offsets(c, r);
        e.colOffset = clampInt(c);
        e.rowOffset = clampInt(r);
        e.col1 = e.colOffset;
        e.row1 = e.rowOffset;
    } else {
        long long col1 = 0, row1 = 0, col2 = 0, row2 = 0;
        ok = in.corner(col1, row1);
        const bool second = ok && in.take(':');
        if (second) ok = in.corner(col2, row2);
        ok = ok && in.offsets(c, r);
        e.colOffset = clampInt(c);
        e.rowOffset = clampInt(r);
        // "B3_[1:-2]" gives column 2 - 1 + 1 = 2 and row 3 - 1 - 2 = 0, which is C1.
        e.col1 = clampInt(col1 - 1 + c);
        e.row1 = clampInt(row1 - 1 + r);
        e.col2 = second ? clampInt(col2 - 1 + c) : -1;
        e.row2 = second ? clampInt(row2 - 1 + r) : -1;
        if (!second) e.row2 = -1;
        // Only the first corner is held to the sheet's limits, after the offsets, so an offset can
        // carry a good address out of range.
        ok = ok && e.col1 >= 0 && e.col1 < kColumns && e.row1 >= 0 && e.row1 < rowLimit;
    }
    // The element must end here.
    if (!in.atEnd() && in.peek() != ',') {
        // Skipping to the next comma lets the following element be read from its own start.
        ok = false;
        while (!in.atEnd() && in.peek() != ',') in.skipTo(in.pos() + 1);
    }
    in.take(',');
    e.valid = ok;
    // A failed marker keeps its name and offsets; a failed address gets -1 in its first corner.
    if (!ok && !e.isMarker()) e.col1 = e.row1 = -1;
    return e;
}

}  // namespace

std::vector<PositionElement> parsePositions(std::string_view text, int rowLimit) {
    std::vector<PositionElement> elements;
    if (text.empty()) return elements;
    Reader in(text);
    // Each pass takes at least one character, so the loop ends. "," gives two invalid elements,
    // one from here and one from the test below.
    do {
        elements.push_back(readElement(in, text, rowLimit));
    } while (!in.atEnd());
    // A trailing comma leaves an empty last element.
    if (!text.empty() && text.back() == ',') elements.push_back(PositionElement{});
    return elements;
}

}  // namespace xls
