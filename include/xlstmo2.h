/* XlsTmo2: converts CSV files and fixed-length record files (binary or EBCDIC),
 * described by a field definition file, into BIFF5/BIFF8 workbooks.
 *
 * Texts are zero-terminated code page 932 (Shift-JIS) byte strings, or UTF-8
 * once XE_SetTextEncoding(65001) (xlsqrb2.h) switched the process; input
 * files keep their own code. A job ends
 * with a result code: 0 success, 10 stopped at the sheet's row limit, 100 and
 * above errors (100 busy, 101 no memory, 102 code table file missing, 111-115
 * bad options, 121 input unreadable, 131-134 field file errors, 141 CSV field
 * too long, 142-143 workbook not created).
 */
#ifndef XLSTMO2_H
#define XLSTMO2_H

/* The version of the library family these declarations belong to. */
#define XLSTMO2_VERSION_MAJOR 1
#define XLSTMO2_VERSION_MINOR 0
#define XLSTMO2_VERSION_PATCH 0
#define XLSTMO2_VERSION "1.0.0"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(XLSTMO2_BUILDING)
#define XLSTMO2_API __attribute__((visibility("default")))
#else
#define XLSTMO2_API
#endif

/* Sets the workbook version of the next start: 95 BIFF5, anything else BIFF8. Returns 1. */
XLSTMO2_API int _ConvPutExcelVer(int version);
/* Sets the workbook file name of the next start (a copy is kept). Returns 1. */
XLSTMO2_API int _ConvPutXlsName(const char* name);
/* Sets the input data file name of the next start (a copy is kept). Returns 1. */
XLSTMO2_API int _ConvPutOldName(const char* name);
/* Sets the field definition file name of the next start (a copy is kept). Returns 1. */
XLSTMO2_API int _ConvPutFieldName(const char* name);
/* Sets the data kind of the next start: 0 CSV, 1 binary records, 2 EBCDIC records. Returns 1. */
XLSTMO2_API int _ConvPutData(int kind);
/* Sets the kanji code of EBCDIC double-byte text (0 none .. 10). Returns 1. */
XLSTMO2_API int _ConvPutKanji(int code);
/* Non-zero shows the closing message of each job. Returns 1. */
XLSTMO2_API int _ConvPutEndMessage(int flag);
/* Runs a job on the pending settings (the names and data kind are used up); 1 when *result is 0, else 0. */
XLSTMO2_API int _ConvStart(int* result);
/* Runs a job on an option string such as "IFin.csv OFout.xls FFin.fld CSV"; returns the result code. */
XLSTMO2_API int __EXCEL_Conv(const char* options);
/* *out = result code of the last job. Returns 1. */
XLSTMO2_API int _ConvGetErrorNo(int* out);
/* Copies the message of the last result code (terminated, cut to size - 1 bytes); 0 and an empty text after success, else 1. */
XLSTMO2_API int _ConvGetErrorMessage(char* out, int size);
/* *out = data rows written by the last job that created its workbook. Returns 1. */
XLSTMO2_API int _ConvGetCount(int* out);
/* Returns the data rows written by the last job that created its workbook. */
XLSTMO2_API int _ConvGetCnt(void);

#ifdef __cplusplus
}
#endif

#endif /* XLSTMO2_H */
