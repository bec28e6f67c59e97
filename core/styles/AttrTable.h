#pragma once
// The book's table of cell attributes (XF records) and the rules that give a
// cell its XF index.
#include "core/records/CellAttr.h"

namespace xls {

struct Book;
struct Sheet;

// XF 0..20 are built in; the attribute-table entry at position p is XF 21 + p.
constexpr int kFirstUserXf = 21;
constexpr int kDefaultCellXf = 15;

// Field positions inside CellAttr::fields(); edges go top, bottom, left, right.
constexpr int kTopStyle = 6;
constexpr int kTopColor = 10;
constexpr int kShrinkToFit = 17;
constexpr int kIndent = 22;

// How a new look meets a cell's look: merge keeps what the new look does not
// give; replace first completes the new look with the defaults.
enum class Combine { Merge, Replace };

// The 21 built-in XF records and the six STYLE records of a new book.
void addDefaultXfsAndStyles(Book& book);

// The look that XF 0..20, and any XF the table does not hold, stand for.
CellAttr defaultAttr(const Book& book);
// Maps values that are not given or out of range to their defaults, in place.
void normalizeAttr(const Book& book, CellAttr& attr);
// The look of XF xf: its table entry, else the default look.
CellAttr attrOfXf(const Book& book, int xf);

// The XF index for a caller's look, reusing an equal entry or appending one;
// -40 or -41 when memory runs out (the table is then unchanged).
int registerAttr(Book& book, const CellAttr& attr);
// Short form: line styles and colours packed as top, bottom, left, right in
// bytes 3..0 (0xFF = no line); -1 for a value that is not given.
int registerShortAttr(Book& book, int lines, int colors, int horzAlign, int font, int format);

// The XF of an already normalised look: the first entry whose first
// fieldCount fields are equal, else a new entry and XF record.
int internAttr(Book& book, const CellAttr& attr, int fieldCount);

// Combines look next into look base and returns the XF of the result.
int attrMerge(Book& book, CellAttr base, CellAttr next, Combine mode);

// The XF a new cell at (col, row) starts from: the row's format, else the
// column's, else 15.
int defaultXfAt(Sheet& sheet, int col, int row);
// The XF of the cell at (col, row), or defaultXfAt when there is none.
int cellXfAt(Sheet& sheet, int col, int row);

// Gives one cell (validated position) the look attr; creates a blank cell
// when there is none. 0 or a negative error; on error the sheet is unchanged.
int setCellAttr(Book& book, Sheet& sheet, int col, int row, const CellAttr& attr, Combine mode);

// The same over a rectangle (validated, col1 <= col2, row1 <= row2); records
// a merged area for mergeCells 1 in BIFF8 books. 0 or -5; rows already done
// keep their changes.
int setRangeAttr(Book& book, Sheet& sheet, int col1, int row1, int col2, int row2, const CellAttr& attr,
                 Combine mode);

// Checks the corners of a rectangle against the book's sheet size and puts
// them in order (col1 <= col2, row1 <= row2): 0 or -32.
int orderRectangle(const Book& book, int& col1, int& row1, int& col2, int& row2);

// Validates corners (any order) and sheet, then setRangeAttr: 0, -4, -32 or -5.
int applyRangeAttr(Book& book, int sheet, int col1, int row1, int col2, int row2, const CellAttr& attr,
                   Combine mode);

// Which cell edges a line function sets.
enum class Edge { Top, Bottom, Left, Right, All };
// A look that gives only the edges named: style from bits 0..3 of line,
// colour from bits 8..15.
CellAttr lineAttr(Edge edge, int line);
// Draws a box around the rectangle: top, left, right, then bottom edges.
int boxLine(Book& book, int sheet, int col1, int row1, int col2, int row2, int line);

// The XF a value record at (col, row) gets when written with XF xf: combined
// with an existing cell's look unless merge is false or the attribute mode is
// on, then the row's or column's format for XF 15. Also grows the sheet's
// minKey/maxKey range to include the position. Returns the XF index or a
// negative error code.
int resolveCellXf(Book& book, Sheet& sheet, int col, int row, int xf, bool merge);

}  // namespace xls
