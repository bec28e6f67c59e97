#include "core/styles/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory_resource>
#include <tuple>

#include "core/records/TextEncoding.h"
#include "platform/CodePage.h"

namespace xls {
namespace {

enum class Kind : uint8_t {
    Literal,
    Digit,        // 0 # ? (ch)
    FixedDigit,   // 1..9 written as they stand (a fixed denominator)
    Point,        // .
    Comma,        // ,
    Percent,      // %
    Exponent,     // E+ E- (ch is the sign)
    Slash,        // /
    General,      // General
    Text,         // @
    Year,         // y (count)
    Month,        // m (count), minute when next to hours or seconds
    Minute,
    Day,          // d (count)
    Hour,         // h (count)
    Second,       // s (count)
    SubSecond,    // . then 0s after seconds (count digits)
    AmPm,         // AM/PM or A/P (count 2 or 1, ch the case of the first letter)
    ElapsedHour,  // [h] (count)
    ElapsedMinute,
    ElapsedSecond,
    Era,          // g (count)
    EraYear,      // e (count)
    JpWeekday,    // aaa aaaa (count)
};

struct Token {
    Kind kind;
    char ch = 0;
    int count = 0;
    std::string text;  // Literal
};

enum class Op : uint8_t { None, Lt, Le, Gt, Ge, Eq, Ne };

bool holds(Op op, double limit, double v) {
    switch (op) {
    case Op::Lt: return v < limit;
    case Op::Le: return v <= limit;
    case Op::Gt: return v > limit;
    case Op::Ge: return v >= limit;
    case Op::Eq: return v == limit;
    case Op::Ne: return v != limit;
    case Op::None: return true;
    }
    return true;
}

// Colour names of a bracket, as palette indices.
struct NamedColour {
    std::string_view name;
    int index;
};
constexpr std::array<NamedColour, 8> kColours = {{
    {"black", 8}, {"white", 9}, {"red", 10}, {"green", 11},
    {"blue", 12}, {"yellow", 13}, {"magenta", 14}, {"cyan", 15},
}};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view s, size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lower(s[at + i]) != lower(word[i])) return false;
    return true;
}

bool sameLetters(std::string_view s, char letter) {
    if (s.empty()) return false;
    for (char c : s)
        if (lower(c) != letter) return false;
    return true;
}

// Length of the character at s[i]: two for a code page 932 lead byte with its trail byte.
size_t charLength(std::string_view s, size_t i) {
    return textCharBytes(s, i);
}

// A decimal number 0.d1d2d3... x 10^exponent with 15 significant digits at most:
// spreadsheets round what they show from this form, so 2.675 shows as 2.68.
struct Decimal {
    std::string digits;  // no trailing zeros; empty for zero
    int exponent = 0;
};

// v with 15 significant digits: d.dddddddddddddde+XX, zero-terminated.
void scientific15(double v, char (&buf)[48]) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 14);
    *(ec == std::errc{} ? end : buf) = '\0';
}

// The digits of a whole number below 10^15, no trailing zeros.
Decimal wholeDecimal(int64_t n, int places) {
    char digits[24];
    size_t count = 0;
    for (; n > 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    Decimal d;
    d.exponent = static_cast<int>(count) - places;
    size_t last = 0;  // the digits stand last digit first: trailing zeros lead
    while (last < count && digits[last] == '0') ++last;
    std::reverse(digits + last, digits + count);
    d.digits.assign(digits + last, count - last);
    return d;
}

// Most values are a whole number of millionths: when n / 10^places gives v
// back, the digits of n are v's 15-digit rounding (two decimals of 15
// digits are always several doubles apart). False for other values and below 0.001.
bool wholeMillionths(double v, int64_t& n, int& places) {
    if (!(v < 1e9 && v >= 1e-3)) return false;
    double scale = 1;
    for (places = 0; places <= 6; ++places, scale *= 10) {
        const double scaled = static_cast<double>(static_cast<int64_t>(v * scale + 0.5));
        if (scaled / scale == v) {
            n = static_cast<int64_t>(scaled);
            return true;
        }
    }
    return false;
}

Decimal toDecimal(double v) {
    Decimal d;
    if (!(v > 0) || !std::isfinite(v)) return d;
    int64_t whole = 0;
    if (int places = 0; wholeMillionths(v, whole, places)) return wholeDecimal(whole, places);
    // The shortest text that reads back as v is its 15-digit rounding too
    // whenever it has 15 digits or fewer (a normal double is closer to it than
    // half a unit of the 15th digit); longer ones, and the subnormals, whose
    // shortest texts are short for lack of precision, are rounded to 15 digits.
    char buf[48];
    auto [shortEnd, ec] = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific);
    *(ec == std::errc{} ? shortEnd : buf) = '\0';
    const char* mark = std::strchr(buf, 'e');
    if (!mark || (buf[1] == '.' && mark - buf - 1 > 15) || v < std::numeric_limits<double>::min())
        scientific15(v, buf);
    // d[.ddd]e+XX
    char digits[24];
    size_t n = 0;
    const char* p = buf;
    digits[n++] = *p++;
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9' && n < sizeof digits; ++p) digits[n++] = *p;
    while (n > 0 && digits[n - 1] == '0') --n;
    d.digits.assign(digits, n);
    int exponent = 0;
    const bool negativeExponent = *p == 'e' && p[1] == '-';
    for (const char* e = *p == 'e' ? p + 2 : p; *e >= '0' && *e <= '9'; ++e) exponent = exponent * 10 + (*e - '0');
    d.exponent = (negativeExponent ? -exponent : exponent) + 1;
    if (d.digits.empty()) d.exponent = 0;
    return d;
}

// Rounds half away from zero to `places` digits after the point.
Decimal roundDecimal(Decimal d, int places) {
    if (d.digits.empty()) return d;
    const long keep = static_cast<long>(d.exponent) + places;
    if (keep >= static_cast<long>(d.digits.size())) return d;
    if (keep < 0) return {};
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        size_t i = d.digits.size();
        while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[i - 1];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exponent = 0;
    return d;
}

// The integer digits (no leading zeros, empty for 0) and `places` fraction digits.
void splitDecimal(const Decimal& d, int places, std::string& whole, std::string& fraction) {
    whole.clear();
    fraction.assign(static_cast<size_t>(std::max(places, 0)), '0');
    if (d.digits.empty()) return;
    const long n = static_cast<long>(d.digits.size());
    for (long i = 0; i < d.exponent; ++i) whole.push_back(i < n ? d.digits[static_cast<size_t>(i)] : '0');
    for (long j = 0; j < places; ++j) {
        const long i = d.exponent + j;
        if (i >= 0 && i < n) fraction[static_cast<size_t>(j)] = d.digits[static_cast<size_t>(i)];
    }
}

// Era names: code page 932 texts made once from UTF-8.
struct Era {
    int year, month, day;  // first day
    const char* letter;
    const char* initial;  // UTF-8
    const char* name;     // UTF-8
};
constexpr std::array<Era, 5> kEras = {{
    {2019, 5, 1, "R", "令", "令和"},
    {1989, 1, 8, "H", "平", "平成"},
    {1926, 12, 25, "S", "昭", "昭和"},
    {1912, 7, 30, "T", "大", "大正"},
    {1868, 1, 1, "M", "明", "明治"},
}};

const Era& eraOf(int y, int m, int d) {
    for (const Era& e : kEras)
        if (std::tie(y, m, d) >= std::tie(e.year, e.month, e.day)) return e;
    return kEras.back();
}

// A fixed text in the interfaces' encoding.
std::string_view fixedText(const char* utf8) {
    if (utf8Texts()) return utf8;
    // A handful of fixed texts, converted on first use.
    static std::vector<std::pair<const char*, std::string>> made;
    for (auto& [key, text] : made)
        if (key == utf8) return text;
    made.emplace_back(utf8, platform::utf8ToCp932(utf8));
    return made.back().second;
}

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 7> kJpWeekdays = {"日", "月", "火", "水", "木", "金", "土"};

// Days since 1970-01-01 to a civil date.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

struct DateParts {
    int year = 1900, month = 1, day = 0, weekday = 0;  // weekday 0 = Sunday
    int64_t hours = 0, minutes = 0, seconds = 0;         // within the day
    int64_t totalHours = 0, totalMinutes = 0, totalSeconds = 0;
    int64_t subsecond = 0;  // in units of 10^-subDigits seconds
};

// Text put together on the stack and handed to its string in one append by
// done(); a text longer than the stack holds goes to the string as it comes.
class TextBuffer {
public:
    explicit TextBuffer(std::string& out) : out_(out) {}
    TextBuffer& operator+=(char c) {
        if (n_ == sizeof buf_) done();
        buf_[n_++] = c;
        return *this;
    }
    TextBuffer& operator+=(std::string_view t) {
        append(t.data(), t.size());
        return *this;
    }
    void append(const char* p, size_t n) {
        if (n > sizeof buf_ - n_) {
            done();
            if (n > sizeof buf_) {
                out_.append(p, n);
                return;
            }
        }
        std::memcpy(buf_ + n_, p, n);
        n_ += n;
    }
    void append(size_t n, char c) {
        for (; n > 0; --n) *this += c;
    }
    void done() {
        out_.append(buf_, n_);
        n_ = 0;
    }

private:
    std::string& out_;
    char buf_[64];
    size_t n_ = 0;
};

// Appends v with zeros in front up to width digits.
template <typename Text>
void appendPadded(Text& out, int64_t v, int width) {
    if (v < 0) out += '-';
    char digits[24];
    char* const end = digits + sizeof digits;
    char* p = end;
    for (uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); u > 0 || p == end; u /= 10)
        *--p = static_cast<char>('0' + u % 10);
    const auto n = static_cast<int>(end - p);
    if (width > n) out.append(static_cast<size_t>(width - n), '0');
    out.append(p, static_cast<size_t>(n));
}

}  // namespace

struct NumberFormat::Section {
    std::vector<Token> tokens;
    int colour = 0;
    Op op = Op::None;
    double limit = 0;
    bool date = false;
    bool text = false;  // holds @
    bool general = false;
    bool empty = true;
    bool hasDigits = false;  // any digit placeholder
    std::vector<size_t> intSlots, fracSlots, expSlots;  // placeholders of the integer, fraction and exponent
    // Number layout
    int percent = 0;
    int scale = 0;  // thousands the value is divided by
    bool grouping = false;
    bool hasPoint = false;
    bool elapsed = false;
    bool twelveHour = false;
    int subDigits = 0;
    int exponentAt = -1;  // token index of the exponent
    int slashAt = -1;     // token index of a fraction's slash
    // Plain fixed point (0, 0.00, #,##0.00, 0.0%): integer placeholders #...#0...0 in one block,
    // fraction placeholders all 0, literals around them; intZeros counts the integer's 0s.
    bool plainFixed = false;
    int intZeros = 0;
    // Plain scientific (0.00E+00, 0E+0): one integer 0, fraction and exponent placeholders all 0,
    // the exponent's in one block.
    bool plainScientific = false;
    // A date of literals and numeric parts only (yyyy/m/d, h:mm:ss AM/PM).
    bool simpleDate = false;
    // The plain layouts' texts before their first placeholder and after their last.
    std::string before, after;
};

namespace {

using Section = NumberFormat::Section;

// The bracket text after "[": colour, condition, elapsed time or a locale tag.
void readBracket(std::string_view inner, Section& s) {
    for (const NamedColour& c : kColours)
        if (inner.size() == c.name.size() && startsWithNoCase(inner, 0, c.name)) {
            s.colour = c.index;
            return;
        }
    if (startsWithNoCase(inner, 0, "color")) {
        int n = std::atoi(std::string(inner.substr(5)).c_str());
        if (n >= 1 && n <= 56) s.colour = n + 7;
        return;
    }
    if (!inner.empty() && (inner[0] == '<' || inner[0] == '>' || inner[0] == '=')) {
        size_t at = 1;
        if (inner[0] == '<' && inner.size() > 1 && inner[1] == '=') s.op = Op::Le, at = 2;
        else if (inner[0] == '<' && inner.size() > 1 && inner[1] == '>') s.op = Op::Ne, at = 2;
        else if (inner[0] == '>' && inner.size() > 1 && inner[1] == '=') s.op = Op::Ge, at = 2;
        else s.op = inner[0] == '<' ? Op::Lt : inner[0] == '>' ? Op::Gt : Op::Eq;
        s.limit = std::strtod(std::string(inner.substr(at)).c_str(), nullptr);
        return;
    }
    if (sameLetters(inner, 'h')) {
        s.tokens.push_back({Kind::ElapsedHour, 0, static_cast<int>(inner.size()), {}});
    } else if (sameLetters(inner, 'm')) {
        s.tokens.push_back({Kind::ElapsedMinute, 0, static_cast<int>(inner.size()), {}});
    } else if (sameLetters(inner, 's')) {
        s.tokens.push_back({Kind::ElapsedSecond, 0, static_cast<int>(inner.size()), {}});
    } else if (!inner.empty() && inner[0] == '$') {
        // [$text-locale]: the text before the dash is shown.
        std::string_view shown = inner.substr(1, inner.find('-') == std::string_view::npos ? std::string_view::npos
                                                                                         : inner.find('-') - 1);
        if (!shown.empty()) s.tokens.push_back({Kind::Literal, 0, 0, std::string(shown)});
    }
    // Anything else ([DBNum1], ...) changes nothing here.
}

void addLiteral(Section& s, std::string_view text) {
    if (!s.tokens.empty() && s.tokens.back().kind == Kind::Literal)
        s.tokens.back().text.append(text);
    else
        s.tokens.push_back({Kind::Literal, 0, 0, std::string(text)});
}

// Reads one section; `at` moves past its closing ";".
Section parseSection(std::string_view code, size_t& at) {
    Section s;
    auto counted = [&](char letter) {
        size_t n = 0;
        while (at + n < code.size() && lower(code[at + n]) == letter) ++n;
        at += n;
        return static_cast<int>(n);
    };
    while (at < code.size()) {
        const char c = code[at];
        if (c == ';') {
            ++at;
            break;
        }
        s.empty = false;
        if (charLength(code, at) == 2) {
            addLiteral(s, code.substr(at, 2));
            at += 2;
            continue;
        }
        const char lc = lower(c);
        switch (c) {
        case '"': {
            size_t end = at + 1;
            while (end < code.size() && code[end] != '"') end += charLength(code, end);
            addLiteral(s, code.substr(at + 1, std::min(end, code.size()) - at - 1));
            at = end + 1;
            continue;
        }
        case '\\':
            if (at + 1 < code.size()) {
                size_t n = charLength(code, at + 1);
                addLiteral(s, code.substr(at + 1, n));
                at += 1 + n;
            } else {
                ++at;
            }
            continue;
        case '_':
            addLiteral(s, " ");
            at += at + 1 < code.size() ? 1 + charLength(code, at + 1) : 1;
            continue;
        case '*':  // fill: nothing to repeat in a text without a width
            at += at + 1 < code.size() ? 1 + charLength(code, at + 1) : 1;
            continue;
        case '[': {
            size_t end = code.find(']', at);
            if (end == std::string_view::npos) {
                addLiteral(s, code.substr(at));
                at = code.size();
                continue;
            }
            readBracket(code.substr(at + 1, end - at - 1), s);
            at = end + 1;
            continue;
        }
        case '0': case '#': case '?':
            s.tokens.push_back({Kind::Digit, c, 1, {}});
            ++at;
            continue;
        case '.':
            // After seconds, "." with zeros is a part of a second.
            if (!s.tokens.empty() && (s.tokens.back().kind == Kind::Second) && at + 1 < code.size() &&
                code[at + 1] == '0') {
                ++at;
                int n = 0;
                while (at < code.size() && code[at] == '0') ++n, ++at;
                s.tokens.push_back({Kind::SubSecond, 0, n, {}});
                continue;
            }
            s.tokens.push_back({Kind::Point, c, 0, {}});
            ++at;
            continue;
        case ',': s.tokens.push_back({Kind::Comma, c, 0, {}}); ++at; continue;
        case '%': s.tokens.push_back({Kind::Percent, c, 0, {}}); ++at; continue;
        case '@': s.tokens.push_back({Kind::Text, c, 0, {}}); s.text = true; ++at; continue;
        case '/': s.tokens.push_back({Kind::Slash, c, 0, {}}); ++at; continue;
        default: break;
        }
        if (c >= '1' && c <= '9') {
            s.tokens.push_back({Kind::FixedDigit, c, 1, {}});
            ++at;
            continue;
        }
        if ((c == 'E' || c == 'e') && at + 1 < code.size() && (code[at + 1] == '+' || code[at + 1] == '-')) {
            s.tokens.push_back({Kind::Exponent, code[at + 1], 0, {}});
            at += 2;
            continue;
        }
        if (startsWithNoCase(code, at, "general")) {
            s.tokens.push_back({Kind::General, 0, 0, {}});
            at += 7;
            continue;
        }
        if (startsWithNoCase(code, at, "am/pm")) {
            s.tokens.push_back({Kind::AmPm, c, 2, {}});
            at += 5;
            continue;
        }
        if (startsWithNoCase(code, at, "a/p")) {
            s.tokens.push_back({Kind::AmPm, c, 1, {}});
            at += 3;
            continue;
        }
        switch (lc) {
        case 'y': s.tokens.push_back({Kind::Year, 0, counted('y'), {}}); continue;
        case 'm': s.tokens.push_back({Kind::Month, 0, counted('m'), {}}); continue;
        case 'd': s.tokens.push_back({Kind::Day, 0, counted('d'), {}}); continue;
        case 'h': s.tokens.push_back({Kind::Hour, 0, counted('h'), {}}); continue;
        case 's': s.tokens.push_back({Kind::Second, 0, counted('s'), {}}); continue;
        case 'g': s.tokens.push_back({Kind::Era, 0, counted('g'), {}}); continue;
        case 'e': s.tokens.push_back({Kind::EraYear, 0, counted('e'), {}}); continue;
        case 'a':
            if (startsWithNoCase(code, at, "aaa")) {
                s.tokens.push_back({Kind::JpWeekday, 0, counted('a'), {}});
                continue;
            }
            break;
        default: break;
        }
        addLiteral(s, code.substr(at, 1));
        ++at;
    }
    return s;
}

// The text of the tokens [from, to), when only literals, points and percent signs stand there.
bool literalText(const std::vector<Token>& t, size_t from, size_t to, std::string& text) {
    text.clear();
    for (size_t i = from; i < to; ++i) {
        if (t[i].kind == Kind::Literal) text += t[i].text;
        else if (t[i].kind == Kind::Point) text += '.';
        else if (t[i].kind == Kind::Percent) text += '%';
        else return false;
    }
    return true;
}

// Whether a number section is plain fixed point, the layout the common
// codes share, which numbers can then take without their decimal digits
// spelt out one by one.
void settlePlainFixed(Section& s) {
    const auto& t = s.tokens;
    if (s.general || s.exponentAt >= 0 || s.slashAt >= 0 || s.intSlots.empty() || s.fracSlots.size() > 6) return;
    // Between two placeholders of a block only the grouping commas' empty literals may stand.
    auto oneBlock = [&](const std::vector<size_t>& slots) {
        for (size_t i = slots.front(); i <= slots.back(); ++i)
            if (t[i].kind != Kind::Digit && !(t[i].kind == Kind::Literal && t[i].text.empty())) return false;
        return true;
    };
    if (!oneBlock(s.intSlots)) return;
    int zeros = 0;
    for (size_t slot : s.intSlots) {
        const char ph = t[slot].ch;
        if (ph == '0') ++zeros;
        else if (ph != '#' || zeros > 0) return;
    }
    // The digits are put together on the stack: a long run of zeros goes the general way.
    if (zeros > 15) return;
    if (!s.fracSlots.empty()) {
        if (!oneBlock(s.fracSlots) || s.fracSlots.front() != s.intSlots.back() + 2 ||
            t[s.intSlots.back() + 1].kind != Kind::Point)
            return;
        for (size_t slot : s.fracSlots)
            if (t[slot].ch != '0') return;
    }
    const size_t last = s.fracSlots.empty() ? s.intSlots.back() : s.fracSlots.back();
    if (!literalText(t, 0, s.intSlots.front(), s.before) || !literalText(t, last + 1, t.size(), s.after)) return;
    s.plainFixed = true;
    s.intZeros = zeros;
}

// Whether a number section is plain scientific, which numbers can then take
// without their decimal digits spelt out one by one.
void settlePlainScientific(Section& s) {
    const auto& t = s.tokens;
    if (s.general || s.exponentAt < 0 || s.slashAt >= 0 || s.grouping || s.intSlots.size() != 1 ||
        s.fracSlots.size() > 14 || s.expSlots.empty() || s.expSlots.size() > 4 || s.expSlots.back() - s.expSlots.front() + 1 != s.expSlots.size())
        return;
    for (const auto* slots : {&s.intSlots, &s.fracSlots, &s.expSlots})
        for (size_t slot : *slots)
            if (t[slot].ch != '0') return;
    // 0, or 0. and the fraction's block, then the exponent and its block.
    const size_t digit = s.intSlots.front(), exponent = static_cast<size_t>(s.exponentAt);
    const size_t places = s.fracSlots.size();
    if (places > 0 && (t[digit + 1].kind != Kind::Point || s.fracSlots.front() != digit + 2 ||
                       s.fracSlots.back() != digit + 1 + places || exponent != digit + 2 + places))
        return;
    if ((places == 0 && exponent != digit + 1) || s.expSlots.front() != exponent + 1) return;
    if (!literalText(t, 0, digit, s.before) || !literalText(t, s.expSlots.back() + 1, t.size(), s.after)) return;
    s.plainScientific = true;
}

// Whether a date section holds only literals and the numeric parts of a
// date or time, which take a few digits each; the text they make stays short.
void settleSimpleDate(Section& s) {
    size_t length = 0;
    for (const Token& k : s.tokens) {
        switch (k.kind) {
        case Kind::Literal: length += k.text.size(); break;
        case Kind::Month:
        case Kind::Day:
            if (k.count > 2) return;
            length += 2;
            break;
        case Kind::Year: case Kind::Minute: case Kind::Hour: case Kind::Second: case Kind::AmPm: length += 4; break;
        default: return;
        }
    }
    s.simpleDate = length <= 64;
}

bool isDateKind(Kind k) {
    switch (k) {
    case Kind::Year: case Kind::Month: case Kind::Minute: case Kind::Day: case Kind::Hour: case Kind::Second:
    case Kind::SubSecond: case Kind::AmPm: case Kind::ElapsedHour: case Kind::ElapsedMinute:
    case Kind::ElapsedSecond: case Kind::Era: case Kind::EraYear: case Kind::JpWeekday:
        return true;
    default: return false;
    }
}

// Settles what the tokens mean once the whole section is known.
void settle(Section& s) {
    auto& t = s.tokens;
    for (const Token& k : t) s.date = s.date || isDateKind(k.kind);
    if (s.date) {
        // m next to hours or seconds is minutes; the literal-only tokens between do not count.
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].kind != Kind::Month || t[i].count > 2) continue;
            bool minute = false;
            for (size_t j = i; j-- > 0;) {
                if (t[j].kind == Kind::Literal) continue;
                minute = t[j].kind == Kind::Hour || t[j].kind == Kind::ElapsedHour;
                break;
            }
            for (size_t j = i + 1; !minute && j < t.size(); ++j) {
                if (t[j].kind == Kind::Literal) continue;
                minute = t[j].kind == Kind::Second || t[j].kind == Kind::ElapsedSecond;
                break;
            }
            if (minute) t[i].kind = Kind::Minute;
        }
        for (Token& k : t) {
            if (k.kind == Kind::AmPm) s.twelveHour = true;
            if (k.kind == Kind::ElapsedHour || k.kind == Kind::ElapsedMinute || k.kind == Kind::ElapsedSecond)
                s.elapsed = true;
            if (k.kind == Kind::SubSecond) s.subDigits = std::min(k.count, 3);
            // Number tokens in a date are shown as they stand.
            if (k.kind == Kind::Digit || k.kind == Kind::FixedDigit || k.kind == Kind::Point ||
                k.kind == Kind::Comma || k.kind == Kind::Percent || k.kind == Kind::Slash) {
                k.text = std::string(1, k.ch);
                k.kind = Kind::Literal;
            }
        }
        settleSimpleDate(s);
        return;
    }
    // Numbers: the exponent, the fraction slash, commas and percent signs.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Kind::Digit) s.hasDigits = true;
        if (t[i].kind == Kind::General) s.general = true;
        if (t[i].kind == Kind::Percent) ++s.percent;
        if (t[i].kind == Kind::Exponent && s.exponentAt < 0) s.exponentAt = static_cast<int>(i);
    }
    auto isPlaceholder = [&](size_t i) { return t[i].kind == Kind::Digit; };
    // A slash between placeholders makes a fraction.
    for (size_t i = 0; i < t.size() && s.exponentAt < 0; ++i) {
        if (t[i].kind != Kind::Slash) continue;
        bool before = i > 0 && isPlaceholder(i - 1);
        bool after = i + 1 < t.size() && (isPlaceholder(i + 1) || t[i + 1].kind == Kind::FixedDigit);
        if (before && after) {
            s.slashAt = static_cast<int>(i);
            break;
        }
    }
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Kind::Slash && static_cast<int>(i) != s.slashAt) t[i] = {Kind::Literal, 0, 0, "/"};
        if (t[i].kind == Kind::FixedDigit && (s.slashAt < 0 || static_cast<int>(i) < s.slashAt))
            t[i] = {Kind::Literal, 0, 0, std::string(1, t[i].ch)};
    }
    // Commas: between placeholders they group thousands; after the last
    // placeholder of the integer part each one divides by 1000.
    const size_t mantissaEnd = s.exponentAt >= 0 ? static_cast<size_t>(s.exponentAt) : t.size();
    for (size_t i = 0; i < mantissaEnd; ++i) {
        if (t[i].kind != Kind::Comma) continue;
        bool before = false, after = false;
        for (size_t j = i; j-- > 0;)
            if (isPlaceholder(j)) {
                before = true;
                break;
            }
        for (size_t j = i + 1; j < mantissaEnd; ++j) {
            if (t[j].kind == Kind::Point) break;
            if (isPlaceholder(j)) {
                after = true;
                break;
            }
        }
        if (before && after) s.grouping = true;
        else if (before) ++s.scale;
        else {
            t[i] = {Kind::Literal, 0, 0, ","};
            continue;
        }
        t[i].kind = Kind::Literal;
        t[i].text.clear();
    }
    for (size_t i = 0; i < mantissaEnd; ++i)
        if (t[i].kind == Kind::Point) {
            s.hasPoint = true;
            for (size_t j = i + 1; j < t.size(); ++j)
                if (t[j].kind == Kind::Point) t[j] = {Kind::Literal, 0, 0, "."};
            break;
        }
    bool afterPoint = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Kind::Point && i < mantissaEnd) afterPoint = true;
        if (t[i].kind != Kind::Digit) continue;
        if (i > mantissaEnd) s.expSlots.push_back(i);
        else if (afterPoint) s.fracSlots.push_back(i);
        else s.intSlots.push_back(i);
    }
    settlePlainFixed(s);
    settlePlainScientific(s);
}

void appendMonth(TextBuffer& out, int month, int count) {
    const char* name = kMonths[static_cast<size_t>(month - 1)];
    if (count == 3) out.append(name, 3);
    else if (count == 4) out += name;
    else out += name[0];
}

DateParts dateParts(double value, bool date1904, int subDigits) {
    DateParts p;
    int64_t perSecond = 1;
    for (int i = 0; i < subDigits; ++i) perSecond *= 10;
    const int64_t perDay = 86400 * perSecond;
    const auto units = static_cast<int64_t>(std::floor(value * static_cast<double>(perDay) + 0.5));
    const int64_t days = units / perDay;
    const int64_t inDay = units % perDay;
    p.subsecond = inDay % perSecond;
    const int64_t secs = inDay / perSecond;
    p.hours = secs / 3600;
    p.minutes = secs / 60 % 60;
    p.seconds = secs % 60;
    p.totalSeconds = units / perSecond;
    p.totalMinutes = p.totalSeconds / 60;
    p.totalHours = p.totalSeconds / 3600;
    if (date1904) {
        civilFromDays(days - 24107, p.year, p.month, p.day);
        p.weekday = static_cast<int>((days + 5) % 7);
    } else if (days == 0) {
        p.year = 1900, p.month = 1, p.day = 0;
        p.weekday = 6;
    } else if (days == 60) {
        // The day that never was: 1900 counted as a leap year.
        p.year = 1900, p.month = 2, p.day = 29;
        p.weekday = 3;
    } else {
        civilFromDays(days - 25569 + (days < 60 ? 1 : 0), p.year, p.month, p.day);
        p.weekday = static_cast<int>((days + 6) % 7);
    }
    return p;
}

// Writes v (below 100) with a zero in front when width asks for two digits.
char* putSmall(char* at, int64_t v, int width) {
    if (v >= 10 || width >= 2) *at++ = static_cast<char>('0' + v / 10 % 10);
    *at++ = static_cast<char>('0' + v % 10);
    return at;
}

// A simple date section's text, put together on the stack.
void appendSimpleDate(const Section& s, const DateParts& p, std::string& out) {
    char text[80];
    char* at = text;
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Kind::Literal:
            std::memcpy(at, t.text.data(), t.text.size());
            at += t.text.size();
            break;
        case Kind::Year:
            if (t.count <= 2) {
                at = putSmall(at, p.year % 100, 2);
            } else {
                at = putSmall(at, p.year / 100, 2);
                at = putSmall(at, p.year % 100, 2);
            }
            break;
        case Kind::Month: at = putSmall(at, p.month, t.count); break;
        case Kind::Day: at = putSmall(at, p.day, t.count); break;
        case Kind::Minute: at = putSmall(at, p.minutes, t.count); break;
        case Kind::Second: at = putSmall(at, p.seconds, t.count); break;
        case Kind::Hour: at = putSmall(at, s.twelveHour && p.hours % 12 == 0 ? 12 : s.twelveHour ? p.hours % 12 : p.hours, t.count); break;
        case Kind::AmPm: {
            const bool upper = t.ch >= 'A' && t.ch <= 'Z';
            *at++ = p.hours >= 12 ? (upper ? 'P' : 'p') : (upper ? 'A' : 'a');
            if (t.count == 2) *at++ = upper ? 'M' : 'm';
            break;
        }
        default: break;
        }
    }
    out.append(text, static_cast<size_t>(at - text));
}

// Appends the date or time of value as a date section shows it.
void appendDate(const Section& s, double value, bool date1904, std::string& text) {
    const DateParts p = dateParts(value, date1904, s.subDigits);
    const Era* era = nullptr;  // found when the section asks for it
    auto eraOfDay = [&]() -> const Era& { return era ? *era : *(era = &eraOf(p.year, p.month, p.day)); };
    if (s.simpleDate) {
        appendSimpleDate(s, p, text);
        return;
    }
    TextBuffer out(text);
    for (const Token& t : s.tokens) {
        switch (t.kind) {
        case Kind::Literal: out += t.text; break;
        case Kind::Year:
            appendPadded(out, t.count <= 2 ? p.year % 100 : p.year, t.count <= 2 ? 2 : 4);
            break;
        case Kind::Month:
            if (t.count <= 2) appendPadded(out, p.month, t.count);
            else appendMonth(out, p.month, t.count);
            break;
        case Kind::Minute: appendPadded(out, p.minutes, std::min(t.count, 2)); break;
        case Kind::Day:
            if (t.count <= 2) appendPadded(out, p.day, t.count);
            else if (t.count == 3) out.append(kWeekdays[static_cast<size_t>(p.weekday)], 3);
            else out += kWeekdays[static_cast<size_t>(p.weekday)];
            break;
        case Kind::Hour: {
            int64_t h = p.hours;
            if (s.twelveHour) h = h % 12 == 0 ? 12 : h % 12;
            appendPadded(out, h, std::min(t.count, 2));
            break;
        }
        case Kind::Second: appendPadded(out, p.seconds, std::min(t.count, 2)); break;
        case Kind::SubSecond: {
            std::string digits;
            appendPadded(digits, p.subsecond, s.subDigits);
            digits.resize(static_cast<size_t>(t.count), '0');
            out += '.';
            out += digits;
            break;
        }
        case Kind::AmPm: {
            const bool pm = p.hours >= 12;
            const bool upper = t.ch >= 'A' && t.ch <= 'Z';
            if (t.count == 2) out += pm ? (upper ? "PM" : "pm") : (upper ? "AM" : "am");
            else out += pm ? (upper ? "P" : "p") : (upper ? "A" : "a");
            break;
        }
        case Kind::ElapsedHour: appendPadded(out, p.totalHours, t.count); break;
        case Kind::ElapsedMinute: appendPadded(out, p.totalMinutes, t.count); break;
        case Kind::ElapsedSecond: appendPadded(out, p.totalSeconds, t.count); break;
        case Kind::Era:
            if (t.count == 1) out += eraOfDay().letter;
            else if (t.count == 2) out += fixedText(eraOfDay().initial);
            else out += fixedText(eraOfDay().name);
            break;
        case Kind::EraYear: appendPadded(out, p.year - eraOfDay().year + 1, std::min(t.count, 2)); break;
        case Kind::JpWeekday:
            out += fixedText(kJpWeekdays[static_cast<size_t>(p.weekday)]);
            if (t.count >= 4) out += fixedText("曜日");
            break;
        default: break;
        }
    }
    out.done();
}

// Fills the integer placeholders from the right; the first one takes what is left.
void integerTexts(const Section& s, const std::vector<size_t>& slots, const std::string& digits,
                  std::pmr::vector<std::string>& texts, bool grouping) {
    texts.assign(slots.size(), {});
    if (slots.empty()) return;
    if (grouping) {
        // One block: as many digits as the zeros ask for, grouped by threes.
        size_t forced = 0;
        bool seen = false;
        for (size_t slot : slots) {
            seen = seen || s.tokens[slot].ch != '#';
            if (seen) ++forced;
        }
        // The digits after the padding the placeholders ask for beyond them:
        // '?' pads with spaces, '0' with zeros.
        const size_t pad = forced > digits.size() ? forced - digits.size() : 0;
        const size_t n = pad + digits.size();
        auto at = [&](size_t i) {
            return i >= pad ? digits[i - pad] : s.tokens[slots[slots.size() - forced + i]].ch == '?' ? ' ' : '0';
        };
        // Leading spaces stand outside the groups of three.
        std::string& out = texts[0];
        size_t k = 0;
        for (; k < n && at(k) == ' '; ++k) out.push_back(' ');
        for (size_t i = k; i < n; ++i) {
            if (i > k && (n - i) % 3 == 0) out.push_back(',');
            out.push_back(at(i));
        }
        return;
    }
    const size_t n = slots.size();
    long di = static_cast<long>(digits.size()) - 1;
    for (size_t i = n; i-- > 0;) {
        const char ph = s.tokens[slots[i]].ch;
        if (i == 0 && di >= 0) {
            texts[0] = digits.substr(0, static_cast<size_t>(di) + 1);
        } else if (di >= 0) {
            texts[i] = std::string(1, digits[static_cast<size_t>(di)]);
            --di;
        } else {
            texts[i] = ph == '0' ? "0" : ph == '?' ? " " : "";
        }
    }
}

// The digits of 0 to 99, two each.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the text of n / 10^places (n below 10^15), fraction zeros at its end
// left out, at p and returns its end; the digits go two at a time from the
// last, into room of a fixed size first.
char* writeScaled(char* p, int64_t n, int places) {
    while (places > 0 && n % 10 == 0) n /= 10, --places;
    char digits[24];
    char* const end = digits + sizeof digits;
    char* q = end;
    auto u = static_cast<uint64_t>(n);
    auto pair = [&] {
        q -= 2;
        std::memcpy(q, kDigitPairs + u % 100 * 2, 2);
        u /= 100;
    };
    for (; places >= 2; places -= 2) pair();
    if (places == 1) {
        *--q = static_cast<char>('0' + u % 10);
        u /= 10;
    }
    if (q != end) *--q = '.';
    while (u >= 100) pair();
    if (u >= 10) pair();
    else *--q = static_cast<char>('0' + u);
    const auto count = static_cast<size_t>(end - q);
    std::memcpy(p, q, count);
    return p + count;
}

// The General text of the values that are not a whole number of millionths.
void appendGeneralDecimal(std::string& out, double value) {
    const Decimal d = toDecimal(std::fabs(value));
    if (d.digits.empty()) {
        out += '0';
        return;
    }
    if (value < 0) out += '-';
    const int exponent = d.exponent - 1;  // the value is d.ddd x 10^exponent
    // Below 0.00001 the plain form still shows when it fits the 11 characters
    // of a standard column (0.000001, 0.000000005), as the spreadsheet does.
    const bool smallFits = exponent < -5 && 2 - d.exponent + static_cast<long>(d.digits.size()) <= 11;
    if ((exponent < -5 && !smallFits) || exponent >= 15) {
        out += d.digits[0];
        if (d.digits.size() > 1) out.append(".").append(d.digits, 1);
        out += exponent < 0 ? "E-" : "E+";
        appendPadded(out, std::abs(exponent), 2);
        return;
    }
    const long count = static_cast<long>(d.digits.size());
    if (d.exponent <= 0) {
        out.append("0.").append(static_cast<size_t>(-d.exponent), '0').append(d.digits);
    } else if (d.exponent >= count) {
        out.append(d.digits).append(static_cast<size_t>(d.exponent - count), '0');
    } else {
        out.append(d.digits, 0, static_cast<size_t>(d.exponent))
            .append(".")
            .append(d.digits, static_cast<size_t>(d.exponent));
    }
}

}  // namespace

char* writeGeneralNumber(char* p, double value) {
    if (!std::isfinite(value)) {
        std::memcpy(p, "#NUM!", 5);
        return p + 5;
    }
    if (value == 0) {
        *p = '0';
        return p + 1;
    }
    // A whole number of millionths from 0.001 below 10^9 is its own 15-digit
    // rounding and never takes the E form.
    int64_t whole = 0;
    if (int places = 0; wholeMillionths(std::fabs(value), whole, places)) {
        if (value < 0) *p++ = '-';
        return writeScaled(p, whole, places);
    }
    std::string text;
    appendGeneralDecimal(text, value);
    // 15 digits, a sign, a point and "0.0000" or an exponent at the most.
    const size_t n = std::min(text.size(), kGeneralRoom);
    std::memcpy(p, text.data(), n);
    return p + n;
}

namespace {

// The General text of value appended to out.
void appendGeneralNumber(std::string& out, double value) {
    char text[kGeneralRoom];
    out.append(text, static_cast<size_t>(writeGeneralNumber(text, value) - text));
}

}  // namespace

std::string generalNumberText(double value) {
    std::string text;
    appendGeneralNumber(text, value);
    return text;
}

namespace {

std::string fractionText(const Section& s, double v, bool negative) {
    // Beyond 15 digits a double holds no fraction worth showing.
    if (v >= 1e15) {
        std::string out(negative ? "-" : "");
        appendGeneralNumber(out, v);
        return out;
    }
    const auto& t = s.tokens;
    const size_t slash = static_cast<size_t>(s.slashAt);
    // Numerator: the placeholders right before the slash (literals may not interrupt).
    size_t numStart = slash;
    while (numStart > 0 && t[numStart - 1].kind == Kind::Digit) --numStart;
    // Integer part: placeholders before the numerator, with something between.
    std::vector<size_t> intSlots;
    for (size_t i = 0; i < numStart; ++i)
        if (t[i].kind == Kind::Digit) intSlots.push_back(i);
    // Denominator: placeholders or fixed digits right after.
    size_t denEnd = slash + 1;
    int denDigits = 0;
    std::string fixed;
    while (denEnd < t.size() && (t[denEnd].kind == Kind::Digit || t[denEnd].kind == Kind::FixedDigit)) {
        if (t[denEnd].kind == Kind::FixedDigit || (!fixed.empty() && t[denEnd].ch == '0')) fixed.push_back(t[denEnd].ch);
        ++denDigits;
        ++denEnd;
    }
    const bool hasInteger = !intSlots.empty();
    double whole = hasInteger ? std::floor(v) : 0.0;
    double part = v - whole;
    int64_t num = 0, den = 1;
    if (!fixed.empty()) {
        den = std::max<int64_t>(1, std::atoll(fixed.c_str()));
        num = static_cast<int64_t>(std::floor(part * static_cast<double>(den) + 0.5));
    } else {
        int64_t maxDen = 1;
        for (int i = 0; i < std::min(denDigits, 5); ++i) maxDen *= 10;
        maxDen = std::max<int64_t>(1, maxDen - 1);
        double best = 2.0;
        for (int64_t d = 1; d <= maxDen; ++d) {
            int64_t n = static_cast<int64_t>(std::floor(part * static_cast<double>(d) + 0.5));
            double err = std::fabs(part - static_cast<double>(n) / static_cast<double>(d));
            if (err < best - 1e-12) {
                best = err;
                num = n;
                den = d;
                if (err == 0) break;
            }
        }
    }
    if (hasInteger && num == den) {
        whole += 1;
        num = 0;
    }
    const bool blankFraction = hasInteger && num == 0;
    std::string out;
    if (negative) out += '-';
    std::array<std::byte, 512> storage;
    std::pmr::monotonic_buffer_resource pool(storage.data(), storage.size());
    std::pmr::vector<std::string> intTexts(&pool);
    std::string wholeDigits = whole >= 1 ? toDecimal(whole).digits : std::string{};
    if (whole >= 1) {
        Decimal d = toDecimal(whole);
        wholeDigits = d.digits;
        wholeDigits.resize(static_cast<size_t>(d.exponent), '0');
    }
    integerTexts(s, intSlots, wholeDigits, intTexts, s.grouping);
    // With no whole number and no fraction to show, the integer part shows 0.
    if (hasInteger && wholeDigits.empty() && num == 0 && !intTexts.empty() && intTexts.back().empty())
        intTexts.back() = "0";
    auto field = [&](int64_t value, size_t from, size_t to, bool leftAlign) {
        std::string digits = std::to_string(value);
        size_t width = to - from;
        if (digits.size() >= width) return digits;
        std::string pad;
        for (size_t i = from; i < to - digits.size(); ++i)
            pad.push_back(t[i].ch == '0' ? '0' : t[i].ch == '?' ? ' ' : '\0');
        pad.erase(std::remove(pad.begin(), pad.end(), '\0'), pad.end());
        if (leftAlign) {
            std::string spaces;
            for (char c : pad) spaces.push_back(c == '0' ? '0' : ' ');
            return std::count(pad.begin(), pad.end(), '0') ? pad + digits : digits + spaces;
        }
        return pad + digits;
    };
    std::string numText = field(num, numStart, slash, false);
    std::string denText = fixed.empty() ? field(den, slash + 1, denEnd, true) : std::to_string(den);
    size_t slot = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (i == numStart) {
            std::string frac = numText + "/" + denText;
            out += blankFraction ? std::string(frac.size(), ' ') : frac;
            i = denEnd - 1;
            continue;
        }
        const Token& k = t[i];
        switch (k.kind) {
        case Kind::Literal: {
            // A literal between the whole number and the fraction goes with the fraction.
            if (blankFraction && i > (intSlots.empty() ? 0 : intSlots.back()) && i < numStart)
                out += std::string(k.text.size(), ' ');
            else
                out += k.text;
            break;
        }
        case Kind::Digit:
            // Placeholders after the fraction have nothing left to show.
            if (slot < intTexts.size()) out += intTexts[slot++];
            break;
        case Kind::Percent: out += '%'; break;
        case Kind::Point: out += '.'; break;
        case Kind::General: appendGeneralNumber(out, v); break;
        default: break;
        }
    }
    return out;
}

constexpr int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                    1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000,
                                    100000000000000, 1000000000000000, 10000000000000000};
// A plain layout's text: the sign, the literals before the digits, the
// digits, the literals after them.
void appendPlain(const Section& s, bool negative, std::string_view digits, std::string& out) {
    if (negative) out += '-';
    // Most layouts have no literals: nothing to append for them.
    if (!s.before.empty()) out += s.before;
    out += digits;
    if (!s.after.empty()) out += s.after;
}

// A plain fixed-point section applied to v (percent and scale applied) when
// v is zero or a whole number of millionths from 0.001 up to 10^9, the
// values toDecimal spells out from a whole number: that number rounded half
// up to the section's places gives the same digits. False for other values.
bool plainFixedText(const Section& s, double v, bool negative, std::string& out) {
    const int places = static_cast<int>(s.fracSlots.size());
    int64_t shown = 0;  // v x 10^places, rounded
    if (v != 0) {
        int64_t whole = 0;
        int found = 0;
        if (!wholeMillionths(v, whole, found)) return false;
        if (found <= places) shown = whole * kPowersOfTen[places - found];
        else shown = (whole + kPowersOfTen[found - places] / 2) / kPowersOfTen[found - places];
    }
    // The digits from the last: fraction, point, integer with its group commas.
    char text[48];
    char* const end = text + sizeof text;
    char* p = end;
    auto rest = static_cast<uint64_t>(shown);
    for (int j = 0; j < places; ++j, rest /= 10) *--p = static_cast<char>('0' + rest % 10);
    if (places > 0) *--p = '.';
    for (int n = 0; rest > 0 || n < s.intZeros; ++n, rest /= 10) {
        if (s.grouping && n > 0 && n % 3 == 0) *--p = ',';
        *--p = static_cast<char>('0' + rest % 10);
    }
    appendPlain(s, negative, {p, static_cast<size_t>(end - p)}, out);
    return true;
}

// A plain scientific section applied to v (percent and scale applied) when v
// is zero or a whole number of millionths from 0.001 up to 10^9: its digits
// rounded half up to the mantissa's places. False for other values.
bool plainScientificText(const Section& s, double v, bool negative, std::string& out) {
    const int places = static_cast<int>(s.fracSlots.size());
    int64_t mantissa = 0;  // the mantissa's digits, places + 1 of them (0 for zero)
    int exponent = 0;
    if (v != 0) {
        int64_t whole = 0;
        int found = 0;
        if (!wholeMillionths(v, whole, found)) return false;
        int count = 1;
        while (count < 16 && whole >= kPowersOfTen[count]) ++count;
        exponent = count - 1 - found;
        const int keep = places + 1;
        if (count > keep) {
            const int64_t drop = kPowersOfTen[count - keep];
            mantissa = (whole + drop / 2) / drop;
            // Rounding up to a new digit (9.99 to 10.0) moves the exponent.
            if (mantissa == kPowersOfTen[keep]) mantissa /= 10, ++exponent;
        } else {
            mantissa = whole * kPowersOfTen[keep - count];
        }
    }
    // Mantissa, point and fraction, E and the exponent's sign and digits.
    char text[48];
    char* p = text;
    char* const fraction = text + 1 + (places > 0 ? 1 : 0);
    uint64_t rest = static_cast<uint64_t>(mantissa);
    for (int j = places; j-- > 0; rest /= 10) fraction[j] = static_cast<char>('0' + rest % 10);
    *p++ = static_cast<char>('0' + rest);
    if (places > 0) *p++ = '.';
    p += places;
    *p++ = 'E';
    if (exponent < 0) *p++ = '-';
    else if (s.tokens[static_cast<size_t>(s.exponentAt)].ch == '+') *p++ = '+';
    char digits[8];
    int count = 0;
    for (int e = std::abs(exponent); e > 0 || count < static_cast<int>(s.expSlots.size()); e /= 10)
        digits[count++] = static_cast<char>('0' + e % 10);
    while (count > 0) *p++ = digits[--count];
    appendPlain(s, negative, {text, static_cast<size_t>(p - text)}, out);
    return true;
}

// Appends v (not negative) as a number section shows it.
void appendNumber(const Section& s, double v, bool negative, std::string& out) {
    if (s.slashAt >= 0) {
        out += fractionText(s, v, negative);
        return;
    }
    const auto& t = s.tokens;
    const size_t mantissaEnd = s.exponentAt >= 0 ? static_cast<size_t>(s.exponentAt) : t.size();
    const std::vector<size_t>& intSlots = s.intSlots;
    const std::vector<size_t>& fracSlots = s.fracSlots;
    const std::vector<size_t>& expSlots = s.expSlots;
    const int places = static_cast<int>(fracSlots.size());
    for (int i = 0; i < s.percent; ++i) v *= 100;
    for (int i = 0; i < s.scale; ++i) v /= 1000;
    if (s.plainFixed && plainFixedText(s, v, negative, out)) return;
    if (s.plainScientific && plainScientificText(s, v, negative, out)) return;

    int exponent = 0;
    Decimal d = toDecimal(v);
    if (s.exponentAt >= 0 && !d.digits.empty()) {
        const int intCount = std::max<int>(1, static_cast<int>(intSlots.size()));
        // Several integer placeholders, of 0 or #, make the exponent a
        // multiple of their count ("##0.0E+0" 12345 as 12.3E+3, "00.00E+00" as 01.23E+04).
        const bool engineering = intCount > 1;
        for (int pass = 0; pass < 2; ++pass) {
            const int e = d.exponent - 1;  // v = d.ddd x 10^e
            if (engineering) {
                exponent = e >= 0 ? e / intCount * intCount : -((-e + intCount - 1) / intCount) * intCount;
            } else {
                exponent = e - (intCount - 1);
            }
            Decimal m = d;
            m.exponent -= exponent;
            Decimal r = roundDecimal(m, places);
            if (r.exponent + exponent == d.exponent || r.digits.empty()) {
                d = r;
                break;
            }
            // Rounding carried into a new digit: place the exponent again.
            d = r;
            d.exponent += exponent;
        }
    } else {
        d = roundDecimal(d, places);
    }
    std::string whole, fraction;
    splitDecimal(d, places, whole, fraction);
    // The placeholders' texts, in storage on the stack while they are few.
    std::array<std::byte, 1024> storage;
    std::pmr::monotonic_buffer_resource pool(storage.data(), storage.size());
    std::pmr::vector<std::string> intTexts(&pool), expTexts(&pool);
    integerTexts(s, intSlots, whole, intTexts, s.grouping);
    // Fraction digits: trailing zeros vanish under # and turn to spaces under ?.
    std::string fracTexts(fracSlots.size(), '\0');  // a character per placeholder, 0 for none
    bool trailing = true;
    for (size_t i = fracSlots.size(); i-- > 0;) {
        const char ph = t[fracSlots[i]].ch;
        const char digit = fraction[i];
        if (trailing && digit == '0' && ph != '0') {
            fracTexts[i] = ph == '?' ? ' ' : '\0';
        } else {
            trailing = false;
            fracTexts[i] = digit;
        }
    }
    // A negative number keeps its sign even when every digit shown is zero ("-0").
    if (negative) out += '-';
    size_t intSlot = 0, fracSlot = 0, expSlot = 0;
    if (s.exponentAt >= 0) {
        Decimal e = toDecimal(std::fabs(static_cast<double>(exponent)));
        std::string digits = e.digits;
        digits.resize(static_cast<size_t>(std::max(e.exponent, 0)), '0');
        // Exponent placeholders take the digits like an integer part without grouping.
        integerTexts(s, expSlots, digits, expTexts, false);
    }
    // Integer part with no placeholder at all ("#.##" style with only # and value < 1) stays empty.
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        switch (k.kind) {
        case Kind::Literal: out += k.text; break;
        case Kind::Digit:
            if (i > mantissaEnd) out += expTexts[expSlot++];
            else if (fracSlot < fracSlots.size() && fracSlots[fracSlot] == i) {
                if (const char c = fracTexts[fracSlot++]) out += c;
            } else {
                out += intTexts[intSlot++];
            }
            break;
        case Kind::Point: out += '.'; break;
        case Kind::Percent: out += '%'; break;
        case Kind::Exponent:
            out += 'E';
            if (exponent < 0) out += '-';
            else if (k.ch == '+') out += '+';
            break;
        case Kind::General: appendGeneralNumber(out, v); break;
        case Kind::Slash: out += '/'; break;
        case Kind::FixedDigit: out += k.ch; break;
        default: break;
        }
    }
}

}  // namespace

NumberFormat::NumberFormat(std::string_view code) {
    size_t at = 0;
    while (at < code.size() && sections_.size() < 4) sections_.push_back(parseSection(code, at));
    if (!code.empty() && code.back() == ';' && sections_.size() < 4) sections_.emplace_back();
    for (Section& s : sections_) settle(s);
    if (sections_.empty() || (sections_.size() == 1 && sections_[0].empty)) {
        sections_.assign(1, Section{});
        sections_[0].general = true;
        sections_[0].empty = false;
        sections_[0].tokens.push_back({Kind::General, 0, 0, {}});
    }
    for (size_t i = 0; i < sections_.size() && i < 3; ++i)
        if (!sections_[i].text) {
            numeric_[numericCount_++] = static_cast<uint8_t>(i);
            anyCondition_ = anyCondition_ || sections_[i].op != Op::None;
        }
    const Section& first = sections_[0];
    general_ = sections_.size() == 1 && first.tokens.size() == 1 && first.tokens[0].kind == Kind::General &&
               first.colour == 0 && first.op == Op::None && !first.text && !first.date && !first.empty;
}

NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

bool NumberFormat::isDate() const { return !sections_.empty() && sections_[0].date; }

FormattedValue NumberFormat::format(double value, bool date1904) const {
    FormattedValue result;
    format(value, date1904, result);
    return result;
}

void NumberFormat::format(double value, bool date1904, FormattedValue& result) const {
    std::string& out = result.text;
    out.clear();
    result.colour = 0;
    if (!std::isfinite(value)) {
        out = "#NUM!";
        return;
    }
    // The sections for numbers: a text section (one with @, or the fourth) takes none.
    const size_t n = numericCount_;
    if (n == 0) {
        // Only a text section: the number shows as General.
        appendGeneralNumber(out, value);
        return;
    }
    const auto numeric = [this](size_t i) { return &sections_[numeric_[i]]; };
    const Section* chosen = nullptr;
    bool dropSign = false;
    if (!anyCondition_) {
        if (n == 1 || value > 0 || (n == 2 && value == 0)) chosen = numeric(0);
        else if (value < 0) chosen = numeric(1), dropSign = true;
        else chosen = numeric(2);
    } else {
        const Section& a = *numeric(0);
        const bool aHolds = a.op != Op::None ? holds(a.op, a.limit, value) : (n >= 3 ? value > 0 : value >= 0);
        if (aHolds) {
            chosen = &a;
        } else if (n >= 2) {
            const Section& b = *numeric(1);
            const bool bHolds = b.op != Op::None ? holds(b.op, b.limit, value) : (n == 2 || value < 0);
            if (bHolds) {
                chosen = &b;
                // The second section shows a negative value without its sign unless it asks for
                // the negatives by a condition of its own that also takes positive values.
                dropSign = value < 0 && (b.op == Op::None || ((b.op == Op::Lt || b.op == Op::Le) && b.limit <= 0));
            } else if (n >= 3) {
                chosen = numeric(2);
            }
        }
        if (!chosen) {
            out = "###";
            return;
        }
    }
    result.colour = chosen->colour;
    if (chosen->empty) return;
    const bool negative = value < 0 && !dropSign;
    const double magnitude = std::fabs(value);
    if (chosen->date) {
        // Dates before the first day or past 9999-12-31 cannot be shown.
        if (value < 0 || value >= (date1904 ? 2957004.0 : 2958466.0)) {
            out = "###";
            return;
        }
        appendDate(*chosen, value, date1904, out);
        return;
    }
    if (!chosen->hasDigits) {
        // Literals and General only.
        for (const Token& t : chosen->tokens) {
            if (t.kind == Kind::General) {
                if (negative) out += '-';
                appendGeneralNumber(out, magnitude);
            } else if (t.kind == Kind::Literal) {
                out += t.text;
            } else if (t.kind == Kind::Percent) {
                out += '%';
            }
        }
        return;
    }
    appendNumber(*chosen, magnitude, negative, out);
}

FormattedValue NumberFormat::formatText(std::string_view text) const {
    FormattedValue result;
    const Section* s = nullptr;
    if (sections_.size() >= 4) s = &sections_[3];
    else
        for (const Section& c : sections_)
            if (c.text) s = &c;
    if (!s) {
        result.text = std::string(text);
        return result;
    }
    result.colour = s->colour;
    for (const Token& t : s->tokens) {
        if (t.kind == Kind::Text) result.text += text;
        else if (t.kind == Kind::Literal) result.text += t.text;
    }
    if (!s->text && sections_.size() >= 4 && s->empty) result.text.clear();
    return result;
}

namespace {

struct BuiltIn {
    int index;
    const char* code;  // UTF-8
};
// The Japanese spreadsheet's built-in formats; the yen sign is the byte 0x5C.
constexpr std::array<BuiltIn, 57> kBuiltIns = {{
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "\"\\\"#,##0;\"\\\"\\-#,##0"},
    {6, "\"\\\"#,##0;[Red]\"\\\"\\-#,##0"},
    {7, "\"\\\"#,##0.00;\"\\\"\\-#,##0.00"},
    {8, "\"\\\"#,##0.00;[Red]\"\\\"\\-#,##0.00"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/??"},
    {14, "yyyy/m/d"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "yyyy/m/d h:mm"},
    {23, "\\$#,##0_);\\(\\$#,##0\\)"},
    {24, "\\$#,##0_);[Red]\\(\\$#,##0\\)"},
    {25, "\\$#,##0.00_);\\(\\$#,##0.00\\)"},
    {26, "\\$#,##0.00_);[Red]\\(\\$#,##0.00\\)"},
    {27, "[$-411]ge.m.d"},
    {28, "[$-411]ggge\"年\"m\"月\"d\"日\""},
    {29, "[$-411]ggge\"年\"m\"月\"d\"日\""},
    {30, "m/d/yy"},
    {31, "yyyy\"年\"m\"月\"d\"日\""},
    {32, "h\"時\"mm\"分\""},
    {33, "h\"時\"mm\"分\"ss\"秒\""},
    {34, "yyyy\"年\"m\"月\""},
    {35, "m\"月\"d\"日\""},
    {36, "[$-411]ge.m.d"},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00 ;(#,##0.00)"},
    {40, "#,##0.00 ;[Red](#,##0.00)"},
    {41, "_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "},
    {42, "_ \"\\\"* #,##0_ ;_ \"\\\"* \\-#,##0_ ;_ \"\\\"* \"-\"_ ;_ @_ "},
    {43, "_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
    {44, "_ \"\\\"* #,##0.00_ ;_ \"\\\"* \\-#,##0.00_ ;_ \"\\\"* \"-\"??_ ;_ @_ "},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
    {50, "[$-411]ge.m.d"},
    {51, "[$-411]ggge\"年\"m\"月\"d\"日\""},
    {52, "yyyy\"年\"m\"月\""},
    {53, "m\"月\"d\"日\""},
    {54, "[$-411]ggge\"年\"m\"月\"d\"日\""},
    {55, "yyyy\"年\"m\"月\""},
    {56, "m\"月\"d\"日\""},
}};

}  // namespace

std::string_view builtInFormatCode(int index) {
    auto make = [](int codePage) {
        std::vector<std::string> v(kBuiltIns.size() + 2);
        for (const BuiltIn& b : kBuiltIns) v[static_cast<size_t>(b.index)] = platform::utf8ToText(b.code, codePage);
        v[57] = platform::utf8ToText("[$-411]ge.m.d", codePage);
        v[58] = platform::utf8ToText("[$-411]ggge\"年\"m\"月\"d\"日\"", codePage);
        return v;
    };
    static const std::vector<std::string> cp932Codes = make(932);
    static const std::vector<std::string> utf8Codes = make(platform::kUtf8CodePage);
    const std::vector<std::string>& codes = utf8Texts() ? utf8Codes : cp932Codes;
    if (index < 0 || static_cast<size_t>(index) >= codes.size()) return {};
    return codes[static_cast<size_t>(index)];
}

}  // namespace xls
