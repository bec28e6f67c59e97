#pragma once
// The benchmarks' book: 65536 rows x 16 columns, every fourth column text
// from 1000 distinct strings, BIFF8. Written once per process by a child, so
// that the children that time reading inherit no memory of it.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "xlsqrb2.h"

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

}  // namespace bench
