#pragma once
// What the command-line programs share: the version line, the reason a
// workbook cannot be read, standard input and output as files, and the check
// that everything written to standard output arrived.
#include <cstdio>
#include <string>

namespace cli {

// "NAME (XlsQrb2) 1.0.0" and the licence line, on standard output.
void printVersion(const char* program);

// Why the file at path is not a readable workbook, in plain words
// ("No such file or directory", "not a compound file", "encrypted", ...).
// Called after the library refused the file; the library's own message
// (UTF-8) is the answer when nothing more specific is found.
std::string whyUnreadable(const std::string& path, const std::string& libraryMessage);

// A temporary file (mode 0600, created exclusively) removed on destruction.
class TempCopy {
public:
    TempCopy() = default;
    ~TempCopy();
    TempCopy(const TempCopy&) = delete;
    TempCopy& operator=(const TempCopy&) = delete;
    // Makes an empty file with the given suffix; false (errno set) on failure.
    bool create(const char* suffix);
    // Makes the file and fills it from standard input; false on failure.
    bool fillFromStdin();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Copies the file to standard output; false (errno set) when it cannot be read or written.
bool copyToStdout(const std::string& path);

// Flushes and closes standard output. False, after "PROGRAM: cannot write
// standard output: REASON" on standard error, when anything written was lost.
bool closeStdout(const char* program);

}  // namespace cli
