// Ordering, replacement and MULRK/MULBLANK splitting of keyed records.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/engine/KeyedRecordList.h"
#include "core/records/CellRecords.h"

using namespace xls;

namespace {

Bytes mulBlank(int row, int first, int last, int xfBase) {
    ByteWriter w;
    w.u16(row).u16(first);
    for (int c = first; c <= last; ++c) w.u16(xfBase + c);
    w.u16(last);
    return w.take();
}

Bytes mulRk(int row, int first, int last) {
    ByteWriter w;
    w.u16(row).u16(first);
    for (int c = first; c <= last; ++c) w.u16(20 + c).u32(records::rkFromInt(c * 10));
    w.u16(last);
    return w.take();
}

// "opcode:first-last" of every record in row order.
std::vector<std::string> shape(const KeyedRecordList& list) {
    std::vector<std::string> out;
    for (const auto& [row, records] : list.rows())
        for (const auto& r : records)
            out.push_back(std::to_string(row) + ":" + std::to_string(r.opcode()) + ":" + std::to_string(r.firstCol()) +
                          "-" + std::to_string(r.lastCol()));
    return out;
}

TEST(KeyedRecordList, KeepsKeyOrderAndReplacesEqualKeys) {
    KeyedRecordList list;
    list.insert(op::RK, records::rk(5, 3, 15, 2), 5, 3, 3);
    list.insert(op::RK, records::rk(1, 7, 15, 2), 1, 7, 7);
    list.insert(op::RK, records::rk(5, 1, 15, 2), 5, 1, 1);
    list.insert(op::NUMBER, records::number(5, 3, 15, 1.5), 5, 3, 3);
    EXPECT_EQ(shape(list), (std::vector<std::string>{"1:638:7-7", "5:638:1-1", "5:515:3-3"}));
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.size(), 14u + 14u + 18u);
    list.erase(5, 3, 3);
    EXPECT_EQ(list.size(), 28u);
}

TEST(KeyedRecordList, ColumnOrderCostsNoMoreThanRowOrder) {
    KeyedRecordList byColumn;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 1000; ++r) byColumn.insert(op::RK, records::rk(r, c, 15, 2), r, c, c);
    EXPECT_EQ(byColumn.count(), 4000u);
    const auto row = byColumn.rowRecords(999);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->size(), 4u);
    EXPECT_EQ((*row)[3].firstCol(), 3);
}

struct SplitCase {
    const char* name;
    uint16_t opcode;
    int first, last, at;
    std::vector<std::string> expected;
};

class MultiSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MultiSplit, LeavesPiecesAroundTheNewCell) {
    const auto& c = GetParam();
    KeyedRecordList list;
    Bytes multi = c.opcode == op::MULBLANK ? mulBlank(2, c.first, c.last, 30) : mulRk(2, c.first, c.last);
    list.insert(c.opcode, multi, 2, c.first, c.last);
    list.insert(op::NUMBER, records::number(2, c.at, 15, 9.5), 2, c.at, c.at);
    EXPECT_EQ(shape(list), c.expected);
    uint64_t total = 0;
    for (const auto& [row, records] : list.rows())
        for (const auto& r : records) total += r.streamSize();
    EXPECT_EQ(list.size(), total);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultiSplit,
    ::testing::Values(
        SplitCase{"MiddleOfMulBlank", op::MULBLANK, 2, 6, 4, {"2:190:2-3", "2:515:4-4", "2:190:5-6"}},
        SplitCase{"StartOfMulBlank", op::MULBLANK, 2, 6, 2, {"2:515:2-2", "2:190:3-6"}},
        SplitCase{"EndOfMulBlank", op::MULBLANK, 2, 6, 6, {"2:190:2-5", "2:515:6-6"}},
        SplitCase{"NextToEndLeavesBlank", op::MULBLANK, 2, 6, 5, {"2:190:2-4", "2:515:5-5", "2:513:6-6"}},
        SplitCase{"TwoColumnMulRk", op::MULRK, 4, 5, 5, {"2:638:4-4", "2:515:5-5"}},
        SplitCase{"TwoColumnMulRkFirst", op::MULRK, 4, 5, 4, {"2:515:4-4", "2:638:5-5"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyedRecordList, SplitPiecesKeepTheirAttributesAndValues) {
    KeyedRecordList list;
    list.insert(op::MULRK, mulRk(0, 1, 3), 0, 1, 3);
    list.insert(op::BLANK, records::blank(0, 2, 15), 0, 2, 2);
    const StoredRecord* left = list.find(0, 1);
    const StoredRecord* right = list.find(0, 3);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->opcode(), op::RK);
    EXPECT_EQ(getU16(left->payload() + 4), 21);
    EXPECT_EQ(records::rkToDouble(getU32(left->payload() + 6)), 10.0);
    EXPECT_EQ(getU16(right->payload() + 2), 3);
    EXPECT_EQ(records::rkToDouble(getU32(right->payload() + 6)), 30.0);
}

TEST(KeyedRecordList, FindSeesCellsInsideRanges) {
    KeyedRecordList list;
    list.insert(op::MULBLANK, mulBlank(3, 10, 20, 0), 3, 10, 20);
    list.insert(op::RK, records::rk(3, 25, 15, 2), 3, 25, 25);
    ASSERT_NE(list.find(3, 15), nullptr);
    EXPECT_EQ(list.find(3, 15)->opcode(), op::MULBLANK);
    EXPECT_EQ(list.find(3, 21), nullptr);
    EXPECT_EQ(list.find(3, 25)->opcode(), op::RK);
    EXPECT_EQ(list.find(4, 25), nullptr);
}

TEST(KeyedRecordList, FindSeesTheLastColumn) {
    KeyedRecordList list;
    list.insert(op::RK, records::rk(3, 254, 15, 2), 3, 254, 254);
    list.insert(op::RK, records::rk(3, 255, 15, 2), 3, 255, 255);
    ASSERT_NE(list.find(3, 255), nullptr);
    EXPECT_EQ(list.find(3, 255)->firstCol(), 255);
    EXPECT_EQ(list.find(3, 254)->firstCol(), 254);
    list.insert(op::MULBLANK, mulBlank(4, 250, 255, 0), 4, 250, 255);
    ASSERT_NE(list.find(4, 255), nullptr);
    EXPECT_EQ(list.find(4, 255)->opcode(), op::MULBLANK);
}

// A FORMULA of 30 data bytes at (row, col) followed by a STRING record of 6.
Bytes formulaWithString(int row, int col) {
    ByteWriter w;
    w.u16(row).u16(col).u16(15);
    for (int i = 0; i < 24; ++i) w.u8(0xAB);
    w.u16(op::STRING).u16(6);
    for (int i = 0; i < 6; ++i) w.u8(0xCD);
    return w.take();
}

TEST(KeyedRecordList, LongPayloadsKeepTheirFollowingRecords) {
    KeyedRecordList list;
    const Bytes payload = formulaWithString(0, 0);
    list.insert(op::FORMULA, 30, payload.data(), payload.size(), 0, 0, 0);
    list.insert(op::RK, records::rk(0, 1, 15, 2), 0, 1, 1);
    const StoredRecord* r = list.find(0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->length(), 30);
    EXPECT_EQ(r->payloadLength(), 40u);
    EXPECT_EQ(list.size(), 44u + 14u);
    ASSERT_NE(list.find(0, 1), nullptr);
    EXPECT_EQ(list.find(0, 1)->opcode(), op::RK);
    EXPECT_EQ(list.rowRecords(0)->size(), 2u);
    // Bytes after the data that make no whole record do not travel with it.
    Bytes broken = payload;
    broken.resize(36);
    list.insert(op::FORMULA, 30, broken.data(), broken.size(), 0, 0, 0);
    EXPECT_EQ(list.find(0, 0)->payloadLength(), 30u);
    EXPECT_EQ(list.size(), 34u + 14u);
}

// The bytes of every row's records, back to back, as the stream gets them.
Bytes streamBytes(const KeyedRecordList& list) {
    Bytes out;
    for (const auto& [row, records] : list.rows()) {
        Bytes joined;
        for (const auto& r : records) joined.insert(joined.end(), r.bytes(), r.bytes() + r.streamSize());
        EXPECT_EQ(records.byteSize(), joined.size()) << "row " << row;
        EXPECT_TRUE(std::equal(joined.begin(), joined.end(), records.data())) << "row " << row;
        out.insert(out.end(), joined.begin(), joined.end());
    }
    return out;
}

// Any order of writing, overwriting and erasing gives the bytes of writing
// the final cells in order: rows that move, grow, shrink and get compacted
// lose nothing.
TEST(KeyedRecordList, EveryWritingOrderGivesTheSameBytes) {
    constexpr int kRows = 3000, kCols = 40;  // enough moved rows to compact the arena
    auto value = [](int r, int c) { return r * 100.0 + c; };
    KeyedRecordList byRow, byColumn, churned;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) byRow.insert(op::NUMBER, records::number(r, c, 15, value(r, c)), r, c, c);
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) byColumn.insert(op::NUMBER, records::number(r, c, 15, value(r, c)), r, c, c);
    // Backwards, with short records first that are replaced by longer ones, a
    // formula in the middle that is replaced, and cells that are erased again.
    for (int c = kCols - 1; c >= 0; --c)
        for (int r = kRows - 1; r >= 0; --r) {
            churned.insert(op::RK, records::rk(r, c, 15, 2), r, c, c);
            if (c == kCols / 2) {
                const Bytes f = formulaWithString(r, c);
                churned.insert(op::FORMULA, 30, f.data(), f.size(), r, c, c);
            }
            churned.insert(op::BLANK, records::blank(r, c + 100, 15), r, c + 100, c + 100);
        }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            churned.insert(op::NUMBER, records::number(r, c, 15, value(r, c)), r, c, c);
            churned.erase(r, c + 100, c + 100);
        }
    const Bytes expected = streamBytes(byRow);
    ASSERT_EQ(expected.size(), size_t{kRows} * kCols * 18);
    EXPECT_EQ(byRow.size(), expected.size());
    for (const KeyedRecordList* list : {&byColumn, &churned}) {
        EXPECT_EQ(list->size(), expected.size());
        EXPECT_EQ(list->count(), size_t{kRows} * kCols);
        EXPECT_TRUE(streamBytes(*list) == expected);
    }
    EXPECT_DOUBLE_EQ(getF64(churned.find(1234, 17)->payload() + 6), value(1234, 17));
    EXPECT_EQ(churned.lastRow(), kRows - 1);
}

// Records copied from the list itself go in whole while the list's memory
// grows (and may move) under them, by the short way and the general one.
TEST(KeyedRecordList, RecordsCopiedFromTheListItselfSurviveItsGrowth) {
    constexpr int kRows = 20000, kCols = 10;  // a few megabytes: the memory grows several times
    KeyedRecordList list, expected;
    for (int c = 0; c < kCols; ++c) {
        list.insert(op::NUMBER, records::number(0, c, 15, c + 0.5), 0, c, c);
        expected.insert(op::NUMBER, records::number(0, c, 15, c + 0.5), 0, c, c);
    }
    for (int r = 1; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const StoredRecord* source = list.find(0, c);
            ASSERT_NE(source, nullptr);
            const Bytes copy(source->payload(), source->payload() + source->length());
            list.insert(op::NUMBER, source->length(), source->payload(), source->length(), r, c, c);
            expected.insert(op::NUMBER, copy, r, c, c);
        }
    EXPECT_EQ(list.count(), size_t{kRows} * kCols);
    EXPECT_TRUE(streamBytes(list) == streamBytes(expected));
}

// A cell put after the last record of its row takes the short way only
// when that record ends before its column: after a MULRK it comes after or
// splits it, after a formula the STRING record stays with the formula.
TEST(KeyedRecordList, CellsAfterTheLastRecordOfTheirRow) {
    KeyedRecordList list;
    const Bytes multi = mulRk(0, 2, 5);
    list.insert(op::MULRK, multi, 0, 2, 5);
    list.insert(op::RK, records::rk(0, 7, 15, 2), 0, 7, 7);
    list.insert(op::RK, records::rk(0, 8, 15, 2), 0, 8, 8);
    list.insert(op::NUMBER, records::number(0, 8, 15, 0.5), 0, 8, 8);  // equal key: replaced
    list.insert(op::BLANK, records::blank(0, 3, 15), 0, 3, 3);
    const Bytes f = formulaWithString(1, 4);
    list.insert(op::FORMULA, 30, f.data(), f.size(), 1, 4, 4);
    list.insert(op::NUMBER, records::number(1, 6, 15, 2.5), 1, 6, 6);
    list.insert(op::BLANK, records::blank(1, 5, 15), 1, 5, 5);
    EXPECT_EQ(shape(list), (std::vector<std::string>{"0:638:2-2", "0:513:3-3", "0:189:4-5", "0:638:7-7",
                                                     "0:515:8-8", "1:6:4-4", "1:513:5-5", "1:515:6-6"}));
    EXPECT_EQ(list.rowRecords(1)->front().streamSize(), 44u);
    EXPECT_EQ(list.size(), 14u + 10u + (4u + 18u) + 14u + 18u + 44u + 10u + 18u);
    EXPECT_EQ(list.count(), 8u);
    EXPECT_DOUBLE_EQ(getF64(list.find(0, 8)->payload() + 6), 0.5);
}

TEST(KeyedRecordList, AMovedFromListStartsAfresh) {
    KeyedRecordList a;
    a.insert(op::RK, records::rk(1, 1, 15, 2), 1, 1, 1);
    KeyedRecordList b = std::move(a);
    a = KeyedRecordList();
    KeyedRecordList c(std::move(b));
    b.insert(op::NUMBER, records::number(1, 2, 15, 3.5), 1, 2, 2);  // into the moved-from list
    ASSERT_NE(c.find(1, 1), nullptr);
    EXPECT_EQ(c.find(1, 1)->opcode(), op::RK);
    EXPECT_EQ(c.size(), 14u);
    EXPECT_EQ(getU16(b.find(1, 2)->payload() + 2), 2);
}

TEST(KeyedRecordList, ClearAndReserveLeaveAnEmptyList) {
    KeyedRecordList list;
    list.reserve(1 << 20);
    list.insert(op::RK, records::rk(70, 3, 15, 2), 70, 3, 3);
    list.erase(70, 3, 3);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.rowRecords(70));
    EXPECT_EQ(list.lastRow(), -1);
    list.insert(op::RK, records::rk(9, 3, 15, 2), 9, 3, 3);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.rows().begin(), list.rows().end());
}

}  // namespace

// A formula that ends its row keeps its STRING record (and nothing after it
// is taken for one) while rows move, grow in column order and get compacted,
// and when cells are later put after it or taken away again.
TEST(KeyedRecordList, AFormulaEndingARowKeepsItsStringRecord) {
    constexpr int kRows = 3000, kCols = 12;
    KeyedRecordList list;
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r) {
            if (c == kCols - 1 || r % 3 == 0) {
                const Bytes f = formulaWithString(r, c);
                list.insert(op::FORMULA, 30, f.data(), f.size(), r, c, c);
            } else {
                list.insert(op::NUMBER, records::number(r, c, 15, r + c), r, c, c);
            }
        }
    auto check = [&](size_t numbers, size_t formulas) {
        streamBytes(list);
        EXPECT_EQ(list.count(), numbers + formulas);
        EXPECT_EQ(list.size(), numbers * 18 + formulas * 44);
        for (int r = 0; r < kRows; r += 97) {
            const auto row = *list.rowRecords(r);
            EXPECT_EQ(row.back().opcode(), op::FORMULA) << "row " << r;
            EXPECT_EQ(row.back().streamSize(), 44u) << "row " << r;
        }
    };
    const size_t formulas = kRows + (kRows / 3) * (kCols - 1), numbers = size_t{kRows} * kCols - formulas;
    check(numbers, formulas);
    // A cell after the formula, then gone again: the formula ends the row once more.
    for (int r = 0; r < kRows; ++r) list.insert(op::BLANK, records::blank(r, kCols, 15), r, kCols, kCols);
    for (int r = 0; r < kRows; ++r) list.erase(r, kCols, kCols);
    check(numbers, formulas);
}

// A sheet filled a column at a time: the rows move a few times as they grow,
// the memory they leave behind goes back as they go, and a list done with
// holds its records back to back in row order, their bytes the same as
// written row by row; cells put in afterwards still find room.
TEST(KeyedRecordList, AColumnFilledListHoldsAboutItsBytes) {
    constexpr int kRows = 20000, kCols = 24;  // megabytes: the memory is mapped and given back by large pages
    constexpr uint64_t kSlack = 4u << 20;    // left behind but not yet worth a slide
    auto cell = [](KeyedRecordList& list, int r, int c) {
        if (c % 4 == 0)
            list.insert(op::LABELSST, records::labelSst(r, c, 15, static_cast<uint32_t>(r % 1000)), r, c, c);
        else
            list.insert(op::NUMBER, records::number(r, c, 15, r * 0.5 + c), r, c, c);
    };
    KeyedRecordList byRow, byColumn;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c <= kCols; ++c) cell(byRow, r, c);
    for (int c = 0; c < kCols; ++c) {
        for (int r = 0; r < kRows; ++r) cell(byColumn, r, c);
        EXPECT_LE(byColumn.memoryHeld(), byColumn.size() + byColumn.size() / 3 + kSlack) << "column " << c;
    }
    byColumn.releaseSpare();
    EXPECT_EQ(byColumn.memoryHeld(), byColumn.size());
    const uint8_t* next = nullptr;
    for (const auto& [row, records] : byColumn.rows()) {
        if (next) {
            EXPECT_EQ(records.data(), next) << "row " << row;
        }
        next = records.data() + records.byteSize();
    }
    // A column more after the list gave back its spare room.
    for (int r = 0; r < kRows; ++r) cell(byColumn, r, kCols);
    EXPECT_EQ(byColumn.count(), byRow.count());
    EXPECT_TRUE(streamBytes(byColumn) == streamBytes(byRow));
    const uint64_t held = byColumn.memoryHeld();
    byColumn.releaseSpare();  // not worth a slide again so soon
    EXPECT_EQ(byColumn.memoryHeld(), held);
    EXPECT_TRUE(streamBytes(byColumn) == streamBytes(byRow));
}

// Rows of every length growing in every order on a list that keeps giving
// back its spare room: the bytes stay those of writing in order, formulas
// keep their STRING records.
TEST(KeyedRecordList, GivingBackRoomLosesNothing) {
    constexpr int kRows = 6000;
    auto width = [](int r) { return 1 + (r * 7) % 37; };
    auto put = [](KeyedRecordList& list, int r, int c) {
        if ((r + c) % 11 == 0) {
            const Bytes f = formulaWithString(r, c);
            list.insert(op::FORMULA, 30, f.data(), f.size(), r, c, c);
        } else {
            list.insert(op::NUMBER, records::number(r, c, 15, r + c * 0.25), r, c, c);
        }
    };
    KeyedRecordList expected, list;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < width(r); ++c) put(expected, r, c);
    // Columns in turn, each pass over the rows in an order of its own, the
    // spare room given back after every pass.
    for (int c = 0; c < 37; ++c) {
        for (int i = 0; i < kRows; ++i) {
            const int r = (c % 3 == 0) ? i : (c % 3 == 1) ? kRows - 1 - i : (i * 4099) % kRows;
            if (c < width(r)) put(list, r, c);
        }
        list.releaseSpare();
    }
    EXPECT_EQ(list.size(), expected.size());
    EXPECT_EQ(list.count(), expected.count());
    EXPECT_TRUE(streamBytes(list) == streamBytes(expected));
    EXPECT_GE(list.memoryHeld(), list.size());
}
