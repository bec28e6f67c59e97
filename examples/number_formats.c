/* Builds a book whose numbers show best through their number formats:
 * percentages, dates and times, thousands, red negatives, a Japanese era and
 * a column too narrow for its number. Draw it with "xlsrender --formatted".
 * Usage: number_formats [OUTPUT_DIR] */
#include <stdio.h>

#include "xlsqrb2.h"

struct Row {
    const char* label;
    const char* format;
    double value;
};

/* [赤] and 年月日 as code page 932 bytes. */
static const struct Row rows[] = {
    {"Percent", "0.00%", 0.1234},
    {"Thousands", "#,##0.00", 1234567.891},
    {"Negative", "#,##0;[\x90\xd4]-#,##0", -98765},
    {"Negative (no sign)", "#,##0;[Red](#,##0)", -4321},
    {"Date", "yyyy/mm/dd", 39045},
    {"Long date", "mmmm d, yyyy (dddd)", 39045},
    {"Era", "[$-411]ggge\"\x94\x4e\"m\"\x8c\x8e\"d\"\x93\xfa\"", 39045},
    {"Time", "h:mm AM/PM", 0.75},
    {"Elapsed", "[h]:mm:ss", 1.5},
    {"Fraction", "# ?/?", 2.75},
    {"Scientific", "0.00E+00", 0.000123},
    {"Plain", "General", 0.1234},
};

static int check(int rc, const char* what) {
    if (rc < 0) fprintf(stderr, "%s failed: %d\n", what, rc);
    return rc;
}

int main(int argc, char** argv) {
    const char* dir = argc > 1 ? argv[1] : ".";
    char path[1024];
    snprintf(path, sizeof path, "%s/number_formats.xls", dir);
    int book = check(XM_Create97(path, 1), "create");
    if (book < 0) return 1;
    check(XM_SetColWidth(book, 0, 0, 0, 18), "label width");
    check(XM_SetColWidth(book, 0, 1, 1, 26), "value width");
    check(XM_SetColWidth(book, 0, 2, 2, 5), "narrow width");
    check(XM_WriteStr(book, 0, 0, 0, "Format"), "heading");
    check(XM_WriteStr(book, 0, 1, 0, "Shown"), "heading");
    check(XM_WriteStr(book, 0, 2, 0, "Narrow"), "heading");
    for (int i = 0; i < (int)(sizeof rows / sizeof rows[0]); ++i) {
        short attr[XA_FIELD_COUNT];
        XM_InitAttr(attr);
        attr[XA_FORMAT] = (short)check(XM_FmtNo(book, rows[i].format), "format");
        int xf = check(XM_GetAttrNo2(book, attr), "look");
        check(XM_WriteStr(book, 0, 0, i + 1, rows[i].label), "label");
        check(XM_WriteDouble2(book, 0, 1, i + 1, rows[i].value, xf), "value");
        check(XM_WriteDouble2(book, 0, 2, i + 1, rows[i].value, xf), "narrow value");
    }
    if (check(XM_Close(book), "close") != 0) return 1;
    printf("wrote %s\n", path);
    return 0;
}
