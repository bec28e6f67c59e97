#pragma once
// A sheet's rows found through its row blocks: the INDEX names a DBCELL for
// each block, the DBCELL leads back to the block's ROW records, and the
// block's cells lie between those and the DBCELL. A reader that trusts this
// map reads only the blocks of the rows it needs. The map is trusted only as
// far as it is seen to hold together: the records before the first block and
// after the last one hold no cell, each block read starts where the one
// before it ends, and its cells belong to its own rows, in row and column
// order, inside the columns their ROW records give.
#include <cstdint>
#include <optional>

namespace xls {

struct Book;

// Rows firstRow..rowLimit - 1 of a sheet, and the stream position from which
// the cell iterator meets all of their cells, in row and column order,
// before any cell of a later row.
struct BlockRows {
    int firstRow = 0;
    int rowLimit = 0;
    int64_t position = 0;
};

// Whether the sheet has row blocks and no cell record outside them: its
// INDEX names blocks in stream order, the first of them starts the sheet's
// rows and the records after the last reach the EOF without a ROW or cell
// record. Checked once per sheet; the STANDARDWIDTH record met on the way
// is kept.
bool blocksFrameCells(Book& book, int sheet);

// The rows of the block that answers for row (the rows after the block
// before it, up to its own last row; past the last block, the rest of the
// sheet), when blocksFrameCells holds and that block, read now, holds
// together. Nothing otherwise: the sheet is then to be read from its start.
std::optional<BlockRows> blockRows(Book& book, int sheet, int row);

}  // namespace xls
