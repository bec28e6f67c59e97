#pragma once
// Records of the book's globals with a name or text in them: FONT, FORMAT,
// BOUNDSHEET, and CODENAME (which a sheet may also hold). Each decoder gives
// the fields, or nothing for a record too short for its text (reported
// through recordCheck).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/records/BiffText.h"
#include "core/records/Bytes.h"
#include "core/records/FontRecord.h"

namespace xls::records {

// Texts stored alike: the same count and the same characters (the BIFF8
// option byte only counts through the characters it gives).
bool sameCharacters(const StoredText& a, const StoredText& b);

// FONT (0x0031): the 14-byte head, then the name with a count byte; bytes
// some writers leave after the name are kept as they stand.
struct Font {
    FontHead head;
    StoredText name;
    Bytes tail;
    bool operator==(const Font&) const = default;
};
std::optional<Font> decodeFont(const uint8_t* data, size_t length, bool biff8);
Bytes encodeFont(const Font& f, bool biff8);
// The fields of a FONT that may be damaged: one too short for its name
// (reported) keeps the head bytes it has, zero-filled, and no name.
Font salvageFont(const uint8_t* data, size_t length, bool biff8);
// A font of head and name (the interfaces' encoding); a name longer than its
// count byte can say is cut.
Font makeFont(const FontHead& head, std::string_view name, bool biff8);
// Fonts a cell may share: the same head and the same stored name.
bool sameFont(const Font& a, const Font& b);

// FORMAT (0x041E): the format's index, then its code (BIFF8: 16-bit count).
struct Format {
    uint16_t index = 0;
    StoredText code;
    Bytes tail;  // bytes after the code, kept as they stand
    bool operator==(const Format&) const = default;
};
std::optional<Format> decodeFormat(const uint8_t* data, size_t length, bool biff8);
Bytes encodeFormat(const Format& f, bool biff8);
// The fields of a FORMAT that may be damaged: one too short for its code
// (reported) keeps its index with an empty code; nothing when even the index
// is cut.
std::optional<Format> salvageFormat(const uint8_t* data, size_t length, bool biff8);
// A format of index and code (the interfaces' encoding); BIFF5 codes longer
// than a count byte can say are cut.
Format makeFormat(uint16_t index, std::string_view code, bool biff8);
// Formats of the same code, whatever their indexes.
bool sameCode(const Format& a, const Format& b);

// BOUNDSHEET (0x0085): where the sheet's BOF stands in the stream, its
// visibility and kind, and its name with a count byte.
struct BoundSheet {
    static constexpr uint8_t kVisible = 0, kHidden = 1, kVeryHidden = 2;
    static constexpr uint8_t kWorksheet = 0, kChart = 2, kModule = 6;
    uint32_t position = 0;
    uint8_t visibility = kVisible;
    uint8_t kind = kWorksheet;
    StoredText name;
    bool operator==(const BoundSheet&) const = default;
};
std::optional<BoundSheet> decodeBoundSheet(const uint8_t* data, size_t length, bool biff8);
Bytes encodeBoundSheet(const BoundSheet& b, bool biff8);

// CODENAME (0x01BA): the name by which macros know a sheet or the book,
// with a 16-bit count.
struct CodeName {
    StoredText name;
    bool operator==(const CodeName&) const = default;
};
std::optional<CodeName> decodeCodeName(const uint8_t* data, size_t length, bool biff8);
Bytes encodeCodeName(const CodeName& c, bool biff8);

}  // namespace xls::records
