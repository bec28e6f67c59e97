/*
 * Turns the text fields of BIFF records into strings in the encoding the interfaces use. BIFF8
 * characters, 8 or 16 bits wide, go through UTF-16, while BIFF5 bytes are read in the book's code
 * page; a TextForm carries that choice. Lengths found in a record are cut to the bytes really
 * there. Shared strings are converted on first use and cached with the book's read state, and long
 * formula texts are gathered across CONTINUE records before they are converted.
 */
#include "core/reader/ReadText.h"

#include <algorithm>
#include <cstring>

#include "core/reader/ReadState.h"
#include "core/records/BiffText.h"
#include "core/records/Opcodes.h"
#include "core/records/TextEncoding.h"
#include "platform/CodePage.h"

namespace xls {

std::string biffChars(const uint8_t* p, size_t avail, size_t count, bool wide) {
    if (wide) {
        // avail counts bytes and count characters: 7 bytes hold at most 3 wide characters,
        // whatever length the record claims.
        count = std::min(count, avail / 2);
        return platform::utf16leToText(p, count, textCodePage());
    }
    count = std::min(count, avail);
    // Characters below 0x80 are the same bytes in the output encodings, so this common case needs
    // no conversion.
    if (std::all_of(p, p + count, [](uint8_t b) { return b < 0x80; }))
        return std::string(reinterpret_cast<const char*>(p), count);
    // 8-bit characters are the first 256 code points, not code page 932 bytes.
    std::u16string wideText(p, p + count);
    return textFromUtf16(wideText);
}

std::string codePageText(std::string_view bytes, int codePage) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; })) return std::string(bytes);
    // A book with no code page, or one the platform does not know, is read as code page 932, whose
    // bytes can be handed out as they are unless UTF-8 is asked for.
    if (codePage == 0 || codePage == 932 || !platform::codePageKnown(codePage))
        return utf8Texts() ? platform::cp932ToUtf8(bytes) : std::string(bytes);
    return textFromUtf16(platform::codePageToUtf16(bytes, codePage));
}

TextForm textForm(const BookFile& file) { return {file.versionFlag == 1, file.codePage}; }

// The reference points into the cache, or to a static empty string for an index out of range. It
// holds until the cache is rebuilt, which a change of the text encoding brings about, so copy the
// text to keep it longer.
const std::string& sharedString(BookFile& file, uint32_t index) {
    static const std::string none;
    const std::vector<std::u16string>& strings = file.strings.fileStrings;
    if (index >= strings.size() || !file.readState) return none;
    SharedTexts& cache = file.readState->sharedTexts;
    const int codePage = textCodePage();
    if (cache.codePage != codePage || cache.texts.size() != strings.size()) {
        cache.codePage = codePage;
        cache.texts.assign(strings.size(), std::string{});
        // A flag per string is needed because an empty text may itself be a finished conversion.
        cache.ready.assign(strings.size(), 0);
    } else if (cache.ready[index]) {
        return cache.texts[index];
    }
    cache.texts[index] = textFromUtf16(strings[index]);
    cache.ready[index] = 1;
    return cache.texts[index];
}

namespace {

std::string_view lengthPrefixedBytes(RecordData d, size_t offset) {
    const size_t count = d.u16(offset);
    const size_t from = offset + 2;
    // Also keeps d.n - from below from wrapping round when the record ends before its characters.
    if (from >= d.n) return {};
    return std::string_view(reinterpret_cast<const char*>(d.p + from), std::min(count, d.n - from));
}

}  // namespace

// Without a TextForm there is no code page to go by, so BIFF5 bytes are read as code page 932
// (passed as 0). In BIFF8 the optional sizes stand before the characters: at offset 6 with option
// 0x08 the characters start at 6 + 3 + 2 = 11.
std::string lengthPrefixedText(RecordData d, size_t offset, bool biff8) {
    const size_t count = d.u16(offset);
    if (!biff8) return codePageText(lengthPrefixedBytes(d, offset), 0);
    const uint8_t options = d.u8(offset + 2);
    size_t from = offset + 3;
    if (options & 0x08) from += 2;  // rich-text run count
    if (options & 0x04) from += 4;  // Far East data size
    if (from >= d.n) return {};
    return biffChars(d.p + from, d.n - from, count, options & 1);
}

int copyText(std::string_view text, char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    // One byte of size is set aside for the terminator: a buffer of 10 takes 9 bytes of text, and
    // the result does not count the terminator.
    const size_t room = static_cast<size_t>(size) - 1;
    const std::string_view cut = text.size() <= room ? text : cutText(text, room);
    if (!cut.empty()) std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = '\0';
    return static_cast<int>(cut.size());
}

}  // namespace xls

namespace xls {

std::string lengthPrefixedText(RecordData d, size_t offset, TextForm form) {
    return form.biff8 ? lengthPrefixedText(d, offset, true) : codePageText(lengthPrefixedBytes(d, offset), form.codePage);
}

// Reads on into CONTINUE records until the announced number of characters is there or the run of
// records ends, in which case the text so far is returned.
std::string stringRecordText(RecordReader& in, TextForm form) {
    const RecordData d = recordData(in);
    const size_t count = d.u16(0);
    size_t from = form.biff8 ? 3 : 2;
    const uint8_t options = form.biff8 ? d.u8(2) : 0;
    if (options & 0x08) from += 2;  // rich-text run count
    if (options & 0x04) from += 4;  // Far East data size
    // BIFF8 characters gathered as UTF-16, BIFF5 ones as bytes.
    std::u16string wide;
    std::string bytes;
    auto take = [&](const uint8_t* p, size_t avail, bool wideChars) {
        const size_t have = form.biff8 ? wide.size() : bytes.size();
        // Never takes more than is still missing, so count - have cannot go below zero. With count
        // 5 and 3 characters in hand, a CONTINUE holding 4 more gives 2.
        const size_t n = std::min(count - have, wideChars ? avail / 2 : avail);
        for (size_t k = 0; k < n; ++k) {
            if (!form.biff8) bytes.push_back(static_cast<char>(p[k]));
            else wide.push_back(wideChars ? static_cast<char16_t>(getU16(p + 2 * k)) : static_cast<char16_t>(p[k]));
        }
    };
    if (from < d.n) take(d.p + from, d.n - from, options & 1);
    auto done = [&] { return (form.biff8 ? wide.size() : bytes.size()) >= count; };
    while (!done()) {
        const int64_t next = in.position();
        if (!in.header() || in.opcode != op::CONTINUE) {
            // The header just read belongs to the next record, so the reader goes back in front of
            // it for whoever reads on.
            in.seek(next);
            break;
        }
        if (!in.fetch()) break;
        const RecordData c = recordData(in);
        if (!form.biff8) {
            take(c.p, c.n, false);
        } else if (c.n > 0) {
            take(c.p + 1, c.n - 1, c.p[0] & 1);  // each CONTINUE starts with the characters' option byte
        }
    }
    // Converted only once all the parts are joined, since a two-byte character may be split
    // between two records.
    if (!form.biff8) return codePageText(bytes, form.codePage);
    return textFromUtf16(wide);
}

}  // namespace xls
