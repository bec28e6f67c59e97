/* Writes the books whose bytes must not change when the writer's insides do:
 * new books and books from templates, each through one setting function, and
 * a smaller form of the benchmark book. Usage: identity_books OUTPUT_DIR [TEMPLATE...]
 * The books go to OUTPUT_DIR under names that say how each was made; each
 * further TEMPLATE (a book another program wrote) is filled once per setting too. */
#include <stdio.h>
#include <string.h>

#include "xlsqrb2.h"

/* Set by main before any book is written; path() depends on it. */
static const char* dir;
static int failures = 0;

/* With the folder "out", the name "new97-none" becomes "out/new97-none.xls". */
static void path(char* out, size_t size, const char* name) { snprintf(out, size, "%s/%s.xls", dir, name); }

/* Only negative results count as failures, so handles can be checked as well as return codes. The
   run goes on after a failure, and main turns the count into the exit code. */
static void check(int rc, const char* what) {
    if (rc < 0) {
        fprintf(stderr, "identity_books: %s failed (%d)\n", what, rc);
        ++failures;
    }
}

/* A few cells of every kind the writer makes. */
static void fill(int h) {
    /* The arguments after the handle are sheet, column and row, counted from 0, so this is cell
       A1. */
    check(XM_WriteStr(h, 0, 0, 0, "text"), "text");
    check(XM_WriteInt(h, 0, 1, 0, 42), "integer");
    check(XM_WriteDouble(h, 0, 2, 1, 3.25), "number");
    /* The formula stands in D2 and refers to the two numbers written just above: 42 * 2 + 3.25 is
       87.25. */
    check(XM_WriteFunc(h, 0, 3, 1, "B1*2+C2"), "formula");
    check(XM_WriteStr(h, 0, 4, 40, "**marker"), "marker");
    check(XM_BoxLine(h, 0, 0, 3, 2, 5, 0x01000008), "box");
}

/* The common shape that lets main apply each setting to new and template-based books alike. The
   one that does nothing gives the plain book to set the others against. */
typedef void (*Setting)(int h);
static void none(int h) { (void)h; }
static void gridOff(int h) { check(XM_SetGridMode(h, 0, 0), "grid off"); }
static void gridOn(int h) { check(XM_SetGridMode(h, 0, 1), "grid on"); }
static void widths(int h) { check(XM_SetColWidth(h, 0, 1, 3, 20), "widths"); }
/* The same call as for widths, here with a width of 0; hideRow does likewise with a height of 0. */
static void hideColumns(int h) { check(XM_SetColWidth(h, 0, 2, 2, 0), "hide column"); }
static void heights(int h) { check(XM_SetRowHeight(h, 0, 2, 30.5), "height"); }
static void hideRow(int h) { check(XM_SetRowHeight(h, 0, 4, 0), "hide row"); }
static void pageMode(int h) { check(XM_SetPageMode(h, 0, 11, 150, 0, 10, 12), "page mode"); }
static void margins(int h) { check(XM_SetMargin(h, 0, 10, 11, 12, 13), "margins"); }
static void renameSheet(int h) { check(XM_SheetName(h, 0, "Renamed"), "rename"); }
static void addSheets(int h) { check(XM_SetAddSheet(h, 2), "add sheets"); }
/* Books of one sheet cannot lose it: one is added first. */
static void deleteSheet(int h) {
    check(XM_SetAddSheet(h, 1), "add before delete");
    check(XM_SetDelSheet(h, 0, 1), "delete sheet");
}

/* The names become parts of the file names, so they must be unique or a later book would take the
   path of an earlier one. */
static const struct {
    const char* name;
    Setting apply;
} settings[] = {
    {"none", none}, {"grid-off", gridOff}, {"grid-on", gridOn}, {"widths", widths}, {"hide-column", hideColumns},
    {"heights", heights}, {"hide-row", hideRow}, {"page-mode", pageMode}, {"margins", margins},
    {"rename", renameSheet}, {"add-sheets", addSheets}, {"delete-sheet", deleteSheet},
};

/* The template: a filled book with grid lines shown and settings of its own. */
static void writeTemplate(int version, const char* name) {
    char p[1024];
    path(p, sizeof p, name);
    /* Any version other than 97 takes the older creation function. */
    int h = version == 97 ? XM_Create97(p, 2) : XM_Create(p, 2);
    check(h, "template");
    fill(h);
    check(XM_SetColWidth(h, 0, 5, 6, 12), "template widths");
    check(XM_SetRowHeight(h, 0, 7, 25), "template height");
    check(XM_SetPageMode(h, 0, 9, 90, 1, 8, 9), "template page mode");
    check(XM_SetMargin(h, 0, 15, 16, 17, 18), "template margins");
    /* The template must be closed here, because main goes on to build other books from the file. */
    check(XM_Close(h), "template close");
}

static void benchBook(void) {
    char p[1024];
    path(p, sizeof p, "bench97");
    const int h = XM_Create97(p, 1);
    check(h, "bench");
    /* 2000 rows of 16 columns are 32000 cells, of which 8000 are texts and 24000 are numbers. */
    for (int r = 0; r < 2000; ++r)
        for (int c = 0; c < 16; ++c) {
            if (c % 4 == 0) {
                char text[32];
                /* The texts repeat: row 143 in column 0 gives 1001 % 1000, so "text 1". There are
                   1000 different texts, each used eight times. */
                snprintf(text, sizeof text, "text %d", (r * 7 + c) % 1000);
                XM_WriteStr(h, 0, c, r, text);
            } else {
                /* Halves are exact in binary, so the stored numbers do not depend on rounding; row
                   3 in column 1 holds 2.5. */
                XM_WriteDouble(h, 0, c, r, r * 0.5 + c);
            }
        }
    check(XM_Close(h), "bench close");
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: identity_books OUTPUT_DIR [TEMPLATE...]\n");
        return 2;
    }
    dir = argv[1];
    const int versions[2] = {95, 97};
    for (int v = 0; v < 2; ++v) {
        char tplName[64], tpl[1024];
        snprintf(tplName, sizeof tplName, "template%d", versions[v]);
        /* Has to come before the loop, which opens this file for each setting. */
        writeTemplate(versions[v], tplName);
        path(tpl, sizeof tpl, tplName);
        /* Twelve settings, each on a new and on a template-based book, make 24 books per version. */
        for (size_t i = 0; i < sizeof settings / sizeof settings[0]; ++i) {
            char name[128], p[1024];
            snprintf(name, sizeof name, "new%d-%s", versions[v], settings[i].name);
            path(p, sizeof p, name);
            int h = versions[v] == 97 ? XM_Create97(p, 2) : XM_Create(p, 2);
            check(h, name);
            fill(h);
            settings[i].apply(h);
            check(XM_Close(h), name);

            snprintf(name, sizeof name, "tpl%d-%s", versions[v], settings[i].name);
            path(p, sizeof p, name);
            /* There is no fill() for this book: its cells come from the template, and only the
               setting is added. */
            h = XM_CreateT(p, tpl);
            check(h, name);
            settings[i].apply(h);
            check(XM_Close(h), name);
        }
    }
    for (int t = 2; t < argc; ++t) {
        /* The folder and everything from the first dot are dropped, so "/tmp/a.b.xls" gives
           "foreign-a-none". Templates passed together need names that differ before their first
           dot. */
        const char* base = strrchr(argv[t], '/');
        base = base ? base + 1 : argv[t];
        for (size_t i = 0; i < sizeof settings / sizeof settings[0]; ++i) {
            char name[256], p[1024];
            snprintf(name, sizeof name, "foreign-%.*s-%s", (int)strcspn(base, "."), base, settings[i].name);
            path(p, sizeof p, name);
            const int h = XM_CreateT(p, argv[t]);
            check(h, name);
            settings[i].apply(h);
            check(XM_Close(h), name);
        }
    }
    benchBook();
    return failures ? 1 : 0;
}
