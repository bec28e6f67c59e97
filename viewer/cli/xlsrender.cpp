// xlsrender: draws one sheet of a workbook as the viewer window shows it
// (headers, grid, cells) into a PNG image or a PDF page.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/drawing/CairoSurface.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/SheetView.h"
#include "xlsqrb2.h"

namespace {

constexpr const char* kUsage =
    "Usage: xlsrender BOOK.xls -o OUT.png|OUT.pdf [options]\n"
    "Draws one sheet of an Excel 95 or 97 workbook as the viewer shows it:\n"
    "column letters, row numbers, grid lines, fills, borders and cell texts.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE    the picture; .pdf gives a PDF page, anything else PNG\n"
    "  --sheet N            the sheet, counted from 0 (default 0)\n"
    "  --zoom Z             percent, 20 to 600 (default 100)\n"
    "  --size WxH           the view in device pixels (default 1024x768)\n"
    "  --dpi D              device pixels per inch, 72 to 1200 (default 96)\n"
    "  --first-row R        the row shown first, as numbered on screen (default 1)\n"
    "  --first-col C        the column shown first: a letter such as AB, or a number from 1\n"
    "  --no-grid            no grid lines\n"
    "  --formatted          numbers as their number formats show them\n"
    "  -h, --help           this help\n"
    "\n"
    "Exit status: 0 when the picture was written, 1 when the workbook cannot be\n"
    "read or the picture cannot be written, 2 for a bad command line.\n";

struct Options {
    std::string book, output;
    int sheet = 0, zoom = 100, width = 1024, height = 768, dpi = 96;
    int firstRow = 0, firstCol = 0;
    bool grid = true;
    bool formatted = false;
};

bool parseInt(std::string_view text, int low, int high, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

// "AB" or "28" to the column index 27.
bool parseColumn(std::string_view text, int& out) {
    if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) {
        int col = 0;
        for (char c : text) {
            if (!std::isalpha(static_cast<unsigned char>(c))) return false;
            col = col * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
            if (col > 256) return false;
        }
        out = col - 1;
        return true;
    }
    int number = 0;
    if (!parseInt(text, 1, 256, number)) return false;
    out = number - 1;
    return true;
}

bool parseSize(std::string_view text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    return x != std::string_view::npos && parseInt(text.substr(0, x), 16, 20000, width) &&
           parseInt(text.substr(x + 1), 16, 20000, height);
}

// 0 when the options are usable, 2 (after a message) when not; -1 for --help.
int parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string_view v;
        bool ok = true;
        int row = 0;
        if (arg == "-h" || arg == "--help") return -1;
        if (arg == "-o" || arg == "--output") ok = value(v) && !v.empty() && (o.output = v, true);
        else if (arg == "--sheet") ok = value(v) && parseInt(v, 0, 65535, o.sheet);
        else if (arg == "--zoom") ok = value(v) && parseInt(v, 20, 600, o.zoom);
        else if (arg == "--size") ok = value(v) && parseSize(v, o.width, o.height);
        else if (arg == "--dpi") ok = value(v) && parseInt(v, 72, 1200, o.dpi);
        else if (arg == "--first-row") ok = value(v) && parseInt(v, 1, 65536, row) && (o.firstRow = row - 1, true);
        else if (arg == "--first-col") ok = value(v) && parseColumn(v, o.firstCol);
        else if (arg == "--no-grid") o.grid = false;
        else if (arg == "--formatted") o.formatted = true;
        else if (!arg.empty() && arg[0] != '-' && o.book.empty()) o.book = arg;
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "xlsrender: bad argument \"%s\"\n%s", argv[i], kUsage);
            return 2;
        }
    }
    if (o.book.empty() || o.output.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return 0;
}

bool endsWith(const std::string& text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

std::string coreMessage() {
    char message[256] = {};
    XlsGetErrorMessage(message, sizeof message);
    return platform::cp932ToUtf8(message);
}

}  // namespace

static int render(int argc, char** argv) {
    Options o;
    if (const int rc = parseOptions(argc, argv, o); rc != 0) {
        if (rc < 0) std::fputs(kUsage, stdout);
        return rc < 0 ? 0 : rc;
    }

    viewer::ViewerDocument document;
    if (!document.openBook(o.book)) {
        std::fprintf(stderr, "xlsrender: cannot read %s: %s\n", o.book.c_str(), coreMessage().c_str());
        return 1;
    }
    if (o.sheet >= document.sheetCount()) {
        std::fprintf(stderr, "xlsrender: %s has %d sheet(s); there is no sheet %d\n", o.book.c_str(),
                     document.sheetCount(), o.sheet);
        return 1;
    }
    document.currentSheet = o.sheet;
    document.setFormatted(o.formatted);

    const bool pdf = endsWith(o.output, ".pdf");
    std::unique_ptr<platform::drawing::CairoSurface> surface =
        pdf ? platform::drawing::CairoSurface::createPdf(o.output, o.width, o.height, o.dpi)
            : platform::drawing::CairoSurface::createImage(o.width, o.height, o.dpi);
    if (!surface) {
        std::fprintf(stderr, "xlsrender: cannot make %s\n", o.output.c_str());
        return 1;
    }

    viewer::SheetView view(document);
    view.setResolution(o.dpi);
    view.setGridMode(o.grid);
    view.setViewRect({0, 0, o.width, o.height});
    view.setFirstCell(o.firstCol, o.firstRow);
    view.layout(o.zoom);
    view.paintWhole(*surface);

    const bool written = pdf ? surface->finish() : surface->writePng(o.output);
    if (!written) {
        std::fprintf(stderr, "xlsrender: cannot write %s\n", o.output.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    try {
        return render(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xlsrender: %s\n", e.what());
        return 1;
    }
}
