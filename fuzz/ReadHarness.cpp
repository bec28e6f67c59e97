// Feeds arbitrary bytes to the reader: as the workbook stream of a well-formed
// compound file (first input byte even) or as the whole file (odd), then asks
// every read query of every sheet and loads the file as a template. Nothing
// may crash, hang or read outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/ReadHarness.h"
#include "platform/CompoundStorage.h"
#include "xlsqrb2.h"

namespace {

std::string scratchPath() {
    static const std::string path = "/tmp/xls-fuzz-" + std::to_string(getpid()) + ".xls";
    return path;
}

}  // namespace

bool writeHarnessInput(const std::string& path, const uint8_t* data, size_t size) {
    if (size == 0) return false;
    const bool wholeFile = data[0] & 1;
    const char* stream = (data[0] & 2) ? "Book" : "Workbook";
    ++data;
    --size;
    if (wholeFile) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        return true;
    }
    auto writer = platform::CompoundWriter::create(path, platform::classIdFromText(
        "{00020820-0000-0000-C000-000000000046}"), stream);
    if (!writer) return false;
    writer->stream().writeAt(0, data, size);
    return writer->commit();
}

namespace {

void askEverything(int book) {
    char text[300];
    for (int sheet = 0; sheet < 8; ++sheet) {
        if (XM_GetSheetName(book, sheet, text, sizeof text) < 0 && sheet > 0) break;
        int cols = 0, rows = 0;
        XM_GetMaxData(book, sheet, &cols, &rows);
        int lastCol = 0, inOrder = 0;
        XE_GetValueExtent(book, sheet, &lastCol, &inOrder);
        int col = 0, row = 0, xf = 0, kind = 0, integer = 0;
        double number = 0;
        int position = 0;
        for (int step = 0; step < 2000; ++step) {
            position = XM_GetReadBin(book, sheet, &col, &row, &xf, text, sizeof text, &kind, &number, &integer, position);
            if (position <= 0) break;
            short attr[25];
            XM_GetAttr(book, xf, attr);
            int valueKind = 0;
            double value = 0;
            XM_Read(book, sheet, col, row, &valueKind, &value, text, sizeof text);
        }
        for (int c = 0; c < 4; ++c) XM_GetColWidth(book, sheet, c * 60);
        for (int r = 0; r < 4; ++r) XM_GetRowHeight(book, sheet, r * 1000);
        // The row blocks of some rows, and the cells from where they start.
        for (const int r : {0, rows / 2, rows - 1, 65535}) {
            int first = 0, limit = 0;
            int at = XE_GetRowBlock(book, sheet, r, &first, &limit);
            for (int step = 0; at > 0 && step < 50; ++step)
                at = XM_GetReadBin(book, sheet, &col, &row, &xf, text, sizeof text, &kind, &number, &integer, at);
        }
        int paper = 0, scale = 0, options = 0, margins[4] = {};
        XM_GetPageMode(book, sheet, &paper, &scale, &options, margins);
    }
    int xfs = 0, formats = 0, fonts = 0;
    XM_GetAttrCnt(book, &xfs, &formats, &fonts);
    for (int i = 0; i < 40; ++i) {
        double points = 0;
        int color = 0, style = 0, underline = 0;
        XM_GetFont(book, i, text, sizeof text, &points, &color, &style, &underline);
        XM_GetFormat(book, i * 5, text, sizeof text);
    }
    XM_GetVersion(book);
}

}  // namespace

void runReadHarness(const uint8_t* data, size_t size) {
    const std::string path = scratchPath();
    if (writeHarnessInput(path, data, size)) {
        int book = XM_ReadOpen(path.c_str());
        if (book >= 0) {
            askEverything(book);
            XM_ReadClose(book);
        }
        // The same bytes as a template: loaded into a new book, then dropped.
        const std::string copy = path + ".new.xls";
        int made = XM_CreateT(copy.c_str(), path.c_str());
        if (made >= 0) XM_Cancel(made);
        std::remove(copy.c_str());
    }
    std::remove(path.c_str());
}
