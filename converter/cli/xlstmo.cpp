// xlstmo: converts a CSV or fixed-length record file into a workbook, from the
// same option words that the converter's option string takes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "converter/JobRunner.h"
#include "converter/MessagePresenter.h"

namespace {

const char* const kUsage =
    "usage: xlstmo IFinput OFoutput.xls FFfields.fld CSV|DAT [EBCn] [E95] [NOMSG]\n"
    "\n"
    "Converts a CSV file or a file of fixed-length records, described by a field\n"
    "definition file, into a new workbook. Each argument is one option word:\n"
    "  IFname   the input file (CSV text or fixed-length records)\n"
    "  OFname   the workbook to create\n"
    "  FFname   the field definition file\n"
    "  CSV      the input is comma-separated text\n"
    "  DAT      the input is fixed-length records\n"
    "  EBCn     the records are EBCDIC; n is the kanji code (0 none, 1 NEC internal,\n"
    "           2 JIPS(E), 3 IBM, 4 JEF9, 5 JEF12, 6 KEIS, 7 MELCOM, 8 HAYAC,\n"
    "           9 JIS C6226, 10 JIS with counted kanji)\n"
    "  E95      write an Excel 95 (BIFF5) workbook instead of Excel 97 (BIFF8)\n"
    "  NOMSG    do not print the closing message\n"
    "Keywords may be written in any case; names keep theirs. A name with blanks\n"
    "is one argument (quote it for the shell).\n"
    "\n"
    "The exit status is the result code: 0 done, 10 stopped at the sheet's last\n"
    "row, 100 and above an error (the closing message names it). 2 for a usage\n"
    "error. The code table for EBC3 is looked for in $XLSTMO2_DATADIR, else in\n"
    "share/xlstmo2 of the installation.\n";

// A progress line for inputs that take a while, only on a terminal.
class TerminalProgress final : public tmo::ProgressObserver {
public:
    void progress(int rows, unsigned long long bytesRead, unsigned long long total, bool done) override {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        if (done) {
            if (shown_) std::fputs("\r\033[K", stderr);
            return;
        }
        if (now - start_ < milliseconds(500) || now - last_ < milliseconds(100)) return;
        last_ = now;
        shown_ = true;
        if (total > 0)
            std::fprintf(stderr, "\rxlstmo: %d rows, %llu%%", rows, bytesRead * 100 / total);
        else
            std::fprintf(stderr, "\rxlstmo: %d rows", rows);
        std::fflush(stderr);
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_{};
    bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "xlstmo: unknown option %s\n\n%s", argv[i], kUsage);
            return 2;
        }
        words.emplace_back(argv[i]);
    }
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    TerminalProgress progress;
    if (::isatty(STDERR_FILENO)) tmo::setProgressObserver(&progress);
    const int result = tmo::runJob(words);
    tmo::setProgressObserver(nullptr);
    return result;
}
