// Combining a new look with a cell's look.
#include "core/styles/AttrTable.h"

#include "core/engine/Book.h"

namespace xls {

namespace {

void zeroIfNegative(int16_t& v) {
    if (v < 0) v = 0;
}

// Replace mode: every field the new look leaves open gets its plain value.
void complete(const Book& book, CellAttr& n) {
    for (int16_t* v : {&n.font, &n.format, &n.horzAlign, &n.wrapText, &n.orientation, &n.pattern, &n.patternColor})
        zeroIfNegative(*v);
    int16_t* f = n.fields();
    for (int i = kTopStyle; i < kTopColor + 4; ++i) zeroIfNegative(f[i]);  // edge styles and colours
    if (n.vertAlign < 0) n.vertAlign = book.defaultVertAlign;
    // 1 lies outside 8..63, so normalizeAttr below turns it into 65.
    if (n.backColor < 0) n.backColor = 1;
    if (book.isBiff8()) {
        for (int i = kShrinkToFit; i <= kIndent; ++i) zeroIfNegative(f[i]);
        // -90..90 and 255 pass; normalizeAttr then stores a negative angle as 90 plus its size, so
        // -45 becomes 135.
        if ((n.rotation < -90 || n.rotation > 90) && n.rotation != 255) n.rotation = 0;
    }
    normalizeAttr(book, n);
}

}  // namespace

// Both looks are copies, so the caller's stay as they were. The result is an XF index, or the
// negative code internAttr gives.
int attrMerge(Book& book, CellAttr base, CellAttr n, Combine mode) {
    const bool biff8 = book.isBiff8();
    if (mode == Combine::Replace) complete(book, n);

    // 0 counts as not given here, so merging font 0 or format 0 keeps the base's.
    auto takePositive = [](int16_t& to, int16_t from) {
        if (from > 0) to = from;
    };
    auto takeGiven = [](int16_t& to, int16_t from) {
        if (from >= 0) to = from;
    };
    // A base flag still open becomes 0 even when the new look gives none.
    auto takeFlag = [](int16_t& to, int16_t from) {
        if (to < 0) to = 0;
        if (from == 0 || from == 1) to = from;
    };

    takePositive(base.font, n.font);
    takePositive(base.format, n.format);
    takeGiven(base.horzAlign, n.horzAlign);
    takeGiven(base.vertAlign, n.vertAlign);
    takeGiven(base.orientation, n.orientation);
    int16_t* baseStyles = base.fields() + kTopStyle;
    int16_t* baseColours = base.fields() + kTopColor;
    const int16_t* newStyles = n.fields() + kTopStyle;
    const int16_t* newColours = n.fields() + kTopColor;
    for (int i = 0; i < 4; ++i) {
        takeGiven(baseStyles[i], newStyles[i]);
        // 255 asks for no line, which is stored as style 0, so a given 255 removes the base's
        // edge.
        if (baseStyles[i] == 255) baseStyles[i] = 0;
        if (newColours[i] >= 1 && newColours[i] <= 63) baseColours[i] = newColours[i];
    }
    takeGiven(base.pattern, n.pattern);
    takeGiven(base.patternColor, n.patternColor);
    takeGiven(base.backColor, n.backColor);
    takeFlag(base.wrapText, n.wrapText);
    // An explicit background colour 0 takes the fill away.
    if (n.backColor == 0) {
        // normalizeAttr turns the background 0 into 65 and sets pattern 1 only for other
        // backgrounds, so pattern 0 stays.
        base.pattern = 0;
        base.patternColor = 0;
    }

    if (biff8) {
        takePositive(base.mergeCells, n.mergeCells);
        takePositive(base.indent, n.indent);
        takeGiven(base.diagStyle, n.diagStyle);
        takeGiven(base.diagColor, n.diagColor);
        takeFlag(base.shrinkToFit, n.shrinkToFit);
        // A second diagonal direction adds to the first one.
        if (n.diagonal >= 0 && n.diagonal != base.diagonal) {
            // Down (1) meeting up (2) gives both, 3; a given 0 clears both.
            if (base.diagonal <= 0)
                base.diagonal = n.diagonal;
            else
                base.diagonal = n.diagonal != 0 ? 3 : 0;
        }
        if (base.diagStyle < 0 || base.diagStyle == 255) base.diagStyle = 0;
        if ((n.rotation >= -90 && n.rotation <= 180) || n.rotation == 255) base.rotation = n.rotation;
    }

    // Normalised before the table search, so that looks differing only in, say, the colour of an
    // absent edge share one XF.
    normalizeAttr(book, base);
    return internAttr(book, base, CellAttr::kFieldCount);
}

}  // namespace xls
