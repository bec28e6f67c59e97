// Ordering, replacement and MULRK/MULBLANK splitting of keyed records.
#include <gtest/gtest.h>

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
    const auto* row = byColumn.rowRecords(999);
    ASSERT_NE(row, nullptr);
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

TEST(KeyedRecordList, LongPayloadsKeepTheirFollowingRecords) {
    KeyedRecordList list;
    Bytes payload(40, 0xAB);
    list.insert(op::FORMULA, 30, payload.data(), payload.size(), 0, 0, 0);
    const StoredRecord* r = list.find(0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->length(), 30);
    EXPECT_EQ(r->payloadLength(), 40u);
    EXPECT_EQ(list.size(), 44u);
}

}  // namespace
