// Sheet names, column widths, row heights, grid and page settings, adding and
// deleting sheets: the engine's records, and what other readers make of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "core/engine/Errors.h"
#include "core/engine/SheetSettings.h"
#include "core/records/Opcodes.h"
#include "core/records/SheetRecords.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

using namespace xls;
using namespace testing_support;
using nlohmann::json;

namespace {

// NaN compares false with every number, so a check of the form "below the minimum or above the
// maximum" lets it through. The tests pass it to every function here that takes a size in points
// or millimetres.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A COLINFO as (first, last, width, XF, options).
using Col = std::tuple<int, int, int, int, int>;

// Tuples can be compared and printed as a whole list, in the order in which the sheet stores its
// records.
std::vector<Col> columns(const Sheet& sheet) {
    std::vector<Col> out;
    for (const auto& c : sheet.colInfos) out.emplace_back(c.firstCol, c.lastCol, c.width, c.xf, c.options);
    return out;
}

// Makes a column record for putColInfo(), which lets a test start from widths, formats and flags
// that XM_SetColWidth would not write itself. The arguments have the order of Col.
records::ColInfo colInfo(int first, int last, int width, int xf, int options) {
    records::ColInfo c;
    c.firstCol = static_cast<uint16_t>(first);
    c.lastCol = static_cast<uint16_t>(last);
    c.width = static_cast<uint16_t>(width);
    c.xf = static_cast<uint16_t>(xf);
    c.options = static_cast<uint16_t>(options);
    return c;
}

// The width value of w characters in the default 11-point font.
int units(int w) { return w * 256 + 159; }

// The tests change a book through the public XM_ functions and then look at the Book behind the
// handle, so they see both the returned code and what was stored.
class SheetSettings : public ::testing::Test {
protected:
    void TearDown() override {
        for (int h = 0; h < BookTable::kSlots; ++h) BookTable::instance().release(h);
    }
    // Every book gets its own file name, since several can be open in one test. With the default
    // of three sheets, index 3 is the first bad one.
    int create(bool biff8, int sheets = 3) {
        std::string path = tmp.path("book" + std::to_string(next++) + ".xls");
        return biff8 ? XM_Create97(path.c_str(), sheets) : XM_Create(path.c_str(), sheets);
    }
    // The handle must belong to an open book, because the result of find() is dereferenced
    // unchecked.
    Book& book(int h) { return *BookTable::instance().find(h); }
    // A slot that was used and is empty again.
    int closedHandle() {
        // The handle stays closed only until another create() takes the slot, so fetch it after
        // opening the test's own books.
        int h = create(true);
        XM_Cancel(h);
        return h;
    }

    TempDir tmp;
    int next = 0;
};

// ---- Column width value ----

TEST(ColumnWidthValue, FollowsTheFontSize) {
    struct Case {
        double points;
        int width;
        int expected;
    };
    // A nonzero width gives width * 256 plus a part that depends on the font size alone: 8 * 256 +
    // 159 = 2207 at 11 points, 2 * 256 + 213 = 725 at 9. Width 255 gives 65439, which still fits
    // the 16-bit field, and width 0 gives 0 without the font part.
    const Case cases[] = {
        {11, 8, 2207},  {11, 0, 0},      {11, 1, 415},   {11, 255, 65439},
        {6, 1, 447},    // d 4, c 1
        {9, 2, 725},    // d 6, c 1
        {12, 10, 2719}, // d 8, c 3
        {17, 3, 917},   // d 12, n 11: c = T[5] + 2 = 5
        {10.5, 4, 1206}, // d 7, n 4: c 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " pt, " << c.width);
        EXPECT_EQ(GetColVal(c.points, c.width), c.expected);
    }
}

TEST(ColumnWidthValue, SizesOutsideTheFormulaDoNotFail) {
    // Below 6 points the remainder would be negative and the divisor 0.
    for (double p : {5.9, 1.0, 0.0, -3.0, -1e300, kNaN}) {
        SCOPED_TRACE(p);
        // Sizes below 6 points count as 6, and so does NaN.
        EXPECT_EQ(GetColVal(p, 8), GetColVal(6, 8));
    }
    // The upper end is 409 points, and infinity is brought down to it too.
    for (double p : {410.0, 1e300, std::numeric_limits<double>::infinity()}) EXPECT_EQ(GetColVal(p, 8), GetColVal(409, 8));
    EXPECT_EQ(GetColVal(11, 0), 0);
    EXPECT_EQ(GetColVal(kNaN, 0), 0);
    // Widths far outside 0 to 255 must still give a value within 16 bits: the large one may not
    // overflow to a negative result, nor the negative one wrap to a huge one.
    EXPECT_GE(GetColVal(11, 1000000), 0);
    EXPECT_LE(GetColVal(11, -1000000), 65535);
}

// ---- Column widths ----

TEST_F(SheetSettings, ColumnWidthValidationOrder) {
    int h = create(true);
    int closed = closedHandle();
    struct Case {
        int handle, sheet, c1, c2, width, expected;
    };
    // Rows with two faults fix the order of the checks. Sheet -1 with column 300 reports the
    // sheet, and column 256 with width 300 reports the position. Handle 32 lies outside the table,
    // which has its own code apart from an empty slot. The last row passes its columns reversed,
    // which is allowed.
    const Case cases[] = {
        {32, 0, 0, 0, 8, kBadHandle},      {-1, 0, 0, 0, 8, kBadHandle},     {closed, 0, 0, 0, 8, kNotOpen},
        {h, 3, 0, 0, 8, kBadSheet},        {h, -1, 300, 0, 300, kBadSheet},  {h, 0, -1, 0, 8, kBadPosition},
        {h, 0, 0, 256, 8, kBadPosition},   {h, 0, 256, 256, 300, kBadPosition}, {h, 0, 0, 0, 256, kBadParameter},
        {h, 0, 0, 0, -1, kBadParameter},   {h, 0, 255, 0, 255, kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle << " " << c.sheet << " " << c.c1 << " " << c.c2 << " " << c.width);
        EXPECT_EQ(XM_SetColWidth(c.handle, c.sheet, c.c1, c.c2, c.width), c.expected);
    }
    // Read-only books: positions are checked first, the width after.
    int r = create(true);
    book(r).readOnly = 1;
    EXPECT_EQ(XM_SetColWidth(r, 0, 0, 300, 8), kBadPosition);
    // Width 300 would be kBadParameter in a writable book. Here the read-only mode is reported
    // first, but only after the columns have passed.
    EXPECT_EQ(XM_SetColWidth(r, 0, 0, 3, 300), kWrongMode);
    EXPECT_EQ(XM_SetColWidth(r, 0, 0, 3, 8), kWrongMode);
    EXPECT_TRUE(book(r).sheets[0].colInfos.empty());
}

TEST_F(SheetSettings, ColumnRecordsSplitAndNeverOverlap) {
    struct Step {
        int c1, c2, width;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Col> expected;
    };
    const int w10 = units(10), w20 = units(20), w9 = units(9), w5 = units(5);
    // In the expected tuples 15 is the format of a newly made record and option 1 means hidden. A
    // new range cuts the old ones at its edges, and neighbours with equal values are not joined.
    // In "overlapping the start of a range", 1..3 is new and gets width 0 with the hidden flag,
    // 4..5 keeps its old width and becomes hidden, and 6..9 stays as it was.
    const std::vector<Case> cases = {
        {"one range", {{2, 5, 10}}, {{2, 5, w10, 15, 0}}},
        {"reversed columns", {{5, 2, 10}}, {{2, 5, w10, 15, 0}}},
        {"hidden range", {{2, 5, 0}}, {{2, 5, 0, 15, 1}}},
        {"same range again", {{3, 7, 10}, {3, 7, 20}}, {{3, 7, w20, 15, 0}}},
        {"middle of a range", {{3, 7, 10}, {5, 5, 20}}, {{3, 4, w10, 15, 0}, {5, 5, w20, 15, 0}, {6, 7, w10, 15, 0}}},
        {"start of a range", {{3, 7, 10}, {3, 4, 20}}, {{3, 4, w20, 15, 0}, {5, 7, w10, 15, 0}}},
        {"end of a range", {{3, 7, 10}, {6, 7, 20}}, {{3, 5, w10, 15, 0}, {6, 7, w20, 15, 0}}},
        {"hiding keeps the width", {{3, 7, 10}, {5, 5, 0}}, {{3, 4, w10, 15, 0}, {5, 5, w10, 15, 1}, {6, 7, w10, 15, 0}}},
        {"hiding a whole range", {{3, 7, 10}, {3, 7, 0}}, {{3, 7, w10, 15, 1}}},
        {"a width keeps the options", {{3, 3, 0}, {3, 3, 10}}, {{3, 3, w10, 15, 1}}},
        {"ranges inside, gaps filled",
         {{2, 2, 5}, {4, 4, 5}, {1, 6, 9}},
         {{1, 1, w9, 15, 0}, {2, 2, w9, 15, 0}, {3, 3, w9, 15, 0}, {4, 4, w9, 15, 0}, {5, 6, w9, 15, 0}}},
        {"overlapping the end of a range",
         {{0, 5, 10}, {3, 8, 20}},
         {{0, 2, w10, 15, 0}, {3, 5, w20, 15, 0}, {6, 8, w20, 15, 0}}},
        {"overlapping the start of a range",
         {{4, 9, 10}, {1, 5, 0}},
         {{1, 3, 0, 15, 1}, {4, 5, w10, 15, 1}, {6, 9, w10, 15, 0}}},
        {"spanning two ranges",
         {{0, 3, 5}, {6, 9, 10}, {2, 7, 20}},
         {{0, 1, w5, 15, 0}, {2, 3, w20, 15, 0}, {4, 5, w20, 15, 0}, {6, 7, w20, 15, 0}, {8, 9, w10, 15, 0}}},
        {"last column", {{255, 255, 10}, {250, 255, 20}}, {{250, 254, w20, 15, 0}, {255, 255, w20, 15, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int h = create(true, 1);
        for (const auto& s : c.steps) ASSERT_EQ(XM_SetColWidth(h, 0, s.c1, s.c2, s.width), 0);
        EXPECT_EQ(columns(book(h).sheets[0]), c.expected);
        EXPECT_EQ(book(h).sheets[0].colInfos.size(), c.expected.size());
        // Gives the slot back, so that the number of cases is not limited by the number of slots.
        XM_Cancel(h);
    }
}

TEST_F(SheetSettings, ColumnPiecesKeepTheirFormat) {
    int h = create(false, 1);
    Sheet& sheet = book(h).sheets[0];
    // Format 22 differs from the 15 of new records, so the result shows which pieces were cut from
    // this one.
    sheet.putColInfo(colInfo(0, 9, 3000, 22, 0));
    ASSERT_EQ(XM_SetColWidth(h, 0, 2, 3, 5), 0);
    EXPECT_EQ(columns(sheet), (std::vector<Col>{{0, 1, 3000, 22, 0}, {2, 3, units(5), 22, 0}, {4, 9, 3000, 22, 0}}));
    // The range runs over the end of the old record. Columns 8 and 9 keep width 3000 and format 22
    // and are only flagged, while 10 to 12 had no record and get width 0 and format 15.
    ASSERT_EQ(XM_SetColWidth(h, 0, 8, 12, 0), 0);
    EXPECT_EQ(columns(sheet), (std::vector<Col>{{0, 1, 3000, 22, 0},
                                                {2, 3, units(5), 22, 0},
                                                {4, 7, 3000, 22, 0},
                                                {8, 9, 3000, 22, 1},
                                                {10, 12, 0, 15, 1}}));
}

TEST_F(SheetSettings, HidingClearsStandardWidthFlagsOfATemplate) {
    int h = create(true, 1);
    Sheet& sheet = book(h).sheets[0];
    // A new book has no GCW, so the test puts one in, with the standard-width flag set for columns
    // 0 to 9.
    sheet.gcw.emplace();
    for (int c = 0; c < 10; ++c) sheet.gcw->standard[c] = true;
    sheet.putColInfo(colInfo(2, 3, 3000, 15, 0));
    sheet.putColInfo(colInfo(8, 8, 4000, 15, 1));
    // Hiding 2 and 3 clears just their two flags. The record itself keeps its width of 3000, so
    // that the columns can be shown again at the old size.
    ASSERT_EQ(XM_SetColWidth(h, 0, 2, 3, 0), 0);
    EXPECT_TRUE(sheet.gcw->standard[1]);
    EXPECT_FALSE(sheet.gcw->standard[2]);
    EXPECT_FALSE(sheet.gcw->standard[3]);
    EXPECT_TRUE(sheet.gcw->standard[4]);
    // The hidden column 8 still counts as standard: it loses its width.
    EXPECT_EQ(columns(sheet), (std::vector<Col>{{2, 3, 3000, 15, 1}, {8, 8, 0, 15, 1}}));

    // Without a template's GCW nothing of this happens.
    int other = create(true, 1);
    // Column 8 starts as above, but with no flags to go by it keeps its 4000.
    book(other).sheets[0].putColInfo(colInfo(8, 8, 4000, 15, 1));
    ASSERT_EQ(XM_SetColWidth(other, 0, 2, 3, 0), 0);
    EXPECT_FALSE(book(other).sheets[0].gcw);
    EXPECT_EQ(columns(book(other).sheets[0]), (std::vector<Col>{{2, 3, 0, 15, 1}, {8, 8, 4000, 15, 1}}));
}

// ---- Row heights ----

TEST_F(SheetSettings, RowHeightValidationOrder) {
    int h5 = create(false), h8 = create(true);
    int closed = closedHandle();
    struct Case {
        int handle, sheet, row;
        double height;
        int expected;
    };
    // Unlike the column widths, a handle outside the table gives kNotOpen here. The row limit
    // depends on the format: 65535 is the last row in BIFF8, 16383 in BIFF5. A height of exactly
    // 409 points is still accepted, while NaN and infinity are refused.
    const Case cases[] = {
        {32, 0, 0, 10, kNotOpen},    {-1, 0, 0, 10, kNotOpen},         {closed, 0, 0, 10, kNotOpen},
        {h8, 3, 0, 10, kBadSheet},   {h8, 0, -1, 10, kBadPosition},    {h8, 0, 65536, 10, kBadPosition},
        {h8, 0, 65535, 10, kOk},     {h5, 0, 16384, 10, kBadPosition}, {h5, 0, 16383, 10, kOk},
        {h8, 0, 1, -0.5, kBadParameter}, {h8, 0, 1, 409.01, kBadParameter}, {h8, 0, 1, kNaN, kBadParameter},
        {h8, 0, 1, std::numeric_limits<double>::infinity(), kBadParameter}, {h8, 0, 1, 409, kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle << " " << c.sheet << " " << c.row << " " << c.height);
        EXPECT_EQ(XM_SetRowHeight(c.handle, c.sheet, c.row, c.height), c.expected);
    }
    book(h8).readOnly = 1;
    EXPECT_EQ(XM_SetRowHeight(h8, 0, 70000, 10), kBadPosition);
    // Row 70000 was reported before the read-only mode, but the mode comes before the height: 1000
    // points alone would give kBadParameter.
    EXPECT_EQ(XM_SetRowHeight(h8, 0, 2, 1000), kWrongMode);
    EXPECT_EQ(book(h8).sheets[0].rowFormats.count(), 2u);  // rows 65535 and 1 from above
}

TEST_F(SheetSettings, RowHeightsAreKeptOnePerRow) {
    int h = create(true, 1);
    const Sheet& sheet = book(h).sheets[0];
    // Fetches the only ROW record of a row as a copy of its bytes, so a later call cannot change
    // what was fetched. EXPECT is used because ASSERT does not work in a function that returns a
    // value.
    auto rowRecord = [&](int row) {
        const auto recs = sheet.rowFormats.rowRecords(row);
        EXPECT_TRUE(recs && recs->size() == 1u);
        const StoredRecord& r = recs->front();
        EXPECT_EQ(r.opcode(), op::ROW);
        return Bytes(r.payload(), r.payload() + r.length());
    };
    ASSERT_EQ(XM_SetRowHeight(h, 0, 4, 15.56), 0);
    // The height lies at offset 6 in twentieths of a point: 15.56 * 20 = 311.2 is cut to 311, or
    // 37 01. In the options at offset 12, 40 marks a height that was set.
    EXPECT_EQ(rowRecord(4), hexBytes("04 00 00 00 00 00 37 01 00 00 00 00 40 01 00 00"));  // 311 twips
    // Hiding keeps the height and sets the hidden bit.
    ASSERT_EQ(XM_SetRowHeight(h, 0, 4, 0), 0);
    EXPECT_EQ(rowRecord(4), hexBytes("04 00 00 00 00 00 37 01 00 00 00 00 60 01 00 00"));
    ASSERT_EQ(XM_SetRowHeight(h, 0, 5, 0), 0);
    // A row hidden before it had a height gets the default and the hidden bit 20, but not the bit
    // 40 of a set height.
    EXPECT_EQ(rowRecord(5), hexBytes("05 00 00 00 00 00 0e 01 00 00 00 00 20 01 00 00"));  // the default 270
    ASSERT_EQ(XM_SetRowHeight(h, 0, 300, 409), 0);
    EXPECT_EQ(getU16(rowRecord(300).data() + 6), 8180);
    // Row 4 was set twice and still counts once, beside rows 5 and 300.
    EXPECT_EQ(sheet.rowFormats.count(), 3u);
}

// ---- Grid, page setup, margins ----

TEST_F(SheetSettings, GridMode) {
    int h = create(true);
    // Any flag but 0 shows the grid, -1 included. The closing 0 makes sure that it can be hidden
    // again after being shown.
    for (auto [flag, shown] : {std::pair{0, 0}, {1, 1}, {5, 1}, {-1, 1}, {0, 0}}) {
        ASSERT_EQ(XM_SetGridMode(h, 1, flag), 0);
        EXPECT_EQ(book(h).sheets[1].window.showGrid, shown != 0);
        // The call also makes its sheet the current one.
        EXPECT_EQ(book(h).currentSheet, 1);
    }
    EXPECT_TRUE(book(h).sheets[0].window.showGrid);
    EXPECT_EQ(XM_SetGridMode(32, 0, 0), kBadHandle);
    EXPECT_EQ(XM_SetGridMode(closedHandle(), 0, 0), kNotOpen);
    EXPECT_EQ(XM_SetGridMode(h, 3, 0), kBadSheet);
}

const xls::records::Setup& setupOf(const Sheet& sheet) { return sheet.setup; }

TEST_F(SheetSettings, PaperAndScaleOutsideTheirValuesFallBack) {
    int h = create(true, 1);
    // Papers 1, 3, 5, 7, 8, 9, 11, 12 and 13 are stored as given. The others are no error: the
    // call succeeds and stores 9, which is A4.
    const std::pair<int, int> papers[] = {{1, 1},  {2, 9},  {3, 3},  {4, 9},   {5, 5},  {6, 9},  {7, 7},  {8, 8},
                                          {9, 9},  {10, 9}, {11, 11}, {12, 12}, {13, 13}, {0, 9}, {14, 9}, {-1, 9}};
    for (auto [paper, stored] : papers) {
        SCOPED_TRACE(paper);
        ASSERT_EQ(XM_SetPageMode(h, 0, paper, 100, 2, 10, 10), 0);
        EXPECT_EQ(setupOf(book(h).sheets[0]).paper, stored);
    }
    // Scales from 10 to 400 percent are kept, both ends included, and anything else becomes 100.
    const std::pair<int, int> scales[] = {{5, 100}, {9, 100}, {10, 10}, {75, 75}, {400, 400}, {401, 100}, {-50, 100}};
    for (auto [scale, stored] : scales) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(XM_SetPageMode(h, 0, 9, scale, 2, 10, 10), 0);
        EXPECT_EQ(setupOf(book(h).sheets[0]).scale, stored);
    }
}

TEST_F(SheetSettings, PageModeSetsOrientationAndHeaderMargins) {
    int h = create(false, 2);
    // Header and footer margins are passed in millimetres and stored in inches: 25.4 becomes 1.0
    // and 12.7 becomes 0.5.
    ASSERT_EQ(XM_SetPageMode(h, 1, 8, 80, 0, 25.4, 12.7), 0);
    // A copy, so it has to be fetched again after each call.
    xls::records::Setup s = setupOf(book(h).sheets[1]);
    EXPECT_EQ(s.options, 0);  // landscape
    EXPECT_DOUBLE_EQ(s.headerMargin, 1.0);
    EXPECT_DOUBLE_EQ(s.footerMargin, 0.5);
    EXPECT_EQ(s.fitWidth, 1);
    EXPECT_EQ(s.copies, 1);
    // Only orientation 0 is landscape. Any other value sets the portrait bit, 2. NaN as a footer
    // margin gives the same 13 mm default as a negative value.
    for (int orientation : {2, 1, -1}) {
        ASSERT_EQ(XM_SetPageMode(h, 1, 9, 100, orientation, -1, kNaN), 0);
        s = setupOf(book(h).sheets[1]);
        EXPECT_EQ(s.options, 2);
        EXPECT_DOUBLE_EQ(s.headerMargin, 13 / 25.4);  // negative: 13 mm
        EXPECT_DOUBLE_EQ(s.footerMargin, 13 / 25.4);
    }
    EXPECT_EQ(setupOf(book(h).sheets[0]).paper, 9);

    EXPECT_EQ(XM_SetPageMode(32, 0, 9, 100, 2, 10, 10), kBadHandle);
    EXPECT_EQ(XM_SetPageMode(closedHandle(), 0, 9, 100, 2, 10, 10), kNotOpen);
    // The sheet is checked too, instead of writing past the book's sheets.
    EXPECT_EQ(XM_SetPageMode(h, 2, 9, 100, 2, 10, 10), kBadSheet);
    EXPECT_EQ(XM_SetPageMode(h, -1, 9, 100, 2, 10, 10), kBadSheet);
}

TEST_F(SheetSettings, InvalidPrinterDataOfATemplateIsResetFirst) {
    int h = create(true, 1);
    auto& stored = book(h).sheets[0].setup;
    // Every field differs from the default of a new book, so each one left over from the template
    // would show. The options value 4 is the bit that declares the printer data invalid.
    const Bytes templ = ByteWriter(34).u16(8).u16(50).u16(5).u16(2).u16(3).u16(0x0004).u16(600).u16(600)
                            .f64(0.3).f64(0.3).u16(4).take();
    stored = *xls::records::decodeSetup(templ.data(), templ.size());
    ASSERT_EQ(XM_SetPageMode(h, 0, 11, 90, 2, 10, 10), 0);
    xls::records::Setup s = setupOf(book(h).sheets[0]);
    EXPECT_EQ(s.paper, 11);
    EXPECT_EQ(s.scale, 90);
    // The call passes no first page, fit, resolution or copies. These are back at the defaults of
    // a new book, not at the template's 5, 2, 3, 600 and 4.
    EXPECT_EQ(s.firstPage, 1);
    EXPECT_EQ(s.fitWidth, 1);
    EXPECT_EQ(s.fitHeight, 1);
    EXPECT_EQ(s.options, 2);
    EXPECT_EQ(s.resolution, 0);
    EXPECT_EQ(s.verticalResolution, 0);
    EXPECT_EQ(s.copies, 1);

    // Valid printer data stays.
    stored.options = 0;
    stored.resolution = 300;
    stored.copies = 2;
    ASSERT_EQ(XM_SetPageMode(h, 0, 9, 100, 0, 10, 10), 0);
    EXPECT_EQ(setupOf(book(h).sheets[0]).resolution, 300);
    EXPECT_EQ(setupOf(book(h).sheets[0]).copies, 2);
}

TEST_F(SheetSettings, Margins) {
    int h = create(true, 2);
    // A reference to the stored values, so it shows the result of each later call. The order is
    // left, right, top, bottom, in inches.
    const auto& m = book(h).sheets[1].margins;
    // Both ends of the range: 0 is a real margin and not a request for the default, and 1000 mm is
    // still allowed.
    ASSERT_EQ(XM_SetMargin(h, 1, 10, 0, 1000, 33), 0);
    EXPECT_DOUBLE_EQ(m[0], 10 / 25.4);
    EXPECT_DOUBLE_EQ(m[1], 0);
    EXPECT_DOUBLE_EQ(m[2], 1000 / 25.4);
    EXPECT_DOUBLE_EQ(m[3], 33 / 25.4);
    // Any negative value asks for the default, which is 20 mm at the left and right and 25 mm at
    // the top and bottom.
    ASSERT_EQ(XM_SetMargin(h, 1, -1, -5, -1, -32768), 0);
    EXPECT_EQ(m, (std::array<double, 4>{20 / 25.4, 20 / 25.4, 25 / 25.4, 25 / 25.4}));

    // Any value above 1000 refuses the whole call.
    for (int bad = 0; bad < 4; ++bad) {
        // The bad value goes to each place in turn. When it is not the first, the left margin of 5
        // is valid by itself, so its unchanged 20 mm shows that all four are checked before one is
        // stored.
        int v[4] = {5, 5, 5, 5};
        v[bad] = 1001;
        EXPECT_EQ(XM_SetMargin(h, 1, v[0], v[1], v[2], v[3]), kBadParameter);
        EXPECT_DOUBLE_EQ(m[0], 20 / 25.4);
    }
    EXPECT_EQ(XM_SetMargin(32, 0, 1, 1, 1, 1), kBadHandle);
    EXPECT_EQ(XM_SetMargin(closedHandle(), 0, 1, 1, 1, 1), kNotOpen);
    EXPECT_EQ(XM_SetMargin(h, 2, 1, 1, 1, 1), kBadSheet);
}

// ---- Renaming ----

TEST_F(SheetSettings, RenameValidationOrder) {
    int h5 = create(false), h8 = create(true);
    int closed = closedHandle();
    const std::string long32(32, 'n'), long33(33, 'n');
    // 32 characters in 64 bytes: the length that separates a limit in characters from one in
    // bytes.
    const std::string kana32 = sjis("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ");
    const std::string kana17 = sjis("あいうえおかきくけこさしすせそたち");
    ASSERT_EQ(kana32.size(), 64u);
    struct Case {
        int handle, sheet;
        const char* name;
        int expected;
    };
    // The length is checked first, so sheet 9 with an empty name gives kBadLength, then the sheet,
    // then whether another sheet has the name in any letter case. A sheet may take its own name in
    // other letters, as "SHEET1" does. BIFF8 allows 32 characters, but BIFF5 counts bytes: 17 kana
    // make 34 and are refused, 32 letters pass.
    const Case cases[] = {
        {32, 0, "A", kBadHandle},          {-1, 0, "A", kBadHandle},          {closed, 0, "A", kNotOpen},
        {h8, 9, nullptr, kBadLength},      {h8, 9, "", kBadLength},           {h8, 9, long33.c_str(), kBadLength},
        {h8, 3, "A", kBadSheet},           {h8, -1, "A", kBadSheet},          {h8, 1, "sheet1", kBadParameter},
        {h8, 1, "SHEET3", kBadParameter},  {h8, 0, "SHEET1", kOk},            {h8, 1, long32.c_str(), kOk},
        {h8, 2, kana32.c_str(), kOk},      {h5, 2, kana32.c_str(), kBadLength}, {h5, 2, kana17.c_str(), kBadLength},
        {h5, 2, long32.c_str(), kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle << " " << c.sheet << " " << (c.name ? c.name : "(null)"));
        EXPECT_EQ(XM_SheetName(c.handle, c.sheet, c.name), c.expected);
    }
    EXPECT_EQ(book(h8).sheets[0].name, "SHEET1");
    EXPECT_EQ(book(h8).sheets[1].name, long32);
    EXPECT_EQ(book(h8).sheets[2].name, kana32);
    EXPECT_EQ(book(h5).sheets[2].name, long32);

    // Read-only comes before every check of the name and the sheet.
    book(h5).readOnly = 1;
    EXPECT_EQ(XM_SheetName(h5, 9, ""), kWrongMode);
    EXPECT_EQ(book(h5).sheets[0].name, "Sheet1");
}

TEST_F(SheetSettings, Biff5ReferencesFollowTheRenamedSheet) {
    int h = create(false);
    Book& b = book(h);
    // A BIFF5 reference to a sheet of the same book: the name's length, the code 3 and the name's
    // bytes.
    auto externSheet = [](const std::string& name) {
        return ByteWriter().u8(static_cast<uint32_t>(name.size())).u8(3).text(name).take();
    };
    // The count record takes place 0, so the sheet entries start at 1.
    b.externals.appendWord(op::EXTERNCOUNT, 2);
    b.externals.append(op::EXTERNSHEET, externSheet("Sheet2"));
    b.externals.append(op::EXTERNSHEET, externSheet("Sheet3"));
    b.sheets[0].externRefs.appendWord(op::EXTERNCOUNT, 1);
    // Written in other letters than the sheet's name: references must be matched without regard to
    // case, as the names themselves are.
    b.sheets[0].externRefs.append(op::EXTERNSHEET, externSheet("SHEET2"));
    b.sheets[2].externRefs.append(op::EXTERNSHEET, externSheet("sheet2"));
    const uint64_t before = b.externals.size(), refsBefore = b.sheets[0].externRefs.size();

    const std::string name = sjis("売上2024");  // 8 bytes
    ASSERT_EQ(XM_SheetName(h, 1, name.c_str()), 0);
    EXPECT_EQ(b.externals[1].data, externSheet(name));
    EXPECT_EQ(b.externals[2].data, externSheet("Sheet3"));
    EXPECT_EQ(b.sheets[0].externRefs[1].data, externSheet(name));
    EXPECT_EQ(b.sheets[2].externRefs[0].data, externSheet(name));
    // The lists keep a running byte size that must follow the edit: "Sheet2" has 6 bytes and the
    // new name 8. The later "X" has 1, which is 5 less than at the start.
    EXPECT_EQ(b.externals.size(), before + 2);
    EXPECT_EQ(b.sheets[0].externRefs.size(), refsBefore + 2);

    // Refused: nothing changes.
    ASSERT_EQ(XM_SheetName(h, 1, "Sheet3"), kBadParameter);
    EXPECT_EQ(b.externals[1].data, externSheet(name));
    ASSERT_EQ(XM_SheetName(h, 1, "X"), 0);
    EXPECT_EQ(b.externals[1].data, externSheet("X"));
    EXPECT_EQ(b.externals.size(), before - 5);
}

// A reader makes a sheet for every name it cannot find (gnumeric then fails
// to order the sheets): an entry naming a deleted sheet names nothing, and
// keeps its place, which formulas count.
TEST_F(SheetSettings, Biff5ReferencesToADeletedSheetNameNoSheet) {
    int h = create(false, 4);
    Book& b = book(h);
    auto externSheet = [](const std::string& name) {
        return ByteWriter().u8(static_cast<uint32_t>(name.size())).u8(3).text(name).take();
    };
    // What is left of an entry whose sheet is gone: the code is 4 instead of 3, and no name
    // follows.
    const Bytes nothing{0x01, 0x04};
    b.externals.appendWord(op::EXTERNCOUNT, 3);
    b.externals.append(op::EXTERNSHEET, externSheet("Sheet2"));
    b.externals.append(op::EXTERNSHEET, externSheet("Sheet3"));
    b.externals.append(op::EXTERNSHEET, externSheet("Sheet4"));
    b.sheets[0].externRefs.appendWord(op::EXTERNCOUNT, 2);
    b.sheets[0].externRefs.append(op::EXTERNSHEET, externSheet("SHEET3"));
    b.sheets[0].externRefs.append(op::EXTERNSHEET, externSheet("Sheet4"));
    b.sheets[3].externRefs.appendWord(op::EXTERNCOUNT, 1);
    b.sheets[3].externRefs.append(op::EXTERNSHEET, externSheet("Sheet2"));

    ASSERT_EQ(XM_SetDelSheet(h, 1, 2), 0);  // Sheet2 and Sheet3
    // The entries for the deleted sheets are blanked, not removed, so "Sheet4" stays at place 3.
    ASSERT_EQ(b.externals.count(), 4u);
    EXPECT_EQ(b.externals[1].data, nothing);
    EXPECT_EQ(b.externals[2].data, nothing);
    EXPECT_EQ(b.externals[3].data, externSheet("Sheet4"));
    EXPECT_EQ(b.sheets[0].externRefs[1].data, nothing);
    EXPECT_EQ(b.sheets[0].externRefs[2].data, externSheet("Sheet4"));
    ASSERT_EQ(b.sheetCount(), 2);
    EXPECT_EQ(b.sheets[1].name, "Sheet4");
    // The references belonging to Sheet4 moved down with it from index 3 to 1, and were blanked
    // there as well.
    EXPECT_EQ(b.sheets[1].externRefs[1].data, nothing);
}

// ---- Adding sheets ----

TEST_F(SheetSettings, AddingSheets) {
    int h = create(true, 3);
    EXPECT_EQ(XM_SetAddSheet(32, 1), kBadHandle);
    EXPECT_EQ(XM_SetAddSheet(closedHandle(), 1), kNotOpen);
    // A book can have 255 sheets, so 253 more on top of 3 is one too many. The largest int shows
    // that the sum is not left to overflow.
    for (int bad : {0, -1, 253, std::numeric_limits<int>::max()}) EXPECT_EQ(XM_SetAddSheet(h, bad), kBadParameter);
    EXPECT_EQ(book(h).sheetCount(), 3);

    ASSERT_EQ(XM_SetAddSheet(h, 2), 0);
    ASSERT_EQ(book(h).sheetCount(), 5);
    // Refers into the book's sheet list, so do not use it after the next XM_SetAddSheet, which may
    // move the sheets.
    const Sheet& added = book(h).sheets[4];
    EXPECT_EQ(added.name, "Sheet5");
    EXPECT_TRUE(added.window.showGrid);
    EXPECT_EQ(setupOf(added).paper, 9);
    EXPECT_DOUBLE_EQ(added.margins[2], 25 / 25.4);
    EXPECT_EQ(XM_WriteInt(h, 4, 0, 0, 7), 0);

    // 5 + 250 fills the book exactly to its limit, after which even one more sheet is refused.
    ASSERT_EQ(XM_SetAddSheet(h, 250), 0);
    EXPECT_EQ(book(h).sheetCount(), 255);
    EXPECT_EQ(book(h).sheets[254].name, "Sheet255");
    EXPECT_EQ(XM_SetAddSheet(h, 1), kBadParameter);
}

TEST_F(SheetSettings, AddedSheetsGetUnusedNames) {
    int h = create(false, 3);
    // Takes the name of the next new sheet in other letters. "Sheet4" then counts as used, and the
    // numbering goes on with 5 and 6.
    ASSERT_EQ(XM_SheetName(h, 0, "sheet4"), 0);
    ASSERT_EQ(XM_SetAddSheet(h, 2), 0);
    EXPECT_EQ(book(h).sheets[3].name, "Sheet5");
    EXPECT_EQ(book(h).sheets[4].name, "Sheet6");
    ASSERT_EQ(XM_SetDelSheet(h, 1, 1), 0);  // Sheet2
    // Four sheets are left, so the new one would be "Sheet5". That name and "Sheet6" are taken,
    // which leads to "Sheet7".
    ASSERT_EQ(XM_SetAddSheet(h, 1), 0);
    EXPECT_EQ(book(h).sheets[4].name, "Sheet7");
    for (int i = 0; i < book(h).sheetCount(); ++i)
        for (int j = i + 1; j < book(h).sheetCount(); ++j)
            EXPECT_FALSE(platform::namesEqual(book(h).sheets[i].name, book(h).sheets[j].name));
}

TEST_F(SheetSettings, TabIdsFollowTheSheets) {
    // Returns the data of the first TABID record, a list of 16-bit ids in sheet order, or nothing
    // if there is none.
    auto ids = [&](int h) {
        for (const auto& r : book(h).globalsHead)
            if (r.opcode == op::TABID) return r.data;
        return Bytes{};
    };
    int h5 = create(false, 3), h8 = create(true, 3);
    EXPECT_EQ(ids(h5), hexBytes("00 00 01 00 02 00"));
    ASSERT_EQ(XM_SetDelSheet(h5, 0, 1), 0);
    ASSERT_EQ(XM_SetAddSheet(h5, 2), 0);
    // Ids go with their sheets and are not dealt out anew: 0 1 2 loses its first, and the two
    // added sheets get 3 and 4.
    EXPECT_EQ(ids(h5), hexBytes("01 00 02 00 03 00 04 00"));
    ASSERT_EQ(XM_SetAddSheet(h8, 1), 0);
    ASSERT_EQ(XM_SetDelSheet(h8, 1, 2), 0);
    // BIFF8 ids start at 1, not 0. Adding a sheet gives 1 2 3 4, and deleting the two in the
    // middle leaves 1 and 4.
    EXPECT_EQ(ids(h8), hexBytes("01 00 04 00"));
    const uint64_t size = book(h8).globalsHead.size();
    uint64_t sum = 0;
    // Each record counts its data and 4 bytes of header. The stored size has to match after the
    // TABID record has grown and shrunk.
    for (const auto& r : book(h8).globalsHead) sum += 4 + r.data.size();
    EXPECT_EQ(size, sum);
}

// ---- Deleting sheets ----

TEST_F(SheetSettings, DeleteValidation) {
    int h = create(true, 5);
    struct Case {
        int first, count, expected;
    };
    // One sheet must remain, so a count of 5 in a book of 5 is refused. This holds from sheet 4 as
    // well, although only one sheet lies behind it: the count is compared before it is cut to the
    // end.
    const Case cases[] = {{-1, 1, kBadParameter}, {5, 1, kBadParameter}, {0, 0, kBadParameter},
                          {0, -2, kBadParameter}, {0, 5, kBadParameter}, {4, 5, kBadParameter}};
    for (const auto& c : cases) EXPECT_EQ(XM_SetDelSheet(h, c.first, c.count), c.expected) << c.first << " " << c.count;
    EXPECT_EQ(XM_SetDelSheet(32, 0, 1), kBadHandle);
    EXPECT_EQ(XM_SetDelSheet(closedHandle(), 0, 1), kNotOpen);

    book(h).sheets[3].sheetOptions = 0x0200;  // chart
    // One chart sheet anywhere in the range is enough: sheet 2 is a worksheet, sheet 3 is not.
    EXPECT_EQ(XM_SetDelSheet(h, 2, 2), kBadSheet);
    book(h).sheets[3].sheetOptions = 0x0600;  // module
    EXPECT_EQ(XM_SetDelSheet(h, 3, 1), kBadSheet);
    book(h).sheets[3].sheetOptions = 0x0001;  // hidden worksheet
    // With a VBA project no sheet can be deleted, not even a plain worksheet.
    book(h).hasVbaProject = 1;
    EXPECT_EQ(XM_SetDelSheet(h, 0, 1), kBadParameter);
    book(h).hasVbaProject = 0;
    EXPECT_EQ(book(h).sheetCount(), 5);

    // A count reaching past the end stops at the last sheet.
    ASSERT_EQ(XM_SetDelSheet(h, 3, 4), 0);
    ASSERT_EQ(book(h).sheetCount(), 3);
    EXPECT_EQ(book(h).sheets[2].name, "Sheet3");
}

TEST_F(SheetSettings, DeleteMovesTheLaterSheetsDown) {
    int h = create(true, 5);
    for (int s = 0; s < 5; ++s) ASSERT_EQ(XM_WriteInt(h, s, 0, 0, s), 0);
    // A width on the last sheet only, so that the check below can tell that its column records
    // moved along with its cells.
    ASSERT_EQ(XM_SetColWidth(h, 4, 1, 1, 30), 0);
    ASSERT_EQ(XM_SetDelSheet(h, 1, 2), 0);
    ASSERT_EQ(book(h).sheetCount(), 3);
    EXPECT_EQ(book(h).sheets[1].name, "Sheet4");
    EXPECT_EQ(book(h).sheets[2].name, "Sheet5");
    EXPECT_EQ(book(h).sheets[2].cells.count(), 1u);
    EXPECT_EQ(columns(book(h).sheets[2]).size(), 1u);
    EXPECT_EQ(XM_WriteInt(h, 3, 0, 0, 1), kBadSheet);
}

TEST_F(SheetSettings, DeleteMovesTheActiveSheet) {
    struct Case {
        int active, first, count, expected;
    };
    // An active sheet behind the deleted range moves down by the count: 3 - 2 = 1. One inside the
    // range hands over to the sheet before it, or to sheet 0 if the range starts there. In the
    // last row the count is cut to the end, sheets 3 and 4 go, and 2 becomes active.
    const Case cases[] = {
        {3, 1, 2, 1}, {4, 1, 2, 2}, {2, 1, 2, 0}, {1, 1, 2, 0}, {0, 1, 2, 0}, {0, 0, 2, 0}, {1, 0, 2, 0}, {4, 3, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " " << c.first << " " << c.count);
        int h = create(false, 5);
        book(h).activeSheet = static_cast<int16_t>(c.active);
        ASSERT_EQ(XM_SetDelSheet(h, c.first, c.count), 0);
        EXPECT_EQ(book(h).activeSheet, c.expected);
        XM_Cancel(h);
    }
}

TEST(SheetSpan, ShiftsAroundDeletedSheets) {
    struct Case {
        SheetSpan span, expected;
    };
    // Sheets 2 and 3 of 7 are deleted.
    const Case cases[] = {
        {{0, 0}, {0, 0}},           {{1, 1}, {1, 1}},       {{2, 2}, {0xFFFF, 0xFFFF}}, {{2, 3}, {0xFFFF, 0xFFFF}},
        {{4, 4}, {2, 2}},           {{6, 6}, {4, 4}},       {{0, 6}, {0, 4}},           {{1, 2}, {1, 1}},
        {{3, 5}, {2, 3}},           {{2, 4}, {2, 2}},       {{0xFFFE, 0xFFFE}, {0xFFFE, 0xFFFE}},
        {{0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.span.first << ".." << c.span.last);
        SheetSpan s = shiftSheetSpan(c.span, 2, 2);
        EXPECT_EQ(s.first, c.expected.first);
        EXPECT_EQ(s.last, c.expected.last);
    }
    // The same at the front of the book, where no sheet precedes the range: 0..1 is gone, while
    // 0..2 keeps old sheet 2 as the new 0.
    SheetSpan s = shiftSheetSpan({0, 1}, 0, 2);
    EXPECT_EQ(s.first, 0xFFFF);
    s = shiftSheetSpan({0, 2}, 0, 2);
    EXPECT_EQ(s.first, 0);
    EXPECT_EQ(s.last, 0);
}

TEST_F(SheetSettings, DeleteAdjustsReferencesOfABiff8Book) {
    int h = create(true, 6);
    Book& b = book(h);
    b.externals.append(op::SUPBOOK, hexBytes("06 00 01 04"));  // this book
    b.externals.append(op::SUPBOOK, ByteWriter().u16(2).u16(3).u8(0).text("a.x").u16(1).u8(0).text("S").u16(1).u8(0).text("T").take());
    // Each entry is the index of a SUPBOOK with a first and a last sheet. Index 0 is this book and
    // gets adjusted. Index 1 is the other book, whose sheet numbers must not move.
    b.externSheets = {{0, 0, 0}, {0, 1, 2}, {0, 3, 3}, {0, 0, 5}, {1, 4, 4}, {0, 0xFFFE, 0xFFFE}};
    // Another EXTERNSHEET kept from a template, and built-in names of sheets 1, 3, 5 and the book.
    b.externals.append(op::EXTERNSHEET, hexBytes("02 00 00 00 04 00 04 00 01 00 05 00 05 00"));
    // Makes a built-in name, marked by option 0x0020. The sheet it belongs to lies at offset 8,
    // counted from 1, with 0 for the whole book.
    auto name = [](int itab) {
        return ByteWriter().u16(0x0020).u8(0).u8(1).u16(0).u16(0).u16(static_cast<uint32_t>(itab)).u32(0).u8(0).u8(6).take();
    };
    for (int itab : {2, 4, 6, 0}) b.externals.append(op::NAME, name(itab));
    // Option 0 makes this an ordinary name, and its 4 at the same offset must stay.
    b.externals.append(op::NAME, ByteWriter().u16(0).u8(0).u8(2).u16(0).u16(0).u16(4).u32(0).u8(0).text("ab").take());

    ASSERT_EQ(XM_SetDelSheet(h, 1, 2), 0);  // sheets 1 and 2
    using Entry = std::array<uint16_t, 3>;
    // With sheets 1 and 2 gone, the entry for 1..2 points nowhere, 3 becomes 1 and 0..5 shrinks to
    // 0..3.
    EXPECT_EQ(b.externSheets, (std::vector<Entry>{{0, 0, 0}, {0, 0xFFFF, 0xFFFF}, {0, 1, 1}, {0, 0, 3}, {1, 4, 4},
                                                  {0, 0xFFFE, 0xFFFE}}));
    EXPECT_EQ(b.externals[0].data, hexBytes("04 00 01 04"));  // this book's sheet count
    EXPECT_EQ(b.externals[2].data, hexBytes("02 00 00 00 02 00 02 00 01 00 05 00 05 00"));
    EXPECT_EQ(getU16(b.externals[3].data.data() + 8), 0xFFFF);  // its sheet is gone
    // The name of sheet 3 held 4. The sheet is now number 1, so the name holds 2.
    EXPECT_EQ(getU16(b.externals[4].data.data() + 8), 2);
    EXPECT_EQ(getU16(b.externals[5].data.data() + 8), 4);
    EXPECT_EQ(getU16(b.externals[6].data.data() + 8), 0);
    EXPECT_EQ(getU16(b.externals[7].data.data() + 8), 4);  // not a built-in name
    uint64_t sum = 0;
    for (const auto& r : b.externals) sum += 4 + r.data.size();
    EXPECT_EQ(b.externals.size(), sum);
}

TEST_F(SheetSettings, DeleteAdjustsBiff5PrintAreas) {
    int h = create(false, 6);
    Book& b = book(h);
    // Print_Area of sheet 4 (1-based 5): a 3-D area on sheets 4..4 of this book.
    auto area3d = [](int firstSheet, int lastSheet, int16_t ixals) {
        // The area takes 21 bytes with its sheet numbers at offsets 11 and 13, which the checks
        // below count from. The value -1 for ixals means this book, and 2 means another one.
        return ByteWriter().u8(0x3B).u16(static_cast<uint16_t>(ixals)).fill(0, 8).u16(static_cast<uint32_t>(firstSheet))
            .u16(static_cast<uint32_t>(lastSheet)).u16(0).u16(9).u8(0).u8(3).take();
    };
    Bytes formula = area3d(4, 4, -1);
    Bytes titles = area3d(2, 5, -1);  // a list of two areas: the second spans the deleted sheets
    Bytes external = area3d(4, 4, 2);
    Bytes list = ByteWriter().raw(area3d(0, 0, -1)).raw(titles).u8(0x10).take();
    auto name = [](int itab, uint8_t code, const Bytes& f) {
        // The fields before the formula take 15 bytes, so that is where the formula starts in the
        // checks.
        return ByteWriter().u16(0x0020).u8(0).u8(1).u16(static_cast<uint32_t>(f.size())).u16(0)
            .u16(static_cast<uint32_t>(itab)).u32(0).u8(code).raw(f).take();
    };
    b.externals.append(op::NAME, name(5, 6, formula));
    b.externals.append(op::NAME, name(1, 7, list));
    b.externals.append(op::NAME, name(5, 6, external));

    ASSERT_EQ(XM_SetDelSheet(h, 2, 2), 0);
    const Bytes& a = b.externals[0].data;
    // Two numberings in one record: the name's sheet counts from 1 and goes from 5 to 3, the
    // area's sheets count from 0 and go from 4 to 2.
    EXPECT_EQ(getU16(a.data() + 8), 3);
    EXPECT_EQ(getU16(a.data() + 15 + 11), 2);
    EXPECT_EQ(getU16(a.data() + 15 + 13), 2);
    const Bytes& l = b.externals[1].data;
    EXPECT_EQ(getU16(l.data() + 8), 1);
    EXPECT_EQ(getU16(l.data() + 15 + 11), 0);
    // The second area follows the first, 21 bytes further on.
    EXPECT_EQ(getU16(l.data() + 15 + 21 + 11), 2);  // 2..5 lost 2 and 3: now 2..3
    EXPECT_EQ(getU16(l.data() + 15 + 21 + 13), 3);
    // A reference into another book keeps its sheet numbers.
    EXPECT_EQ(getU16(b.externals[2].data.data() + 15 + 11), 4);
}

// ---- Read back by other programs ----

struct Version {
    const char* name;
    bool biff8;
};
// The order matters: the LibreOffice test takes the BIFF5 entry by its index 1.
const Version kVersions[] = {{"biff8", true}, {"biff5", false}};

// Names, widths, heights, grid and page settings; sheets added and deleted.
std::string writeSettingsBook(const TempDir& tmp, const Version& v) {
    // Makes the book that the reader tests below share. It returns a path, so its checks are
    // EXPECT and a failed step does not end it.
    std::string path = tmp.path(std::string("settings-") + v.name + ".xls");
    int h = v.biff8 ? XM_Create97(path.c_str(), 3) : XM_Create(path.c_str(), 3);
    EXPECT_GE(h, 0);
    EXPECT_EQ(XM_SheetName(h, 0, sjis("売上").c_str()), 0);
    EXPECT_EQ(XM_SheetName(h, 1, "Costs"), 0);
    EXPECT_EQ(XM_SheetName(h, 2, sjis("売上").c_str()), kBadParameter);
    EXPECT_EQ(XM_SheetName(h, 2, "COSTS"), kBadParameter);
    EXPECT_EQ(XM_WriteStr(h, 0, 0, 0, "x"), 0);
    EXPECT_EQ(XM_WriteInt(h, 0, 9, 9, 1), 0);
    EXPECT_EQ(XM_SetColWidth(h, 0, 3, 7, 10), 0);
    // Cuts the range 3..7 set just before, so the file must hold three column records for it.
    EXPECT_EQ(XM_SetColWidth(h, 0, 5, 5, 20), 0);
    EXPECT_EQ(XM_SetColWidth(h, 0, 9, 8, 0), 0);
    EXPECT_EQ(XM_SetRowHeight(h, 0, 1, 30), 0);
    EXPECT_EQ(XM_SetRowHeight(h, 0, 3, 0), 0);
    EXPECT_EQ(XM_SetRowHeight(h, 0, 12, 6.5), 0);
    EXPECT_EQ(XM_SetGridMode(h, 0, 0), 0);
    EXPECT_EQ(XM_SetPageMode(h, 0, 8, 80, 0, 10, 15), 0);
    EXPECT_EQ(XM_SetMargin(h, 0, 10, 30, 40, 50), 0);
    EXPECT_EQ(XM_SetPageMode(h, 1, 13, 150, 2, -1, -1), 0);
    EXPECT_EQ(XM_SetAddSheet(h, 3), 0);  // Sheet4 .. Sheet6
    EXPECT_EQ(XM_SheetName(h, 5, sjis("ｶﾅ名前").c_str()), 0);
    // After this the sheets are 売上, Costs, Sheet5 and the renamed Sheet6, which moved from index 5
    // to 3. The readers expect these four.
    EXPECT_EQ(XM_SetDelSheet(h, 2, 2), 0);  // Sheet3, Sheet4
    EXPECT_EQ(XM_WriteStr(h, 3, 0, 0, "last"), 0);
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

TEST_F(SheetSettings, XlrdReadsTheSettings) {
    for (const auto& v : kVersions) {
        SCOPED_TRACE(v.name);
        json b = readWithXlrd(writeSettingsBook(tmp, v));
        ASSERT_FALSE(b.contains("error")) << b.dump();
        ASSERT_EQ(b["sheets"].size(), 4u);
        std::vector<std::string> names;
        for (const auto& s : b["sheets"]) names.push_back(s["name"]);
        // The names went in as Shift-JIS and come back as UTF-8, so this checks the conversion as
        // well as the order.
        EXPECT_EQ(names, (std::vector<std::string>{"売上", "Costs", "Sheet5", "ｶﾅ名前"}));
        const json& s = b["sheets"][0];
        EXPECT_FALSE(s["showGrid"].get<bool>());
        EXPECT_TRUE(b["sheets"][1]["showGrid"].get<bool>());
        for (int c : {3, 4, 6, 7}) EXPECT_EQ(s["cols"][std::to_string(c)]["width"], units(10)) << c;
        EXPECT_EQ(s["cols"]["5"]["width"], units(20));
        EXPECT_FALSE(s["cols"]["5"]["hidden"].get<bool>());
        for (int c : {8, 9}) EXPECT_TRUE(s["cols"][std::to_string(c)]["hidden"].get<bool>()) << c;
        // The columns next to the ranges must have no record, which would show if a range were
        // written one column too wide.
        EXPECT_FALSE(s["cols"].contains("2"));
        EXPECT_FALSE(s["cols"].contains("10"));
        // xlrd gives heights in twentieths of a point: 30 * 20 = 600, and 6.5 * 20 = 130 further
        // down.
        EXPECT_EQ(s["rows"]["1"]["height"], 600);
        EXPECT_TRUE(s["rows"]["3"]["hidden"].get<bool>());
        EXPECT_EQ(s["rows"]["12"]["height"], 130);
        EXPECT_FALSE(s["rows"]["12"]["hidden"].get<bool>());
        EXPECT_EQ(s["cells"].size(), 2u);
        EXPECT_EQ(b["sheets"][3]["cells"][0]["value"], "last");
    }
}

TEST_F(SheetSettings, GnumericReadsThePageSetup) {
    if (!haveProgram("ssconvert")) GTEST_SKIP() << "gnumeric is not installed";
    for (const auto& v : kVersions) {
        SCOPED_TRACE(v.name);
        json b = readSettingsWithGnumeric(writeSettingsBook(tmp, v));
        ASSERT_FALSE(b.contains("error")) << b.dump();
        ASSERT_EQ(b["sheets"].size(), 4u);
        EXPECT_EQ(b["sheets"][0]["name"], "売上");
        EXPECT_EQ(b["sheets"][3]["name"], "ｶﾅ名前");
        const json& s = b["sheets"][0];
        EXPECT_TRUE(s["hideGrid"].get<bool>());
        EXPECT_EQ(s["paper"], "iso_a3");
        EXPECT_EQ(s["orientation"], "landscape");
        EXPECT_EQ(s["scale"], 80.0);
        // Margins were set in millimetres and stored in inches, and gnumeric reports points, 72 to
        // the inch.
        auto points = [](double mm) { return mm / 25.4 * 72; };
        const std::pair<const char*, double> margins[] = {{"left", 10},   {"right", 30},  {"top", 40},
                                                          {"bottom", 50}, {"header", 10}, {"footer", 15}};
        for (auto [edge, mm] : margins) EXPECT_NEAR(s["margins"][edge].get<double>(), points(mm), 0.05) << edge;  // gnumeric keeps 4 digits
        // Gathers the hidden columns as pairs of first column and count. The call with columns 9
        // and 8 must come out as one run of 2 starting at 8.
        json hidden = json::array();
        for (const auto& c : s["cols"])
            if (c["hidden"].get<bool>()) hidden.push_back({c["no"], c["count"]});
        EXPECT_EQ(hidden, json::parse("[[8, 2]]"));
        std::map<int, json> rows;
        for (const auto& r : s["rows"]) rows[r["no"].get<int>()] = r;
        EXPECT_EQ(rows[1]["unit"], 30.0);
        EXPECT_TRUE(rows[3]["hidden"].get<bool>());
        EXPECT_EQ(rows[12]["unit"], 6.5);

        const json& costs = b["sheets"][1];
        EXPECT_EQ(costs["paper"], "iso_b5");  // gnumeric's name for size 13
        EXPECT_EQ(costs["orientation"], "portrait");
        EXPECT_EQ(costs["scale"], 150.0);
        // The book was given -1 here, which stands for the default of 13 mm.
        EXPECT_NEAR(costs["margins"]["header"].get<double>(), points(13), 0.01);
        // Sheet5 was added and never given a page setup, so it shows the default paper.
        EXPECT_EQ(b["sheets"][2]["paper"], "iso_a4");
    }
}

TEST_F(SheetSettings, LibreOfficeReadsNamesOfAddedAndDeletedSheets) {
    if (!haveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    auto sheets = readWithLibreOffice(writeSettingsBook(tmp, kVersions[1]));
    std::vector<std::string> names;
    for (const auto& [name, table] : sheets) names.push_back(name);
    // The order in which the reader hands out the sheets is not part of this test, so both lists
    // are sorted.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"Costs", "Sheet5", "ｶﾅ名前", "売上"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Stops the test if the sheet is missing, since the lookup below would then have no cell to
    // return.
    ASSERT_TRUE(sheets.count("ｶﾅ名前"));
    EXPECT_EQ(sheets["ｶﾅ名前"].at(0).at(0), "last");
}

}  // namespace
