// A1-style positions of the Xls functions: cells, ranges, lists, markers, offsets.
#include <gtest/gtest.h>

#include "core/api/Position.h"

using namespace xls;

namespace {

// One parsed element, zero-based: col1 and row1 give the first corner, col2 and row2 the second. A
// single cell has -1 in the second corner, and an invalid element has -1 in all four.
struct Cell {
    int col1, row1, col2, row2;
};

// An invalid element keeps its place in the list as four -1 values, so the index of each result
// still matches its place between the commas.
std::vector<Cell> cells(std::string_view text, int rowLimit = 65536) {
    std::vector<Cell> out;
    for (const PositionElement& e : parsePositions(text, rowLimit)) {
        if (!e.valid) {
            out.push_back({-1, -1, -1, -1});
            continue;
        }
        out.push_back({e.col1, e.row1, e.col2, e.row2});
    }
    return out;
}

void expectCells(std::string_view text, const std::vector<Cell>& want, int rowLimit = 65536) {
    const auto got = cells(text, rowLimit);
    // The size check guards the indexing below. ASSERT_EQ returns from this helper alone, so the
    // calling test goes on with its next line.
    ASSERT_EQ(got.size(), want.size()) << text;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].col1, want[i].col1) << text << " element " << i;
        EXPECT_EQ(got[i].row1, want[i].row1) << text << " element " << i;
        EXPECT_EQ(got[i].col2, want[i].col2) << text << " element " << i;
        EXPECT_EQ(got[i].row2, want[i].row2) << text << " element " << i;
    }
}

TEST(Position, CellsAndRanges) {
    expectCells("A1", {{0, 0, -1, -1}});
    expectCells("B3", {{1, 2, -1, -1}});
    expectCells("b3", {{1, 2, -1, -1}});
    expectCells("Z1", {{25, 0, -1, -1}});
    expectCells("AA10", {{26, 9, -1, -1}});
    expectCells("IV65536", {{255, 65535, -1, -1}});
    expectCells("A1:C4", {{0, 0, 2, 3}});
    // Corners stay in the order given; they are not sorted into top left and bottom right.
    expectCells("c4:a1", {{2, 3, 0, 0}});
}

TEST(Position, ListsGoElementByElement) {
    expectCells("b2:c3,E5", {{1, 1, 2, 2}, {4, 4, -1, -1}});
    expectCells("A1,B2,C3", {{0, 0, -1, -1}, {1, 1, -1, -1}, {2, 2, -1, -1}});
}

TEST(Position, OffsetsMoveBothCorners) {
    // Offsets are [columns:rows]: B2 is (1,1), and adding (1,2) gives (2,3).
    expectCells("B2_[1:2]", {{2, 3, -1, -1}});
    expectCells("B2:C3_[1:0]", {{2, 1, 3, 2}});
    // An offset belongs to its own element; C3 after the comma does not move.
    expectCells("B2_[-1:-1],C3", {{0, 0, -1, -1}, {2, 2, -1, -1}});
}

TEST(Position, OutsideTheSheetIsInvalid) {
    expectCells("IW1", {{-1, -1, -1, -1}});
    expectCells("A16385", {{-1, -1, -1, -1}}, 16384);
    expectCells("A16385", {{0, 16384, -1, -1}}, 65536);
    expectCells("A65537", {{-1, -1, -1, -1}});
    expectCells("A0", {{-1, -1, -1, -1}});
    // The offset counts in the bounds check: A1 itself is valid, but its column becomes -1.
    expectCells("A1_[-1:0]", {{-1, -1, -1, -1}});
    // Column letters and row digits too long for an int must come out invalid and not wrap round
    // to a valid index.
    expectCells("ZZZZZZZZZZZZZZZZ1", {{-1, -1, -1, -1}});
    expectCells("A99999999999999999999", {{-1, -1, -1, -1}});
}

TEST(Position, MalformedElementsAreInvalid) {
    // None of these holds a comma, so each must give exactly one element, and that one invalid.
    for (const char* bad : {"1", "A", "A1:", "A1:B", "A1:5", "A1B2", " A1", "A1 ", "A1_", "A1_[1]", "A1_[x:1]",
                            "A1_[1:2", "A1_[1:2]x", "\xe3\x81\x82", "A-1", "$A$1"}) {
        const auto got = cells(bad);
        ASSERT_EQ(got.size(), 1u) << bad;
        EXPECT_EQ(got[0].col1, -1) << bad;
    }
    // A bad element spoils only itself.
    expectCells("A1,??,B2", {{0, 0, -1, -1}, {-1, -1, -1, -1}, {1, 1, -1, -1}});
    // A comma at either end leaves an empty element, which counts as invalid, while a wholly empty
    // text gives no elements.
    expectCells("A1,", {{0, 0, -1, -1}, {-1, -1, -1, -1}});
    expectCells(",A1", {{-1, -1, -1, -1}, {0, 0, -1, -1}});
    EXPECT_TRUE(parsePositions("", 65536).empty());
}

TEST(Position, MarkersKeepTheirNameAndOffsets) {
    auto e = parsePositions("**total_[1:0],B2,**name", 65536);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_TRUE(e[0].isMarker());
    EXPECT_TRUE(e[0].valid);
    EXPECT_EQ(e[0].markerName, "**total");
    EXPECT_EQ(e[0].colOffset, 1);
    EXPECT_EQ(e[0].rowOffset, 0);
    EXPECT_FALSE(e[1].isMarker());
    EXPECT_EQ(e[1].col1, 1);
    EXPECT_EQ(e[2].markerName, "**name");
    EXPECT_EQ(e[2].colOffset, 0);
    // Japanese marker names are bytes up to the comma or the offsets.
    e = parsePositions("**\x8d\x87\x8c\x76_[0:-2]", 65536);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].markerName, "**\x8d\x87\x8c\x76");
    EXPECT_EQ(e[0].rowOffset, -2);
    // 濟 is 0x9F 0x5F: its second byte is not the start of the offsets.
    e = parsePositions("**\x9f\x5f[1]_[2:3]", 65536);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].markerName, "**\x9f\x5f[1]");
    EXPECT_EQ(e[0].colOffset, 2);
    EXPECT_EQ(e[0].rowOffset, 3);
    // Text after the closing bracket spoils a marker just as it spoils a cell.
    e = parsePositions("**a_[1:1]junk", 65536);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_FALSE(e[0].valid);
}

}  // namespace
