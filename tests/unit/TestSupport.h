#pragma once
// Shared helpers of the tests: a scratch folder, running the oracle programs.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/Book.h"

namespace testing_support {

// A fresh folder removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// A new book in a scratch folder, released at the end of the test.
class TempBook {
public:
    explicit TempBook(int version, int sheets = 2);
    ~TempBook();
    TempBook(const TempBook&) = delete;
    TempBook& operator=(const TempBook&) = delete;

    int handle() const { return handle_; }
    xls::Book& book();
    xls::Sheet& sheet(int i = 0);
    void close();

private:
    TempDir dir_;
    int handle_ = -1;
};

// Tests that create books as they go: each one is cancelled when the test ends.
class BooksTest : public ::testing::Test {
protected:
    // A new book of the version (95 or 97) with one sheet; its handle.
    int create(int version);
    xls::Book& book(int h);
    void TearDown() override;

private:
    TempDir dir_;
    std::vector<int> handles_;
    int made_ = 0;
};

struct RunResult {
    int status = -1;  // exit status, -1 when it could not run
    std::string out;  // standard output
    std::string err;  // standard error
};
// Runs a program without a shell and waits for it.
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

bool haveProgram(const std::string& name);
// The Debian Python that has the oracle modules (xlrd, olefile).
std::string python();
std::string oracleScript(const std::string& name);
std::string fixture(const std::string& name);

// Code page 932 bytes of a UTF-8 text.
std::string sjis(const std::string& utf8);
// The storages and streams of a compound file as olefile lists them (tests/oracle/ole_info.py), a line each.
std::vector<std::string> oleListing(const std::string& path);
// The inputs kept in tests/fixtures/fuzz, by file name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> fuzzInputs();

// The two file versions tests write books in.
struct BookVersion {
    const char* name;
    int (*create)(const char*, int);
};
extern const BookVersion kBookVersions[2];

}  // namespace testing_support

#include <map>
#include <nlohmann/json.hpp>

namespace testing_support {

using Table = std::vector<std::vector<std::string>>;

// What xlrd reads (see tests/oracle/xlrd_dump.py); compact leaves out the looks.
nlohmann::json readWithXlrd(const std::string& path, bool compact = true);
// Every sheet as gnumeric's ssconvert exports it to CSV, in sheet order.
std::vector<Table> readWithGnumeric(const std::string& path, const std::vector<std::string>& env = {});
// The sheet settings gnumeric reads (see tests/oracle/gnumeric_settings.py).
nlohmann::json readSettingsWithGnumeric(const std::string& path);
// Every sheet as LibreOffice exports it to CSV, by sheet name.
std::map<std::string, Table> readWithLibreOffice(const std::string& path);
Table parseCsv(const std::string& text);

}  // namespace testing_support

namespace testing_support {

// Every sheet as gnumeric exports it to CSV after recalculating the whole book.
std::vector<Table> readWithGnumericRecalculated(const std::string& path);
// Saves a copy in the format its name asks for (.gnumeric, .xlsx); false when that failed.
bool convertWithGnumeric(const std::string& path, const std::string& outPath);
// LibreOffice is slow to start: these convert several books in one run.
// format as for --convert-to ("xlsx"); the copies go to outDir.
bool convertWithLibreOffice(const std::vector<std::string>& paths, const std::string& format, const std::string& outDir);
// Every sheet of every book as CSV, by the book's file stem, then by sheet name.
std::map<std::string, std::map<std::string, Table>> readManyWithLibreOffice(const std::vector<std::string>& paths);
// The formulas of an .xlsx or .gnumeric file (see tests/oracle/formula_text.py).
nlohmann::json readFormulas(const std::string& path);

}  // namespace testing_support
