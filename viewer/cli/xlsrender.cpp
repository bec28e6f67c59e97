// xlsrender: draws one sheet of a workbook as the viewer window shows it
// (headers, grid, cells) into a PNG image or a PDF page.
#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/drawing/CairoSurface.h"
#include "tools/cli/ProgramSupport.h"
#include "viewer/ViewerDocument.h"
#include "viewer/render/SheetView.h"
#include "xlsqrb2.h"

namespace {

// Turns a command line into one finished picture of one sheet. parseOptions checks the arguments
// and fills an Options, render opens the workbook with those values, lets a SheetView lay out and
// paint the sheet on a PNG or PDF surface, and main turns an exception into a message and status
// 1. Results travel back as small integers that render maps to the exit status. Standard output is
// kept for the picture, the help and the version, so complaints go to standard error.
constexpr const char* kUsage =
    "Usage: xlsrender BOOK.xls -o OUT.png|OUT.pdf [options]\n"
    "Draws one sheet of an Excel 95 or 97 workbook as the viewer shows it:\n"
    "column letters, row numbers, grid lines, fills, borders and cell texts.\n"
    "BOOK \"-\" reads the workbook from standard input.\n"
    "\n"
    "Options:\n"
    "  -o, --output=FILE    the picture: FILE.png or FILE.pdf; \"-\" writes it to\n"
    "                       standard output and needs --format\n"
    "  -f, --format=png|pdf the kind of picture, whatever the name of FILE\n"
    "  --sheet=N            the sheet, counted from 0 (default 0)\n"
    "  --zoom=Z             percent, 20 to 600 (default 100)\n"
    "  --size=WxH           the view in device pixels (default 1024x768)\n"
    "  --dpi=D              device pixels per inch, 72 to 1200 (default 96)\n"
    "  --first-row=R        the row shown first, as numbered on screen (default 1)\n"
    "  --first-col=C        the column shown first: a letter such as AB, or a number from 1\n"
    "  --no-grid            no grid lines\n"
    "  --formatted          numbers as their number formats show them\n"
    "  -h, --help           this help\n"
    "  -V, --version        the version\n"
    "\n"
    "Exit status: 0 when the picture was written, 1 when the workbook cannot be\n"
    "read or the picture cannot be written, 2 for a bad command line.\n";

// Unknown lasts only while parsing: once parseOptions returns 0, render can treat whatever is not
// Pdf as Png.
enum class Format { Unknown, Png, Pdf };

// The defaults here are also spelled out in kUsage, so change both together.
struct Options {
    std::string book, output;
    Format format = Format::Unknown;
    int sheet = 0, zoom = 100, width = 1024, height = 768, dpi = 96;
    // Counted from 0, unlike the command line: --first-row=1 is stored as 0.
    int firstRow = 0, firstCol = 0;
    bool grid = true;
    bool formatted = false;
};

// Returns 2 every time, so a caller can report and leave in one return statement. Without a
// message only the hint is printed.
int usageError(const std::string& message = {}) {
    if (!message.empty()) std::fprintf(stderr, "xlsrender: %s\n", message.c_str());
    std::fputs("Try 'xlsrender --help' for more information.\n", stderr);
    return 2;
}

// Accepts text only when the whole of it is a number within low..high. "12x" stops before its end
// and fails, as do empty text, a leading space or plus sign, and a value too big for int. out
// keeps its old value on failure.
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
            // Letters count as base 26 digits from 1 to 26: "AB" gives 1, then 1 * 26 + 2 = 28,
            // index 27.
            col = col * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
            // The last column is "IV", 9 * 26 + 22 = 256. Testing after each letter also stops a
            // long word before col can overflow.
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

// Splits at the first x, so "800x600x2" fails on "600x2". The npos test must come first, since
// substr relies on x. A bad height can leave width already changed, which does no harm as
// parseOptions then gives up.
bool parseSize(std::string_view text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    return x != std::string_view::npos && parseInt(text.substr(0, x), 16, 20000, width) &&
           parseInt(text.substr(x + 1), 16, 20000, height);
}

// Only text is lowered, so tail has to be given in lower case; "OUT.PNG" then matches ".png".
bool endsWith(const std::string& text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

// 0 when the options are usable, 2 (after a message) when not; -1 after
// --help or --version was answered, -3 when that answer could not be written.
int parseOptions(int argc, char** argv, Options& o) {
    // Options without a short letter start at 256, above every character code, so they cannot
    // collide with 'o' or 'f' in the switch.
    enum { kSheet = 256, kZoom, kSize, kDpi, kFirstRow, kFirstCol, kNoGrid, kFormatted };
    static const option kOptions[] = {{"output", required_argument, nullptr, 'o'},
                                      {"format", required_argument, nullptr, 'f'},
                                      {"sheet", required_argument, nullptr, kSheet},
                                      {"zoom", required_argument, nullptr, kZoom},
                                      {"size", required_argument, nullptr, kSize},
                                      {"dpi", required_argument, nullptr, kDpi},
                                      {"first-row", required_argument, nullptr, kFirstRow},
                                      {"first-col", required_argument, nullptr, kFirstCol},
                                      {"no-grid", no_argument, nullptr, kNoGrid},
                                      {"formatted", no_argument, nullptr, kFormatted},
                                      {"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, 'V'},
                                      {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "o:f:hV", kOptions, nullptr)) != -1;) {
        // optarg is null for options without an argument, and a string_view must not be built from
        // null.
        const std::string_view v = optarg ? optarg : "";
        bool ok = true;
        int row = 0;
        switch (c) {
        // The comma makes the assignment yield true; an empty name is refused and leaves output as
        // it was.
        case 'o': ok = !v.empty() && (o.output = v, true); break;
        case 'f':
            if (v == "png") o.format = Format::Png;
            else if (v == "pdf") o.format = Format::Pdf;
            else ok = false;
            break;
        case kSheet: ok = parseInt(v, 0, 65535, o.sheet); break;
        case kZoom: ok = parseInt(v, 20, 600, o.zoom); break;
        case kSize: ok = parseSize(v, o.width, o.height); break;
        case kDpi: ok = parseInt(v, 72, 1200, o.dpi); break;
        // Without the ", true" the value of the assignment would decide, and row 1, stored as 0,
        // would be refused.
        case kFirstRow: ok = parseInt(v, 1, 65536, row) && (o.firstRow = row - 1, true); break;
        case kFirstCol: ok = parseColumn(v, o.firstCol); break;
        case kNoGrid: o.grid = false; break;
        case kFormatted: o.formatted = true; break;
        case 'h':
            std::fputs(kUsage, stdout);
            return cli::closeStdout("xlsrender") ? -1 : -3;
        case 'V':
            cli::printVersion("xlsrender");
            return cli::closeStdout("xlsrender") ? -1 : -3;
        default:  // getopt_long has named the option
            return usageError();
        }
        if (!ok) {
            const option* named = nullptr;
            // Finds the long name by its code, so a bad value for -f is reported as one for
            // --format.
            for (const option& opt : kOptions)
                if (opt.name && opt.val == c) named = &opt;
            return usageError(std::string("bad value \"") + std::string(v) + "\" for --" +
                              (named ? named->name : "option"));
        }
    }
    // What getopt_long leaves from optind on are operands; a lone "-" counts as one and so reaches
    // book.
    if (optind < argc) o.book = argv[optind++];
    if (optind < argc) return usageError(std::string("one workbook at a time; extra argument \"") + argv[optind] + "\"");
    if (o.book.empty()) return usageError("no workbook named");
    if (o.output.empty()) return usageError("no picture named (-o OUT.png or -o OUT.pdf)");
    // The file name is consulted only when --format was not given, so an explicit format wins over
    // any ending.
    if (o.format == Format::Unknown) {
        if (endsWith(o.output, ".png")) o.format = Format::Png;
        else if (endsWith(o.output, ".pdf")) o.format = Format::Pdf;
        else if (o.output == "-") return usageError("writing to standard output needs --format png or --format pdf");
        else
            return usageError("cannot tell the kind of picture from \"" + o.output +
                              "\": name it .png or .pdf, or give --format png|pdf");
    }
    return 0;
}

// The buffer starts zeroed, so the result is an empty string if the core writes nothing.
std::string coreMessage() {
    char message[256] = {};
    XlsGetErrorMessage(message, sizeof message);
    return message;
}

}  // namespace

static int render(int argc, char** argv) {
    Options o;
    // Help and version end in status 0, or 1 when their text could not be written; a usage error
    // passes through as 2.
    if (const int rc = parseOptions(argc, argv, o); rc != 0) {
        if (rc == -1) return 0;
        return rc == -3 ? 1 : rc;
    }

    std::string bookPath = o.book, bookShown = o.book;
    // Declared before document, so it is destroyed after it and outlasts the open book.
    cli::TempCopy input;
    if (o.book == "-") {
        bookShown = "standard input";
        if (!input.fillFromStdin()) {
            std::fprintf(stderr, "xlsrender: cannot read standard input: %s\n", std::strerror(errno));
            return 1;
        }
        bookPath = input.path();
    }
    viewer::ViewerDocument document;
    if (!document.openBook(bookPath)) {
        std::fprintf(stderr, "xlsrender: %s: %s\n", bookShown.c_str(),
                     cli::whyUnreadable(bookPath, coreMessage()).c_str());
        return 1;
    }
    // The parser could only check 0..65535; the real limit is known once the book is open. With 3
    // sheets, 0 to 2 pass.
    if (o.sheet >= document.sheetCount()) {
        std::fprintf(stderr, "xlsrender: %s has %d sheet(s); there is no sheet %d\n", bookShown.c_str(),
                     document.sheetCount(), o.sheet);
        return 1;
    }
    document.currentSheet = o.sheet;
    // Set before any row is decoded; switching later would make the document forget its rows and
    // decode them again.
    document.setFormatted(o.formatted);

    // A picture for standard output is drawn into a temporary file first.
    const bool toStdout = o.output == "-";
    const bool pdf = o.format == Format::Pdf;
    cli::TempCopy picture;
    if (toStdout && !picture.create(pdf ? ".pdf" : ".png")) {
        std::fprintf(stderr, "xlsrender: cannot make a temporary file: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string target = toStdout ? picture.path() : o.output;
    const std::string shown = toStdout ? "standard output" : o.output;
    // A PDF surface is tied to its target from the start, while an image learns the file name only
    // in writePng below.
    std::unique_ptr<platform::drawing::CairoSurface> surface =
        pdf ? platform::drawing::CairoSurface::createPdf(target, o.width, o.height, o.dpi)
            : platform::drawing::CairoSurface::createImage(o.width, o.height, o.dpi);
    if (!surface) {
        std::fprintf(stderr, "xlsrender: cannot make %s\n", shown.c_str());
        return 1;
    }

    viewer::SheetView view(document);
    view.setResolution(o.dpi);
    view.setGridMode(o.grid);
    view.setViewRect({0, 0, o.width, o.height});
    view.setFirstCell(o.firstCol, o.firstRow);
    view.layout(o.zoom);
    view.paintWhole(*surface);

    // The picture counts as written only after this step, so its result decides the status.
    const bool written = pdf ? surface->finish() : surface->writePng(target);
    if (!written) {
        std::fprintf(stderr, "xlsrender: cannot write %s\n", shown.c_str());
        return 1;
    }
    // The copy starts only after the picture is complete, so a failure before this point sends no
    // part of it to standard output.
    if (toStdout) {
        if (!cli::copyToStdout(target)) {
            std::fprintf(stderr, "xlsrender: cannot write standard output: %s\n", std::strerror(errno));
            return 1;
        }
        // Buffered output may fail as late as the final flush, so success is not reported before
        // the stream is closed.
        if (!cli::closeStdout("xlsrender")) return 1;
    }
    // Rows are decoded as cells are asked for, so this can be judged only after painting. The
    // picture stays in place, but the status is 1.
    if (document.scratchFailed()) {
        // The picture holds the rows that were read; the others are empty, not right.
        std::fprintf(stderr, "xlsrender: the scratch file %s could not grow; rows past that point are shown empty\n",
                     document.cachePath().c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    // Texts from the library in UTF-8, as the terminal and the fonts take them.
    XE_SetTextEncoding(65001);
    // Catching here guarantees that the stack is unwound, so the document in render is destroyed
    // and its scratch file goes with it.
    try {
        return render(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xlsrender: %s\n", e.what());
        return 1;
    }
}
