// Cell edges over a range: single edges, grids and boxes.
#include "core/engine/Book.h"
#include "core/engine/Errors.h"
#include "core/styles/AttrTable.h"

namespace xls {

// Only the named edges are filled in; the rest stays as initialAttr leaves it. A line of 0x0A02
// gives style 2 and colour 10.
CellAttr lineAttr(Edge edge, int line) {
    CellAttr a = initialAttr();
    const auto style = static_cast<int16_t>(line & 0x0F);
    const auto colour = static_cast<int16_t>((line >> 8) & 0xFF);
    int16_t* styles = a.fields() + kTopStyle;
    int16_t* colours = a.fields() + kTopColor;
    for (int i = 0; i < 4; ++i) {
        // Relies on Edge listing Top, Bottom, Left, Right in the order of the fields, so that
        // Bottom is 1.
        if (edge == Edge::All || static_cast<int>(edge) == i) {
            styles[i] = style;
            colours[i] = colour;
        }
    }
    return a;
}

int boxLine(Book& book, int sheet, int col1, int row1, int col2, int row2, int line) {
    // The box goes round the rectangle whichever corners were given.
    if (int rc = orderRectangle(book, col1, row1, col2, row2); rc != kOk) return rc;

    struct Side {
        Edge edge;
        int c1, r1, c2, r2;
    };
    // Neighbouring sides share a corner cell, which is why they are merged: the later side sets
    // its edge and keeps the earlier one. A single cell gets all four.
    const Side sides[] = {{Edge::Top, col1, row1, col2, row1},
                          {Edge::Left, col1, row1, col1, row2},
                          {Edge::Right, col2, row1, col2, row2},
                          {Edge::Bottom, col1, row2, col2, row2}};
    for (const Side& s : sides) {
        // An error ends the box here; sides drawn before it stay.
        int rc = applyRangeAttr(book, sheet, s.c1, s.r1, s.c2, s.r2, lineAttr(s.edge, line), Combine::Merge);
        if (rc != kOk) return rc;
    }
    return kOk;
}

}  // namespace xls
