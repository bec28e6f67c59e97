/*
 * Turns a position text into cell rectangles and applies the attribute set of the selected book id
 * to them. A position is first resolved against the current one, then parsed into elements, each
 * an address or a marker name, and every resulting rectangle goes to a callback. moveTo decides
 * whether the collected attributes carry on or start afresh, so it has to run before a new value
 * is recorded and applyAttributes is called. All of this works on the shared AttrState, which
 * refers to its engine book by handle and serial. The first result other than kOk ends the walk,
 * and cells already changed stay changed.
 */
#include "core/api/XlsTargets.h"

#include <algorithm>
#include <cstring>

#include "xlsqrb2.h"

#include "core/api/AttrConvert.h"
#include "core/api/BookQueries.h"
#include "core/api/Position.h"
#include "core/api/BookTable.h"
#include "core/engine/Errors.h"

namespace xls {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded, whatever the locale; all other bytes must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

// The font index the set gives the cell at (col, row): its font fields, the
// rest from the cell's present font.
int fontForCell(AttrState& s, int col, int row, int16_t& font) {
    FontInfo present;
    const int rc = onCellBook(s.handle, [&](Book& book) { return cellFont(book, s.sheet, col, row, present); });
    if (rc != kOk) return rc;
    const FontInfo f = completeFont(s.attributes, present);
    const int index = XM_FontNo(s.handle, f.name.c_str(), f.size, f.colour, f.style, f.underline);
    // The two memory errors keep their codes so that the caller can tell them apart; any other
    // failure to get a font counts as a bad attribute.
    if (index < 0) return index == kNoMemory || index == kNoMemoryXf ? index : static_cast<int>(kBadAttribute);
    font = static_cast<int16_t>(index);
    return kOk;
}

}  // namespace

bool bookStillOpen(const AttrState& s) {
    const Book* book = BookTable::instance().find(s.handle);
    return book && book->serial == s.bookSerial;
}

AttrState* selectedState() {
    AttrState* s = BookIds::instance().selectedState();
    return s && bookStillOpen(*s) ? s : nullptr;
}

int effectivePosition(const AttrState& s, const char* position, std::string& out) {
    if (!position || !*position) {
        out = s.position;
        return kOk;
    }
    // strnlen looks at no more than 256 bytes, so an overlong text is not scanned to its end. 255
    // bytes pass, 256 are refused.
    if (strnlen(position, kMaxPositionBytes + 1) > kMaxPositionBytes) return kBadParameter;
    out = position;
    return kOk;
}

int forEachTarget(AttrState& s, const char* position, const std::function<int(const Target&)>& fn) {
    std::string text;
    if (int rc = effectivePosition(s, position, text); rc != kOk) return rc;
    const Book* book = BookTable::instance().find(s.handle);
    if (!book) return kNotOpen;
    const std::vector<PositionElement> elements = parsePositions(text, book->rowLimit());
    if (elements.empty()) return kBadPosition;
    for (const PositionElement& e : elements) {
        // Validity is tested as each element is reached, not beforehand. If the second of three is
        // invalid, fn has already run for the first and its effect remains.
        if (!e.valid) return kBadPosition;
        int rc = kOk;
        if (e.isMarker()) {
            rc = forEachMarker(s.handle, s.sheet, e.markerName, e.colOffset, e.rowOffset,
                               [&](int col, int row, int xf) {
                                   Target t{col, row, col, row, false, true, xf};
                                   return fn(t);
                               });
        } else {
            // A col2 of -1 marks an address without a second corner. The first corner is then
            // repeated, so (2, 3) becomes the rectangle (2, 3, 2, 3) and the cell loop needs no
            // special case.
            const bool range = e.col2 != -1;
            Target t{e.col1, e.row1, range ? e.col2 : e.col1, range ? e.row2 : e.row1, range, false, 15};
            rc = fn(t);
        }
        if (rc != kOk) return rc;
    }
    return kOk;
}

int forEachCell(const Target& t, const std::function<int(int col, int row)>& fn) {
    // The corners may come in any order: (5, 9) and (2, 4) cover columns 2 to 5 and rows 4 to 9.
    // minmax returns references, valid here because they point into t; temporaries as arguments
    // would leave them dangling.
    const auto [c1, c2] = std::minmax(t.col1, t.col2);
    const auto [r1, r2] = std::minmax(t.row1, t.row2);
    // The counters are wider than int so that a corner at the largest int still ends the loop
    // instead of overflowing on the increment.
    for (long long row = r1; row <= r2; ++row)
        for (long long col = c1; col <= c2; ++col)
            if (int rc = fn(static_cast<int>(col), static_cast<int>(row)); rc != kOk) return rc;
    return kOk;
}

int moveTo(AttrState& s, const char* position) {
    std::string text;
    if (int rc = effectivePosition(s, position, text); rc != kOk) return rc;
    // The comparison is with the position the set was started for. "b2" after "B2" keeps the set,
    // but the same cell written in another form, such as a range, starts a new one.
    if (!sameIgnoringCase(text, s.setPosition)) {
        s.setPosition = text;
        s.attributes = AttrSet{};
    }
    s.position = text;
    return kOk;
}

int applyAttributes(AttrState& s, const char* position) {
    CellAttr look;
    // The look is built before any cell is touched, so a set that cannot be converted changes
    // neither the cells nor lastApplied.
    if (int rc = lookOfSet(s.handle, s.attributes, look); rc != kOk) return rc;
    s.lastApplied = s.attributes;
    const bool fontGiven = s.attributes.fontGiven();
    const bool merge = s.attributes.merge == 1;
    return forEachTarget(s, position, [&](const Target& t) {
        if (merge) {
            // The corners are compared, not hasRange, so a range naming the same cell twice is
            // refused like a single address. Marker targets are one cell each and therefore cannot
            // be merged.
            if (t.singleCell()) return static_cast<int>(kBadParameter);
            // A merged area shows one font: its first cell's, changed by the set.
            if (fontGiven)
                if (int rc = fontForCell(s, t.col1, t.row1, look.font); rc != kOk) return rc;
            return XM_SetAttrExt2(s.handle, s.sheet, t.col1, t.row1, t.col2, t.row2, look.fields());
        }
        return forEachCell(t, [&](int col, int row) {
            // look is shared by all cells, but its font is worked out anew for each one, as fields
            // missing from the set come from that cell's own font. Moving this out of the loop
            // would give every cell the first cell's font.
            if (fontGiven)
                if (int rc = fontForCell(s, col, row, look.font); rc != kOk) return rc;
            return XM_SetAttr2(s.handle, s.sheet, col, row, look.fields());
        });
    });
}

}  // namespace xls
