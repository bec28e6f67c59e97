// xlstmo: converts a CSV or fixed-length record file into a workbook, from the
// same option words that the converter's option string takes.
#include <getopt.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <utility>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "converter/JobRunner.h"
#include "converter/MessagePresenter.h"
#include "converter/PlainCsv.h"
#include "tools/cli/ProgramSupport.h"
#include "xlsqrb2.h"

namespace {

const char* const kUsage =
    "usage: xlstmo IFinput OFoutput.xls FFfields.fld CSV|DAT [EBCn] [E95] [NOMSG]\n"
    "       xlstmo --csv IN.csv OUT.xls [--encoding=utf-8|cp932] [--sheet=NAME] [--biff5]\n"
    "\n"
    "The second form turns a plain CSV file (quoted fields with doubled quotes,\n"
    "line breaks inside quotes; UTF-8 unless --encoding=cp932) into a workbook of\n"
    "one sheet, numbers recognised, without a field definition file. The sheet is\n"
    "named after the input file unless --sheet names it; --biff5 writes an Excel 95\n"
    "workbook. IN.csv \"-\" reads standard input, OUT.xls \"-\" writes standard\n"
    "output. Exit status 0 done, 1 failed, 2 usage error.\n"
    "\n"
    "The first form:\n"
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
    "share/xlstmo2 of the installation.\n"
    "\n"
    "  -h, --help     this help\n"
    "  -V, --version  the version\n";

// The status 2 lies outside the result codes of a job, which are 0, 10 and 100 upward, so a script
// can tell the two apart. The message stays empty when getopt_long has already printed one.
int usageError(const std::string& message = {}) {
    if (!message.empty()) std::fprintf(stderr, "xlstmo: %s\n", message.c_str());
    std::fputs("Try 'xlstmo --help' for more information.\n", stderr);
    return 2;
}

// xlstmo --csv IN OUT: 0 done, 1 failed.
int convertCsv(const std::string& input, const std::string& output, tmo::PlainCsvJob job) {
    // The job is a copy, so its paths can be pointed at temporary files while input and output
    // keep what the user typed.
    cli::TempCopy in, out;
    job.input = input;
    job.output = output;
    if (input == "-") {
        if (!in.fillFromStdin()) {
            std::fprintf(stderr, "xlstmo: cannot read standard input: %s\n", std::strerror(errno));
            return 1;
        }
        job.input = in.path();
        // Otherwise the sheet would be named after the temporary file.
        if (job.sheetName.empty()) job.sheetName = "Sheet1";
    }
    if (output == "-") {
        if (!out.create(".xls")) {
            std::fprintf(stderr, "xlstmo: cannot make a temporary file: %s\n", std::strerror(errno));
            return 1;
        }
        job.output = out.path();
    }
    // Texts go to the library in UTF-8: a BIFF8 book keeps every character.
    XE_SetTextEncoding(65001);
    tmo::PlainCsvOutcome result = tmo::convertPlainCsv(job);
    if (!result.ok) {
        // The names in the message are the user's, not the temporary files'.
        std::string message = result.message;
        // Messages begin with the path concerned, so only a match at the very start is replaced: a
        // temporary path followed by ": cannot be read" becomes "standard input: cannot be read".
        for (const auto& [temp, shown] : {std::pair{job.input, input == "-" ? std::string("standard input") : input},
                                          std::pair{job.output, output == "-" ? std::string("standard output") : output}})
            if (message.rfind(temp, 0) == 0) message = shown + message.substr(temp.size());
        std::fprintf(stderr, "xlstmo: %s\n", message.c_str());
        return 1;
    }
    // Lost characters give a warning only; the workbook is complete and the status stays 0.
    if (result.lossyTexts > 0)
        std::fprintf(stderr, "xlstmo: warning: %d text(s) hold characters that code page 932 lacks; they read \"?\"\n",
                     result.lossyTexts);
    // The workbook is built in a file first and copied once it has closed successfully, so a
    // failed conversion sends nothing to standard output.
    if (output == "-") {
        if (!cli::copyToStdout(job.output)) {
            std::fprintf(stderr, "xlstmo: cannot write standard output: %s\n", std::strerror(errno));
            return 1;
        }
        if (!cli::closeStdout("xlstmo")) return 1;
    }
    return 0;
}

// A progress line for inputs that take a while, only on a terminal.
class TerminalProgress final : public tmo::ProgressObserver {
public:
    // Rewrites a single line on standard error. Short jobs show nothing, because the first line
    // waits for half a second and later ones keep a tenth of a second apart.
    void progress(int rows, unsigned long long bytesRead, unsigned long long total, bool done) override {
        using namespace std::chrono;
        const auto now = steady_clock::now();
        if (done) {
            // Returns to the start of the line and erases it, so that the closing message does not
            // land behind the last count. If nothing was shown, no control codes are sent.
            if (shown_) std::fputs("\r\033[K", stderr);
            return;
        }
        if (now - start_ < milliseconds(500) || now - last_ < milliseconds(100)) return;
        last_ = now;
        shown_ = true;
        // An unknown total of 0 leaves out the percentage, which also avoids dividing by zero.
        // Otherwise 250 of 1000 bytes gives 25.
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

// Options are read first, then the remaining words choose between the plain CSV form and the
// option-word form. Usage errors end with 2 before any file is touched.
int main(int argc, char** argv) {
    // Values from 256 up cannot collide with the character codes that getopt_long returns for
    // short options such as 'h'.
    enum { kCsv = 256, kEncoding, kSheet, kBiff5 };
    static const option kOptions[] = {{"csv", no_argument, nullptr, kCsv},
                                      {"encoding", required_argument, nullptr, kEncoding},
                                      {"sheet", required_argument, nullptr, kSheet},
                                      {"biff5", no_argument, nullptr, kBiff5},
                                      {"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, 'V'},
                                      {nullptr, 0, nullptr, 0}};
    // csvOption remembers that an option of the --csv form was given. It is checked after the loop
    // because --csv may come later on the command line.
    bool csv = false, csvOption = false;
    tmo::PlainCsvJob job;
    for (int c; (c = getopt_long(argc, argv, "hV", kOptions, nullptr)) != -1;) {
        switch (c) {
        case kCsv: csv = true; break;
        case kEncoding: {
            std::string e = optarg;
            // The cast matters because tolower is undefined for negative values, which a plain
            // char above 0x7F can have.
            for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (e == "utf-8" || e == "utf8") job.cp932 = false;
            else if (e == "cp932" || e == "shift-jis" || e == "sjis") job.cp932 = true;
            else return usageError(std::string("unknown encoding \"") + optarg + "\" (utf-8 or cp932)");
            csvOption = true;
            break;
        }
        case kSheet:
            // Checking the name here turns a bad one into a usage error before the input is read.
            if (const std::string problem = tmo::sheetNameProblem(optarg); !problem.empty())
                return usageError(std::string("--sheet \"") + optarg + "\": " + problem);
            job.sheetName = optarg;
            csvOption = true;
            break;
        case kBiff5: job.biff8 = false; csvOption = true; break;
        case 'h':
            std::fputs(kUsage, stdout);
            // Help that could not be written counts as a failure, so the status reflects the
            // closing of standard output.
            return cli::closeStdout("xlstmo") ? 0 : 1;
        case 'V':
            cli::printVersion("xlstmo");
            return cli::closeStdout("xlstmo") ? 0 : 1;
        default:  // getopt_long has named the option
            return usageError();
        }
    }
    // getopt_long moves the words that are not options to the end, so they start at optind even if
    // options stood between them.
    std::vector<std::string> words(argv + optind, argv + argc);
    if (csv) {
        if (words.size() != 2) return usageError("--csv takes an input file and a workbook: xlstmo --csv IN.csv OUT.xls");
        return convertCsv(words[0], words[1], job);
    }
    if (csvOption) return usageError("--encoding, --sheet and --biff5 go with --csv");
    if (words.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    TerminalProgress progress;
    // Output that goes to a file or a pipe stays free of progress lines and control codes.
    if (::isatty(STDERR_FILENO)) tmo::setProgressObserver(&progress);
    const int result = tmo::runJob(words);
    // The observer is a local object and is not owned, so it is taken out before main returns.
    tmo::setProgressObserver(nullptr);
    // The listed result codes reach 146 at most and so fit into the eight bits of an exit status.
    return result;
}
