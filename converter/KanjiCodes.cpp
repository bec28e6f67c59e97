/*
 * Turns mainframe text into Shift-JIS. convertAnk walks mixed text with two states, single-byte
 * and kanji, and changes state on the shift sequences of the kanji code; convertKnj takes the
 * field as plain byte pairs. Both pass their pairs to convertPair, which tries fixed exceptions
 * before a general rule, but code 1 goes through necInternal instead. A code outside 0 to 10 gives
 * an empty string, and control bytes left in a result become blanks at the end.
 */
#include "converter/KanjiCodes.h"

#include <algorithm>
#include <string_view>

#include "converter/CodeTable.h"
#include "converter/EbcdicTable.h"

namespace tmo {
namespace {

constexpr size_t kTextLimit = 256;

struct FixedPair {
    uint16_t from;
    uint16_t to;
};

constexpr FixedPair kIbmPairs[] = {{0x676B, 0x8D82}};

// JEF9 and JEF12 codes whose general rule gives the wrong character; ranges map element by element.
struct FixedRange {
    uint16_t first;
    uint16_t last;
    uint16_t to;
};
// The offset from first is added to the Shift-JIS code in to: 0x76AA lies one past 0x76A9, so it
// gives 0x8790 + 1 = 0x8791.
constexpr FixedRange kJefPairs[] = {
    {0x76A8, 0x76A8, 0x879A}, {0x76A9, 0x76AA, 0x8790}, {0x76BC, 0x76BE, 0x876F}, {0x76C0, 0x76C0, 0x8775},
    {0x76C5, 0x76C5, 0x8772}, {0x76C6, 0x76C6, 0x8774}, {0x76D9, 0x76D9, 0x8762}, {0x76DA, 0x76DA, 0x875F},
    {0x76DB, 0x76DB, 0x8761}, {0x76DC, 0x76DC, 0x8760}, {0x76DE, 0x76DE, 0x8763}, {0x76E0, 0x76E2, 0x8764},
    {0x76E3, 0x76E4, 0x876A}, {0x76E5, 0x76E5, 0x8760}, {0x76E6, 0x76E6, 0x8769}, {0x76E7, 0x76E7, 0x8768},
    {0x76E9, 0x76E9, 0x876D}, {0x76F4, 0x76F4, 0x8783}, {0x76F6, 0x76F6, 0x8784}, {0x76FA, 0x76FA, 0x8782},
    {0x78CB, 0x78CB, 0x878C}, {0x78CF, 0x78CF, 0x878B}, {0x78D5, 0x78D5, 0x878A}, {0x77C9, 0x77DC, 0x8740},
    {0x77DE, 0x77E7, 0x8754},
};

struct Sequence {
    const char* bytes;
    size_t length;
};

// The length is kept beside the bytes because the HAYAC sequence contains a zero byte, which would
// end a C string early.
Sequence kanjiIn(int code) {
    switch (code) {
    case kJipsE: return {"\x3F\x75", 2};
    case kIbm: return {"\x0E", 1};
    case kJef9: return {"\x38", 1};
    case kJef12: return {"\x28", 1};
    case kKeis: return {"\x0A\x42", 2};
    case kMelcom: return {"\x0A\xF0", 2};
    case kHayac: return {"\x1C\x2D\x00", 3};
    case kJis: return {"\x1B\x4B", 2};
    case kJisCounted: return {"\x1B\x81", 2};  // followed by the count byte
    default: return {"", 0};
    }
}

Sequence kanjiOut(int code) {
    switch (code) {
    case kJipsE: return {"\x3F\x76", 2};
    case kIbm: return {"\x0F", 1};
    case kJef9: case kJef12: return {"\x29", 1};
    case kKeis: return {"\x0A\x41", 2};
    case kMelcom: return {"\x0A\xF1", 2};
    case kHayac: return {"\x1C\x2E\x00", 3};
    case kJis: return {"\x1B\x48", 2};
    default: return {"", 0};
    }
}

// A sequence cut off by the end of the input does not match, and an empty one never does, so codes
// without a shift sequence need no special case.
bool matches(const uint8_t* in, size_t at, size_t n, Sequence seq) {
    return seq.length > 0 && at + seq.length <= n &&
           std::equal(in + at, in + at + seq.length, reinterpret_cast<const uint8_t*>(seq.bytes));
}

// Trail bytes of well-formed Shift-JIS start at 0x40, so this cannot split a double-byte
// character.
void blankControls(std::string& text, size_t count) {
    for (size_t i = 0; i < std::min(count, text.size()); ++i)
        if (static_cast<uint8_t>(text[i]) < 0x20) text[i] = ' ';
}

void putPair(std::string& out, uint16_t code) {
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

}  // namespace

// Two JIS rows share one lead byte, the odd row taking the lower trail bytes. For 0x30 0x21, row
// is 7 and the lead 0x88; j1 is even, so the trail is 0x21 + 0x7D = 0x9E, moved up to 0x9F, giving
// 0x889F.
uint16_t jisToShiftJis(int j1, int j2) {
    const int row = (j1 - 0x21) >> 1;
    // Leads run from 0x81 to 0x9F and go on at 0xE0, leaving out the range of the half-width
    // katakana: row 31 gives 31 + 0xC1 = 0xE0.
    const int s1 = row + (row <= 30 ? 0x81 : 0xC1);
    int s2 = (j1 & 1) ? j2 + 0x1F : j2 + 0x7D;
    // Shift-JIS has no trail byte 0x7F, so values from there on move up by one.
    if (s2 > 0x7E) ++s2;
    return static_cast<uint16_t>((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

void necInternal(const uint8_t* in, size_t m, uint8_t* out) {
    size_t i = 0;
    while (i + 1 < m) {
        int b = fromEbcdic(in[i]);
        // Four separate ranges of lead bytes close up into consecutive JIS rows: 0x60 becomes
        // 0x21, 0x7E becomes 0x3E, 0x80 becomes 0x3F and 0xE0 becomes 0x5F. Other values are
        // single-byte characters and take one output byte.
        if (b >= 0x60 && b <= 0x7C) b -= 0x3F;
        else if (b == 0x7E) b = 0x3E;
        else if (b >= 0x80 && b <= 0x9F) b -= 0x41;
        else if (b >= 0xE0) b -= 0x81;
        else {
            out[i++] = static_cast<uint8_t>(b);
            continue;
        }
        const int c = fromEbcdic(in[i + 1]);
        uint16_t sjis;
        if (c >= 0xA1 && c <= 0xFE) {
            // A second byte in this range gives the full-width number sign, whatever the first
            // byte was.
            sjis = 0x8194;
        } else {
            int jis = b * 256 + c;
            // 0x7621 becomes 0x7F21, which jisToShiftJis turns into row 47, lead 0xF0 and trail
            // 0x40.
            if (jis >= 0x7621) jis += 0x0900;  // user-defined rows land in the Shift-JIS user area from F040
            sjis = jisToShiftJis(jis >> 8, jis & 0xFF);
        }
        out[i] = static_cast<uint8_t>(sjis >> 8);
        out[i + 1] = static_cast<uint8_t>(sjis & 0xFF);
        i += 2;
    }
    // A last byte without a partner is translated as single-byte text, even if it is a lead byte,
    // so the output keeps the input's length.
    if (i + 1 == m) out[i] = fromEbcdic(in[i]);
}

uint16_t KanjiConverter::convertPair(uint8_t b1, uint8_t b2) const {
    const uint16_t source = static_cast<uint16_t>(b1 << 8 | b2);
    if (code_ == kIbm) {
        for (const FixedPair& p : kIbmPairs)
            if (p.from == source) return p.to;
    } else if (code_ == kJef9 || code_ == kJef12) {
        for (const FixedRange& r : kJefPairs)
            if (source >= r.first && source <= r.last) return static_cast<uint16_t>(r.to + (source - r.first));
    }
    switch (code_) {
    case kJipsE: return jisToShiftJis(fromEbcdic(b1), fromEbcdic(b2));
    case kIbm: {
        // A first byte of 0x40 means the double-byte blank, whatever follows it; codes outside the
        // table fall back to the same blank.
        if (b1 == 0x40) return 0x8140;
        const int index = (b1 - 0x41) * CodeTable::kRowLength + (b2 - 0x41);
        return index >= 0 && index < CodeTable::kEntries ? table_.at(index) : 0x8140;
    }
    case kJef9: case kJef12: case kKeis: case kMelcom: {
        int j1 = b1, j2 = b2;
        // Without this step 0x40 would become 0xC0 below. As 0xA1A1 the blank turns into JIS
        // 0x2121 and so into 0x8140.
        if (j1 == 0x40 && j2 == 0x40) j1 = j2 = 0xA1;  // the double-byte blank
        return jisToShiftJis((j1 - 0x80) & 0xFF, (j2 - 0x80) & 0xFF);
    }
    // HAYAC and the two JIS codes carry plain JIS bytes between their shift sequences.
    default: return jisToShiftJis(b1, b2);
    }
}

std::string KanjiConverter::convertAnk(const uint8_t* in, size_t n) const {
    if (code_ < kKanjiNone || code_ > kJisCounted) return {};
    const size_t shown = std::min(n, kTextLimit);
    std::string out;
    out.reserve(shown);
    if (code_ == kKanjiNone) {
        for (size_t i = 0; i < shown; ++i) out.push_back(static_cast<char>(fromEbcdic(in[i])));
    } else if (code_ == kNecInternal) {
        out.resize(shown);
        necInternal(in, shown, reinterpret_cast<uint8_t*>(out.data()));
    } else {
        const Sequence into = kanjiIn(code_), outOf = kanjiOut(code_);
        size_t i = 0;
        bool kanji = false;
        int count = 0;
        // The input is read up to n, not up to shown, because shift sequences use input bytes
        // without filling any output.
        while (i < n && out.size() < kTextLimit) {
            if (!kanji) {
                // The counted form also needs its count byte inside the input; otherwise the
                // sequence is not taken as a shift.
                if (code_ == kJisCounted ? i + 3 <= n && matches(in, i, n, into) : matches(in, i, n, into)) {
                    if (code_ == kJisCounted) count = in[i + 2];
                    i += code_ == kJisCounted ? 3 : into.length;
                    kanji = true;
                } else {
                    out.push_back(static_cast<char>(fromEbcdic(in[i++])));
                }
            } else if (code_ == kJisCounted && (count -= 2) < 0) {
                kanji = false;
            } else if (matches(in, i, n, outOf)) {
                i += outOf.length;
                kanji = false;
            } else if (i + 2 <= n && out.size() + 2 <= kTextLimit) {
                putPair(out, convertPair(in[i], in[i + 1]));
                i += 2;
            } else {
                // Half a pair at the end of the input, or a pair that would pass the limit, ends
                // the text instead of being split.
                break;
            }
        }
        // Blanks make up for the removed shift sequences, so the result has as many bytes as the
        // input, up to 256.
        if (out.size() < shown) out.append(shown - out.size(), ' ');
    }
    blankControls(out, shown);
    return out;
}

std::string KanjiConverter::convertKnj(const uint8_t* in, size_t n) const {
    if (code_ < kKanjiNone || code_ > kJisCounted) return {};
    // Starting from a copy keeps an odd last byte as it came in the pair loop, and leaves code 0
    // text untranslated. There is no 256-byte limit here.
    std::string out(reinterpret_cast<const char*>(in), n);
    if (code_ == kNecInternal) {
        necInternal(in, n, reinterpret_cast<uint8_t*>(out.data()));
    } else if (code_ != kKanjiNone) {
        for (size_t i = 0; i + 1 < n; i += 2) {
            const uint16_t sjis = convertPair(in[i], in[i + 1]);
            out[i] = static_cast<char>(sjis >> 8);
            out[i + 1] = static_cast<char>(sjis & 0xFF);
        }
    }
    blankControls(out, out.size());
    return out;
}

}  // namespace tmo
