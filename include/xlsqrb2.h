/* XlsQrb2: create, read and change BIFF5/BIFF8 workbooks.
 *
 * Texts are zero-terminated code page 932 (Shift-JIS) byte strings, file
 * names included, unless XE_SetTextEncoding(65001) switched the process to
 * UTF-8; in code page 932 mode, UTF-8 text must be converted first
 * (iconv_open("CP932", "UTF-8")), or non-ASCII characters come out garbled.
 * Lengths and buffer sizes count bytes of the chosen encoding; texts cut to
 * a buffer never end inside a character. Cell
 * positions are given column first, then row, both from 0. XM_ functions take
 * a book handle (0..31) and return 0 or a handle on success, a negative error
 * code on failure, the negated XLERROR number of xlsenums.h:
 *   -1 cannot create or open   -2 bad handle        -3 book not open
 *   -4 bad sheet               -5 write failure     -6 wrong mode
 *   -7 cell not found          -8 cached error      -31 bad length
 *   -32 bad position           -33 bad attribute    -34 bad parameter
 *   -35 no such sheet          -37 marker not found -40, -41 no memory
 *   -38 text stored, but with "?" for characters code page 932 lacks (BIFF5
 *       books in UTF-8 mode; the Xls functions return 0 with error number 38)
 *   -100, -101 formula errors
 */
#ifndef XLSQRB2_H
#define XLSQRB2_H

#include "xlsenums.h"

/* The version of the library family these declarations belong to. */
#define XLSQRB2_VERSION_MAJOR 1
#define XLSQRB2_VERSION_MINOR 0
#define XLSQRB2_VERSION_PATCH 0
#define XLSQRB2_VERSION "1.0.0"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(XLSQRB2_BUILDING)
#define XLSQRB2_API __attribute__((visibility("default")))
#else
#define XLSQRB2_API
#endif

/* ---- Books ---- */

/* Creates a BIFF5 (Excel 95) book; sheetCount below 1 gives 16 sheets, above 255 gives 255. Returns the handle or -1. */
XLSQRB2_API int XM_Create(const char* fileName, int sheetCount);
/* Creates a BIFF8 (Excel 97) book; sheetCount below 1 gives 3 sheets. Returns the handle or -1. */
XLSQRB2_API int XM_Create97(const char* fileName, int sheetCount);
/* Writes the book to its file and releases it. */
XLSQRB2_API int XM_Close(int handle);
/* Releases the book without writing it; its file is deleted. */
XLSQRB2_API int XM_Cancel(int handle);
/* Releases a book opened for reading. */
XLSQRB2_API int XM_ReadClose(int handle);

/* ---- Diagnostics ---- */

/* Receives what the libraries notice in damaged input (complaints of the
   compound-file layer about a broken file, for one), one UTF-8 line in
   English per call. The libraries never write to the terminal themselves. */
typedef void (*XE_DiagnosticSink)(const char* message, void* user);
/* Installs the sink for the whole process (null: reports are dropped, the default). */
XLSQRB2_API void XE_SetDiagnostics(XE_DiagnosticSink sink, void* user);

/* ---- Text encoding ---- */

/* Chooses the encoding of every text that crosses the interfaces of the
   three libraries and their controls, for the whole process: 932 (Shift-JIS,
   the default) or 65001 (UTF-8). BIFF8 books keep every character in either
   mode; BIFF5 books store code page 932 bytes, so in UTF-8 mode a call that
   stores a character that code page lacks stores "?" for it and returns -38.
   0, -34 other code page, -6 while a book is open. */
XLSQRB2_API int XE_SetTextEncoding(int codePage);
/* 932 or 65001. */
XLSQRB2_API int XE_GetTextEncoding(void);

/* ---- Write options ---- */

/* Options of XE_SetWriteOption. */
enum XeWriteOption {
    /* 1: a number written afterwards that an RK record holds exactly (its
       top 30 bits, a whole number below 2^29 in size, or either divided by
       100) is stored as an RK record of 10 data bytes instead of a NUMBER
       record of 14; other numbers stay NUMBER records. Readers get the same
       value back either way. 0, the default, writes every number as NUMBER. */
    XE_WRITE_RK = 1
};
/* Sets a write option for the whole process; it applies to the cells written
   from then on, in every open book. 0, -34 unknown option or value. */
XLSQRB2_API int XE_SetWriteOption(int option, int value);
/* The option's value, -34 for an unknown option. */
XLSQRB2_API int XE_GetWriteOption(int option);

/* ---- Fonts and number formats ---- */

/* Replaces row 0..4 of the default fonts that books created afterwards start with. 0, -34 bad row, -31 name over 32 bytes. */
XLSQRB2_API int XE_SetDefFont(int row, const char* name, double size, int colour, int style, int underline);
/* Font index of a font (empty name, size -1: the book's default), added when the book has none equal; index 4 is never used. */
XLSQRB2_API int XM_FontNo(int book, const char* name, double size, int colour, int style, int underline);
/* Number-format index of a format text, added from 176 up when the book has none equal; -31 for empty or too long text. */
XLSQRB2_API int XM_FmtNo(int book, const char* text);

/* ---- Cell attributes and borders ---- */

/* A cell look: 25 shorts (font, format, horzAlign, wrapText, vertAlign, orientation, top/bottom/left/right
 * line styles, top/bottom/left/right colours, pattern, patternColor, backColor, shrinkToFit, mergeCells,
 * diagonal, diagStyle, diagColor, indent, rotation, protection); -1 means not given (999 for rotation).
 * A line argument packs a line style in bits 0-3 and a palette index in bits 8-15. */
enum XlsAttrField {
    XA_FONT, XA_FORMAT, XA_HORZ_ALIGN, XA_WRAP_TEXT, XA_VERT_ALIGN, XA_ORIENTATION,
    XA_TOP_STYLE, XA_BOTTOM_STYLE, XA_LEFT_STYLE, XA_RIGHT_STYLE,
    XA_TOP_COLOR, XA_BOTTOM_COLOR, XA_LEFT_COLOR, XA_RIGHT_COLOR,
    XA_PATTERN, XA_PATTERN_COLOR, XA_BACK_COLOR,
    XA_SHRINK_TO_FIT, XA_MERGE_CELLS, XA_DIAGONAL, XA_DIAG_STYLE, XA_DIAG_COLOR, XA_INDENT, XA_ROTATION,
    XA_PROTECTION,
    XA_FIELD_COUNT
};

/* Fills a 25-short look with -1 and rotation with 999. */
XLSQRB2_API int XM_InitAttr(short* attr);
/* Returns the XF index of a look, adding an XF record when the book has no equal one. */
XLSQRB2_API int XM_GetAttrNo2(int book, const short* attr);
/* Short form of XM_GetAttrNo2: line styles and colours of the top, bottom, left and right edges in bytes 3..0 (style 0xFF = no line). */
XLSQRB2_API int XM_GetAttrNo(int book, int lines, int colors, int horzAlign, int font, int format);
/* Gives a cell the look of XF |xf|: combined with its look for xf >= 0, replacing it for xf < 0. */
XLSQRB2_API int XM_SetAttr(int book, int sheet, int col, int row, int xf);
/* Combines a look into a cell's look. */
XLSQRB2_API int XM_SetAttr2(int book, int sheet, int col, int row, const short* attr);
/* XM_SetAttr over a rectangle (corners in any order); cells that do not exist become blank cells. */
XLSQRB2_API int XM_SetAttrExt(int book, int sheet, int col1, int row1, int col2, int row2, int xf);
/* XM_SetAttr2 over a rectangle; mergeCells 1 also merges the rectangle (BIFF8). */
XLSQRB2_API int XM_SetAttrExt2(int book, int sheet, int col1, int row1, int col2, int row2, const short* attr);
/* Sets the bottom edge of every cell of the rectangle. */
XLSQRB2_API int XM_UnderLine(int book, int sheet, int col1, int row1, int col2, int row2, int line);
/* Sets the top edge of every cell of the rectangle. */
XLSQRB2_API int XM_OverLine(int book, int sheet, int col1, int row1, int col2, int row2, int line);
/* Sets the left edge of every cell of the rectangle. */
XLSQRB2_API int XM_LeftLine(int book, int sheet, int col1, int row1, int col2, int row2, int line);
/* Sets the right edge of every cell of the rectangle. */
XLSQRB2_API int XM_RightLine(int book, int sheet, int col1, int row1, int col2, int row2, int line);
/* Sets all four edges of every cell of the rectangle (a grid). */
XLSQRB2_API int XM_LtcLine(int book, int sheet, int col1, int row1, int col2, int row2, int line);
/* Draws a box round the rectangle. */
XLSQRB2_API int XM_BoxLine(int book, int sheet, int col1, int row1, int col2, int row2, int line);

/* ---- Cell writing ---- */
/* In the *2 forms xf is a cell-attribute (XF) index; 15 keeps the cell's look,
 * a negative value -n applies XF n exactly, without combining. */

/* Writes a text (a leading apostrophe is dropped; null writes a blank cell). */
XLSQRB2_API int XM_WriteStr(int handle, int sheet, int col, int row, const char* text);
/* Writes a text with an XF index. */
XLSQRB2_API int XM_WriteStr2(int handle, int sheet, int col, int row, const char* text, int xf);
/* Writes an integer. */
XLSQRB2_API int XM_WriteInt(int handle, int sheet, int col, int row, int value);
/* Writes an integer with an XF index. */
XLSQRB2_API int XM_WriteInt2(int handle, int sheet, int col, int row, int value, int xf);
/* Writes a number. */
XLSQRB2_API int XM_WriteDouble(int handle, int sheet, int col, int row, double value);
/* Writes a number with an XF index. */
XLSQRB2_API int XM_WriteDouble2(int handle, int sheet, int col, int row, double value, int xf);
/* Appends a raw record (opcode, length bytes of data) to the end of a sheet. */
XLSQRB2_API int XM_WriteBin(int handle, int sheet, int opcode, int length, const void* data);

/* ---- Sheet settings ---- */

/* Renames a sheet (1..32 characters, unique in the book regardless of letter case); -31 bad length, -34 name in use. */
XLSQRB2_API int XM_SheetName(int handle, int sheet, const char* name);
/* A width in characters as the file's column-width unit (1/256 character) for a font of pointSize points. */
XLSQRB2_API int GetColVal(double pointSize, int width);
/* Sets the width in characters 0..255 of columns col1..col2 (either order); width 0 hides them. */
XLSQRB2_API int XM_SetColWidth(int handle, int sheet, int col1, int col2, int width);
/* Sets the height of a row in points 0..409; height 0 hides it. */
XLSQRB2_API int XM_SetRowHeight(int handle, int sheet, int row, double height);
/* Shows (flag not 0) or hides the grid lines of a sheet. */
XLSQRB2_API int XM_SetGridMode(int handle, int sheet, int flag);
/* Page setup: paper size (9 = A4), scale 10..400 %, orientation (0 landscape, 2 portrait), header and footer margins in mm. */
XLSQRB2_API int XM_SetPageMode(int handle, int sheet, int paper, int scale, int orientation, double headerMm, double footerMm);
/* Page margins in mm up to 1000; a negative value takes the default (left and right 20, top and bottom 25). */
XLSQRB2_API int XM_SetMargin(int handle, int sheet, int left, int right, int top, int bottom);
/* Appends count sheets, named Sheet<n>; the book holds at most 255. */
XLSQRB2_API int XM_SetAddSheet(int handle, int count);
/* Deletes count sheets from sheet first on; at least one sheet stays. */
XLSQRB2_API int XM_SetDelSheet(int handle, int first, int count);

/* ---- Formulas ---- */

/* The result a formula cell shows until it is calculated: kind 0 number, 1 boolean, 2 error code (in value), 3 text (textLength bytes of text). */
typedef struct FormulaResult { double value; short kind; short textLength; char text[256]; } FormulaResult;

/* Writes a formula such as "=SUM(A1:B3)*2"; -100 when it does not compile, and then nothing is written. */
XLSQRB2_API int XM_WriteFunc(int handle, int sheet, int col, int row, const char* text);
/* Writes a formula with an XF index. */
XLSQRB2_API int XM_WriteFunc2(int handle, int sheet, int col, int row, const char* text, int xf);
/* Writes a formula with an XF index and its cached result (null: calculated when the file is opened); -34 bad kind, -31 bad text length. */
XLSQRB2_API int XM_WriteFunc3(int handle, int sheet, int col, int row, const char* text, int xf, const FormulaResult* result);
/* Names the other sheets, separated by "/", that the sheet's formulas may refer to. */
XLSQRB2_API int XM_SetRefSheet(int handle, int sheet, const char* names);

/* ---- Reading ---- */
/* A book opened for reading answers queries from its file; write functions refuse it (-6). Texts come
 * back in the chosen encoding (code page 932 or UTF-8), cut to the buffer size - 1 bytes and zero-terminated unless said otherwise. */

/* Opens a workbook file for reading; the handle, or -1 (no such file, no workbook, encrypted, protected, 32 books open). */
XLSQRB2_API int XM_ReadOpen(const char* fileName);
/* The same as XM_ReadOpen. */
XLSQRB2_API int XL_ReadOpen(const char* fileName);
/* One cell's value: kind 0 number, 1 text, 2 boolean (-1.0 true, 0.0 false); -7 no such cell, -8 formula error (text, number). */
XLSQRB2_API int XM_Read(int book, int sheet, int col, int row, int* kind, double* value, char* text, int textSize);
/* The name of a sheet; 1 for a sheet above the sheet count, -1 for another missing sheet. */
XLSQRB2_API int XM_GetSheetName(int book, int sheet, char* buffer, int size);
/* The used extent of a sheet (last column + 1, last row + 1): its DIMENSIONS, widened to every cell the
 * sheet holds; -1 when the sheet has neither DIMENSIONS nor cells. */
XLSQRB2_API int XM_GetMaxData(int book, int sheet, int* colCount, int* rowCount);
/* 1 when the iterator meets a sheet's cells row by row and, within a row, by ascending column, each
 * once; 0 when some cell comes after cells of later rows or columns; 1 for a sheet above the count,
 * -1 for another missing sheet, -3, -6. */
XLSQRB2_API int XM_GetCellOrder(int book, int sheet);
/* A column's width in 1/256 of a character, 0 when hidden (2208 when the sheet says nothing). */
XLSQRB2_API int XM_GetColWidth(int book, int sheet, int col);
/* A row's height in points, 0.0 when hidden; -3.0 bad book, 1.0 sheet above the count. */
XLSQRB2_API double XM_GetRowHeight(int book, int sheet, int row);
/* Next cell from position (0: sheet start, -1: last position): returns the next position, 0 at the end, -1 on a read error; valueKind 0 blank, 1 text, 2 number, 3 short number (integer = number truncated). */
XLSQRB2_API int XM_GetReadBin(int book, int sheet, int* col, int* row, int* xfIndex, char* text, int textSize, int* valueKind,
                              double* number, int* integer, int position);
/* The cells of sheet that XM_GetReadBin hands out as values (kinds 1 to 3),
   learned from the cell records' headers and addresses without reading
   their values: *lastCol the largest column among them (-1: none), *inOrder
   1 when each follows the one before it (a later row, or the same row and a
   later column), else 0. 0, -1 when the sheet cannot be read to its end,
   -2 bad handle, -3 not open, -6 not a read book, -34 no such sheet. */
XLSQRB2_API int XE_GetValueExtent(int book, int sheet, int* lastCol, int* inOrder);
/* Where XM_GetReadBin meets the cells of the rows around row without reading
   the sheet from its start: the position to pass it, from which it hands
   out every cell of rows *firstRow..*rowLimit - 1 (row among them) in row
   and column order before any cell of a later row. Answered from the
   sheet's INDEX and DBCELL records where they hold together: the records
   before the first row block and after the last hold no cell, and the
   block of row, read now, follows the block before it and holds only
   cells of its own rows, in order, inside the columns their ROW records
   give. 0 when they do not answer (read the sheet from position 0 then),
   -2 bad handle, -3 not open, -6 not a read book, -32 row outside the
   grid, -34 no such sheet. */
XLSQRB2_API int XE_GetRowBlock(int book, int sheet, int row, int* firstRow, int* rowLimit);
/* Decodes XF xfIndex (15 when negative) into a 25-short look; fields the XF does not hold keep their values; -33 no such XF. */
XLSQRB2_API int XM_GetAttr(int book, int xfIndex, short* attr);
/* A font of the file: name (zero-terminated when it leaves room), points, colour (0 automatic), style bits, underline; -31 name too long, -33 no such font. */
XLSQRB2_API int XM_GetFont(int book, int fontIndex, char* name, int size, double* points, int* color, int* style, int* underline);
/* The text of number format formatIndex (zero-terminated when it leaves room); -31 too long for size, -33 no such format. */
XLSQRB2_API int XM_GetFormat(int book, int formatIndex, char* buffer, int size);
/* A number as number format formatIndex of the book shows it: the book's FORMAT record of that index, else the
 * built-in format (0..58, the Japanese forms); dates after the book's 1900 or 1904 system. The text goes zero-terminated
 * into buffer, the format's colour (palette index 8..63, 0 for none) into *colour (may be null).
 * -31 when the text with its zero does not fit (buffer left empty), -33 no such format. */
XLSQRB2_API int XM_FormatValue(int book, double value, int formatIndex, char* buffer, int size, int* colour);
/* The numbers of XF, FORMAT and FONT records of the file. */
XLSQRB2_API int XM_GetAttrCnt(int book, int* xfCount, int* formatCount, int* fontCount);
/* Page set-up of a sheet: paper size, scale, SETUP options, margins left, top, right, bottom in mm; -1 when the sheet has none. */
XLSQRB2_API int XM_GetPageMode(int book, int sheet, int* paperSize, int* scale, int* options, int* margins);
/* 1 for a BIFF8 (Excel 97) book, 0 for BIFF5 (Excel 95). */
XLSQRB2_API int XM_GetVersion(int book);

/* ---- Current book (XL_) ---- */
/* The XL_ functions act on the book in slot 0 and on its current sheet (the sheet last
 * selected or used); without a current book they return -3, except the border codes,
 * XL_SetAttrMode and XL_InitAttr. Results as for the XM_ function called. */

/* Creates a BIFF5 book in slot 0 as the current book; -1 when slot 0 is taken. */
XLSQRB2_API int XL_Create(const char* fileName, int sheetCount);
/* Creates a BIFF8 book in slot 0 as the current book; -1 when slot 0 is taken. */
XLSQRB2_API int XL_Create97(const char* fileName, int sheetCount);
/* Writes the current book to its file and releases it. */
XLSQRB2_API int XL_Close(void);
/* Releases the current book without writing it. */
XLSQRB2_API int XL_Cancel(void);
/* Releases the current book that was opened for reading. */
XLSQRB2_API int XL_ReadClose(void);
/* One cell's value on the current sheet of the current (read) book, as XM_Read. */
XLSQRB2_API int XL_Read(int col, int row, int* kind, double* value, char* text, int textSize);
/* Selects the current sheet; -4 outside the book's sheets. */
XLSQRB2_API int XL_SelSheetNo(int sheet);
/* Renames the current sheet. */
XLSQRB2_API int XL_SheetName(const char* name);
/* Sets the width of columns col1..col2 of the current sheet. */
XLSQRB2_API int XL_SetColWidth(int col1, int col2, int width);
/* Sets the height of a row of the current sheet in points. */
XLSQRB2_API int XL_SetRowHeight(int row, double height);
/* Shows or hides the grid lines of the current sheet. */
XLSQRB2_API int XL_SetGridMode(int flag);
/* Names the sheets, separated by "/", that formulas of the current sheet may refer to. */
XLSQRB2_API int XL_SetRefSheet(const char* names);
/* Page setup of the current sheet, as XM_SetPageMode. */
XLSQRB2_API int XL_SetPageMode(int paper, int scale, int orientation, double headerMm, double footerMm);
/* Appends count sheets to the current book. */
XLSQRB2_API int XL_SetAddSheet(int count);
/* Deletes count sheets of the current book from sheet first on. */
XLSQRB2_API int XL_SetDelSheet(int first, int count);
/* Writes a text into the current sheet. */
XLSQRB2_API int XL_WriteStr(int col, int row, const char* text);
/* Writes a text with an XF index. */
XLSQRB2_API int XL_WriteStr2(int col, int row, const char* text, int xf);
/* Writes an integer. */
XLSQRB2_API int XL_WriteInt(int col, int row, int value);
/* Writes an integer with an XF index. */
XLSQRB2_API int XL_WriteInt2(int col, int row, int value, int xf);
/* Writes a number. */
XLSQRB2_API int XL_WriteDouble(int col, int row, double value);
/* Writes a number with an XF index. */
XLSQRB2_API int XL_WriteDouble2(int col, int row, double value, int xf);
/* Writes a formula. */
XLSQRB2_API int XL_WriteFunc(int col, int row, const char* text);
/* Writes a formula with an XF index. */
XLSQRB2_API int XL_WriteFunc2(int col, int row, const char* text, int xf);
/* Writes a formula with an XF index and its cached result (null: none). */
XLSQRB2_API int XL_WriteFunc3(int col, int row, const char* text, int xf, const FormulaResult* result);
/* Font index in the current book, as XM_FontNo. */
XLSQRB2_API int XL_FontNo(const char* name, double size, int colour, int style, int underline);
/* Number-format index in the current book, as XM_FmtNo. */
XLSQRB2_API int XL_FmtNo(const char* text);
/* XF index of a look in short form, as XM_GetAttrNo. */
XLSQRB2_API int XL_GetAttrNo(int lines, int colors, int horzAlign, int font, int format);
/* XF index of a 25-short look, as XM_GetAttrNo2. */
XLSQRB2_API int XL_GetAttrNo2(const short* attr);
/* Gives a cell of the current sheet the look of an XF, as XM_SetAttr. */
XLSQRB2_API int XL_SetAttr(int col, int row, int xf);
/* Combines a look into a cell of the current sheet. */
XLSQRB2_API int XL_SetAttr2(int col, int row, const short* attr);
/* XL_SetAttr over a rectangle. */
XLSQRB2_API int XL_SetAttrExt(int col1, int row1, int col2, int row2, int xf);
/* XL_SetAttr2 over a rectangle; mergeCells 1 merges it. */
XLSQRB2_API int XL_SetAttrExt2(int col1, int row1, int col2, int row2, const short* attr);
/* Draws a box round a rectangle of the current sheet (line as for XM_BoxLine). */
XLSQRB2_API int XL_BoxLine(int col1, int row1, int col2, int row2, int line);
/* Sets all four edges of every cell of a rectangle. */
XLSQRB2_API int XL_LtcLine(int col1, int row1, int col2, int row2, int line);
/* Sets the bottom edge of every cell of a rectangle. */
XLSQRB2_API int XL_UnderLine(int col1, int row1, int col2, int row2, int line);
/* Sets the top edge of every cell of a rectangle. */
XLSQRB2_API int XL_OverLine(int col1, int row1, int col2, int row2, int line);
/* Sets the left edge of every cell of a rectangle. */
XLSQRB2_API int XL_LeftLine(int col1, int row1, int col2, int row2, int line);
/* Sets the right edge of every cell of a rectangle. */
XLSQRB2_API int XL_RightLine(int col1, int row1, int col2, int row2, int line);
/* Attribute mode for all books: not 0 = writes and single-cell looks replace a cell's look instead of combining. */
XLSQRB2_API int XL_SetAttrMode(int flag);
/* Fills a 25-short look with -1 and rotation with 999 (as XM_InitAttr). */
XLSQRB2_API int XL_InitAttr(short* attr);
/* Puts the write cursor of the current sheet at (col, row); -32 outside the sheet. */
XLSQRB2_API int XL_MovePos(int col, int row);
/* Moves the write cursor to column 0 of the next row. */
XLSQRB2_API int XL_WrtCR(void);
/* Writes a text at the cursor; a successful write moves it one column right (after 255: next row). */
XLSQRB2_API int XL_WrtStr(const char* text);
/* Writes a text with an XF index at the cursor. */
XLSQRB2_API int XL_WrtStr2(const char* text, int xf);
/* Writes an integer at the cursor. */
XLSQRB2_API int XL_WrtInt(int value);
/* Writes an integer with an XF index at the cursor. */
XLSQRB2_API int XL_WrtInt2(int value, int xf);
/* Writes a number at the cursor. */
XLSQRB2_API int XL_WrtDouble(double value);
/* Writes a number with an XF index at the cursor. */
XLSQRB2_API int XL_WrtDouble2(double value, int xf);
/* Writes a formula at the cursor. */
XLSQRB2_API int XL_WrtFunc(const char* text);
/* Writes a formula with an XF index at the cursor. */
XLSQRB2_API int XL_WrtFunc2(const char* text, int xf);
/* Border code: line codes of top, bottom, left, right in bytes 3..0 (255 = keep that side). */
XLSQRB2_API int XL_KeiNo(int top, int bottom, int left, int right);
/* Border code with the same line code on all four sides. */
XLSQRB2_API int XL_KBoxNo(int code);
/* Border code for the top side only. */
XLSQRB2_API int XL_KTopNo(int code);
/* Border code for the bottom side only. */
XLSQRB2_API int XL_KBtmNo(int code);
/* Border code for the left side only. */
XLSQRB2_API int XL_KLftNo(int code);
/* Border code for the right side only. */
XLSQRB2_API int XL_KRitNo(int code);
/* Pattern code packed like XL_KeiNo. */
XLSQRB2_API int XL_KeiPNo(int top, int bottom, int left, int right);
/* Pattern code with the same number on all four sides. */
XLSQRB2_API int XL_KBoxPNo(int code);
/* Pattern code for the top side only. */
XLSQRB2_API int XL_KTopPNo(int code);
/* Pattern code for the bottom side only. */
XLSQRB2_API int XL_KBtmPNo(int code);
/* Pattern code for the left side only. */
XLSQRB2_API int XL_KLftPNo(int code);
/* Pattern code for the right side only. */
XLSQRB2_API int XL_KRitPNo(int code);

/* ---- Attribute state (Xls) ---- */
/* Xls functions return 1 on success and 0 on failure, leaving the reason in the error
 * number (XlsGetErrorNo, XlsGetErrorMessage); formula errors are all number 100.
 * Positions are A1-style texts: "B3", "A1:C4", lists "B2:C3,E5", marker names
 * "**name" with offsets "_[col:row]" (see CELL); null or empty means the current
 * position; 256 bytes or more give error 34. Colours, line styles (style << 24 | colour),
 * patterns (pattern << 24 | colour) and positions take the XLCOLOR, XLLINESTYLE,
 * XLPATTERN, XLPOSHORZ (20..27, below 20 an indent), XLPOSVERT and XLPOSTURN
 * (100..103, or an angle -90..90) values. */

/* Creates a book (version 95, 97, 2000 or 2002) and selects it; its id goes to *bookId. */
XLSQRB2_API int XlsCreateBook(const char* fileName, int version, int sheetCount, int* bookId);
/* Opens a workbook for reading (XM_ReadOpen) and selects it; its id goes to *bookId. */
XLSQRB2_API int XlsReadBook(const char* fileName, int* bookId);
/* Opens a book for change (XM_Open): the template's contents written to destination when
 * closed; without a template destination is changed in place. Selects it; its id goes to *bookId. */
XLSQRB2_API int XlsOpenBook(const char* destination, const char* templateName, int* bookId);
/* Selects an open book id; error 3 for any other value. */
XLSQRB2_API int XlsSelectBook(int bookId);
/* Closes the selected book (written when save is not 0) and ends its id; none is selected after. */
XLSQRB2_API int XlsCloseBook(int save);
/* Closes every open book id with save 1, oldest first; returns 1. */
XLSQRB2_API int XlsAllClose(void);
/* Sets the current sheet of the selected book and starts a new attribute set. */
XLSQRB2_API int XlsSheetNo(int sheet);
/* 1 for a BIFF8 book, 0 for BIFF5 or without a selected book. */
XLSQRB2_API int XlsGetVersion(void);
/* Page setup of the current sheet: paper, scale, orientation, header and footer margins in mm. */
XLSQRB2_API int XlsPageMode(int paper, int scale, int orientation, double headerMm, double footerMm);
/* Page margins of the current sheet in mm. */
XLSQRB2_API int XlsSetMargin(int left, int right, int top, int bottom);
/* Appends count sheets. */
XLSQRB2_API int XlsAddSheet(int count);
/* Deletes count sheets from sheet first on. */
XLSQRB2_API int XlsDelSheet(int first, int count);
/* Shows (not 0) or hides the grid lines of the current sheet. */
XLSQRB2_API int XlsModeGrid(int flag);
/* Names the sheets, separated by "/", that formulas of the current sheet may refer to. */
XLSQRB2_API int XlsPutRefSheet(const char* names);
/* Renames the current sheet. */
XLSQRB2_API int XlsPutSheetName(const char* name);
/* Changes the book's default font name. */
XLSQRB2_API int XlsPutDefFontName(const char* name);
/* Changes the book's default font size in points. */
XLSQRB2_API int XlsPutDefFontPoint(double points);
/* Writes a text at every element of the position (a range: its first cell). */
XLSQRB2_API int XlsPutStr(const char* text, const char* position);
/* Writes an integer. */
XLSQRB2_API int XlsPutLong(int value, const char* position);
/* Writes a number. */
XLSQRB2_API int XlsPutDouble(double value, const char* position);
/* Writes a formula; result (null or empty: none) is the cached result, a number or a text. */
XLSQRB2_API int XlsPutFunc(const char* formula, const char* result, const char* position);
/* Writes a text as the value it reads as (XlsStrToValue): number, integer, formula or text. */
XLSQRB2_API int XlsPutValue(const char* text, const char* position);
/* Sets the width of the position's columns in characters (-1: 8). */
XLSQRB2_API int XlsPutColWidth(int width, const char* position);
/* Sets the height of the position's rows in points (-1: 13). */
XLSQRB2_API int XlsPutRowHeight(double height, const char* position);
/* Draws lines over the position's range; kind 0 box, 1 grid, 2 top, 3 bottom, 4 left, 5 right edges. */
XLSQRB2_API int XlsPutBox(int line, int kind, const char* position);
/* Makes the position current; a position other than the attribute set's starts a new set. */
XLSQRB2_API int XlsMove(const char* position);
/* Number format of the cells (format text, e.g. "#,##0"). */
XLSQRB2_API int XlsPutFormat(const char* format, const char* position);
/* Font name of the cells. */
XLSQRB2_API int XlsPutFontName(const char* name, const char* position);
/* Font size of the cells in points. */
XLSQRB2_API int XlsPutFontPoint(double points, const char* position);
/* Font colour of the cells. */
XLSQRB2_API int XlsPutFontColor(int colour, const char* position);
/* Font style bits: 1 bold, 2 italic, 4 struck out, 8 superscript, 16 subscript. */
XLSQRB2_API int XlsPutFontStyle(int style, const char* position);
/* Underline: 0 none, 1 single, 2 double. */
XLSQRB2_API int XlsPutFontULine(int underline, const char* position);
/* Top edge line of the cells. */
XLSQRB2_API int XlsPutLineTop(int line, const char* position);
/* Bottom edge line of the cells. */
XLSQRB2_API int XlsPutLineBottom(int line, const char* position);
/* Left edge line of the cells. */
XLSQRB2_API int XlsPutLineLeft(int line, const char* position);
/* Right edge line of the cells. */
XLSQRB2_API int XlsPutLineRight(int line, const char* position);
/* Diagonal line from the top left to the bottom right corner (BIFF8). */
XLSQRB2_API int XlsPutLineLeftUp(int line, const char* position);
/* Diagonal line from the bottom left up to the top right corner (BIFF8). */
XLSQRB2_API int XlsPutLineRightUp(int line, const char* position);
/* Fill pattern of the cells. */
XLSQRB2_API int XlsPutPattern(int pattern, const char* position);
/* Background (fill) colour of the cells. */
XLSQRB2_API int XlsPutBackColor(int colour, const char* position);
/* Horizontal alignment of the cells. */
XLSQRB2_API int XlsPutPosHorz(int horz, const char* position);
/* Vertical alignment of the cells. */
XLSQRB2_API int XlsPutPosVert(int vert, const char* position);
/* Text orientation or angle of the cells. */
XLSQRB2_API int XlsPutPosTurn(int turn, const char* position);
/* Wraps the text of the cells (1 or -1) or not (0). */
XLSQRB2_API int XlsPutOverReturn(int wrap, const char* position);
/* Shrinks the text of the cells to fit (1 or -1) or not (0) (BIFF8). */
XLSQRB2_API int XlsPutFit(int fit, const char* position);
/* Merges each range of the position (1 or -1; BIFF8); a single cell gives error 34. */
XLSQRB2_API int XlsPutJoint(int merge, const char* position);
/* The value of the position's first cell of a read book as text (numbers as "%f" without trailing zeros). */
XLSQRB2_API int XlsGetStr(char* buffer, int size, const char* position);
/* The same as XlsGetStr. */
XLSQRB2_API int XlsGetValue(char* buffer, int size, const char* position);
/* The value of the position's first cell as an integer. */
XLSQRB2_API int XlsGetLong(int* value, const char* position);
/* The value of the position's first cell as a number. */
XLSQRB2_API int XlsGetDouble(double* value, const char* position);
/* The cell iterator on the current sheet of the selected read book (XM_GetReadBin): the next
 * position, 0 at the end, -1 on a read error or without a selected book. */
XLSQRB2_API int XlsGetReadBin(int* col, int* row, int* xfIndex, char* text, int textSize, int* valueKind,
                              double* number, int* integer, int position);
/* Extent of the current sheet (last column + 1, last row + 1); both 0 for a sheet without one. */
XLSQRB2_API int XlsGetMaxData(int* colCount, int* rowCount);
/* XM_GetCellOrder for the current sheet: 1 in order, 0 out of order or on failure. */
XLSQRB2_API int XlsGetCellOrder(void);
/* XE_GetRowBlock for the current sheet: the position, or 0 when the row
   blocks do not answer (the error number set on a failure). */
XLSQRB2_API int XlsGetRowBlock(int row, int* firstRow, int* rowLimit);
/* Width of a column of the current sheet in 1/256 of a character; 0 on failure. */
XLSQRB2_API int XlsGetColWidth(int col);
/* Height of a row of the current sheet in points; 0.0 on failure. */
XLSQRB2_API double XlsGetRowHeight(int row);
/* Name of a sheet of the selected book; error 4 past the last sheet. */
XLSQRB2_API int XlsGetSheetName(int sheet, char* buffer, int size);
/* Decodes an XF of the selected book into a 25-short look (XM_GetAttr). */
XLSQRB2_API int XlsGetAttr(int xfIndex, short* attr);
/* A font of the selected book (XM_GetFont); the name is not zero-terminated. */
XLSQRB2_API int XlsGetFont(int fontIndex, char* name, int size, double* points, int* color, int* style, int* underline);
/* The text of a number format of the selected book (XM_GetFormat); not zero-terminated. */
XLSQRB2_API int XlsGetFormat(int formatIndex, char* buffer, int size);
/* A number as a number format of the selected read book shows it (XM_FormatValue). */
XLSQRB2_API int XlsFormatValue(double value, int formatIndex, char* buffer, int size, int* colour);
/* The numbers of XF, FORMAT and FONT records of the selected book. */
XLSQRB2_API int XlsGetAttrCnt(int* xfCount, int* formatCount, int* fontCount);
/* Page set-up of a sheet of the selected book (XM_GetPageMode). */
XLSQRB2_API int XlsGetPageMode(int sheet, int* paperSize, int* scale, int* options, int* margins);
/* Stores the error number; returns 1. */
XLSQRB2_API int XlsGetErrorNo(int* number);
/* Sets the error number; returns 1. */
XLSQRB2_API int XlsSetErrorNo(int number);
/* The Japanese message of the error number (empty for 0), cut to fit the buffer; returns 1. */
XLSQRB2_API int XlsGetErrorMessage(char* buffer, int size);
/* name followed by "_[colOffset:rowOffset]" unless both are 0; the text lasts until the next CELL or POS. */
XLSQRB2_API const char* CELL(const char* name, int colOffset, int rowOffset);
/* "B3", or "A1:C10" when col2 is not -1; empty (error 32) outside the sheet; lasts until the next CELL or POS. */
XLSQRB2_API const char* POS(int col1, int row1, int col2, int row2);
/* What a text reads as: 0 text, 1 number, 2 integer, 3 formula; its leading value goes to *number and *integer. */
XLSQRB2_API int XlsStrToValue(const char* text, double* number, int* integer);

/* ---- Templates ---- */
/* A new book on a copy of a template: its records loaded, "**" cells made markers; handle, -1, or -5001 for an unreadable template. */
XLSQRB2_API int XM_CreateT(const char* newFileName, const char* templateFileName);
/* XM_CreateT for the current-book functions. */
XLSQRB2_API int XL_CreateT(const char* newFileName, const char* templateFileName);
/* Opens fileName for change: into otherFileName when given (fileName also opened for reading), else in place; handle or -1. */
XLSQRB2_API int XM_Open(const char* fileName, const char* otherFileName);
/* XM_Open for the current-book functions; -1 when slot 0 is in use. */
XLSQRB2_API int XL_Open(const char* fileName, const char* otherFileName);
/* Ends a book made by XM_Open: write != 0 writes it (in place: replaces the file), else discards it; 0 or -2. */
XLSQRB2_API int XM_OpenClose(int book, int write);
/* XM_OpenClose with write = 1. */
XLSQRB2_API int XL_OpenClose(int book);

/* ---- Markers ----
 * A template's cells whose text begins with "**" are markers, named by their whole text.
 * The functions below act at every marker of the name on the sheet (the last one first),
 * moved by column and row offsets; -37 when no cell of the book carries the name, -2/-3 for
 * a bad handle or an empty slot, else the first failure of the write (earlier markers keep
 * their values). */

/* XM_WriteStr at the markers (XF 15). */
XLSQRB2_API int XM_WriteStrh(int book, int sheet, const char* name, int colOffset, int rowOffset, const char* text);
/* XM_WriteInt at the markers (XF 15). */
XLSQRB2_API int XM_WriteInth(int book, int sheet, const char* name, int colOffset, int rowOffset, int value);
/* XM_WriteDouble at the markers (XF 15). */
XLSQRB2_API int XM_WriteDoubleh(int book, int sheet, const char* name, int colOffset, int rowOffset, double value);
/* XM_WriteFunc2 at the markers with the marker cell's XF. */
XLSQRB2_API int XM_WriteFunch(int book, int sheet, const char* name, int colOffset, int rowOffset, const char* text);
/* XM_SetAttr at the markers. */
XLSQRB2_API int XM_SetAttrh(int book, int sheet, const char* name, int colOffset, int rowOffset, int xf);
/* XM_SetAttr2 at the markers. */
XLSQRB2_API int XM_SetAttr2h(int book, int sheet, const char* name, int colOffset, int rowOffset, const short* attr);
/* XM_SetAttrExt over the range (marker + offsets 1) .. (marker + offsets 2). */
XLSQRB2_API int XM_SetAttrExth(int book, int sheet, const char* name, int colOffset1, int rowOffset1, int colOffset2,
                               int rowOffset2, int xf);
/* XM_SetAttrExt2 over the range (marker + offsets 1) .. (marker + offsets 2). */
XLSQRB2_API int XM_SetAttrExt2h(int book, int sheet, const char* name, int colOffset1, int rowOffset1, int colOffset2,
                                int rowOffset2, const short* attr);
/* XL_MovePos to the markers on the current sheet: the cursor ends at the first marker of the name. */
XLSQRB2_API int XL_MovePosh(const char* name, int colOffset, int rowOffset);
/* XL_WriteStr2 at the markers with the marker cell's XF. */
XLSQRB2_API int XL_WriteStrh(const char* name, int colOffset, int rowOffset, const char* text);
/* XL_WriteInt2 at the markers with the marker cell's XF. */
XLSQRB2_API int XL_WriteInth(const char* name, int colOffset, int rowOffset, int value);
/* XL_WriteDouble2 at the markers with the marker cell's XF. */
XLSQRB2_API int XL_WriteDoubleh(const char* name, int colOffset, int rowOffset, double value);
/* XL_WriteFunc2 at the markers with the marker cell's XF. */
XLSQRB2_API int XL_WriteFunch(const char* name, int colOffset, int rowOffset, const char* text);
/* XL_WriteStr2 at the markers with the given XF. */
XLSQRB2_API int XL_WriteStr2h(const char* name, int colOffset, int rowOffset, const char* text, int xf);
/* XL_WriteInt2 at the markers with the given XF. */
XLSQRB2_API int XL_WriteInt2h(const char* name, int colOffset, int rowOffset, int value, int xf);
/* XL_WriteDouble2 at the markers with the given XF. */
XLSQRB2_API int XL_WriteDouble2h(const char* name, int colOffset, int rowOffset, double value, int xf);
/* XL_WriteFunc2 at the markers with the given XF. */
XLSQRB2_API int XL_WriteFunc2h(const char* name, int colOffset, int rowOffset, const char* text, int xf);
/* XL_WriteFunc3 at the markers. */
XLSQRB2_API int XL_WriteFunc3h(const char* name, int colOffset, int rowOffset, const char* text, int xf,
                               const FormulaResult* result);
/* XL_SetAttr at the markers with the marker cell's XF (the last argument is not used). */
XLSQRB2_API int XL_SetAttrh(const char* name, int colOffset, int rowOffset, int unused);
/* XL_SetAttr2 at the markers. */
XLSQRB2_API int XL_SetAttr2h(const char* name, int colOffset, int rowOffset, const short* attr);
/* XL_SetAttrExt over the range (marker + offsets 1) .. (marker + offsets 2). */
XLSQRB2_API int XL_SetAttrExth(const char* name, int colOffset1, int rowOffset1, int colOffset2, int rowOffset2, int xf);
/* XL_SetAttrExt2 over the range (marker + offsets 1) .. (marker + offsets 2). */
XLSQRB2_API int XL_SetAttrExt2h(const char* name, int colOffset1, int rowOffset1, int colOffset2, int rowOffset2,
                                const short* attr);

/* ---- Viewer and converter bridges ----
 * These load the viewer (libNPVistrel.so) or the converter (libXlsTmo2.so) at
 * the first call, keep it loaded for the life of the process and pass the
 * call on to the module's function of the same name with a leading
 * underscore (npvistrel.h, xlstmo2.h; __EXCEL_Conv for EXCEL_Conv). When the
 * module or the function is missing they return 0 (null) and change nothing;
 * no error number is set. The viewer is looked for in the directory named by
 * the environment variable XLSQRB2_NAVIGATOR, else by the line
 * "Navigator=DIR" of $XDG_CONFIG_HOME/xlsqrb2/config (~/.config when unset),
 * else of /etc/xlsqrb2/config; then beside libXlsQrb2.so; then by the
 * dynamic loader's search. The converter is looked for by its name alone.
 * Windows are GtkWidget pointers; rect points to an XlsViewRect. */
XLSQRB2_API void* ViewCreateWnd(void* parent, const void* rect, int id);
/* _ViewCreateClass(0): the caller's argument is not passed on. */
XLSQRB2_API int ViewCreateClass(void* instance);
XLSQRB2_API int ViewReleaseClass(void);
XLSQRB2_API int ViewPutZoom(void* window, int zoom);
XLSQRB2_API int ViewPutUrlName(void* window, const char* name);
XLSQRB2_API int ViewPutModeGrid(void* window, int grid);
XLSQRB2_API int ViewPutSheetNo(void* window, int sheet);
XLSQRB2_API int ViewSetPrint(void* window);
XLSQRB2_API int ViewPrint(void* window, int startSheet, int endSheet);
XLSQRB2_API int ViewPreView(void* window, int x, int y, int width, int height);
/* The core's own XlsGetErrorNo and XlsGetErrorMessage: no module needed. */
XLSQRB2_API int ViewGetErrorNo(int* number);
XLSQRB2_API int ViewGetErrorMessage(char* buffer, int size);
XLSQRB2_API int ConvPutExcelVer(int version);
XLSQRB2_API int ConvPutXlsName(const char* name);
XLSQRB2_API int ConvPutOldName(const char* name);
XLSQRB2_API int ConvPutFieldName(const char* name);
XLSQRB2_API int ConvPutData(int kind);
XLSQRB2_API int ConvPutKanji(int code);
XLSQRB2_API int ConvPutEndMessage(int flag);
XLSQRB2_API int ConvGetCount(int* out);
/* 0 with *result untouched when the converter cannot be loaded. */
XLSQRB2_API int ConvStart(int* result);
XLSQRB2_API int ConvGetErrorNo(int* out);
XLSQRB2_API int ConvGetErrorMessage(char* out, int size);
XLSQRB2_API int EXCEL_Conv(const char* options);
XLSQRB2_API int ConvGetCnt(void);

/* ---- Threads ----
 * Every exported function of XlsQrb2, NPVistrel and XlsTmo2 holds one
 * process-wide lock while it runs, so calls made from several threads at once
 * are served one after the other and never corrupt memory. The lock is
 * recursive: a callback may call in again. What the functions keep between
 * calls stays process-wide and is shared by all threads: the XL_ current book
 * (slot 0), the selected Xls book id, the attribute state, the error number
 * and the texts CELL and POS return. A threaded program should therefore give
 * each thread its own book through XM_ handles, and take an error number or a
 * returned text right after the call; to make several calls without another
 * thread coming in between (an Xls book selection and the calls that use it,
 * a call and its error number), hold the lock around them. */

/* Takes the process-wide lock (recursive: as often as taken, released). */
XLSQRB2_API void XlsLockCalls(void);
/* Releases it once. */
XLSQRB2_API void XlsUnlockCalls(void);

/* ---- Merged areas of a read book ----
 * The merged areas (BIFF8 MERGEDCELLS) of a sheet, in file order: the count
 * of areas, and the first maxAreas of them in areas as four ints each (first
 * column, first row, last column, last row). areas may be null to ask for the
 * count. A BIFF5 book has none. Errors as XM_GetCellOrder's: -2, -3, -6, and
 * -34 for a sheet that does not exist. */
XLSQRB2_API int XM_GetJointAreas(int book, int sheet, int* areas, int maxAreas);
/* The same for the current sheet of the selected book; 0 with the error number set on failure. */
XLSQRB2_API int XlsGetJointAreas(int* areas, int maxAreas);

/* A text as the text section of a number format of a read book shows it (literals around "@",
 * the section's colour); the text unchanged when the format has no text section. Errors as
 * XM_FormatValue's, -34 for a null text. */
XLSQRB2_API int XM_FormatText(int book, const char* text, int formatIndex, char* buffer, int size, int* colour);
/* The same for the selected book; 1 or 0 with the error number set. */
XLSQRB2_API int XlsFormatText(const char* text, int formatIndex, char* buffer, int size, int* colour);

#ifdef __cplusplus
}
#endif

#endif /* XLSQRB2_H */
