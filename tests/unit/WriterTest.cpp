// The layout of written workbook streams.
#include <gtest/gtest.h>

#include <algorithm>

#include "StreamRecords.h"
#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "core/records/Opcodes.h"
#include "xlsqrb2.h"

using namespace xls;
using namespace testing_support;

namespace {

// Counts within the half-open range of record indexes from `from` up to but not including `to`;
// these are positions in the vector, not byte offsets in the stream. A `to` of SIZE_MAX, the
// default and also what indexOf gives for a missing record, counts to the end.
size_t countOf(const std::vector<StreamRecord>& recs, uint16_t opcode, size_t from = 0, size_t to = SIZE_MAX) {
    size_t n = 0;
    for (size_t i = from; i < recs.size() && i < to; ++i) n += recs[i].opcode == opcode;
    return n;
}

// The result is an index into the whole vector even when the search starts at `from`. SIZE_MAX
// means no such record, so a caller must be sure of the record, or compare the result first,
// before it uses it as an index.
size_t indexOf(const std::vector<StreamRecord>& recs, uint16_t opcode, size_t from = 0) {
    for (size_t i = from; i < recs.size(); ++i)
        if (recs[i].opcode == opcode) return i;
    return SIZE_MAX;
}

class WriterTest : public ::testing::Test {
protected:
    // The book table is shared by the whole process. A test that stops at a failed ASSERT leaves
    // its book in a slot, so all slots are emptied here before the next test opens one.
    void TearDown() override {
        for (int h = 0; h < BookTable::kSlots; ++h) BookTable::instance().release(h);
    }
    TempDir tmp;
};

TEST_F(WriterTest, EmptyBiff8BookHasTheExpectedStructure) {
    std::string path = tmp.path("empty.xls");
    int h = XM_Create97(path.c_str(), 3);
    ASSERT_EQ(XM_Close(h), 0);
    auto recs = streamRecords(path, "Workbook");
    ASSERT_FALSE(recs.empty());
    // The first EOF closes the workbook globals. Counting only below it keeps the records of the
    // three sheets out of the totals.
    size_t globalsEnd = indexOf(recs, op::EOF_);
    EXPECT_EQ(countOf(recs, op::FONT, 0, globalsEnd), 5u);
    EXPECT_EQ(countOf(recs, op::FORMAT, 0, globalsEnd), 12u);
    EXPECT_EQ(countOf(recs, op::XF, 0, globalsEnd), 21u);
    EXPECT_EQ(countOf(recs, op::STYLE, 0, globalsEnd), 6u);
    EXPECT_EQ(countOf(recs, op::USESELFS, 0, globalsEnd), 1u);
    EXPECT_EQ(countOf(recs, op::BOUNDSHEET, 0, globalsEnd), 3u);
    EXPECT_EQ(countOf(recs, op::COUNTRY, 0, globalsEnd), 1u);
    EXPECT_EQ(countOf(recs, op::SST, 0, globalsEnd), 0u);
    // A book without strings has no SST but still gets an EXTSST, and it must be the last record
    // before the EOF of the globals.
    size_t extsst = indexOf(recs, op::EXTSST);
    ASSERT_LT(extsst, globalsEnd);
    EXPECT_EQ(recs[extsst].data.size(), 322u);
    EXPECT_EQ(getU16(recs[extsst].data.data()), 8);
    EXPECT_EQ(extsst + 1, globalsEnd);

    // Each sheet: its BOUNDSHEET points at its BOF.
    size_t bound = indexOf(recs, op::BOUNDSHEET);
    // The BOUNDSHEET records stand next to each other in sheet order, so sheet s is at bound + s.
    // Its first four bytes are a stream position, which has to be matched against record offsets
    // and not used as an index.
    for (int s = 0; s < 3; ++s) {
        uint32_t pos = getU32(recs[bound + s].data.data());
        auto bof = std::find_if(recs.begin(), recs.end(), [&](const StreamRecord& r) { return r.offset == pos; });
        ASSERT_NE(bof, recs.end());
        EXPECT_EQ(bof->opcode, op::BOF);
        size_t i = static_cast<size_t>(bof - recs.begin());
        EXPECT_EQ(recs[i + 1].opcode, op::INDEX);
        EXPECT_EQ(recs[i + 1].data.size(), 16u);  // no blocks
        // The search starts at this sheet's BOF, so it finds the sheet's own EOF and not that of
        // the globals or of an earlier sheet. The end of the range passed to opcodes is exclusive,
        // hence eof + 1.
        size_t eof = indexOf(recs, op::EOF_, i);
        std::vector<uint16_t> tail = opcodes(recs, indexOf(recs, op::DIMENSIONS, i), eof + 1);
        EXPECT_EQ(tail, (std::vector<uint16_t>{op::DIMENSIONS, op::WINDOW2, op::SELECTION, op::PHONETIC, op::EOF_}));
        // With no cells, the used area is written as zeros throughout.
        EXPECT_EQ(recs[indexOf(recs, op::DIMENSIONS, i)].data, Bytes(14, 0));
        // SELECTION: pane 3, active cell A1, reference 0 of a count of 1, the reference A1:A1.
        const Bytes& sel = recs[indexOf(recs, op::SELECTION, i)].data;
        ASSERT_EQ(sel.size(), 15u);
        EXPECT_EQ(sel[0], 3);
        EXPECT_EQ(getU16(sel.data() + 7), 1);
        // The size has to follow from the count: nine fixed bytes and six for each reference, so 9
        // + 6 * 1 = 15.
        EXPECT_EQ(sel.size(), 9u + 6u * getU16(sel.data() + 7));
        uint16_t window = getU16(recs[indexOf(recs, op::WINDOW2, i)].data.data());
        // The two values differ in 0x0600, the selected and active bits, which only the first
        // sheet of this new book carries.
        EXPECT_EQ(window, s == 0 ? 0x06B6 : 0x00B6);
    }
}

// Rows are grouped into blocks of 32, so 33 is the smallest number of rows that needs a second
// block, and that block holds a single row.
TEST_F(WriterTest, ThirtyThreeRowsMakeTwoBlocks) {
    std::string path = tmp.path("rows.xls");
    int h = XM_Create97(path.c_str(), 1);
    for (int r = 0; r < 33; ++r) ASSERT_EQ(XM_WriteInt(h, 0, 2, r, r), 0);
    ASSERT_EQ(XM_Close(h), 0);
    auto recs = streamRecords(path, "Workbook");
    size_t index = indexOf(recs, op::INDEX);
    // Sixteen fixed bytes and one four-byte position for each of the two blocks.
    ASSERT_EQ(recs[index].data.size(), 16u + 8u);
    EXPECT_EQ(getU32(recs[index].data.data() + 4), 0u);
    EXPECT_EQ(getU32(recs[index].data.data() + 8), 33u);
    size_t firstRow = indexOf(recs, op::ROW);
    // 32 ROW records, 32 cells, DBCELL, then 1 ROW, 1 cell, DBCELL of 6 bytes.
    std::vector<uint16_t> expected(32, op::ROW);
    expected.insert(expected.end(), 32, op::RK);
    expected.push_back(op::DBCELL);
    expected.insert(expected.end(), {op::ROW, op::RK, op::DBCELL});
    EXPECT_EQ(opcodes(recs, firstRow, firstRow + expected.size()), expected);
    // 32 ROW and 32 RK records come first, so the first DBCELL is at 64. The second block follows
    // with ROW at 65, RK at 66 and DBCELL at 67.
    const auto& db1 = recs[firstRow + 64];
    // Sizes include the four-byte record header: a ROW takes 20 bytes and an RK 14. The distance
    // from the DBCELL back to the first ROW is 640 + 448 = 1088.
    EXPECT_EQ(getU32(db1.data.data()), 32u * 20 + 32u * 14);
    // The first cell offset is measured from the start of the second ROW, which is why it spans 31
    // rows and not 32: 31 * 20 = 620.
    EXPECT_EQ(getU16(db1.data.data() + 4), 31u * 20);
    // Later offsets run from the first cell of one row to the first cell of the next, here one RK
    // record.
    EXPECT_EQ(getU16(db1.data.data() + 6), 14u);
    const auto& db2 = recs[firstRow + 67];
    EXPECT_EQ(db2.data.size(), 6u);
    // The INDEX entries are the stream positions of the DBCELLs.
    EXPECT_EQ(getU32(recs[index].data.data() + 16), db1.offset);
    EXPECT_EQ(getU32(recs[index].data.data() + 20), db2.offset);
    // DBCELL's first word points back at its block's first ROW.
    EXPECT_EQ(db2.offset - getU32(db2.data.data()), recs[firstRow + 65].offset);
    // ROW: first column 2, last column + 1 = 3, default height.
    const auto& row = recs[firstRow].data;
    EXPECT_EQ(getU16(row.data() + 2), 2);
    EXPECT_EQ(getU16(row.data() + 4), 3);
    EXPECT_EQ(getU16(row.data() + 6), 270);
    EXPECT_EQ(getU16(row.data() + 12), 0x0100);
    const auto& dims = recs[indexOf(recs, op::DIMENSIONS)].data;
    // The upper bounds are exclusive: rows 0 to 32 give 0 and 33, and column 2 alone gives 2 and
    // 3.
    EXPECT_EQ(getU32(dims.data()), 0u);
    EXPECT_EQ(getU32(dims.data() + 4), 33u);
    EXPECT_EQ(getU16(dims.data() + 8), 2);
    EXPECT_EQ(getU16(dims.data() + 10), 3);
}

// The replacement for a hidden active sheet is looked for only after it. Sheets 0 and 1 are
// visible here, yet closing fails because sheet 2 is the last.
TEST_F(WriterTest, HiddenActiveSheetWithNothingVisibleAfterItKeepsTheBookOpen) {
    int h = XM_Create97(tmp.path("hidden.xls").c_str(), 3);
    Book* book = BookTable::instance().find(h);
    book->activeSheet = 2;
    book->sheets[2].sheetOptions = 1;
    EXPECT_EQ(XM_Close(h), -1);
    // The failed close must leave the same Book object in its slot, so that the caller can correct
    // it and close again.
    ASSERT_EQ(BookTable::instance().find(h), book);
    // Showing the sheet again lets the book close normally.
    book->sheets[2].sheetOptions = 0;
    EXPECT_EQ(XM_Close(h), 0);
}

TEST_F(WriterTest, HiddenActiveSheetHandsOverToTheNextVisible) {
    std::string path = tmp.path("handover.xls");
    int h = XM_Create97(path.c_str(), 3);
    Book* book = BookTable::instance().find(h);
    book->activeSheet = 0;
    book->sheets[0].sheetOptions = 1;
    ASSERT_EQ(XM_Close(h), 0);
    auto recs = streamRecords(path, "Workbook");
    const auto& window1 = recs[indexOf(recs, op::WINDOW1)].data;
    // The word at 10 is the active sheet and the word at 12 the first visible tab. Both move from
    // hidden sheet 0 to sheet 1.
    EXPECT_EQ(getU16(window1.data() + 10), 1);
    EXPECT_EQ(getU16(window1.data() + 12), 1);
}

TEST_F(WriterTest, DefaultMarginsAreNotWritten) {
    std::string path = tmp.path("margins.xls");
    int h = XM_Create97(path.c_str(), 2);
    Book* book = BookTable::instance().find(h);
    // Millimetres turned into inches. Left and bottom are expected to differ from their defaults
    // and right to match its own, so a margin is left out one by one and not as a group.
    book->sheets[1].margins = {30 / 25.4, 20 / 25.4, 25 / 25.4, 10 / 25.4};
    ASSERT_EQ(XM_Close(h), 0);
    auto recs = streamRecords(path, "Workbook");
    // The first INDEX belongs to the first sheet, so the next BOF after it starts the second one.
    size_t sheet2 = indexOf(recs, op::BOF, indexOf(recs, op::INDEX) + 1);
    EXPECT_EQ(countOf(recs, op::LEFTMARGIN, 0, sheet2), 0u);
    EXPECT_EQ(countOf(recs, op::TOPMARGIN, 0, sheet2), 0u);
    EXPECT_EQ(countOf(recs, op::LEFTMARGIN, sheet2), 1u);
    EXPECT_EQ(countOf(recs, op::RIGHTMARGIN, sheet2), 0u);
    EXPECT_EQ(countOf(recs, op::BOTTOMMARGIN, sheet2), 1u);
}

TEST_F(WriterTest, Biff5GlobalsAndSheetsUseTheirOwnRecords) {
    std::string path = tmp.path("five.xls");
    int h = XM_Create(path.c_str(), 2);
    ASSERT_EQ(XM_Close(h), 0);
    auto recs = streamRecords(path, "Book");
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs[0].data, hexBytes("00 05 05 00 31 0C CA 07"));
    EXPECT_EQ(getU16(recs[indexOf(recs, op::CODEPAGE)].data.data()), 932);
    EXPECT_EQ(countOf(recs, op::EXTSST), 0u);
    EXPECT_EQ(countOf(recs, op::USESELFS), 0u);
    // Starting at 1 steps over the BOF of the globals at index 0.
    size_t sheet = indexOf(recs, op::BOF, 1);
    EXPECT_EQ(recs[sheet].data, hexBytes("00 05 10 00 31 0C CA 07"));
    // BIFF5 keeps the row bounds in two bytes each where BIFF8 uses four, which makes this INDEX
    // four bytes shorter than the 16 of an empty BIFF8 sheet.
    EXPECT_EQ(recs[sheet + 1].data.size(), 12u);  // INDEX
    EXPECT_EQ(recs[indexOf(recs, op::HEADER, sheet)].data, hexBytes("02 26 41"));
    EXPECT_EQ(recs[indexOf(recs, op::WINDOW2, sheet)].data.size(), 10u);
    EXPECT_EQ(countOf(recs, op::PHONETIC), 0u);
}

}  // namespace

// gnumeric checks every record it reads and reports a damaged one on its
// standard error ("File is most likely corrupted", with the failed condition).
TEST_F(WriterTest, GnumericFindsNoDamagedRecordInNewBooks) {
    if (!haveProgram("ssconvert")) GTEST_SKIP() << "gnumeric not installed";
    for (int version : {95, 97}) {
        SCOPED_TRACE(version);
        std::string path = tmp.path("clean" + std::to_string(version) + ".xls");
        int h = version == 95 ? XM_Create(path.c_str(), 2) : XM_Create97(path.c_str(), 2);
        ASSERT_GE(h, 0);
        ASSERT_EQ(XM_WriteStr(h, 0, 0, 0, "text"), 0);
        ASSERT_EQ(XM_WriteDouble(h, 1, 1, 3, 2.5), 0);
        ASSERT_EQ(XM_Close(h), 0);
        // The conversion is there to make gnumeric load the book; the CSV itself is not looked at.
        // Text on one sheet and a number on the other put both kinds of cell record through its
        // checks.
        RunResult r = run({"ssconvert", path, tmp.path("clean" + std::to_string(version) + ".csv")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err.find("corrupted"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Condition"), std::string::npos) << r.err;
    }
}
