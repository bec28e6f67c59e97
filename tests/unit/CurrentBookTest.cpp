// The XL_ functions: the book in slot 0, its current sheet, the write cursor
// and the border codes.
#include <gtest/gtest.h>

#include <cstring>

#include "ApiTestSupport.h"
#include "TestSupport.h"
#include "core/records/CellRecords.h"
#include "xlsqrb2.h"

using namespace xls;
using namespace testing_support;

namespace {

// BookTable is one table for the whole process, so a book left open by one test would occupy slot
// 0 in the next; the state is therefore reset on both sides of each test. TearDown runs before tmp
// is destroyed, while the folder still exists.
class CurrentBookTest : public ::testing::Test {
protected:
    void SetUp() override { resetApiState(); }
    void TearDown() override { resetApiState(); }
    // Takes the column before the row, as the XL_ calls do, and swaps them for find. Slot 0 must
    // hold a book and the sheet must exist, since neither is checked; a null result means that the
    // cell was never stored.
    const StoredRecord* cell(int sheet, int col, int row) {
        return BookTable::instance().find(0)->sheets[static_cast<size_t>(sheet)].cells.find(row, col);
    }
    TempDir tmp;
};

TEST_F(CurrentBookTest, CreateNeedsSlotZero) {
    const int other = XM_Create97(tmp.path("other.xls").c_str(), 1);
    ASSERT_EQ(other, 0);
    // The XM_ book took slot 0. The XL_ functions work in that slot alone, so creation fails with
    // -1 instead of moving to a free one.
    EXPECT_EQ(XL_Create97(tmp.path("mine.xls").c_str(), 1), -1);
    EXPECT_EQ(XL_Create(tmp.path("mine5.xls").c_str(), 1), -1);
    // Other slots are free, yet slot 0's book is not ours to act on.
    EXPECT_EQ(XL_WriteInt(0, 0, 1), -3);
    ASSERT_EQ(XM_Cancel(other), 0);
    EXPECT_EQ(XL_Create97(tmp.path("mine.xls").c_str(), 1), 0);
    EXPECT_EQ(XL_WriteInt(0, 0, 1), 0);
    EXPECT_EQ(XL_Cancel(), 0);
}

// The fixture opens nothing, so -3 has to come back whatever the other arguments are.
TEST_F(CurrentBookTest, EveryFunctionNeedsACurrentBook) {
    short attr[XA_FIELD_COUNT];
    EXPECT_EQ(XL_Close(), -3);
    EXPECT_EQ(XL_Cancel(), -3);
    EXPECT_EQ(XL_ReadClose(), -3);
    EXPECT_EQ(XL_SelSheetNo(0), -3);
    EXPECT_EQ(XL_SheetName("x"), -3);
    EXPECT_EQ(XL_SetColWidth(0, 1, 3), -3);
    EXPECT_EQ(XL_SetRowHeight(0, 3), -3);
    EXPECT_EQ(XL_SetGridMode(0), -3);
    EXPECT_EQ(XL_SetRefSheet("a"), -3);
    EXPECT_EQ(XL_SetPageMode(9, 100, 2, 10, 10), -3);
    EXPECT_EQ(XL_SetAddSheet(1), -3);
    EXPECT_EQ(XL_SetDelSheet(0, 1), -3);
    EXPECT_EQ(XL_WriteStr(0, 0, "a"), -3);
    EXPECT_EQ(XL_WriteFunc3(0, 0, "=1", 15, nullptr), -3);
    EXPECT_EQ(XL_FontNo("", -1, 0, 0, 0), -3);
    EXPECT_EQ(XL_FmtNo("0.0"), -3);
    EXPECT_EQ(XL_GetAttrNo(-1, 0, 0, 0, 0), -3);
    EXPECT_EQ(XL_GetAttrNo2(attr), -3);
    EXPECT_EQ(XL_SetAttr(0, 0, 15), -3);
    EXPECT_EQ(XL_BoxLine(0, 0, 1, 1, 1), -3);
    EXPECT_EQ(XL_MovePos(0, 0), -3);
    EXPECT_EQ(XL_WrtCR(), -3);
    EXPECT_EQ(XL_WrtInt(1), -3);
    // These need no book.
    EXPECT_EQ(XL_SetAttrMode(0), 0);
    EXPECT_EQ(XL_InitAttr(attr), 0);
    EXPECT_EQ(XL_KBoxNo(1), 0x01010101);
}

TEST_F(CurrentBookTest, BookClosedBehindItsBackIsNoLongerCurrent) {
    ASSERT_EQ(XL_Create97(tmp.path("a.xls").c_str(), 1), 0);
    ASSERT_EQ(XM_Cancel(0), 0);
    // The new book lands in the same slot, so a check of the slot number alone would take it for
    // the XL_ book. The XL_ calls have to notice the change, and XL_Close must leave this book
    // open.
    ASSERT_EQ(XM_Create97(tmp.path("b.xls").c_str(), 1), 0);  // someone else's book in slot 0
    EXPECT_EQ(XL_WriteInt(0, 0, 1), -3);
    EXPECT_EQ(XL_Close(), -3);
    EXPECT_NE(BookTable::instance().find(0), nullptr);
}

TEST_F(CurrentBookTest, CursorWritesFillARowAndWrap) {
    ASSERT_EQ(XL_Create97(tmp.path("c.xls").c_str(), 1), 0);
    // Starts one column before the last: the writes fill columns 254 and 255 of row 7, and the
    // cursor then stands at column 0 of row 8.
    ASSERT_EQ(XL_MovePos(254, 7), 0);
    ASSERT_EQ(XL_WrtInt(1), 0);
    ASSERT_EQ(XL_WrtInt(2), 0);
    ASSERT_NE(cell(0, 254, 7), nullptr);
    ASSERT_NE(cell(0, 255, 7), nullptr);
    const Sheet& s = BookTable::instance().find(0)->sheets[0];
    EXPECT_EQ(s.nextCol, 0);
    EXPECT_EQ(s.nextRow, 8);
    ASSERT_EQ(XL_WrtStr("x"), 0);
    EXPECT_NE(cell(0, 0, 8), nullptr);
    // The string left the cursor at column 1 of row 8, so this moves it to column 0 of row 9. The
    // six writes below then fill columns 0 to 5 of that row, one through each remaining variant.
    ASSERT_EQ(XL_WrtCR(), 0);
    ASSERT_EQ(XL_WrtDouble2(1.5, 15), 0);
    ASSERT_EQ(XL_WrtFunc("=1+2"), 0);
    ASSERT_EQ(XL_WrtStr2("y", 15), 0);
    ASSERT_EQ(XL_WrtInt2(3, 15), 0);
    ASSERT_EQ(XL_WrtDouble(2.5), 0);
    ASSERT_EQ(XL_WrtFunc2("=2*3", 15), 0);
    EXPECT_EQ(cell(0, 0, 9)->opcode(), op::NUMBER);
    EXPECT_EQ(cell(0, 1, 9)->opcode(), op::FORMULA);
    EXPECT_EQ(cell(0, 5, 9)->opcode(), op::FORMULA);
    // A formula that does not compile writes nothing and leaves the cursor.
    EXPECT_EQ(XL_WrtFunc("=SUM("), -100);
    EXPECT_EQ(XL_WrtInt(4), 0);
    // Column 6 directly follows the last good write, which shows that the failed formula used up
    // no cell.
    EXPECT_EQ(cell(0, 6, 9)->opcode(), op::RK);
    EXPECT_EQ(XL_Cancel(), 0);
}

TEST_F(CurrentBookTest, CursorStaysInsideTheSheet) {
    ASSERT_EQ(XL_Create(tmp.path("five.xls").c_str(), 1), 0);
    EXPECT_EQ(XL_MovePos(0, 16384), -32);
    EXPECT_EQ(XL_MovePos(256, 0), -32);
    EXPECT_EQ(XL_MovePos(-1, 0), -32);
    EXPECT_EQ(XL_MovePos(0, 16383), 0);
    // The cursor may stand on row 16384, one past the last row of this format; the range check
    // happens at the write, which gives -32.
    ASSERT_EQ(XL_WrtCR(), 0);  // past the last row: the next write is refused
    EXPECT_EQ(XL_WrtInt(1), -32);
    EXPECT_EQ(XL_Cancel(), 0);
    ASSERT_EQ(XL_Create97(tmp.path("eight.xls").c_str(), 1), 0);
    EXPECT_EQ(XL_MovePos(0, 16384), 0);
    EXPECT_EQ(XL_MovePos(0, 65536), -32);
    EXPECT_EQ(XL_Cancel(), 0);
}

TEST_F(CurrentBookTest, SelectedSheetTakesTheWrites) {
    ASSERT_EQ(XL_Create97(tmp.path("s.xls").c_str(), 3), 0);
    EXPECT_EQ(XL_SelSheetNo(3), -4);
    EXPECT_EQ(XL_SelSheetNo(-1), -4);
    ASSERT_EQ(XL_SelSheetNo(2), 0);
    ASSERT_EQ(XL_WriteStr(1, 1, "on three"), 0);
    ASSERT_EQ(XL_SheetName("Third"), 0);
    EXPECT_NE(cell(2, 1, 1), nullptr);
    EXPECT_EQ(cell(0, 1, 1), nullptr);
    EXPECT_EQ(BookTable::instance().find(0)->sheets[2].name, "Third");
    // Deleting the current sheet leaves no sheet to act on until one is selected.
    ASSERT_EQ(XL_SetDelSheet(1, 2), 0);
    // The book is still current but its selected sheet 2 is gone, hence -4 and not -3. The
    // selection does not slide to a neighbouring sheet.
    EXPECT_EQ(XL_WriteInt(0, 0, 1), -4);
    EXPECT_EQ(XL_MovePos(0, 0), -4);
    EXPECT_EQ(XL_WrtCR(), -4);
    EXPECT_EQ(XL_WrtInt(1), -4);
    ASSERT_EQ(XL_SelSheetNo(0), 0);
    EXPECT_EQ(XL_WriteInt(0, 0, 1), 0);
    ASSERT_EQ(XL_SetAddSheet(2), 0);
    // Three sheets less one plus one: the call above adds a single sheet, so its argument 2 is not
    // a count.
    EXPECT_EQ(BookTable::instance().find(0)->sheetCount(), 3);
    EXPECT_EQ(XL_Cancel(), 0);
}

TEST_F(CurrentBookTest, SettingsAndAttributesReachTheCurrentSheet) {
    ASSERT_EQ(XL_Create97(tmp.path("a.xls").c_str(), 2), 0);
    ASSERT_EQ(XL_SelSheetNo(1), 0);
    EXPECT_EQ(XL_SetGridMode(0), 0);
    EXPECT_EQ(BookTable::instance().find(0)->sheets[1].window.showGrid, false);
    EXPECT_EQ(XL_SetColWidth(0, 2, 20), 0);
    EXPECT_EQ(XL_SetRowHeight(3, 30.0), 0);
    EXPECT_EQ(XL_SetPageMode(9, 80, 0, 10, 10), 0);
    EXPECT_EQ(XL_SetRefSheet("Sheet1"), 0);
    EXPECT_EQ(XL_WriteFunc(0, 0, "=Sheet1!A1*2"), 0);
    const int font = XL_FontNo("Arial", 12, 10, 1, 0);
    EXPECT_GE(font, 6);
    const int format = XL_FmtNo("0.000");
    EXPECT_EQ(format, 176);
    const int xf = XL_GetAttrNo(-1, 0, 2, font, format);
    EXPECT_GE(xf, 21);
    short attr[XA_FIELD_COUNT];
    // Fills the array with "not set" values, which are -1 for the font but 999 for the rotation,
    // so a caller changes just the fields it wants.
    ASSERT_EQ(XL_InitAttr(attr), 0);
    EXPECT_EQ(attr[XA_FONT], -1);
    EXPECT_EQ(attr[XA_ROTATION], 999);
    attr[XA_BACK_COLOR] = 13;
    const int filled = XL_GetAttrNo2(attr);
    EXPECT_GE(filled, 21);
    ASSERT_EQ(XL_WriteStr2(1, 1, "styled", xf), 0);
    ASSERT_EQ(XL_SetAttr(2, 2, filled), 0);
    ASSERT_EQ(XL_SetAttr2(3, 3, attr), 0);
    // The Ext forms take two corners, both included: the checks below look at the far corners (5,
    // 5) and (7, 7).
    ASSERT_EQ(XL_SetAttrExt(4, 4, 5, 5, filled), 0);
    ASSERT_EQ(XL_SetAttrExt2(6, 6, 7, 7, attr), 0);
    // A box draws its outer edge only: cell (0, 10) gets top style 2, while the inner cell (1, 11)
    // keeps -1.
    ASSERT_EQ(XL_BoxLine(0, 10, 2, 12, 2), 0);
    ASSERT_EQ(XL_LtcLine(4, 10, 5, 11, 1), 0);
    ASSERT_EQ(XL_UnderLine(0, 14, 1, 14, 1), 0);
    ASSERT_EQ(XL_OverLine(0, 15, 1, 15, 1), 0);
    ASSERT_EQ(XL_LeftLine(0, 16, 1, 16, 1), 0);
    ASSERT_EQ(XL_RightLine(0, 17, 1, 17, 1), 0);
    EXPECT_EQ(lookAt(0, 1, 1, 1).font, font);
    EXPECT_EQ(lookAt(0, 1, 2, 2).backColor, 13);
    EXPECT_EQ(lookAt(0, 1, 3, 3).backColor, 13);
    EXPECT_EQ(lookAt(0, 1, 5, 5).backColor, 13);
    EXPECT_EQ(lookAt(0, 1, 7, 7).backColor, 13);
    EXPECT_EQ(lookAt(0, 1, 0, 10).topStyle, 2);
    EXPECT_EQ(lookAt(0, 1, 1, 11).topStyle, -1);
    EXPECT_EQ(lookAt(0, 1, 5, 11).rightStyle, 1);
    EXPECT_EQ(lookAt(0, 1, 1, 14).bottomStyle, 1);
    EXPECT_EQ(lookAt(0, 1, 1, 15).topStyle, 1);
    EXPECT_EQ(lookAt(0, 1, 1, 16).leftStyle, 1);
    EXPECT_EQ(lookAt(0, 1, 1, 17).rightStyle, 1);
    // lookAt hands back the cell's format index through its last argument; 15 is the default,
    // reported for a cell that does not exist.
    int untouched = 0;
    lookAt(0, 0, 2, 2, &untouched);
    EXPECT_EQ(untouched, 15);  // sheet 0 has no such cell
    EXPECT_EQ(XL_Close(), 0);
    EXPECT_EQ(XL_Close(), -3);
}

TEST_F(CurrentBookTest, AttributeModeNeedsNoBook) {
    // Any nonzero value switches the mode on, not just 1.
    EXPECT_EQ(XL_SetAttrMode(5), 0);
    EXPECT_TRUE(attributeMode());
    EXPECT_EQ(XL_SetAttrMode(0), 0);
    EXPECT_FALSE(attributeMode());
    EXPECT_EQ(XL_InitAttr(nullptr), -33);
}

TEST_F(CurrentBookTest, AttributeModeReplacesLooksOfWrites) {
    ASSERT_EQ(XL_Create97(tmp.path("m.xls").c_str(), 1), 0);
    short attr[XA_FIELD_COUNT];
    XL_InitAttr(attr);
    attr[XA_BACK_COLOR] = 12;
    const int blue = XL_GetAttrNo2(attr);
    ASSERT_EQ(XL_WriteInt2(0, 0, 1, blue), 0);
    // With the mode off, a plain write replaces the value but keeps the cell's format, so the
    // colour 12 stays. With it on, the same call puts the cell back to format 15.
    ASSERT_EQ(XL_WriteInt(0, 0, 2), 0);
    EXPECT_EQ(lookAt(0, 0, 0, 0).backColor, 12);
    XL_SetAttrMode(1);
    ASSERT_EQ(XL_WriteInt(0, 0, 3), 0);
    int xf = 0;
    lookAt(0, 0, 0, 0, &xf);
    EXPECT_EQ(xf, 15);
    XL_SetAttrMode(0);
    EXPECT_EQ(XL_Cancel(), 0);
}

// A code packs one byte per side, from the high byte down: top, bottom, left, right. The one-sided
// functions fill the other three bytes with 0xFF. Many codes are negative as int, so those are
// compared as unsigned bit patterns.
TEST_F(CurrentBookTest, BorderCodes) {
    EXPECT_EQ(static_cast<unsigned>(XL_KTopNo(1)), 0x01FFFFFFu);
    EXPECT_EQ(XL_KBoxNo(2), 0x02020202);
    EXPECT_EQ(static_cast<unsigned>(XL_KBtmNo(6)), 0xFF06FFFFu);
    EXPECT_EQ(static_cast<unsigned>(XL_KLftNo(3)), 0xFFFF03FFu);
    EXPECT_EQ(static_cast<unsigned>(XL_KRitNo(13)), 0xFFFFFF0Du);
    EXPECT_EQ(XL_KeiNo(1, 2, 3, 4), 0x01020304);
    // 0x101 gives 01, 0x202 gives 02, -1 gives FF and 0 gives 00.
    EXPECT_EQ(XL_KeiNo(0x101, 0x202, -1, 0), static_cast<int>(0x0102FF00u));  // only the low bytes count
    EXPECT_EQ(XL_KeiPNo(1, 2, 3, 4), 0x01020304);
    EXPECT_EQ(XL_KBoxPNo(18), 0x12121212);
    EXPECT_EQ(static_cast<unsigned>(XL_KTopPNo(5)), 0x05FFFFFFu);
    EXPECT_EQ(static_cast<unsigned>(XL_KBtmPNo(5)), 0xFF05FFFFu);
    EXPECT_EQ(static_cast<unsigned>(XL_KLftPNo(5)), 0xFFFF05FFu);
    EXPECT_EQ(static_cast<unsigned>(XL_KRitPNo(5)), 0xFFFFFF05u);
}

TEST_F(CurrentBookTest, CloseWritesTheFile) {
    const std::string path = tmp.path("written.xls");
    ASSERT_EQ(XL_Create(path.c_str(), 1), 0);
    ASSERT_EQ(XL_WriteStr(0, 0, "hello"), 0);
    ASSERT_EQ(XL_WriteDouble(1, 0, 2.5), 0);
    ASSERT_EQ(XL_WriteInt2(2, 0, 7, 15), 0);
    ASSERT_EQ(XL_WriteDouble2(3, 0, 1.25, 15), 0);
    ASSERT_EQ(XL_WriteFunc2(4, 0, "=B1*2", 15), 0);
    // The caller supplies the result to store with the formula. It agrees with the cells: C1 holds
    // 7, and 7 + 2 is 9.
    FormulaResult r{};
    r.kind = 0;
    r.value = 9;
    ASSERT_EQ(XL_WriteFunc3(5, 0, "=C1+2", 15, &r), 0);
    ASSERT_EQ(XL_Close(), 0);
    EXPECT_EQ(BookTable::instance().find(0), nullptr);
    // xlrd does not calculate formulas, so the 9.0 it reports below is the stored result. It
    // returns numbers as floats, which is why the integer 7 comes back as 7.0.
    const auto j = readWithXlrd(path);
    ASSERT_FALSE(j.contains("error")) << j.dump();
    const auto& cells = j["sheets"][0]["cells"];
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0]["value"], "hello");
    EXPECT_EQ(cells[1]["value"], 2.5);
    EXPECT_EQ(cells[2]["value"], 7.0);
    EXPECT_EQ(cells[5]["value"], 9.0);
}

}  // namespace
