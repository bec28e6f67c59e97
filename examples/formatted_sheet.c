/* Builds a small formatted sales report in both file versions through the
 * XM_ functions: Japanese text, numbers, fonts, number formats, borders,
 * fills and a merged title. Usage: formatted_sheet [OUTPUT_DIR] */
#include <stdio.h>
#include <string.h>

#include "xlsqrb2.h"

/* Japanese texts as code page 932 bytes. */
#define TITLE "\x94\x84\x8f\xe3\x95\xf1\x8d\x90"              /* 売上報告 */
#define BRANCH "\x93\x8c\x8b\x9e\x8e\x78\x93\x58"             /* 東京支店 */
#define MINCHO "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9"         /* ＭＳ 明朝 */
#define TOTAL "\x8d\x87\x8c\x76"                              /* 合計 */

static const char* headings[] = {"\x95\x69\x96\xbc", "\x90\x94\x97\xca", "\x92\x50\x89\xbf", "\x8b\xe0\x8a\x7a"};
static const char* items[] = {"\x82\xe8\x82\xf1\x82\xb2", "\x82\xdd\x82\xa9\x82\xf1", "\x82\xd4\x82\xc7\x82\xa4",
                              "Melon (imported)"};
static const int quantities[] = {120, 340, 75, 12};
static const double prices[] = {98.5, 45.0, 380.25, 1500.0};

enum { THIN = 1, MEDIUM = 2, DOUBLE_LINE = 6, NAVY = 18, PALE_YELLOW = 43, LIGHT_BLUE = 44, RED = 10 };

static int check(int rc, const char* what) {
    if (rc < 0) fprintf(stderr, "%s failed: %d\n", what, rc);
    return rc;
}

static int build(const char* path, int biff8) {
    int book = check(biff8 ? XM_Create97(path, 1) : XM_Create(path, 1), "create");
    if (book < 0) return 1;

    /* Title: large bold font, centred over A1:D1 (merged in BIFF8 books). */
    int titleFont = check(XM_FontNo(book, MINCHO, 16.0, NAVY, 1, 0), "title font");
    short attr[XA_FIELD_COUNT];
    XM_InitAttr(attr);
    attr[XA_FONT] = (short)titleFont;
    attr[XA_HORZ_ALIGN] = biff8 ? 2 : 6; /* centre; centre across selection in BIFF5 */
    attr[XA_MERGE_CELLS] = 1;
    check(XM_WriteStr(book, 0, 0, 0, TITLE), "title");
    check(XM_SetAttrExt2(book, 0, 0, 0, 3, 0, attr), "title look");
    check(XM_WriteStr(book, 0, 0, 1, BRANCH), "branch");

    /* Headings: bold, filled, boxed. */
    XM_InitAttr(attr);
    attr[XA_FONT] = (short)XM_FontNo(book, "", -1.0, 0, 1, 0);
    attr[XA_HORZ_ALIGN] = 2;
    attr[XA_BACK_COLOR] = LIGHT_BLUE;
    int headingXf = check(XM_GetAttrNo2(book, attr), "heading look");
    for (int c = 0; c < 4; ++c) check(XM_WriteStr2(book, 0, c, 3, headings[c], headingXf), "heading");

    /* Body: quantities with thousands separators, prices and amounts as currency. */
    XM_InitAttr(attr);
    attr[XA_FORMAT] = (short)check(XM_FmtNo(book, "#,##0"), "count format");
    int countXf = XM_GetAttrNo2(book, attr);
    attr[XA_FORMAT] = (short)check(XM_FmtNo(book, "#,##0.00;[\x90\xd4]-#,##0.00"), "money format"); /* [赤] */
    int moneyXf = XM_GetAttrNo2(book, attr);
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        int row = 4 + i;
        check(XM_WriteStr(book, 0, 0, row, items[i]), "item");
        check(XM_WriteInt2(book, 0, 1, row, quantities[i], countXf), "quantity");
        check(XM_WriteDouble2(book, 0, 2, row, prices[i], moneyXf), "price");
        check(XM_WriteDouble2(book, 0, 3, row, quantities[i] * prices[i], moneyXf), "amount");
        sum += quantities[i] * prices[i];
    }

    /* Total row: italic red label on a pale fill, double line above. */
    XM_InitAttr(attr);
    attr[XA_FONT] = (short)XM_FontNo(book, "", -1.0, RED, 2, 0);
    attr[XA_BACK_COLOR] = PALE_YELLOW;
    check(XM_WriteStr2(book, 0, 0, 8, TOTAL, XM_GetAttrNo2(book, attr)), "total label");
    check(XM_WriteDouble2(book, 0, 3, 8, sum, moneyXf), "total");
    check(XM_SetAttrExt2(book, 0, 1, 8, 3, 8, attr), "total fill");

    check(XM_LtcLine(book, 0, 0, 3, 3, 7, THIN), "grid");
    check(XM_OverLine(book, 0, 0, 8, 3, 8, DOUBLE_LINE), "line above total");
    check(XM_BoxLine(book, 0, 0, 3, 3, 8, MEDIUM), "box");

    return check(XM_Close(book), "close") == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    const char* dir = argc > 1 ? argv[1] : ".";
    char path8[1024], path5[1024];
    snprintf(path8, sizeof path8, "%s/report-biff8.xls", dir);
    snprintf(path5, sizeof path5, "%s/report-biff5.xls", dir);
    int failed = build(path8, 1) | build(path5, 0);
    if (!failed) printf("wrote %s and %s\n", path8, path5);
    return failed;
}
