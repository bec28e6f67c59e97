#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>

namespace platform {
namespace {

// One iconv conversion descriptor per direction, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts in; a sequence that does not convert is replaced by replacement
    // (already in the target encoding) and skipped by skipBytes(in) bytes.
    template <typename Skip>
    std::string run(std::string_view in, std::string_view replacement, Skip skipBytes) {
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 4 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        while (srcLeft > 0) {
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
                continue;
            }
            // EILSEQ or EINVAL: replace the offending sequence and go on.
            if (dstLeft < replacement.size()) {
                size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2 + replacement.size());
                dst = out.data() + used;
                dstLeft = out.size() - used;
            }
            for (char c : replacement) *dst++ = c;
            dstLeft -= replacement.size();
            size_t skip = std::min(srcLeft, skipBytes(std::string_view(src, srcLeft)));
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t cd_;
};

size_t skipCp932(std::string_view rest) {
    auto b = static_cast<uint8_t>(rest[0]);
    return (isLeadByte(b) && rest.size() > 1 && isTrailByte(static_cast<uint8_t>(rest[1]))) ? 2 : 1;
}
size_t skipUtf16(std::string_view) { return 2; }
size_t skipUtf8(std::string_view rest) {
    auto b = static_cast<uint8_t>(rest[0]);
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return n;
}

Converter& toUtf16() {
    static Converter c("UTF-16LE", "CP932");
    return c;
}
Converter& fromUtf16() {
    static Converter c("CP932", "UTF-16LE");
    return c;
}
Converter& utf8To932() {
    static Converter c("CP932", "UTF-8");
    return c;
}
Converter& cp932ToUtf8Conv() {
    static Converter c("UTF-8", "CP932");
    return c;
}

// The iconv name of a Windows code page number.
std::string iconvName(int codePage) {
    switch (codePage) {
    case 367: return "ASCII";
    case 1200: return "UTF-16LE";
    case 10000: case 32768: return "MACINTOSH";
    case 32769: return "CP1252";  // what some BIFF5 writers put for Windows Latin 1
    default: return "CP" + std::to_string(codePage);
    }
}

// One descriptor to UTF-16 per code page asked for, kept for the process.
Converter* toUtf16From(int codePage) {
    static std::map<int, std::unique_ptr<Converter>> converters;
    auto found = converters.find(codePage);
    if (found == converters.end()) {
        auto c = std::make_unique<Converter>("UTF-16LE", iconvName(codePage).c_str());
        found = converters.emplace(codePage, c->ok() ? std::move(c) : nullptr).first;
    }
    return found->second.get();
}

size_t skipOne(std::string_view) { return 1; }

}  // namespace

bool codePageKnown(int codePage) { return codePage > 0 && codePage <= 0xFFFF && toUtf16From(codePage) != nullptr; }

std::u16string codePageToUtf16(std::string_view text, int codePage) {
    Converter* c = codePageKnown(codePage) ? toUtf16From(codePage) : nullptr;
    if (!c) return {};
    const std::string le = c->run(text, std::string_view("\xFD\xFF", 2), skipOne);
    std::u16string out(le.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(le[2 * i]) | static_cast<uint8_t>(le[2 * i + 1]) << 8);
    return out;
}

std::vector<uint8_t> cp932ToUtf16le(std::string_view text) {
    std::string out = toUtf16().run(text, std::string_view("\xFB\x30", 2), skipCp932);
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::u16string cp932ToUtf16(std::string_view text) {
    std::vector<uint8_t> le = cp932ToUtf16le(text);
    std::u16string out(le.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(le[2 * i] | (le[2 * i + 1] << 8));
    return out;
}

std::string utf16leToCp932(const uint8_t* bytes, size_t unitCount) {
    return fromUtf16().run(std::string_view(reinterpret_cast<const char*>(bytes), unitCount * 2), "?", skipUtf16);
}

std::string utf16ToCp932(std::u16string_view text) {
    std::string le(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        le[2 * i] = static_cast<char>(text[i] & 0xFF);
        le[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return utf16leToCp932(reinterpret_cast<const uint8_t*>(le.data()), text.size());
}

std::string utf8ToCp932(std::string_view text) { return utf8To932().run(text, "?", skipUtf8); }
std::string cp932ToUtf8(std::string_view text) { return cp932ToUtf8Conv().run(text, "\xE3\x83\xBB", skipCp932); }

namespace {

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        const size_t n = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        char32_t c = n == 4 ? (b & 0x07) : n == 3 ? (b & 0x0F) : (b & 0x1F);
        size_t k = 1;
        for (; n != 0 && k < n && i + k < text.size(); ++k) {
            const auto t = static_cast<uint8_t>(text[i + k]);
            if ((t & 0xC0) != 0x80) break;
            c = (c << 6) | (t & 0x3F);
        }
        const bool good = n != 0 && k == n && !(n == 3 && c < 0x800) && !(n == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
                          !(c >= 0xD800 && c <= 0xDFFF);
        if (!good) {
            out.push_back(u'\uFFFD');
            i += std::max<size_t>(k, 1);
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += n;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::u16string textToUtf16(std::string_view text, int codePage) {
    return codePage == kUtf8CodePage ? utf8ToUtf16(text) : cp932ToUtf16(text);
}

std::string utf16ToText(std::u16string_view text, int codePage) {
    return codePage == kUtf8CodePage ? utf16ToUtf8(text) : utf16ToCp932(text);
}

std::string utf16leToText(const uint8_t* bytes, size_t unitCount, int codePage) {
    if (codePage != kUtf8CodePage) return utf16leToCp932(bytes, unitCount);
    std::u16string units(unitCount, u'\0');
    for (size_t i = 0; i < unitCount; ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return utf16ToUtf8(units);
}

std::string utf8ToText(std::string_view utf8, int codePage) {
    return codePage == kUtf8CodePage ? std::string(utf8) : utf8ToCp932(utf8);
}

std::string textToUtf8(std::string_view text, int codePage) {
    return codePage == kUtf8CodePage ? std::string(text) : cp932ToUtf8(text);
}

size_t charBytes(std::string_view text, size_t at, int codePage) {
    const auto b = static_cast<uint8_t>(text[at]);
    size_t n = 1;
    if (codePage == kUtf8CodePage) {
        n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // Only continuation bytes belong to the character.
        size_t k = 1;
        while (k < n && at + k < text.size() && (static_cast<uint8_t>(text[at + k]) & 0xC0) == 0x80) ++k;
        return k;
    }
    if (isLeadByte(b) && at + 1 < text.size()) n = 2;
    return n;
}

bool isLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrailByte(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

int characterCount(std::string_view text, int codePage) {
    int count = 0;
    if (codePage == kUtf8CodePage) {
        // UTF-16 units, as the workbook counts them.
        for (char c : text) {
            const auto b = static_cast<uint8_t>(c);
            if ((b & 0xC0) != 0x80) count += b >= 0xF0 ? 2 : 1;
        }
        return count;
    }
    for (size_t i = 0; i < text.size(); ++i, ++count) {
        if (isLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() &&
            isTrailByte(static_cast<uint8_t>(text[i + 1])))
            ++i;
    }
    return count;
}

bool namesEqual(std::string_view a, std::string_view b, int codePage) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<uint8_t>(a[i]);
        auto y = static_cast<uint8_t>(b[i]);
        // UTF-8 bytes of other characters are never ASCII letters.
        if (codePage != kUtf8CodePage && isLeadByte(x) && i + 1 < a.size()) {
            // A double-byte character compares exactly, trail byte included.
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

}  // namespace platform
