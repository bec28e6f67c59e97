#pragma once
// Texts as a read file stores them, turned into the interfaces' encoding
// (code page 932 or UTF-8, TextEncoding.h), and handed to callers' buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine/SharedStrings.h"
#include "core/reader/RecordReader.h"

namespace xls {

// count characters from p, of which avail bytes exist: UTF-16 when wide,
// else 8-bit characters (U+0000..U+00FF), converted to the interfaces' encoding.
std::string biffChars(const uint8_t* p, size_t avail, size_t count, bool wide);

// Bytes of a BIFF5 book in its code page (codePage, 0 when the book names
// none) in the interfaces' encoding. In code page 932 mode they are taken as
// they are for 932, none or a code page the system does not know; else
// converted, characters that code page 932 lacks becoming "?". In UTF-8 mode
// those three are read as code page 932.
std::string codePageText(std::string_view bytes, int codePage);

// How a read book stores its texts.
struct TextForm {
    bool biff8 = true;
    int codePage = 0;  // BIFF5 only
};
TextForm textForm(const BookFile& file);

// Shared string index of a read book in the interfaces' encoding, converted
// once and kept: valid while the book is open; empty when the file has none.
const std::string& sharedString(BookFile& file, uint32_t index);

// A text with a 16-bit length at offset (LABEL and RSTRING at 6, STRING at
// 0): BIFF8 character count, option byte and characters; BIFF5 byte count
// and bytes, taken as they are (biff8 false) or converted from the book's
// code page (TextForm).
std::string lengthPrefixedText(RecordData d, size_t offset, bool biff8);
std::string lengthPrefixedText(RecordData d, size_t offset, TextForm form);

// The text of the STRING record just read by in, with the characters that
// go on in the CONTINUE records after it. in is left where the record after
// the last one taken starts.
std::string stringRecordText(RecordReader& in, TextForm form);

// Copies text into a caller's buffer of size bytes: cut to size - 1 bytes
// without splitting a character, then zero-terminated. Returns
// the bytes copied; nothing is written when size is below 1.
int copyText(std::string_view text, char* buffer, int size);

}  // namespace xls
