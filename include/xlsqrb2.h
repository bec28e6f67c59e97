/* XlsQrb2: create, read and change BIFF5/BIFF8 workbooks.
 *
 * Texts are zero-terminated code page 932 (Shift-JIS) byte strings. Cell
 * positions are given column first, then row, both from 0. XM_ functions take
 * a book handle (0..31) and return 0 or a handle on success, a negative error
 * code on failure:
 *   -1 cannot create or open   -2 bad handle        -3 book not open
 *   -4 bad sheet               -5 write failure     -6 wrong mode
 *   -7 cell not found          -8 cached error      -31 bad length
 *   -32 bad position           -33 bad attribute    -34 bad parameter
 *   -35 no such sheet          -37 marker not found -40, -41 no memory
 *   -100, -101 formula errors
 */
#ifndef XLSQRB2_H
#define XLSQRB2_H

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

/* ---- Fonts and number formats ---- */

/* ---- Cell attributes and borders ---- */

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

#ifdef __cplusplus
}
#endif

#endif /* XLSQRB2_H */
