#pragma once
// Mainframe text to Shift-JIS: EBCDIC single-byte text and the double-byte
// kanji codes of several makers.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tmo {

class CodeTable;

enum KanjiCode : int {
    kKanjiNone = 0,
    kNecInternal = 1,
    kJipsE = 2,
    kIbm = 3,
    kJef9 = 4,
    kJef12 = 5,
    kKeis = 6,
    kMelcom = 7,
    kHayac = 8,
    kJis = 9,
    kJisCounted = 10,  // 1B 81 n: n bytes of kanji follow, no kanji-out sequence
};

// JIS X 0208 row and cell to Shift-JIS (first byte high), without range checks.
uint16_t jisToShiftJis(int j1, int j2);

class KanjiConverter {
public:
    KanjiConverter(int code, const CodeTable& table) : code_(code), table_(table) {}

    // Single-byte text with shifted double-byte stretches (ANK, NUMJ).
    std::string convertAnk(const uint8_t* bytes, size_t n) const;
    // Double-byte text without shift sequences (KNJ).
    std::string convertKnj(const uint8_t* bytes, size_t n) const;
    // One double-byte code of this kanji code to Shift-JIS.
    uint16_t convertPair(uint8_t b1, uint8_t b2) const;

private:
    int code_;
    const CodeTable& table_;
};

// The NEC internal routine: m bytes in, m bytes out.
void necInternal(const uint8_t* in, size_t m, uint8_t* out);

}  // namespace tmo
