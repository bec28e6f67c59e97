/* NPVistrel: displays and prints BIFF5/BIFF8 workbooks read through XlsQrb2.
 *
 * Texts are zero-terminated code page 932 (Shift-JIS) byte strings, or UTF-8
 * once XE_SetTextEncoding(65001) (xlsqrb2.h) switched the process.
 */
#ifndef NPVISTREL_H
#define NPVISTREL_H

/* The version of the library family these declarations belong to. */
#define NPVISTREL_VERSION_MAJOR 1
#define NPVISTREL_VERSION_MINOR 0
#define NPVISTREL_VERSION_PATCH 0
#define NPVISTREL_VERSION "1.0.0"

#endif
