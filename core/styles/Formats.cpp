#include "core/styles/Formats.h"

#include "core/engine/Book.h"
#include "core/records/BookRecords.h"
#include "core/engine/Errors.h"
#include "core/records/TextEncoding.h"
#include "platform/CodePage.h"

namespace xls {

const std::array<BuiltInFormat, 12> kBuiltInFormats = {{
    {5, R"x("\"#,##0;"\"\-#,##0)x"},
    {6, R"x("\"#,##0;[Red]"\"\-#,##0)x"},
    {7, R"x("\"#,##0.00;"\"\-#,##0.00)x"},
    {8, R"x("\"#,##0.00;[Red]"\"\-#,##0.00)x"},
    {42, R"x(_ "\"* #,##0_ ;_ "\"* \-#,##0_ ;_ "\"* "-"_ ;_ @_ )x"},
    {41, R"x(_ * #,##0_ ;_ * \-#,##0_ ;_ * "-"_ ;_ @_ )x"},
    {44, R"x(_ "\"* #,##0.00_ ;_ "\"* \-#,##0.00_ ;_ "\"* "-"??_ ;_ @_ )x"},
    {43, R"x(_ * #,##0.00_ ;_ * \-#,##0.00_ ;_ * "-"??_ ;_ @_ )x"},
    {23, R"x(\$#,##0_);\(\$#,##0\))x"},
    {24, R"x(\$#,##0_);[Red]\(\$#,##0\))x"},
    {25, R"x(\$#,##0.00_);\(\$#,##0.00\))x"},
    {26, R"x(\$#,##0.00_);[Red]\(\$#,##0.00\))x"},
}};

namespace {

struct ColourWord {
    std::string_view word;  // two bytes of code page 932
    std::string_view english;
};

// Scanned once in this order, so "[赤色" gives "[RedColor" but "[色赤" only "[Color赤".
constexpr std::array<ColourWord, 9> kColourWords = {{
    {"\x90\xd4", "Red"},      // 赤
    {"\x90\x46", "Color"},    // 色
    {"\x90\xc2", "Blue"},     // 青
    {"\x97\xce", "Green"},    // 緑
    {"\x89\xa9", "Yellow"},   // 黄
    {"\x94\x92", "White"},    // 白
    {"\x8d\x95", "Black"},    // 黒
    {"\x90\x85", "Cyan"},     // 水
    {"\x8e\x87", "Magenta"},  // 紫
}};

// Work buffer of the translated text, terminating zero included.
size_t workBufferSize(bool biff8) { return biff8 ? 256 : 255; }

// The BIFF5 length byte is read as signed by the programs that open the file.
constexpr size_t kBiff5FormatLimit = 127;

}  // namespace

void addBuiltInFormats(Book& book) {
    for (const BuiltInFormat& f : kBuiltInFormats)
        book.formats.push_back(records::makeFormat(f.index, f.text, book.isBiff8()));
}

std::string translateFormatWords(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool quoted = false;
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<uint8_t>(text[i]);
        // A double-byte character moves as a whole: its trail byte may look like "[".
        if (const size_t n = textCharBytes(text, i); n > 1) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        out.push_back(static_cast<char>(c));
        ++i;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '[' && !quoted) {
            for (const ColourWord& w : kColourWords) {
                const std::string word = utf8Texts() ? platform::cp932ToUtf8(w.word) : std::string(w.word);
                if (text.substr(i, word.size()) == word) {
                    out.append(w.english);
                    i += word.size();
                }
            }
        }
    }
    return out;
}

int fmtNo(Book& book, const char* text) {
    if (!text || !*text) return kBadLength;
    bool biff8 = book.isBiff8();
    std::string_view given(text);
    if (given.size() > workBufferSize(biff8)) return kBadLength;
    std::string translated = translateFormatWords(given);
    if (translated.size() + 1 > workBufferSize(biff8)) return kBadLength;
    if (!biff8 && translated.size() > kBiff5FormatLimit) return kBadLength;

    records::Format wanted = records::makeFormat(0, translated, biff8);
    for (const records::Format& f : book.formats)
        if (records::sameCode(f, wanted)) return f.index;
    // Numbers are never reused, even when the append below fails.
    int index = book.nextFormatIndex++;
    wanted.index = static_cast<uint16_t>(index);
    book.formats.push_back(std::move(wanted));
    return index;
}

}  // namespace xls
