/*
 * Gives tests scratch folders and books that clean up after themselves, and has outside programs
 * read the books under test. The programs go through run, which sends their output to files in a
 * TempDir and returns it with the exit status. The helpers on top build a command line and then
 * parse either JSON from standard output or the CSV files a converter left in a scratch folder. A
 * failed JSON script yields an object with the key "error", whereas a failed CSV export shows only
 * as missing sheets. Open books live in the shared BookTable and are cancelled by handle.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/api/BookTable.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

extern char** environ;

namespace testing_support {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    // The process id keeps test programs running side by side apart, and the atomic counter
    // separates folders within one process. Process ids are reused, so a folder left by an earlier
    // run is cleared first.
    dir_ = base / ("xlstest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The form with an error code is used because a destructor must not throw; a folder that
    // cannot be removed is simply left.
    std::filesystem::remove_all(dir_, ec);
}

// dir_ is declared before handle_ and so exists when the path is built here. On destruction the
// book is cancelled first, and the folder goes afterwards.
TempBook::TempBook(int version, int sheets)
    : handle_(xls::BookTable::instance().create(dir_.path("book.xls"), sheets, version)) {}
TempBook::~TempBook() { close(); }
// Valid only while the book is open: after close the handle is -1 and there is nothing to refer
// to.
xls::Book& TempBook::book() { return *xls::BookTable::instance().find(handle_); }
xls::Sheet& TempBook::sheet(int i) { return book().sheets[static_cast<size_t>(i)]; }
void TempBook::close() {
    if (handle_ >= 0) xls::BookTable::instance().cancel(handle_);
    // Resetting the handle makes a second call do nothing, so a test may close the book early and
    // leave the rest to the destructor.
    handle_ = -1;
}

int BooksTest::create(int version) {
    // The counter gives each book its own file, b0.xls, b1.xls and so on, so several can be open
    // in one test.
    int h = xls::BookTable::instance().create(dir_.path("b" + std::to_string(made_++) + ".xls"), 1, version);
    EXPECT_GE(h, 0);
    if (h >= 0) handles_.push_back(h);
    return h;
}
xls::Book& BooksTest::book(int h) { return *xls::BookTable::instance().find(h); }
void BooksTest::TearDown() {
    // googletest calls this before the fixture is destroyed, so the folder still exists while the
    // books are cancelled.
    for (int h : handles_) xls::BookTable::instance().cancel(h);
}

namespace {
// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
// Callers that need the difference must check for the file themselves.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

// argv must hold at least the program name. The arguments are passed on as they are, so spaces and
// quotes in paths need no escaping.
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    RunResult result;
    TempDir scratch;
    // With files in place of pipes, a program with a lot of output cannot block on a full pipe
    // while we wait for it to end.
    std::string outPath = scratch.path("out"), errPath = scratch.path("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that tries to read standard input gets end of file at once and does not hang the
    // test.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    for (const auto& e : env) envStrings.push_back(e);
    std::vector<char*> envp;
    // The pointers are taken only after the last string was added, because a growing vector moves
    // its strings and would leave earlier pointers dangling.
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    // The name is searched on PATH unless it contains a slash. If the start fails, the status
    // stays -1 and both outputs are empty.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A program ended by a signal has no exit status and is also reported as -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

// Looks in three fixed folders and not on PATH, so a program installed elsewhere counts as absent.
bool haveProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (::access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

std::string python() { return "/usr/bin/python3"; }
std::string oracleScript(const std::string& name) { return std::string(XLS_TEST_ORACLE_DIR) + "/" + name; }
std::string fixture(const std::string& name) { return std::string(XLS_TEST_FIXTURE_DIR) + "/" + name; }
std::string sjis(const std::string& utf8) { return platform::utf8ToCp932(utf8); }

std::vector<std::string> oleListing(const std::string& path) {
    RunResult r = run({python(), oracleScript("ole_info.py"), path});
    // A failure is recorded but does not stop the test; the lines printed so far are still
    // returned.
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> fuzzInputs() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
    // The order of a directory listing is unspecified, so the file name is kept with the bytes to
    // tell the inputs apart.
    for (const auto& entry : std::filesystem::directory_iterator(fixture("fuzz"))) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bin") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(entry.path().filename().string(),
                            std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return inputs;
}

const BookVersion kBookVersions[2] = {{"biff8", XM_Create97}, {"biff5", XM_Create}};

}  // namespace testing_support

namespace testing_support {

nlohmann::json readWithXlrd(const std::string& path, bool compact) {
    std::vector<std::string> argv = {python(), oracleScript("xlrd_dump.py"), path};
    if (compact) argv.push_back("--compact");
    RunResult r = run(argv);
    // The error text is handed back as JSON, so that a test which prints the result shows why the
    // script failed.
    if (r.status != 0) return nlohmann::json{{"error", r.err}};
    return nlohmann::json::parse(r.out);
}

// Quoted fields may contain commas and line breaks, and a doubled quote stands for one: "a
// ""b""",c gives the two fields a "b" and c. An empty line gives a row with one empty field.
Table parseCsv(const std::string& text) {
    Table rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            // A carriage return and line feed together are one line end; either of them alone also
            // ends the row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Adds a last row that has no line end. The flag any is needed for rows whose last field is
    // empty: a final "x," must still give x and an empty field, while text ending in a line break
    // gets no extra row.
    if (any || !field.empty()) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

std::vector<Table> readWithGnumeric(const std::string& path, const std::vector<std::string>& env) {
    TempDir out;
    // ssconvert writes one file per sheet and puts the sheet's number, from 0, in place of %n.
    RunResult r = run({"ssconvert", "-S", path, out.path("sheet.%n.csv")}, env);
    std::vector<Table> sheets;
    for (int n = 0;; ++n) {
        std::string text = slurp(out.path("sheet." + std::to_string(n) + ".csv"));
        // An empty sheet gives an empty file, which counts as a sheet; the first number without a
        // file ends the list.
        if (text.empty() && !std::filesystem::exists(out.path("sheet." + std::to_string(n) + ".csv"))) break;
        sheets.push_back(parseCsv(text));
    }
    (void)r;
    return sheets;
}

nlohmann::json readSettingsWithGnumeric(const std::string& path) {
    RunResult r = run({python(), oracleScript("gnumeric_settings.py"), path});
    if (r.status != 0) return nlohmann::json{{"error", r.err}};
    return nlohmann::json::parse(r.out);
}

std::map<std::string, Table> readWithLibreOffice(const std::string& path) {
    TempDir out;
    TempDir profile;
    // A profile of its own keeps this run independent of another LibreOffice that may be open. In
    // the filter options 44 is the comma, 34 the quote, 76 UTF-8, and the final -1 asks for every
    // sheet in a file of its own.
    RunResult r = run({"soffice", "-env:UserInstallation=file://" + profile.dir().string(), "--headless",
                       "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                       "--outdir", out.dir().string(), path});
    std::map<std::string, Table> sheets;
    // The exported files are named after book and sheet: book.xls with a sheet S gives book-S.csv,
    // and cutting off "book-" leaves the key S.
    std::string stem = std::filesystem::path(path).stem().string() + "-";
    for (const auto& e : std::filesystem::directory_iterator(out.dir())) {
        std::string name = e.path().stem().string();
        if (e.path().extension() != ".csv" || !name.starts_with(stem)) continue;
        sheets[name.substr(stem.size())] = parseCsv(slurp(e.path().string()));
    }
    (void)r;
    return sheets;
}

}  // namespace testing_support

namespace testing_support {

namespace {
const char* const kLibreOfficeCsv = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";
}  // namespace

std::vector<Table> readWithGnumericRecalculated(const std::string& path) {
    TempDir out;
    run({"ssconvert", "--recalc", "-S", path, out.path("sheet.%n.csv")});
    std::vector<Table> sheets;
    for (int n = 0;; ++n) {
        std::string name = out.path("sheet." + std::to_string(n) + ".csv");
        if (!std::filesystem::exists(name)) break;
        sheets.push_back(parseCsv(slurp(name)));
    }
    return sheets;
}

bool convertWithGnumeric(const std::string& path, const std::string& outPath) {
    // The exit status alone is not relied on: the copy must also be there.
    return run({"ssconvert", path, outPath}).status == 0 && std::filesystem::exists(outPath);
}

bool convertWithLibreOffice(const std::vector<std::string>& paths, const std::string& format, const std::string& outDir) {
    TempDir profile;
    std::vector<std::string> argv = {"soffice", "-env:UserInstallation=file://" + profile.dir().string(), "--headless",
                                     "--convert-to", format, "--outdir", outDir};
    argv.insert(argv.end(), paths.begin(), paths.end());
    // True says only that the program ended with status 0, not that each book has its copy.
    return run(argv).status == 0;
}

std::map<std::string, std::map<std::string, Table>> readManyWithLibreOffice(const std::vector<std::string>& paths) {
    TempDir out;
    convertWithLibreOffice(paths, kLibreOfficeCsv, out.dir().string());
    std::map<std::string, std::map<std::string, Table>> books;
    for (const auto& path : paths) {
        std::string stem = std::filesystem::path(path).stem().string() + "-";
        // Creates the entry even if no sheet is found, so a book that failed to convert appears
        // with an empty map. The stems must differ, as they name both the exported files and the
        // entries.
        auto& sheets = books[std::filesystem::path(path).stem().string()];
        for (const auto& e : std::filesystem::directory_iterator(out.dir())) {
            std::string name = e.path().stem().string();
            if (e.path().extension() != ".csv" || !name.starts_with(stem)) continue;
            sheets[name.substr(stem.size())] = parseCsv(slurp(e.path().string()));
        }
    }
    return books;
}

nlohmann::json readFormulas(const std::string& path) {
    RunResult r = run({python(), oracleScript("formula_text.py"), path});
    if (r.status != 0) return nlohmann::json{{"error", r.err}};
    return nlohmann::json::parse(r.out);
}

}  // namespace testing_support
