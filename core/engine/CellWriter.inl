#pragma once
#include <type_traits>

#include "core/engine/BookTable.h"
#include "core/engine/Errors.h"
#include "core/styles/AttrTable.h"

namespace xls {

template <typename MakeRecord>
int insertCell(int handle, int sheetIndex, int col, int row, int xf, uint16_t opcode, MakeRecord&& makeRecord) {
    const bool exact = xf < 0;
    if (exact) xf = -xf;
    Book* book = nullptr;
    if (int rc = BookTable::instance().checkCell(handle, sheetIndex, col, row, book); rc != kOk) return rc;
    if (book->readOnly) return kWrongMode;
    Sheet& sheet = book->sheets[sheetIndex];

    sheet.nextCol = col + 1;
    sheet.nextRow = row;
    if (sheet.nextCol >= kColumnLimit) {
        sheet.nextCol = 0;
        sheet.nextRow = row + 1;
    }
    int resolved = resolveCellXf(*book, sheet, col, row, xf, !exact);
    if (resolved < 0) return resolved;
    auto record = makeRecord(resolved);
    if constexpr (std::is_same_v<decltype(record), CellWithTrailer>)
        sheet.cells.insert(opcode, record.length, record.payload.data(), record.payload.size(), row, col, col);
    else
        sheet.cells.insert(opcode, static_cast<uint16_t>(record.size()), record.data(), record.size(), row, col, col);
    return kOk;
}

}  // namespace xls
