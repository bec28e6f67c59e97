// xlsdump: prints every sheet of a workbook as CSV through the read API.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <getopt.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/LargeBlock.h"
#include "tools/RecordDump.h"
#include "tools/ShortestNumber.h"
#include "tools/cli/ProgramSupport.h"
#include "xlsqrb2.h"

namespace {

constexpr const char* kUsage =
    "Usage: xlsdump [options] FILE.xls\n"
    "Prints every sheet of an Excel 95 or 97 workbook as CSV in UTF-8: a line\n"
    "\"# NAME\" with the sheet's name, then its rows from the first row and the\n"
    "first column to the last ones holding a value. FILE \"-\" reads the\n"
    "workbook from standard input.\n"
    "\n"
    "Options:\n"
    "  -s, --sheet=N   print only sheet N (counted from 0)\n"
    "  -f, --formatted print cells as their number formats show them\n"
    "  -v, --verbose   report what is damaged in the file on standard error\n"
    "  -r, --records   list every record of the workbook stream instead: its\n"
    "                  offset, name, length and decoded fields, with the\n"
    "                  checks it fails on lines starting \"  !\"\n"
    "  -h, --help      print this help\n"
    "  -V, --version   print the version\n"
    "\n"
    "Exit status: 0 when every sheet was printed, 1 when the file cannot be read\n"
    "or the output cannot be written, 2 for a bad command line.\n";

int usageError(const char* message = nullptr, const char* what = nullptr) {
    if (message) std::fprintf(stderr, "xlsdump: %s%s%s\n", message, what ? " " : "", what ? what : "");
    std::fputs("Try 'xlsdump --help' for more information.\n", stderr);
    return 2;
}

// The room a run of commas takes beyond its length: short runs are
// written as a block of fixed size.
constexpr size_t kCommaRoom = 8;

// Writes n commas at p, which has room for n + kCommaRoom bytes; returns their end.
inline char* writeCommas(char* p, size_t n) {
    if (n <= kCommaRoom) std::memcpy(p, ",,,,,,,,", kCommaRoom);
    else std::memset(p, ',', n);
    return p + n;
}

// A field this short is copied as a block of fixed size.
constexpr size_t kShortField = 16;

// Everything printed goes through one large buffer, written out in blocks.
// A cell's text is written straight into it: reserve(n) gives room for n
// bytes at its end, and commit(end) keeps what was written up to end.
class Output {
public:
    Output() : buffer_(kBlock + kRoom), end_(buffer_.data()), limit_(buffer_.data() + buffer_.size()) {}
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    char* reserve(size_t n) {
        if (n > static_cast<size_t>(limit_ - end_)) makeRoom(n);
        return end_;
    }
    void commit(char* end) { end_ = end; }

    void put(std::string_view text) {
        if (text.empty()) return;  // its data may be null
        char* p = reserve(text.size());
        std::memcpy(p, text.data(), text.size());
        commit(p + text.size());
    }
    void put(char c) {
        char* p = reserve(1);
        *p = c;
        commit(p + 1);
    }
    void commas(size_t n) { commit(writeCommas(reserve(n + kCommaRoom), n)); }
    // Large texts go out as they are, past the buffer.
    void write(std::string_view text) {
        if (text.size() < kBlock / 4) return put(text);
        flush();
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // Writes the text out once it has grown to a block.
    void spill() {
        if (end_ - buffer_.data() >= static_cast<ptrdiff_t>(kBlock)) flush();
    }

    // For a loop that writes at a cursor of its own: the end of the text
    // written, and the place from which on it calls spillAt(cursor), which
    // writes the text out and gives the cursor to go on at. Below that
    // place there is room for kRoom bytes more.
    char* cursor() const { return end_; }
    const char* spillPoint() const { return buffer_.data() + kBlock; }
    [[gnu::noinline]] char* spillAt(char* cursor) {
        end_ = cursor;
        spill();
        return end_;
    }
    void flush() {
        if (end_ != buffer_.data()) std::fwrite(buffer_.data(), 1, static_cast<size_t>(end_ - buffer_.data()), stdout);
        end_ = buffer_.data();
    }

    static constexpr size_t kRoom = 1 << 15;  // what a cell's text takes beyond a block, mostly

private:
    static constexpr size_t kBlock = 1 << 17;
    void makeRoom(size_t n) {
        flush();
        if (n > buffer_.size()) {
            buffer_.resize(n);
            end_ = buffer_.data();
            limit_ = end_ + buffer_.size();
        }
    }
    std::vector<char> buffer_;
    char* end_;    // the end of the text not yet written out
    char* limit_;  // the buffer's end
};

// The same way of writing at the end of a text kept in memory.
class TextSink {
public:
    explicit TextSink(std::string& text) : text_(text) {}
    char* reserve(size_t n) {
        const size_t used = text_.size();
        text_.resize(used + n);
        return text_.data() + used;
    }
    void commit(char* end) { text_.resize(static_cast<size_t>(end - text_.data())); }
    void commas(size_t n) { text_.append(n, ','); }

private:
    std::string& text_;
};

// The bytes that end the first look at a field: its end, and those that
// make it quoted (a separator, a quote, a line break).
constexpr std::array<bool, 256> kFieldStops = [] {
    std::array<bool, 256> stops{};
    for (unsigned char c : {'\0', ',', '"', '\r', '\n'}) stops[c] = true;
    return stops;
}();

// Writes a field after the commas before it, quoted when it holds a
// separator, a quote or a line break. text starts a buffer of kShortField
// bytes at least, whose size is a multiple of four: the look at the text
// reads up to the end of the four bytes its end lies in.
template <typename Sink>
void putField(Sink& out, size_t commas, const char* text) {
    size_t n = 0;
    auto stops = [&](size_t at) { return kFieldStops[static_cast<unsigned char>(text[at])]; };
    // Four bytes a step while none of them stops the look.
    while (!(stops(n) | stops(n + 1) | stops(n + 2) | stops(n + 3))) n += 4;
    while (!stops(n)) ++n;
    if (text[n] == '\0') {
        char* p = writeCommas(out.reserve(commas + kCommaRoom + n + kShortField), commas);
        // A short text is copied as a block of fixed size, past its end.
        if (n <= kShortField) std::memcpy(p, text, kShortField);
        else std::memcpy(p, text, n);
        out.commit(p + n);
        return;
    }
    n += std::strlen(text + n);
    char* p = writeCommas(out.reserve(commas + kCommaRoom + 2 * n + 2), commas);
    *p++ = '"';
    if (!std::memchr(text, '"', n)) {
        std::memcpy(p, text, n);
        p += n;
    } else {
        // Each quote is doubled.
        for (size_t i = 0; i < n; ++i) {
            if (text[i] == '"') *p++ = '"';
            *p++ = text[i];
        }
    }
    *p++ = '"';
    out.commit(p);
}

template <typename Sink>
[[gnu::always_inline]] inline void putNumber(Sink& out, size_t commas, double value) {
    char* p = writeCommas(out.reserve(commas + kCommaRoom + tools::kNumberRoom), commas);
    out.commit(tools::writeShortest(p, value));
}

// The iterator gives a boolean as the text "TRUE " or "FALSE"; the single
// cell query tells it from a text cell of the same letters.
bool isBoolean(int book, int sheet, int col, int row) {
    int kind = -1;
    double value = 0;
    char text[16] = {};
    return XM_Read(book, sheet, col, row, &kind, &value, text, sizeof text) == 0 && kind == 2;
}

// The text that stands for a cell, appended to out; false for a blank cell.
class CellTexts {
public:
    CellTexts(int book, int sheet, bool formatted) : book_(book), sheet_(sheet), formatted_(formatted) {}

    // commas: the separators to write before the cell's text.
    template <typename Sink>
    [[gnu::always_inline]] bool put(Sink& out, size_t commas, int kind, const char* text, double number, int xf,
                                    int col, int row) {
        if (kind == 1 && text[0] == 'T' && std::strcmp(text, "TRUE ") == 0 && isBoolean(book_, sheet_, col, row)) {
            static constexpr char kTrue[kShortField] = "TRUE";
            putField(out, commas, kTrue);
        } else if (kind == 1 && formatted_) {
            putFormattedText(out, commas, xf, text);
        } else if (kind == 1) {
            putField(out, commas, text);
        } else if ((kind == 2 || kind == 3) && formatted_) {
            putFormattedNumber(out, commas, xf, number);
        } else if (kind == 2 || kind == 3) {
            putNumber(out, commas, number);
        } else {
            return false;
        }
        return true;
    }

private:
    // What the number format of an XF does, looked up once per XF.
    struct XfFormat {
        bool known = false;
        int format = 0;
        bool textUnchanged = true;  // a text shows as it is: no text section, or a plain @
    };
    const XfFormat& formatOf(int xf) {
        const size_t i = static_cast<size_t>(std::max(xf, 0));
        if (i >= formats_.size()) formats_.resize(i + 1);
        XfFormat& f = formats_[i];
        if (!f.known) {
            short attr[XA_FIELD_COUNT] = {};
            const int format = XM_GetAttr(book_, xf, attr) == 0 ? attr[XA_FORMAT] : 0;
            f.format = std::max(format, 0);
            // Words around the @ show on an empty text, a repeated @ on a letter.
            char one[8], none[8];
            f.textUnchanged = XM_FormatText(book_, "a", f.format, one, sizeof one, nullptr) == 0 &&
                              std::strcmp(one, "a") == 0 &&
                              XM_FormatText(book_, "", f.format, none, sizeof none, nullptr) == 0 && !none[0];
            f.known = true;
        }
        return f;
    }

    // A text through its format's text section ("Name: "@); unchanged when
    // the format has none or the result does not fit.
    template <typename Sink>
    void putFormattedText(Sink& out, size_t commas, int xf, const char* text) {
        const XfFormat& f = formatOf(xf);
        if (f.textUnchanged || XM_FormatText(book_, text, f.format, shown_, kShownSize, nullptr) != 0) {
            putField(out, commas, text);
            return;
        }
        putField(out, commas, shown_);
    }

    // A number as the cell's number format shows it.
    template <typename Sink>
    void putFormattedNumber(Sink& out, size_t commas, int xf, double value) {
        if (XM_FormatValue(book_, value, formatOf(xf).format, shown_, kShownSize, nullptr) != 0 &&
            XM_FormatValue(book_, value, 0, shown_, kShownSize, nullptr) != 0) {
            putNumber(out, commas, value);
            return;
        }
        putField(out, commas, shown_);
    }

    int book_, sheet_;
    bool formatted_;
    std::vector<XfFormat> formats_;
    static constexpr int kShownSize = 1024;
    char shown_[kShownSize] = {};
};

// One cell the iterator handed out.
struct IteratedCell {
    int col, row, xf, kind;
    double number;
};

// Reads the sheet's cells, one call of visit per cell; false when they could not all be read.
template <typename Visit>
bool eachCell(int book, int sheet, std::vector<char>& buffer, Visit&& visit) {
    char* const text = buffer.data();
    const int size = static_cast<int>(buffer.size());
    for (int position = 0;;) {
        // Every field is set by a call that hands out a cell; the text only
        // for a text cell.
        IteratedCell cell;
        const int next = XM_GetReadBin(book, sheet, &cell.col, &cell.row, &cell.xf, text, size, &cell.kind,
                                       &cell.number, nullptr, position);
        if (next == 0) return true;
        if (next < 0) return false;
        if (!visit(cell)) return true;
        position = next;
    }
}

// A sheet's rows: the fields of each row that holds a value, up to its last
// value, kept in blocks of text that never move once written; the commas up
// to the sheet's last column are added when the rows are printed.
class SheetLines {
public:
    // The text of a new row is appended to the string this returns.
    std::string& startRow(int row) {
        if (blocks_.empty() || blocks_.back().size() >= kBlock) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlock + kBlock / 2);
            platform::adviseHugePages(blocks_.back().data(), blocks_.back().capacity());
        }
        lines_.push_back({row, -1, blocks_.size() - 1, blocks_.back().size(), 0});
        return blocks_.back();
    }
    // Ends the row started last; lastCol is its last field's column.
    void endRow(int lastCol) {
        Line& line = lines_.back();
        line.lastCol = lastCol;
        line.end = blocks_[line.block].size();
        blocks_[line.block] += '\n';
        maxCol = std::max(maxCol, lastCol);
    }
    bool empty() const { return lines_.empty(); }

    void print(Output& out) const {
        // Lines that reach the last column and follow one another stand in
        // their block as they are printed, line breaks included: one run.
        std::string_view run;
        int row = 0;
        for (const Line& line : lines_) {
            const std::string_view text(blocks_[line.block]);
            const bool whole = line.row == row && line.lastCol == maxCol;
            if (whole && !run.empty() && run.data() + run.size() == text.data() + line.begin) {
                run = std::string_view(run.data(), run.size() + line.end + 1 - line.begin);
            } else {
                out.write(run);
                run = {};
                for (; row < line.row; ++row) {
                    out.commas(static_cast<size_t>(maxCol));
                    out.put('\n');
                }
                if (line.lastCol == maxCol) {
                    run = text.substr(line.begin, line.end + 1 - line.begin);
                } else {
                    out.put(text.substr(line.begin, line.end - line.begin));
                    out.commas(static_cast<size_t>(maxCol - line.lastCol));
                    out.put('\n');
                }
            }
            row = line.row + 1;
        }
        out.write(run);
    }

    int maxCol = -1;

private:
    static constexpr size_t kBlock = 4u << 20;
    struct Line {
        int row;
        int lastCol;
        size_t block;
        size_t begin, end;  // end: the line break after the row's text
    };
    std::deque<std::string> blocks_;
    std::deque<Line> lines_;
};

// The rows of a sheet whose cells come in row and column order, each once;
// false (and lines incomplete) when a cell breaks that order.
bool readInOrder(int book, int sheet, std::vector<char>& buffer, CellTexts& texts, SheetLines& lines, bool& ok) {
    bool ordered = true;
    int row = -1, lastCol = -1;
    std::string* text = nullptr;
    ok = eachCell(book, sheet, buffer, [&](const IteratedCell& c) {
        if (c.kind < 1 || c.kind > 3) return true;  // blank
        if (c.row < row || (c.row == row && c.col <= lastCol)) return ordered = false;
        if (c.row != row) {
            if (row >= 0) lines.endRow(lastCol);
            text = &lines.startRow(c.row);
            row = c.row;
            lastCol = -1;
        }
        TextSink sink(*text);
        texts.put(sink, static_cast<size_t>(c.col - std::max(lastCol, 0)), c.kind, buffer.data(), c.number, c.xf,
                  c.col, c.row);
        lastCol = c.col;
        return true;
    });
    if (row >= 0) lines.endRow(lastCol);
    return ordered;
}

// The rows of any sheet: every cell kept by its place, a later one replacing
// an earlier one of the same place.
bool readAnyOrder(int book, int sheet, std::vector<char>& buffer, CellTexts& texts, SheetLines& lines) {
    std::map<int, std::map<int, std::string>> cells;
    const bool ok = eachCell(book, sheet, buffer, [&](const IteratedCell& c) {
        std::string field;
        TextSink sink(field);
        if (texts.put(sink, 0, c.kind, buffer.data(), c.number, c.xf, c.col, c.row))
            cells[c.row][c.col] = std::move(field);
        return true;
    });
    for (const auto& [row, fields] : cells) {
        std::string& text = lines.startRow(row);
        int lastCol = -1;
        for (const auto& [col, field] : fields) {
            text.append(static_cast<size_t>(col - std::max(lastCol, 0)), ',');
            text += field;
            lastCol = col;
        }
        lines.endRow(lastCol);
    }
    return ok;
}

// Writes a text that needs no quotes and is at most kShortText bytes long
// at p, which has room for kShortText + 16 bytes, and returns its end;
// null, with nothing written, for any other text. text starts a buffer
// whose size is a multiple of 16.
constexpr size_t kShortText = 4096;
inline char* putPlainText(char* p, const char* text) {
#if defined(__SSE2__)
    // Sixteen bytes a step, each copied as it is looked at: the first stop
    // ends the text.
    const __m128i zero = _mm_setzero_si128(), comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"'),
                  cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (size_t at = 0; at < kShortText + 16; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + at), v);
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, comma)),
                                           _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, cr)),
                                                        _mm_cmpeq_epi8(v, lf)));
        if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops))) {
            const size_t n = at + static_cast<size_t>(__builtin_ctz(mask));
            return text[n] == '\0' && n <= kShortText ? p + n : nullptr;
        }
    }
    return nullptr;
#else
    size_t n = 0;
    while (n <= kShortText && !kFieldStops[static_cast<unsigned char>(text[n])]) ++n;
    if (text[n] != '\0' || n > kShortText) return nullptr;
    std::memcpy(p, text, n);
    return p + n;
#endif
}

// Prints the rows of a sheet as the iterator hands them out, when every
// cell holding a value follows the one before it and the last column holding
// one (maxCol) is known: nothing is kept. False when the cells could not all
// be read, or came otherwise than announced. The plain cells are written
// at a cursor kept here; the others go through texts.
template <bool kFormatted>
bool printInOrder(int book, int sheet, int maxCol, std::vector<char>& buffer, CellTexts& texts, Output& out) {
    const size_t width = static_cast<size_t>(maxCol);
    char* const text = buffer.data();
    const int size = static_cast<int>(buffer.size());
    // What is written between two looks at the spill point fits in the
    // room past it: the end of a row and an empty one, a row of numbers, a
    // short text.
    static_assert(2 * (256 + kCommaRoom) + 256 * (kCommaRoom + tools::kNumberRoom) + kShortText + 16 < Output::kRoom);
    char* p = out.cursor();
    const char* spillPoint = out.spillPoint();  // kept up to date with out's buffer
    // A cell's place as one number, row after row: row * kRowStep + column.
    constexpr int64_t kRowStep = 65536;
    int64_t lastPlace = -1;  // of the last cell
    int64_t nextRowPlace = 0;  // the place of the first row not printed
    int col = 0, row = -1, xf = 0, kind = 0;
    double number = 0;
    // Ends the row printed last: the commas after its last cell.
    auto endRow = [&] {
        p = writeCommas(p, width - static_cast<size_t>(lastPlace - (nextRowPlace - kRowStep)));
        *p++ = '\n';
    };
    // Ends the row printed last and prints the empty rows before the cell at place.
    auto startRow = [&](int64_t place) {
        if (lastPlace >= 0) endRow();
        for (; nextRowPlace + kRowStep <= place; nextRowPlace += kRowStep) {
            if (p >= spillPoint) p = out.spillAt(p);
            p = writeCommas(p, width);
            *p++ = '\n';
        }
        nextRowPlace += kRowStep;
        if (p >= spillPoint) p = out.spillAt(p);
    };
    bool ok = true, ordered = true;
    for (int position = 0;;) {
        // The xf only for the formats; the text only for a text cell.
        const int next = XM_GetReadBin(book, sheet, &col, &row, kFormatted ? &xf : nullptr, text, size, &kind,
                                       &number, nullptr, position);
        if (next <= 0) {
            ok = next == 0;
            break;
        }
        position = next;
        if (kind < 1 || kind > 3) continue;  // blank
        const int64_t place = int64_t{row} * kRowStep + col;
        if (place <= lastPlace || col > maxCol) {
            ordered = false;
            break;
        }
        // The commas from the cell before, or from the row's start.
        size_t commas = static_cast<size_t>(place - lastPlace);
        if (place >= nextRowPlace) [[unlikely]] {
            startRow(place);
            commas = static_cast<size_t>(col);
        }
        lastPlace = place;
        if (!kFormatted && kind != 1) {
            // The spill point is looked at for each row and each text.
            p = tools::writeShortest(writeCommas(p, commas), number);
            continue;
        }
        if (char* end; !kFormatted && text[0] != 'T' && (end = putPlainText(writeCommas(p, commas), text))) {
            p = end;
        } else {
            out.commit(p);
            texts.put(out, commas, kind, text, number, xf, col, row);
            // The buffer may have grown for a long text.
            p = out.cursor();
            spillPoint = out.spillPoint();
        }
        if (p >= spillPoint) [[unlikely]] p = out.spillAt(p);
    }
    if (lastPlace >= 0) endRow();
    out.commit(p);
    out.spill();
    return ok && ordered;
}

// Prints one sheet; false when its cells could not all be read.
bool dumpSheet(int book, int sheet, bool formatted, Output& out) {
    char name[1024] = {};
    if (XM_GetSheetName(book, sheet, name, sizeof name) != 0) return false;
    out.put("# ");
    out.put(name);
    out.put('\n');

    std::vector<char> buffer(65536);
    CellTexts texts(book, sheet, formatted);
    // A first look at the cell records' headers tells whether the rows can
    // be printed as they are read.
    int maxCol = -1, inOrder = 0;
    if (XE_GetValueExtent(book, sheet, &maxCol, &inOrder) == 0 && inOrder)
        return formatted ? printInOrder<true>(book, sheet, maxCol, buffer, texts, out)
                         : printInOrder<false>(book, sheet, maxCol, buffer, texts, out);
    SheetLines lines;
    bool ok = true;
    if (!readInOrder(book, sheet, buffer, texts, lines, ok)) {
        lines = SheetLines{};
        ok = readAnyOrder(book, sheet, buffer, texts, lines);
    }
    if (ok) lines.print(out);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    static const option kOptions[] = {{"sheet", required_argument, nullptr, 's'},
                                      {"formatted", no_argument, nullptr, 'f'},
                                      {"verbose", no_argument, nullptr, 'v'},
                                      {"records", no_argument, nullptr, 'r'},
                                      {"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, 'V'},
                                      {nullptr, 0, nullptr, 0}};
    // Every text in and out of the library in UTF-8, as the terminal has it.
    XE_SetTextEncoding(65001);
    int only = -1;
    bool formatted = false;
    bool records = false;
    for (int c; (c = getopt_long(argc, argv, "s:frvhV", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'v':
            XE_SetDiagnostics([](const char* message, void*) { std::fprintf(stderr, "xlsdump: %s\n", message); },
                              nullptr);
            break;
        case 'f':
            formatted = true;
            break;
        case 'r':
            records = true;
            break;
        case 's': {
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(optarg, &end, 10);
            if (!*optarg || *end || errno || n < 0 || n > 65535) return usageError("--sheet needs a sheet number, not", optarg);
            only = static_cast<int>(n);
            break;
        }
        case 'h':
            std::fputs(kUsage, stdout);
            return cli::closeStdout("xlsdump") ? 0 : 1;
        case 'V':
            cli::printVersion("xlsdump");
            return cli::closeStdout("xlsdump") ? 0 : 1;
        default:  // getopt_long has named the option
            return usageError();
        }
    }
    if (optind == argc) return usageError("no workbook named");
    if (argc - optind > 1) return usageError("one workbook at a time; extra argument", argv[optind + 1]);

    std::string path = argv[optind];
    std::string shown = path;
    cli::TempCopy input;
    if (path == "-") {
        shown = "standard input";
        if (!input.fillFromStdin()) {
            std::fprintf(stderr, "xlsdump: cannot read standard input: %s\n", std::strerror(errno));
            return 1;
        }
        path = input.path();
    }

    if (records) {
        int status = tools::dumpRecords(path, shown);
        if (!cli::closeStdout("xlsdump")) status = 1;
        return status;
    }

    int book = XM_ReadOpen(path.c_str());
    if (book < 0) {
        std::fprintf(stderr, "xlsdump: %s: %s\n", shown.c_str(), cli::whyUnreadable(path, {}).c_str());
        return 1;
    }
    bool ok = true;
    char name[8];
    Output out;
    for (int sheet = only < 0 ? 0 : only; XM_GetSheetName(book, sheet, name, sizeof name) == 0; ++sheet) {
        if (!dumpSheet(book, sheet, formatted, out)) {
            out.flush();
            std::fprintf(stderr, "xlsdump: %s: sheet %d cannot be read to its end\n", shown.c_str(), sheet);
            ok = false;
        }
        if (only >= 0) break;
    }
    if (only >= 0 && XM_GetSheetName(book, only, name, sizeof name) != 0) {
        std::fprintf(stderr, "xlsdump: %s: there is no sheet %d\n", shown.c_str(), only);
        ok = false;
    }
    out.flush();
    XM_ReadClose(book);
    if (!cli::closeStdout("xlsdump")) ok = false;
    return ok ? 0 : 1;
}
