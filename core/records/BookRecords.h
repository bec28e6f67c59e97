#pragma once
// Records of the book's globals with a name or text in them: FONT, FORMAT,
// BOUNDSHEET, and CODENAME (which a sheet may also hold). Each decoder gives
// the fields, or nothing for a record too short for its text (reported
// through recordCheck).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/records/BiffText.h"
#include "core/records/Bytes.h"
#include "core/records/FontRecord.h"

namespace xls::records {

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

// FORMAT (0x041E): the format's index, then its code (BIFF8: 16-bit count).
struct Format {
    uint16_t index = 0;
    StoredText code;
    Bytes tail;  // bytes after the code, kept as they stand
    bool operator==(const Format&) const = default;
};
std::optional<Format> decodeFormat(const uint8_t* data, size_t length, bool biff8);
Bytes encodeFormat(const Format& f, bool biff8);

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
