// xlsview: shows a workbook in the viewer window, with the menu bar of the
// separate viewer window: scrolling, zoom, sheets, grid, open and save a copy.
#include <gtk/gtk.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/MessagePresenter.h"
#include "viewer/print/SheetPrinter.h"
#include "viewer/window/MessageDialog.h"
#include "viewer/window/ViewerHost.h"
#include "xlsqrb2.h"

namespace {

// The command line leads to one of two paths: printing a range of sheets with no window, or
// showing one sheet in a modal window. main reads all the arguments before it opens the workbook,
// so a malformed option ends with status 2 whatever the book holds. Sheet numbers count from 0 on
// both paths, and whether they exist can be tested only once the book is open; a missing first
// sheet then gives status 1.
constexpr const char* kUsage =
    "Usage: xlsview BOOK.xls [--zoom Z] [--sheet N] [--formatted]\n"
    "       xlsview BOOK.xls --print [--printer NAME] [--sheets A-B]\n"
    "Shows an Excel 95 or 97 workbook in a window, or prints it through CUPS\n"
    "without one (each sheet as its own job).\n"
    "\n"
    "Options:\n"
    "  --zoom Z      percent, 20 to 600 (default 100)\n"
    "  --sheet N     the sheet shown first, counted from 0 (default 0)\n"
    "  --formatted   numbers as their number formats show them\n"
    "  --print       print instead of showing\n"
    "  --printer NAME  the CUPS printer (default: the default destination)\n"
    "  --sheets A-B  the sheets to print, counted from 0; A alone for one\n"
    "                (default: all)\n"
    "  -h, --help    this help\n"
    "  --version     the program's version\n"
    "\n"
    "Exit status: 0 after the window was closed or every sheet was printed, 1\n"
    "when the workbook cannot be read, no display is available or printing\n"
    "failed, 2 for a bad command line.\n";

// from_chars skips no spaces, takes no plus sign and stops at the first character that does not
// fit. Comparing end with the end of the text therefore refuses "12x", while empty or overflowing
// text sets ec. out changes only on success, so a default held there survives a failure.
bool parseInt(std::string_view text, int low, int high, int& out) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

// "A-B" or "A".
bool parseSheets(std::string_view text, int& first, int& last) {
    // The first dash splits the text: "2-5" gives 2 and 5. "-3" and "3-" leave one side empty and
    // "1-2-3" leaves "2-3" on the right, so parseInt refuses them all.
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (!parseInt(text, 0, 255, first)) return false;
        last = first;
        return true;
    }
    return parseInt(text.substr(0, dash), 0, 255, first) && parseInt(text.substr(dash + 1), 0, 255, last) &&
           first <= last;
}

int printBook(const std::string& book, const std::string& printerName, int first, int last) {
    viewer::ViewerDocument document;
    if (!document.openBook(book)) {
        std::fprintf(stderr, "xlsview: %s: %s\n", book.c_str(), viewer::window::ViewerHost::coreMessage().c_str());
        return 1;
    }
    // -1 stands for the last sheet and can be resolved only with the book open: 5 sheets give 4.
    if (last == -1) last = document.sheetCount() - 1;
    if (first >= document.sheetCount()) {
        std::fprintf(stderr, "xlsview: %s has no sheet %d\n", book.c_str(), first);
        return 1;
    }
    viewer::print::SilentPrintUi ui;  // no window: no progress, no one to answer a dialog
    // Declared after ui, the printer is destroyed before it.
    viewer::print::SheetPrinter printer(ui);
    if (!printerName.empty()) printer.choosePrinter(printerName);
    printer.doPrint(document, book, first, last);
    return printer.lastRunCompleted() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Texts from the library in UTF-8, as GTK shows them: every character of a BIFF8 book.
    XE_SetTextEncoding(65001);
    std::string book, printerName;
    // -1 marks that --sheets was not given. parseSheets accepts only 0 to 255, so no typed value
    // can be mistaken for it.
    int zoom = 100, sheet = 0, firstSheet = 0, lastSheet = -1;
    bool print = false;
    bool formatted = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            // Flushing here lets a failed write, such as to a full disk, reach the exit status.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (arg == "--version") {
            std::puts("xlsview (Excel Vistrel) 1.0");
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        if (arg == "--print") {
            print = true;
            continue;
        }
        if (arg == "--printer" || arg == "--sheets") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "xlsview: %s needs a value\n", argv[i]);
                return 2;
            }
            const std::string_view value = argv[++i];
            if (arg == "--printer" ? value.empty() : !parseSheets(value, firstSheet, lastSheet)) {
                // arg still views the option's own null-terminated string, so data() suits %s;
                // argv[i] is by now the value.
                std::fprintf(stderr, "xlsview: bad value for %s: %s\n", arg.data(), argv[i]);
                return 2;
            }
            if (arg == "--printer") printerName = value;
            continue;
        }
        if (arg == "--formatted") {
            formatted = true;
            continue;
        }
        if (arg == "--zoom" || arg == "--sheet") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "xlsview: %s needs a value\n", argv[i]);
                return 2;
            }
            const bool isZoom = arg == "--zoom";
            // Both variables are int, so the conditional yields the variable itself and parseInt
            // writes straight into zoom or sheet.
            if (!parseInt(argv[++i], isZoom ? 20 : 0, isZoom ? 600 : 255, isZoom ? zoom : sheet)) {
                std::fprintf(stderr, "xlsview: bad value for %s: %s\n", arg.data(), argv[i]);
                return 2;
            }
            continue;
        }
        if (arg == "--") {
            // After "--" a name may begin with a dash, as in "-- -a.xls". If a book is already set
            // nothing is taken here, and the next test refuses whatever follows.
            if (i + 1 < argc && book.empty()) book = argv[++i];
            if (i + 1 < argc) {
                std::fprintf(stderr, "xlsview: one workbook only\n%s", kUsage);
                return 2;
            }
            break;
        }
        // A lone "-" is not an option and falls through as the workbook name.
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "xlsview: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
        if (!book.empty()) {
            std::fprintf(stderr, "xlsview: one workbook only\n%s", kUsage);
            return 2;
        }
        book = argv[i];
    }
    if (book.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (print) return printBook(book, printerName, firstSheet, lastSheet);
    if (!printerName.empty() || lastSheet != -1) {
        std::fputs("xlsview: --printer and --sheets go with --print\n", stderr);
        return 2;
    }
    // Unlike gtk_init, this returns false when no display can be opened instead of ending the
    // program. It comes after the printing branch, so printing needs no display.
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("xlsview: no display to open a window on\n", stderr);
        return 1;
    }

    using viewer::window::PreViewWindow;
    using viewer::window::ViewerHost;
    PreViewWindow window(nullptr, nullptr, 100, true, 0, 0, -1, -1);
    ViewerHost& host = window.host();
    // A book that cannot be read is reported on standard error, before any window shows.
    host.put_UrlName(book);
    if (!host.document().isOpen()) return 1;
    platform::setMessagePresenter(viewer::window::makeDialogPresenter());
    host.put_Formatted(formatted);
    host.put_Zoom(zoom);
    // Parsing allows up to 255, so a number beyond the book's real sheets is caught here. The
    // presenter set above is cleared before returning, while window still exists.
    if (!host.window().switchSheet(sheet)) {
        std::fprintf(stderr, "xlsview: %s has no sheet %d\n", book.c_str(), sheet);
        platform::setMessagePresenter(nullptr);
        return 1;
    }
    window.runModal();
    platform::setMessagePresenter(nullptr);
    return 0;
}
