#include "core/reader/MergedAreas.h"

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/reader/RecordReader.h"
#include "core/reader/WorkbookReader.h"
#include "core/records/Opcodes.h"

namespace xls {

int mergedAreas(Book& book, int sheet, std::vector<MergedRange>& out) {
    out.clear();
    if (int r = checkReadBook(book); r != kOk) return r;
    if (sheet < 0 || sheet >= book.sheetCount()) return kBadParameter;
    // BIFF5 has no merged cells.
    if (!book.isBiff8()) return kOk;
    const int64_t start = sheetStart(book, sheet);
    RecordReader in(*book.file);
    in.seek(start);
    while (in.header()) {
        if (in.opcode == op::EOF_) break;
        if (in.opcode == op::BOF) {
            if (in.at != start && !in.skipSubstream()) break;
            continue;
        }
        if (in.opcode != op::MERGEDCELLS) continue;
        if (!in.fetch()) break;
        const RecordData d = recordData(in);
        const size_t count = d.u16(0);
        for (size_t k = 0; k < count && d.has(2 + 8 * (k + 1)); ++k) {
            const size_t at = 2 + 8 * k;
            const MergedRange area{d.u16(at), d.u16(at + 2), d.u16(at + 4), d.u16(at + 6)};
            if (area.lastRow < area.firstRow || area.lastCol < area.firstCol) continue;
            if (area.lastRow >= book.rowLimit() || area.lastCol >= kColumnLimit) continue;
            if (area.firstRow == area.lastRow && area.firstCol == area.lastCol) continue;
            out.push_back(area);
        }
    }
    return kOk;
}

}  // namespace xls
