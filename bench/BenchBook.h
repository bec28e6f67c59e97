#pragma once
// The benchmarks' book: 65536 rows x 16 columns, every fourth column text
// from 1000 distinct strings, BIFF8. Written once per process by a child, so
// that the children that time reading inherit no memory of it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "xlsqrb2.h"

extern char** environ;

namespace bench {

constexpr int kRows = 65536;
constexpr int kCols = 16;

inline int writeBook(const std::string& path) {
    const int h = XM_Create97(path.c_str(), 1);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            if (c % 4 == 0)
                XM_WriteStr(h, 0, c, r, ("text " + std::to_string((r * 7 + c) % 1000)).c_str());
            else
                XM_WriteDouble(h, 0, c, r, r * 0.5 + c);
        }
    return XM_Close(h) == 0 ? 0 : 1;
}

// The book's path, "/tmp/<prefix>-<pid>.xls", written on the first call.
inline const std::string& bookPath(const char* prefix) {
    static const std::string path = [prefix] {
        std::string p = "/tmp/" + std::string(prefix) + "-" + std::to_string(getpid()) + ".xls";
        const pid_t pid = fork();
        if (pid == 0) _exit(writeBook(p));
        int status = 0;
        waitpid(pid, &status, 0);
        return p;
    }();
    return path;
}

// Runs a program (no shell) with its standard output thrown away; its exit
// status, 1 when it could not run.
inline int runQuietly(std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace bench
