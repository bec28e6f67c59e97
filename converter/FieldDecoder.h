#pragma once
// One value per field from the bytes of a record or from a CSV field, and the
// field's filter condition.
#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/CodeTable.h"
#include "converter/FieldFile.h"
#include "converter/KanjiCodes.h"

namespace tmo {

struct ValueSlot {
    std::string text;
    double number = 0.0;
    void clear() {
        text.clear();
        number = 0.0;
    }
};

// Zoned decimal: the low half of every byte is a digit; the high half of the
// last byte carries the sign (7 or B in ASCII files, D in EBCDIC files).
double zonedDecimal(const uint8_t* bytes, size_t n, int decimals, bool ebcdic);
// Packed decimal: two digits a byte, the low half of the last byte is the sign (7, B, D negative).
double packedDecimal(const uint8_t* bytes, size_t n, int decimals);

class FieldDecoder {
public:
    FieldDecoder(bool ebcdic, int kanjiCode, const CodeTable& table)
        : ebcdic_(ebcdic), kanji_(kanjiCode, table) {}

    // Fills slot from the field's bytes in a record of recordLength bytes.
    void decodeFixed(const FieldDef& field, const uint8_t* record, size_t recordLength, ValueSlot& slot) const;
    // Fills slot from one CSV field; CSV text is never converted.
    static void decodeCsv(int attribute, const std::string& text, ValueSlot& slot);
    // 0 when the value passes the field's condition, -1 when it does not.
    static int test(const FieldDef& field, const ValueSlot& slot);

    const KanjiConverter& kanji() const { return kanji_; }

private:
    bool ebcdic_;
    KanjiConverter kanji_;
};

}  // namespace tmo
