// XlsVist: shows the workbook (a path or an address) named on the command
// line in the viewer's separate window and ends when the window is closed.
// The viewer is loaded by the core library's View functions.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/CodePage.h"
#include "tools/cli/ProgramSupport.h"
#include "xlsqrb2.h"

namespace {

// The text after the program name as one line: the arguments joined with
// single blanks, so that a quoted path with blanks arrives whole and quote
// characters that reach the program stay in the text.
std::string commandLineText(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: XlsVist [WORKBOOK]\n"
                    "Shows the workbook (a path or an http:// or file:// address) in a viewer\n"
                    "window of 600 x 400 pixels; without one, an empty viewer.\n"
                    "Everything after the program name is taken as the name, blanks included\n"
                    "(give a file called --help or --version as ./--help).\n");
        return cli::closeStdout("XlsVist") ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        cli::printVersion("XlsVist");
        return cli::closeStdout("XlsVist") ? 0 : 1;
    }
    // The command line is UTF-8 here; the viewer takes code page 932.
    const std::string name = platform::utf8ToCp932(commandLineText(argc, argv));
    ViewPutUrlName(nullptr, name.c_str());
    ViewPreView(nullptr, 0, 0, -1, -1);
    return 0;
}
