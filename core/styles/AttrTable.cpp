// The attribute table: default look, normalisation and registering looks.
#include "core/styles/AttrTable.h"

#include <new>

#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/records/Opcodes.h"
#include "core/records/XfRecord.h"

namespace xls {

namespace {

bool inPalette(int v) { return v >= 8 && v <= 63; }

int16_t* edgeStyles(CellAttr& a) { return a.fields() + kTopStyle; }  // top, bottom, left, right
int16_t* edgeColours(CellAttr& a) { return a.fields() + kTopColor; }

}  // namespace

// XF numbers are positions in book.xfs, so this has to fill an empty list before internAttr
// appends, or entry 0 would not be XF 21.
void addDefaultXfsAndStyles(Book& book) {
    const bool biff8 = book.isBiff8();
    const bool centred = book.file->versionNumber == 2002;
    for (int i = 0; i < records::kBuiltInXfCount; ++i) book.xfs.push_back(records::builtInXf(i, biff8, centred));
    for (int i = 0; i < records::kStyleCount; ++i) {
        records::BuiltInStyle s = records::builtInStyle(i);
        book.styles.append(op::STYLE, records::style(s.xf, s.style));
    }
}

CellAttr defaultAttr(const Book& book) {
    CellAttr a = initialAttr();
    a.font = 0;
    a.format = 0;
    a.horzAlign = 0;
    a.vertAlign = book.defaultVertAlign;
    a.orientation = 0;
    return a;
}

void normalizeAttr(const Book& book, CellAttr& a) {
    if (a.font < 0) a.font = 0;
    if (a.format < 0) a.format = 0;
    // Beyond 7 the value would spill into the wrap bit: treat it as not given.
    if (a.horzAlign < 0 || a.horzAlign > 7) a.horzAlign = 0;
    if (a.vertAlign < 0) a.vertAlign = book.defaultVertAlign;
    if (a.wrapText != 0 && a.wrapText != 1) a.wrapText = -1;
    if (a.protection < 0) a.protection = 1;

    int16_t* styles = edgeStyles(a);
    int16_t* colours = edgeColours(a);
    if (book.isBiff8()) {
        if (a.rotation < 0) {
            // -45 gives 90 + 45 = 135, while -100 gives 190 and falls back to 0.
            const int turned = 90 - a.rotation;  // -165 turns into 255, stacked
            a.rotation = static_cast<int16_t>(turned <= 180 || turned == 255 ? turned : 0);
        }
        if (a.rotation != 255 && (a.rotation < 0 || a.rotation > 180)) a.rotation = 0;
        auto styleOk = [](int v) { return (v >= 0 && v <= 13) || v == 255; };
        for (int i = 0; i < 4; ++i)
            if (!styleOk(styles[i])) styles[i] = -1;
        if (!styleOk(a.diagStyle)) a.diagStyle = -1;
        if (a.shrinkToFit != 0 && a.shrinkToFit != 1) a.shrinkToFit = -1;
        if (a.mergeCells != 0 && a.mergeCells != 1) a.mergeCells = 0;
        if (a.diagonal < 0 || a.diagonal > 3) a.diagonal = 0;
        // The colour steps build on each other. With diagonal 0, diagStyle 5 and diagColor 10, the
        // colour goes from 10 to 0 and then to 64, because a style other than 0 must have a
        // colour.
        if (!inPalette(a.diagColor)) a.diagColor = 64;
        if (a.horzAlign != 1 || a.indent < 0 || a.indent > 15) a.indent = 0;
        if (a.diagonal == 0 || a.diagStyle == 0) a.diagColor = 0;
        if (a.diagStyle != 0 && a.diagColor == 0) a.diagColor = 64;
    } else {
        // Beyond 3 the value would spill into the used-attribute flags.
        if (a.orientation < 0 || a.orientation > 3) a.orientation = 0;
        for (int i = 0; i < 4; ++i)
            if (!((styles[i] >= 0 && styles[i] <= 7) || styles[i] == 255)) styles[i] = -1;
    }

    // A colour outside the palette becomes 64 first; the last loop then sets 0 where the edge has
    // no line, so looks differing only in an unseen colour end up equal. An edge of style 255
    // keeps its colour.
    for (int i = 0; i < 4; ++i)
        if (!inPalette(colours[i])) colours[i] = 64;
    if (a.pattern < 0) a.pattern = 0;
    if (!inPalette(a.patternColor)) a.patternColor = 64;
    if (!inPalette(a.backColor)) a.backColor = 65;
    // Depends on backColor being settled above: 10 with pattern 0 gives pattern 1, while 0 has
    // become 65 and leaves the pattern at 0.
    if (a.pattern == 0 && a.backColor != 65) a.pattern = 1;
    for (int i = 0; i < 4; ++i)
        if (styles[i] == 0 || styles[i] == -1) colours[i] = 0;
}

CellAttr attrOfXf(const Book& book, int xf) {
    // XF 23 is entry 2. The lower bound is tested first, so the subtraction cannot go negative
    // before the cast.
    if (xf >= kFirstUserXf && static_cast<size_t>(xf - kFirstUserXf) < book.xfDescriptions.size())
        return book.xfDescriptions[static_cast<size_t>(xf - kFirstUserXf)];
    return defaultAttr(book);
}

// Appends to two lists in step: the look to xfDescriptions and its record to xfs. The position in
// the first plus 21 is the XF number only while both grow together.
int internAttr(Book& book, const CellAttr& attr, int fieldCount) {
    std::vector<CellAttr>& table = book.xfDescriptions;
    int found = book.xfLookup.find(table, attr, fieldCount);
    if (found >= 0) return kFirstUserXf + found;

    const size_t position = table.size();
    try {
        table.push_back(attr);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    try {
        book.xfs.push_back(records::xfFields(attr, book.isBiff8(), book.defaultVertAlign));
    } catch (const std::bad_alloc&) {
        table.pop_back();  // XF n must stay record n of the list
        return kNoMemoryXf;
    }
    // Indexing comes last, so a look taken back by pop_back was never in the index.
    try {
        book.xfLookup.sync(table);
    } catch (const std::bad_alloc&) {
        // The index catches up at the next look-up.
    }
    return kFirstUserXf + static_cast<int>(position);
}

int registerAttr(Book& book, const CellAttr& given) {
    const bool biff8 = book.isBiff8();
    CellAttr a = defaultAttr(book);
    const int16_t* from = given.fields();
    int16_t* to = a.fields();
    const int lastTaken = biff8 ? 22 : 16;  // protection is never taken
    for (int i = 0; i <= lastTaken; ++i)
        if (from[i] != -1) to[i] = from[i];
    // Here -1 is an angle of one degree, not a missing value, so only 0 is passed over:
    // normalizeAttr turns -1 into 91.
    if (biff8 && given.rotation != 0) a.rotation = given.rotation;

    normalizeAttr(book, a);
    int16_t* styles = edgeStyles(a);
    // 255 passes through normalizeAttr and becomes 0 only here, so such an edge keeps its colour
    // in the table.
    for (int i = 0; i < 4; ++i)
        if (styles[i] == 255) styles[i] = 0;
    if (a.diagStyle == 255) a.diagStyle = 0;
    // The count limits the comparison: in BIFF5 books the fields past the first 17 play no part in
    // it.
    return internAttr(book, a, biff8 ? 24 : 17);
}

int registerShortAttr(Book& book, int lines, int colors, int horzAlign, int font, int format) {
    const bool biff8 = book.isBiff8();
    const int styleMask = biff8 ? 0x0F : 0x07;
    CellAttr a = defaultAttr(book);
    int16_t* styles = edgeStyles(a);
    int16_t* colours = edgeColours(a);
    for (int i = 0; i < 4; ++i) {  // top, bottom, left, right in bytes 3, 2, 1, 0
        const int shift = 24 - 8 * i;
        // A lines value of 0x01020304 gives top 1, bottom 2, left 3, right 4; -1 gives 0xFF in all
        // four bytes, so no edge has a line.
        const int style = static_cast<int>((static_cast<uint32_t>(lines) >> shift) & 0xFF);
        // 0xFF is tested before masking, which would turn it into 15 or 7.
        styles[i] = static_cast<int16_t>(style == 0xFF ? 255 : style & styleMask);
        colours[i] = static_cast<int16_t>((static_cast<uint32_t>(colors) >> shift) & 0xFF);
    }
    if (horzAlign >= 0) a.horzAlign = static_cast<int16_t>(horzAlign & 7);
    if (font != -1) a.font = static_cast<int16_t>(font);
    if (format != -1) a.format = static_cast<int16_t>(format);
    if (biff8) a.diagStyle = 0;
    normalizeAttr(book, a);
    return registerAttr(book, a);
}

}  // namespace xls
