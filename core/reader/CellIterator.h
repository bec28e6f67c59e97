#pragma once
// The cells of a sheet of a read book, one per call, in file order. The
// caller passes back the position each call returns; a MULRK or MULBLANK
// record gives one cell per call at the same position until its last.
#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

struct Book;

struct IteratedCell {
    int col = 0;
    int row = 0;
    int xf = 0;
    int kind = 0;  // 0 blank, 1 text, 2 number, 3 number in short form
    double number = 0.0;
    int32_t integer = 0;  // kind 3: number truncated toward zero
    // kind 1, in the interfaces' encoding: a shared string the book keeps,
    // or ownText; valid until the next call.
    std::string_view text;
    std::string ownText;

    IteratedCell() = default;
    IteratedCell(const IteratedCell&) = delete;
    IteratedCell& operator=(const IteratedCell&) = delete;
    void reset() {
        col = row = xf = kind = 0;
        number = 0.0;
        integer = 0;
        text = {};
    }
    void setText(std::string value) {
        ownText = std::move(value);
        text = ownText;
    }
};

// Reads the cell at position of sheet (a position below the sheet's BOF
// counts from it, so 0 starts the sheet; -1 answers the position of the
// last call without reading). Returns the position to pass next, 0 at the
// sheet's EOF, -1 on a read error; -6 not a read book, -34 no such sheet.
// cell points at the cell read, kept in the book's read state until the
// next call, or is null when none was read. stepCell (CellStep.h) is the
// same with the common step inline.
int nextCell(Book& book, int sheet, int position, const IteratedCell*& cell);

// What nextCell would hand out of sheet, learned from record headers and
// cell addresses alone: lastCol, the largest column of a cell that is not
// blank (-1 when there is none), and whether each such cell follows the one
// before it (a later row, or the same row and a later column). kOk, the
// errors of nextCell, or -1 when the sheet cannot be read to its EOF.
int valueExtent(Book& book, int sheet, int& lastCol, bool& inOrder);

}  // namespace xls
