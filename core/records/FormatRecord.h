#pragma once
// FORMAT record body (0x041E). BIFF5: index, length byte, code page 932 bytes.
// BIFF8: index, 16-bit character count, flag byte (1 = UTF-16LE), characters.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/records/Bytes.h"

namespace xls::records {

// The whole body; BIFF5 text longer than its length byte can say is cut.
Bytes format(uint16_t index, std::string_view textCp932, bool biff8);
// The format index of a stored body; nothing when it is too short.
std::optional<uint16_t> formatIndex(const Bytes& body);
// Same text as stored: equal length (BIFF8: character count) and equal stored
// characters; the index is not compared.
bool formatTextsEqual(const Bytes& a, const Bytes& b, bool biff8);

}  // namespace xls::records
