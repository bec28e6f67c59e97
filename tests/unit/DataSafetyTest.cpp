// No call may destroy a user's file: the same file under two names, books
// ended without saving, read-only files, a full disk, and a writer killed at
// any moment of an in-place change.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "platform/TempFiles.h"
#include "xlsqrb2.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void putBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string book(const std::string& path, const char* text) {
    const int h = XM_Create97(path.c_str(), 1);
    EXPECT_GE(h, 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 0, 0, text), 0);
    EXPECT_EQ(XM_Close(h), 0);
    return fileBytes(path);
}

// The text of a cell of a file's first sheet, "<unreadable>" when the file
// cannot be read as a workbook.
std::string cellText(const std::string& path, int col, int row) {
    const int r = XM_ReadOpen(path.c_str());
    if (r < 0) return "<unreadable>";
    int kind = -1;
    double value = 0;
    char text[256] = {};
    const bool found = XM_Read(r, 0, col, row, &kind, &value, text, sizeof text) == 0;
    XM_ReadClose(r);
    return found ? text : "<none>";
}

size_t tempFileCount(const TempDir& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir.dir()))
        if (e.path().filename().string().starts_with("$$$XLS")) ++n;
    return n;
}

bool noBookOpen() {
    for (int slot = 0; slot < xls::BookTable::kSlots; ++slot)
        if (xls::BookTable::instance().find(slot)) return false;
    return true;
}

// Runs body in a child process whose files cannot grow beyond limit bytes,
// as on a full disk; the child's exit status.
int withFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class After { Unchanged, Changed, Absent };

struct Files {
    std::string f;        // an existing book: "kept" at A1
    std::string g;        // another existing book: "other" at A1
    std::string missing;  // no file
    std::string readOnly; // a book without write permission
};

struct Case {
    const char* name;
    std::function<int(const Files&)> call;
    int expected;                  // what the last call returns
    After f = After::Unchanged;    // the state of f afterwards
    After g = After::Unchanged;    // of g
    After missing = After::Absent; // of the missing name
};

// Writes "new" at B2 of a book and ends it with end.
int changeAndEnd(int h, const std::function<int(int)>& end) {
    if (h < 0) return h;
    XM_WriteStr(h, 0, 1, 1, "new");
    return end(h);
}

int openClose(int h, int write) { return changeAndEnd(h, [&](int x) { return XM_OpenClose(x, write); }); }

}  // namespace

TEST(DataSafety, NoCallLosesAFileOrReportsWhatItDidNotDo) {
    const std::vector<Case> cases = {
        // One file under two names is the in-place case, never a truncation.
        {"XM_Open(f, f) discarded", [](const Files& p) { return openClose(XM_Open(p.f.c_str(), p.f.c_str()), 0); }, 0},
        {"XM_Open(f, f) written", [](const Files& p) { return openClose(XM_Open(p.f.c_str(), p.f.c_str()), 1); }, 0,
         After::Changed},
        {"XM_Open(f, dir/./f) discarded",
         [](const Files& p) {
             const std::string dotted = (fs::path(p.f).parent_path() / "." / fs::path(p.f).filename()).string();
             return openClose(XM_Open(p.f.c_str(), dotted.c_str()), 0);
         },
         0},
        {"XM_Open(f, symbolic link to f) discarded",
         [](const Files& p) {
             const std::string link = p.f + ".link";
             fs::create_symlink(p.f, link);
             const int rc = openClose(XM_Open(p.f.c_str(), link.c_str()), 0);
             fs::remove(link);
             return rc;
         },
         0},
        {"XM_Open(f, hard link to f) written",
         [](const Files& p) {
             const std::string link = p.f + ".hard";
             fs::create_hard_link(p.f, link);
             const int rc = openClose(XM_Open(p.f.c_str(), link.c_str()), 1);
             fs::remove(link);
             return rc;
         },
         0, After::Changed},
        {"XM_CreateT(f, f) cancelled",
         [](const Files& p) { return changeAndEnd(XM_CreateT(p.f.c_str(), p.f.c_str()), XM_Cancel); }, 0},
        {"XM_CreateT(f, f) closed",
         [](const Files& p) { return changeAndEnd(XM_CreateT(p.f.c_str(), p.f.c_str()), XM_Close); }, 0,
         After::Changed},
        {"XlsOpenBook(f, f) closed without saving",
         [](const Files& p) {
             int id = 0;
             if (!XlsOpenBook(p.f.c_str(), p.f.c_str(), &id)) return -1;
             return XlsCloseBook(0) ? 0 : -1;
         },
         0},
        // Ending without saving leaves what was there before.
        {"XM_Open(f, g) discarded", [](const Files& p) { return openClose(XM_Open(p.f.c_str(), p.g.c_str()), 0); }, 0},
        {"XM_Open(f, g) written", [](const Files& p) { return openClose(XM_Open(p.f.c_str(), p.g.c_str()), 1); }, 0,
         After::Unchanged, After::Changed},
        {"XM_Open(f, missing) discarded",
         [](const Files& p) { return openClose(XM_Open(p.f.c_str(), p.missing.c_str()), 0); }, 0},
        {"XlsOpenBook(g, f) closed without saving",
         [](const Files& p) {
             int id = 0;
             if (!XlsOpenBook(p.g.c_str(), p.f.c_str(), &id)) return -1;
             return XlsCloseBook(0) ? 0 : -1;
         },
         0},
        {"XM_Create97(g) cancelled",
         [](const Files& p) { return changeAndEnd(XM_Create97(p.g.c_str(), 1), XM_Cancel); }, 0},
        {"XM_Create97(missing) cancelled",
         [](const Files& p) { return changeAndEnd(XM_Create97(p.missing.c_str(), 1), XM_Cancel); }, 0},
        // A book opened in place and ended by XM_Close is written, not dropped.
        {"XM_Open(f) in place, XM_Close",
         [](const Files& p) { return changeAndEnd(XM_Open(p.f.c_str(), nullptr), XM_Close); }, 0, After::Changed},
        {"XM_Open(f) in place, XM_Cancel",
         [](const Files& p) { return changeAndEnd(XM_Open(p.f.c_str(), nullptr), XM_Cancel); }, 0},
        {"XL_Open(f) in place, XL_Close",
         [](const Files& p) {
             if (XL_Open(p.f.c_str(), nullptr) != 0) return -1;
             XL_WriteStr(1, 1, "new");
             return XL_Close();
         },
         0, After::Changed},
        // A file without write permission is refused, in place too.
        {"XM_Open(read-only) in place", [](const Files& p) { return XM_Open(p.readOnly.c_str(), nullptr); }, -1},
        {"XM_Create97(read-only)", [](const Files& p) { return XM_Create97(p.readOnly.c_str(), 1); }, -1},
        {"XM_CreateT(read-only, f)", [](const Files& p) { return XM_CreateT(p.readOnly.c_str(), p.f.c_str()); }, -1},
        // INT_MIN names no attribute.
        {"XM_WriteStr2 with INT_MIN",
         [](const Files& p) {
             const int h = XM_Create97(p.missing.c_str(), 1);
             const int rc = XM_WriteStr2(h, 0, 0, 0, "x", INT_MIN);
             const int rd = XM_WriteDouble2(h, 0, 0, 0, 1.0, INT_MIN);
             XM_Cancel(h);
             return rc == rd ? rc : 1;
         },
         -33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Files p{dir.path("f.xls"), dir.path("g.xls"), dir.path("missing.xls"), dir.path("ro.xls")};
        const std::string f = book(p.f, "kept");
        const std::string g = book(p.g, "other");
        const std::string ro = book(p.readOnly, "locked");
        chmod(p.readOnly.c_str(), 0444);

        EXPECT_EQ(c.call(p), c.expected);

        auto check = [&](const std::string& path, After after, const std::string& before, const char* firstText) {
            SCOPED_TRACE(path);
            switch (after) {
            case After::Unchanged: EXPECT_TRUE(fileBytes(path) == before); break;
            case After::Absent: EXPECT_FALSE(fs::exists(path)); break;
            case After::Changed:
                EXPECT_EQ(cellText(path, 1, 1), "new");
                EXPECT_EQ(cellText(path, 0, 0), firstText);
                break;
            }
        };
        check(p.f, c.f, f, "kept");
        check(p.g, c.g, g, "kept");  // a book made from f
        check(p.missing, c.missing, "", "");
        EXPECT_TRUE(fileBytes(p.readOnly) == ro);
        EXPECT_EQ(tempFileCount(dir), 0u);
        EXPECT_TRUE(noBookOpen());
        XL_Cancel();
    }
}

TEST(DataSafety, KeepsTheOwnerGroupAndPermissionsOfAChangedFile) {
    TempDir dir;
    const std::string path = dir.path("f.xls");
    book(path, "kept");
    chmod(path.c_str(), 0640);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 12345, 23456), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_EQ(openClose(XM_Open(path.c_str(), nullptr), 1), 0);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took its place
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(cellText(path, 1, 1), "new");
}

TEST(DataSafety, AFullDiskIsAWriteFailureAndLeavesTheFile) {
    TempDir dir;
    const std::string path = dir.path("f.xls");
    const std::string before = book(path, "kept");
    // Enough cells that the new file cannot fit in the space left.
    auto fill = [](int h) {
        for (int row = 0; row < 3000; ++row) XM_WriteDouble(h, 0, 1, row, row + 0.5);
    };
    const rlim_t limit = static_cast<rlim_t>(before.size()) + 4096;
    EXPECT_EQ(withFileSizeLimit(limit,
                                [&] {
                                    const int h = XM_Open(path.c_str(), nullptr);
                                    if (h < 0) return 100;
                                    fill(h);
                                    return -XM_OpenClose(h, 1);
                                }),
              5);
    EXPECT_EQ(withFileSizeLimit(limit,
                                [&] {
                                    const int h = XM_Create97(path.c_str(), 1);
                                    if (h < 0) return 100;
                                    fill(h);
                                    return -XM_Close(h);
                                }),
              5);
    EXPECT_EQ(withFileSizeLimit(limit,
                                [&] {
                                    int id = 0;
                                    if (!XlsOpenBook(path.c_str(), nullptr, &id)) return 100;
                                    for (int row = 0; row < 3000; ++row) XM_WriteDouble(0, 0, 1, row, row + 0.5);
                                    int number = 0;
                                    const int ok = XlsCloseBook(1);
                                    XlsGetErrorNo(&number);
                                    return ok ? 0 : number;
                                }),
              5);
    EXPECT_TRUE(fileBytes(path) == before);
    EXPECT_EQ(tempFileCount(dir), 0u);
}

TEST(DataSafety, PlantedTemporaryNamesArePassedOver) {
    TempDir dir;
    // Every name of the next two seconds with the counter asked for.
    const uint32_t now = platform::tickMilliseconds();
    for (uint32_t tick = now; tick < now + 2000; ++tick) {
        char name[64];
        std::snprintf(name, sizeof name, "$$$XLS%u%02d.tmp", tick, 7);
        std::ofstream(dir.path(name)) << "planted";
    }
    const size_t planted = tempFileCount(dir);
    std::string blocked;
    platform::TempFile made = platform::createTempFile(7, dir.dir().string(), &blocked);
    ASSERT_TRUE(made.file) << blocked;
    const std::string name = fs::path(made.path).filename().string();
    EXPECT_TRUE(name.starts_with("$$$XLS") && name.ends_with(".tmp")) << name;
    EXPECT_EQ(fileBytes(made.path), "");
    EXPECT_EQ(tempFileCount(dir), planted + 1);
    // A name that cannot be made is named.
    platform::TempFile none = platform::createTempFile(7, dir.path("no such folder"), &blocked);
    EXPECT_FALSE(none.file);
    EXPECT_NE(blocked.find("no such folder/$$$XLS"), std::string::npos) << blocked;
}

// A writer killed at any moment of an in-place change leaves the old or the
// new complete book, and the next open removes what it left behind.
TEST(DataSafety, KilledInPlaceChangesLeaveTheOldOrTheNewBook) {
    TempDir dir;
    const std::string path = dir.path("f.xls");
    const std::string before = book(path, "kept");
    auto change = [&] {
        const int h = XM_Open(path.c_str(), nullptr);
        if (h < 0) _exit(1);
        for (int row = 0; row < 20000; ++row) XM_WriteDouble(h, 0, 2, row, row);
        XM_WriteStr(h, 0, 1, 1, "new");
        _exit(XM_OpenClose(h, 1) == 0 ? 0 : 2);
    };
    // How long one change takes, unkilled.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) change();
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(cellText(path, 1, 1), "new");

    constexpr int kPoints = 24;
    int oldSeen = 0, newSeen = 0;
    for (int point = 0; point < kPoints; ++point) {
        SCOPED_TRACE(point);
        putBytes(path, before);
        pid = fork();
        if (pid == 0) change();
        // Points spread over the change and a little past it; the last one
        // lets the change finish, however slow the machine is today.
        std::this_thread::sleep_for(whole * point / (kPoints - 4));
        if (point < kPoints - 1) kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        const std::string now = fileBytes(path);
        if (now == before) {
            ++oldSeen;
        } else {
            ++newSeen;
            EXPECT_EQ(cellText(path, 1, 1), "new");
            EXPECT_EQ(cellText(path, 0, 0), "kept");
        }
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
    // What killed writers left is removed by the next open of the file.
    putBytes(path, before);
    EXPECT_EQ(openClose(XM_Open(path.c_str(), nullptr), 0), 0);
    EXPECT_EQ(tempFileCount(dir), 0u);
    EXPECT_TRUE(fileBytes(path) == before);
}

// The compound-file library's complaints about damaged files stay out of the
// terminal, whatever log domain they come from.
TEST(DataSafety, DamagedCompoundFilesStayQuiet) {
    TempDir dir;
    const std::string good = book(dir.path("good.xls"), "kept");
    int reported = 0;
    for (size_t at : {size_t{0x30}, size_t{0x44}, size_t{0x4C}, size_t{0x200}, size_t{0x400}, good.size() - 0x80}) {
        SCOPED_TRACE(at);
        std::string damaged = good;
        for (size_t i = at; i < std::min(damaged.size(), at + 16); ++i) damaged[i] = static_cast<char>(0xEE ^ i);
        const std::string path = dir.path("damaged.xls");
        putBytes(path, damaged);
        const RunResult r = run({XLS_DUMP_PATH, path});
        EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("CRITICAL"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("libgsf"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("GLib"), std::string::npos) << r.err;
        // Asked for, the same complaints reach standard error through the diagnostics sink.
        const RunResult verbose = run({XLS_DUMP_PATH, "--verbose", path});
        EXPECT_EQ(verbose.status, r.status);
        reported += verbose.err.size() > r.err.size();
    }
    EXPECT_GT(reported, 0);
}
