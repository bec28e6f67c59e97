#pragma once
#include <limits>
#include <type_traits>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/styles/AttrTable.h"

namespace xls {

inline int locateCell(Book& book, int sheetIndex, int col, int row, CellPosition& at) {
    if (int rc = selectCell(book, sheetIndex, col, row); rc != kOk) return rc;
    if (book.readOnly) return kWrongMode;
    at = {&book, &book.sheets[static_cast<size_t>(sheetIndex)], col, row};
    return kOk;
}

template <typename MakeRecord>
int insertCellAt(const CellPosition& at, int xf, uint16_t opcode, MakeRecord&& makeRecord) {
    // The one negative number without a positive twin names no attribute.
    if (xf == std::numeric_limits<int>::min()) return kBadAttribute;
    const bool exact = xf < 0;
    if (exact) xf = -xf;
    Sheet& sheet = *at.sheet;
    Book& book = *at.book;
    if (const auto index = static_cast<int32_t>(at.sheet - book.sheets.data()); index != book.cellSheet) {
        // The sheet filled before gives back the memory it has not used.
        if (book.cellSheet >= 0 && book.cellSheet < book.sheetCount())
            book.sheets[static_cast<size_t>(book.cellSheet)].cells.releaseSpare();
        book.cellSheet = index;
    }
    sheet.nextCol = at.col + 1;
    sheet.nextRow = at.row;
    if (sheet.nextCol >= kColumnLimit) {
        sheet.nextCol = 0;
        sheet.nextRow = at.row + 1;
    }
    // A cell after every cell written so far, the common case, or after
    // every cell of its row (a sheet filled column by column), has no old
    // look to merge with: its look is the one asked for, or else its row's
    // or column's.
    int resolved;
    if (const int key = at.col + at.row * kColumnLimit;
        sheet.rowFormats.empty() && (key > sheet.maxKey || sheet.cells.endsBefore(at.row, at.col))) {
        if (xf == kDefaultCellXf) {
            const records::ColInfo* column = sheet.colInfoOf(at.col);
            xf = column ? column->xf : kDefaultCellXf;
        }
        resolved = xf;
        sheet.maxKey = std::max(sheet.maxKey, key);
        sheet.minKey = std::min(sheet.minKey, key);
    } else {
        resolved = resolveCellXf(*at.book, sheet, at.col, at.row, xf, !exact);
    }
    if (resolved < 0) return resolved;
    auto record = makeRecord(resolved);
    if constexpr (std::is_same_v<decltype(record), CellWithTrailer>)
        sheet.cells.insert(opcode, record.length, record.payload.data(), record.payload.size(), at.row, at.col,
                           at.col);
    else
        sheet.cells.insert(opcode, static_cast<uint16_t>(record.size()), record.data(), record.size(), at.row,
                           at.col, at.col);
    return kOk;
}

template <typename MakeRecord>
int insertCell(Book& book, int sheetIndex, int col, int row, int xf, uint16_t opcode, MakeRecord&& makeRecord) {
    CellPosition at;
    if (int rc = locateCell(book, sheetIndex, col, row, at); rc != kOk) return rc;
    return insertCellAt(at, xf, opcode, std::forward<MakeRecord>(makeRecord));
}

}  // namespace xls
