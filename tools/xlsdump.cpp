// xlsdump: prints every sheet of a workbook as CSV through the read API.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "xlsqrb2.h"

namespace {

constexpr const char* kUsage =
    "Usage: xlsdump [options] FILE.xls\n"
    "Prints every sheet of an Excel 95 or 97 workbook as CSV in UTF-8: a line\n"
    "\"# NAME\" with the sheet's name, then its rows from the first row and the\n"
    "first column to the last ones holding a value.\n"
    "\n"
    "Options:\n"
    "  -s, --sheet N   print only sheet N (counted from 0)\n"
    "  -f, --formatted print numbers as their number formats show them\n"
    "  -h, --help      print this help\n"
    "\n"
    "Exit status: 0 when every sheet was printed, 1 when the file cannot be read,\n"
    "2 for a bad command line.\n";

// A field quoted when it holds a separator, a quote or a line break.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string numberText(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, end) : std::string("?");
}

// A number as the cell's number format shows it; the XF's format index is
// looked up once per XF.
std::string formattedText(int book, int xf, double value, std::map<int, int>& formatOfXf) {
    auto found = formatOfXf.find(xf);
    if (found == formatOfXf.end()) {
        short attr[XA_FIELD_COUNT] = {};
        int format = XM_GetAttr(book, xf, attr) == 0 ? attr[XA_FORMAT] : 0;
        found = formatOfXf.emplace(xf, format < 0 ? 0 : format).first;
    }
    char text[1024];
    if (XM_FormatValue(book, value, found->second, text, sizeof text, nullptr) != 0 &&
        XM_FormatValue(book, value, 0, text, sizeof text, nullptr) != 0)
        return numberText(value);
    // Most formatted numbers are plain ASCII, which needs no conversion.
    const char* p = text;
    while (*p && static_cast<unsigned char>(*p) < 0x80) ++p;
    return *p ? platform::cp932ToUtf8(text) : std::string(text);
}

// Prints one sheet; false when its cells could not all be read.
bool dumpSheet(int book, int sheet, bool formatted) {
    std::map<int, int> formatOfXf;
    char name[1024] = {};
    if (XM_GetSheetName(book, sheet, name, sizeof name) != 0) return false;
    std::printf("# %s\n", platform::cp932ToUtf8(name).c_str());

    std::map<int, std::map<int, std::string>> cells;
    int maxCol = -1;
    std::vector<char> text(65536);
    int position = 0;
    for (;;) {
        int col = 0, row = 0, xf = 0, kind = 0, integer = 0;
        double number = 0;
        text[0] = '\0';
        int next = XM_GetReadBin(book, sheet, &col, &row, &xf, text.data(), static_cast<int>(text.size()), &kind,
                                 &number, &integer, position);
        if (next == 0) break;
        if (next < 0) return false;
        if (kind == 1)
            cells[row][col] = platform::cp932ToUtf8(text.data());
        else if ((kind == 2 || kind == 3) && formatted)
            cells[row][col] = formattedText(book, xf, number, formatOfXf);
        else if (kind == 2 || kind == 3)
            cells[row][col] = numberText(number);
        if (kind != 0 && col > maxCol) maxCol = col;
        position = next;
    }
    const int lastRow = cells.empty() ? -1 : cells.rbegin()->first;
    for (int r = 0; r <= lastRow; ++r) {
        auto found = cells.find(r);
        std::string line;
        for (int c = 0; c <= maxCol; ++c) {
            if (c) line += ',';
            if (found == cells.end()) continue;
            auto cell = found->second.find(c);
            if (cell != found->second.end()) line += csvField(cell->second);
        }
        std::printf("%s\n", line.c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    int only = -1;
    bool formatted = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "-f" || arg == "--formatted") {
            formatted = true;
            continue;
        }
        if (arg == "-s" || arg == "--sheet") {
            char* end = nullptr;
            if (i + 1 >= argc || (only = static_cast<int>(std::strtol(argv[++i], &end, 10)), *end) || only < 0) {
                std::fputs("xlsdump: --sheet needs a sheet number\n", stderr);
                return 2;
            }
            continue;
        }
        if (path || (arg.size() > 1 && arg[0] == '-')) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        path = argv[i];
    }
    if (!path) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    int book = XM_ReadOpen(path);
    if (book < 0) {
        std::fprintf(stderr, "xlsdump: %s: cannot be read as a workbook\n", path);
        return 1;
    }
    bool ok = true;
    char name[8];
    for (int sheet = only < 0 ? 0 : only; XM_GetSheetName(book, sheet, name, sizeof name) == 0; ++sheet) {
        if (!dumpSheet(book, sheet, formatted)) {
            std::fprintf(stderr, "xlsdump: %s: sheet %d cannot be read to its end\n", path, sheet);
            ok = false;
        }
        if (only >= 0) break;
    }
    if (only >= 0 && XM_GetSheetName(book, only, name, sizeof name) != 0) {
        std::fprintf(stderr, "xlsdump: %s: there is no sheet %d\n", path, only);
        ok = false;
    }
    XM_ReadClose(book);
    std::fflush(stdout);
    return ok ? 0 : 1;
}
