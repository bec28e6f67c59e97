// Cell values as records in the sheet's cell list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "core/records/CellRecords.h"
#include "xlsqrb2.h"

using namespace xls;
using testing_support::TempDir;

namespace {

// Each test gets two fresh books with sheets 0 and 1, b8 in BIFF8 and b5 in BIFF5, and checks the
// records held in memory instead of a saved file.
class CellWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        b8 = XM_Create97(tmp.path("eight.xls").c_str(), 2);
        b5 = XM_Create(tmp.path("five.xls").c_str(), 2);
    }
    void TearDown() override {
        // The table is shared by the whole process, so every slot is released, not just b8 and b5.
        // That also covers a book a test creates itself, and it happens before tmp is destroyed.
        for (int h = 0; h < BookTable::kSlots; ++h) BookTable::instance().release(h);
    }
    // Takes column before row like the XM_ calls, while the cell list wants row first. The handle
    // and sheet must exist, as neither is checked here.
    const StoredRecord* cell(int h, int sheet, int col, int row) {
        return BookTable::instance().find(h)->sheets[sheet].cells.find(row, col);
    }
    TempDir tmp;
    int b8 = -1, b5 = -1;
};

TEST_F(CellWriterTest, IntegersUseRkWhileTheyFit) {
    // An RK integer has 30 signed bits, so the range runs from -536870912 to 536870911. The cases
    // sit on both ends and one step outside, where the writer has to change to an 8-byte double.
    struct Case {
        int value;
        uint16_t opcode;
    } cases[] = {{0, op::RK}, {-1, op::RK}, {536870911, op::RK}, {-536870912, op::RK},
                 {536870912, op::NUMBER}, {-536870913, op::NUMBER}, {INT32_MAX, op::NUMBER}};
    int col = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(XM_WriteInt(b8, 0, col, 0, c.value), 0);
        // The column moves on after the lookup, so each case keeps a cell of its own.
        const StoredRecord* r = cell(b8, 0, col++, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->opcode(), c.opcode) << c.value;
        if (c.opcode == op::RK)
            EXPECT_EQ(records::rkToDouble(getU32(r->payload() + 6)), c.value);
        else
            EXPECT_EQ(getF64(r->payload() + 6), static_cast<double>(c.value));
    }
    // Column 2 holds 536870911: shifted left by 2 it is 2147483644, and bit 1, which marks an
    // integer, adds 2.
    EXPECT_EQ(getU32(cell(b8, 0, 2, 0)->payload() + 6), 2147483646u);
}

TEST_F(CellWriterTest, NegativeZeroAndNanAreStoredAsZero) {
    ASSERT_EQ(XM_WriteDouble(b8, 0, 0, 0, -0.0), 0);
    ASSERT_EQ(XM_WriteDouble(b8, 0, 1, 0, std::nan("")), 0);
    for (int col : {0, 1}) {
        const StoredRecord* r = cell(b8, 0, col, 0);
        ASSERT_EQ(r->opcode(), op::NUMBER);
        EXPECT_EQ(r->length(), 14);
        // The bytes are compared because -0.0 == 0.0 holds for doubles and would hide a sign bit
        // left in the record.
        uint8_t zero[8] = {};
        EXPECT_EQ(std::memcmp(r->payload() + 6, zero, 8), 0);
    }
}

TEST_F(CellWriterTest, LeadingApostropheIsDropped) {
    ASSERT_EQ(XM_WriteStr(b5, 0, 0, 0, "'123"), 0);
    // Only the first apostrophe goes; the second is part of the text.
    ASSERT_EQ(XM_WriteStr(b5, 0, 1, 0, "''a"), 0);
    const StoredRecord* r = cell(b5, 0, 0, 0);
    ASSERT_EQ(r->opcode(), op::LABEL);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->payload() + 8), getU16(r->payload() + 6)), "123");
    r = cell(b5, 0, 1, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->payload() + 8), getU16(r->payload() + 6)), "'a");
}

TEST_F(CellWriterTest, Biff5TextIsCutAt255Bytes) {
    std::string text(300, 'x');
    ASSERT_EQ(XM_WriteStr(b5, 0, 0, 0, text.c_str()), 0);
    const StoredRecord* r = cell(b5, 0, 0, 0);
    // 8 bytes of row, column, format index and text length, then 255 of text.
    EXPECT_EQ(r->length(), 263);
    EXPECT_EQ(getU16(r->payload() + 6), 255);
    // A double-byte character is never cut in half.
    std::string kanji = "xy";
    // This makes 2 + 150 * 2 = 302 bytes. Byte 255 would be the first half of the 127th kanji, so
    // the text ends after 126 of them, at 2 + 252 = 254.
    for (int i = 0; i < 150; ++i) kanji += testing_support::sjis("漢");
    ASSERT_EQ(XM_WriteStr(b5, 0, 1, 0, kanji.c_str()), 0);
    r = cell(b5, 0, 1, 0);
    EXPECT_EQ(getU16(r->payload() + 6), 254);
    EXPECT_EQ(r->length(), 262);
}

TEST_F(CellWriterTest, Biff8TextGoesToTheSharedStrings) {
    ASSERT_EQ(XM_WriteStr(b8, 0, 0, 0, "same"), 0);
    ASSERT_EQ(XM_WriteStr(b8, 0, 0, 1, "other"), 0);
    // The string table belongs to the book, so the same text on another sheet gets index 0 again.
    ASSERT_EQ(XM_WriteStr(b8, 1, 3, 3, "same"), 0);
    EXPECT_EQ(getU32(cell(b8, 0, 0, 0)->payload() + 6), 0u);
    EXPECT_EQ(getU32(cell(b8, 0, 0, 1)->payload() + 6), 1u);
    EXPECT_EQ(getU32(cell(b8, 1, 3, 3)->payload() + 6), 0u);
    EXPECT_EQ(cell(b8, 0, 0, 0)->opcode(), op::LABELSST);
    // A failed write adds nothing.
    EXPECT_EQ(XM_WriteStr(b8, 5, 0, 0, "never"), -4);
    EXPECT_EQ(BookTable::instance().find(b8)->file->strings.uniqueCount, 2u);
}

TEST_F(CellWriterTest, NullTextWritesABlankCell) {
    ASSERT_EQ(XM_WriteStr2(b8, 0, 4, 4, nullptr, 15), 0);
    EXPECT_EQ(cell(b8, 0, 4, 4)->opcode(), op::BLANK);
}

TEST_F(CellWriterTest, LastWriteWinsAndSizeFollows) {
    Sheet& sheet = BookTable::instance().find(b8)->sheets[0];
    ASSERT_EQ(XM_WriteDouble(b8, 0, 1, 1, 2.5), 0);
    ASSERT_EQ(XM_WriteInt(b8, 0, 1, 1, 7), 0);
    EXPECT_EQ(sheet.cells.count(), 1u);
    // A 4-byte header and 10 bytes of RK data. The NUMBER record it replaces took 4 + 14, so the
    // total must shrink with the overwrite.
    EXPECT_EQ(sheet.cells.size(), 14u);
    EXPECT_EQ(cell(b8, 0, 1, 1)->opcode(), op::RK);
}

TEST_F(CellWriterTest, CursorWrapsAfterTheLastColumn) {
    Sheet& sheet = BookTable::instance().find(b8)->sheets[0];
    ASSERT_EQ(XM_WriteInt(b8, 0, 255, 3, 1), 0);
    EXPECT_EQ(sheet.nextCol, 0);
    EXPECT_EQ(sheet.nextRow, 4);
    // The cursor follows the cell just written, wherever the previous write left it.
    ASSERT_EQ(XM_WriteInt(b8, 0, 7, 9, 1), 0);
    EXPECT_EQ(sheet.nextCol, 8);
    EXPECT_EQ(sheet.nextRow, 9);
    EXPECT_EQ(BookTable::instance().find(b8)->currentSheet, 0);
}

TEST_F(CellWriterTest, RawRecordsGoToTheSheetTail) {
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(XM_WriteBin(b8, 1, 0x1234, 4, data), 0);
    Sheet& sheet = BookTable::instance().find(b8)->sheets[1];
    ASSERT_EQ(sheet.tail.count(), 1u);
    EXPECT_EQ(sheet.tail[0].opcode, 0x1234);
    // With length 0 the null data is acceptable, which leaves the handle or the sheet as the only
    // reason for these three failures.
    EXPECT_EQ(XM_WriteBin(32, 0, 1, 0, nullptr), -2);
    EXPECT_EQ(XM_WriteBin(5, 0, 1, 0, nullptr), -3);
    EXPECT_EQ(XM_WriteBin(b8, 2, 1, 0, nullptr), -4);
    EXPECT_EQ(XM_WriteBin(b8, 0, 1, 10, nullptr), -31);
    // The array has 4 bytes, so the length must be refused before anything is copied.
    EXPECT_EQ(XM_WriteBin(b8, 0, 1, 9000, data), -31);
}

TEST_F(CellWriterTest, TemplateMarkersBecomeBlankCells) {
    int t = BookTable::instance().create(tmp.path("t.xls"), 30001, 97);
    ASSERT_GE(t, 0);
    ASSERT_EQ(XM_WriteStr2(t, 0, 1, 1, "**name", 15), 0);
    const StoredRecord* r = cell(t, 0, 1, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->opcode(), op::BLANK);
    // The marker text must not reach the string table either.
    EXPECT_EQ(BookTable::instance().find(t)->file->strings.uniqueCount, 0u);
}

}  // namespace
