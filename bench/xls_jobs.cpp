// The jobs the peer comparison times, one per process:
//   xls_jobs write PATH [SHEETS] [columns|rk] the bench book (65536 x 16 a sheet), row by row,
//                                            column by column, or row by row with numbers
//                                            as RK records
//   xls_jobs read PATH                       every cell of every sheet through the iterator
//   xls_jobs change PATH                     opens the book for change, writes one cell, closes
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "xlsqrb2.h"

namespace {

constexpr int kRows = 65536;
constexpr int kCols = 16;

// The same cells as the write benchmark's book, on every sheet.
int write(const char* path, int sheets, bool byColumn) {
    const int h = XM_Create97(path, sheets);
    if (h < 0) return 1;
    // The 1000 texts made once, as the xlwt script does, so that only the
    // writing is timed.
    std::vector<std::string> texts;
    for (int i = 0; i < 1000; ++i) texts.push_back("text " + std::to_string(i));
    auto cell = [&](int s, int r, int c) {
        if (c % 4 == 0) {
            XM_WriteStr(h, s, c, r, texts[(r * 7 + c) % 1000].c_str());
        } else {
            XM_WriteDouble(h, s, c, r, r * 0.5 + c);
        }
    };
    for (int s = 0; s < sheets; ++s) {
        if (byColumn) {
            for (int c = 0; c < kCols; ++c)
                for (int r = 0; r < kRows; ++r) cell(s, r, c);
        } else {
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c) cell(s, r, c);
        }
    }
    return XM_Close(h) == 0 ? 0 : 1;
}

int read(const char* path) {
    const int h = XM_ReadOpen(path);
    if (h < 0) return 1;
    long cells = 0;
    double sum = 0;
    char text[256];
    for (int s = 0;; ++s) {
        char name[64];
        if (XM_GetSheetName(h, s, name, sizeof name) != 0) break;
        int col = 0, row = 0, xf = 0, kind = 0, integer = 0;
        double number = 0;
        for (int at = XM_GetReadBin(h, s, &col, &row, &xf, text, sizeof text, &kind, &number, &integer, 0); at > 0;
             at = XM_GetReadBin(h, s, &col, &row, &xf, text, sizeof text, &kind, &number, &integer, at)) {
            ++cells;
            if (kind == 2) sum += number;
        }
    }
    XM_ReadClose(h);
    std::printf("%ld cells, sum %.1f\n", cells, sum);
    return 0;
}

int change(const char* path) {
    const int h = XM_Open(path, nullptr);
    if (h < 0) return 1;
    XM_WriteDouble(h, 0, 1, 1, 42.0);
    return XM_OpenClose(h, 1) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && !std::strcmp(argv[1], "write")) {
        const char* how = argc > 4 ? argv[4] : "";
        if (!std::strcmp(how, "rk") && XE_SetWriteOption(XE_WRITE_RK, 1) != 0) return 1;
        return write(argv[2], argc > 3 ? std::stoi(argv[3]) : 1, !std::strcmp(how, "columns"));
    }
    if (argc == 3 && !std::strcmp(argv[1], "read")) return read(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "change")) return change(argv[2]);
    std::fprintf(stderr, "usage: xls_jobs write PATH [SHEETS] [columns|rk] | read PATH | change PATH\n");
    return 2;
}
