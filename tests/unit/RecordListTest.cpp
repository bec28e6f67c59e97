#include <gtest/gtest.h>

#include "core/engine/RecordList.h"

using namespace xls;

TEST(RecordList, SizeCountsHeaderAndData) {
    RecordList list;
    uint8_t ten[10] = {};
    list.append(0x0203, ten, 10);
    EXPECT_EQ(list.size(), 14u);
    list.appendEmpty(0x000A);
    EXPECT_EQ(list.size(), 18u);
    list.appendWord(0x0042, 932);
    EXPECT_EQ(list.size(), 24u);
    EXPECT_EQ(list[2].data, (Bytes{0xA4, 0x03}));
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.empty());
}

TEST(RecordList, AppendRepeatedSplitsTheData) {
    RecordList list;
    uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    list.appendRepeated(0x0293, data, 2, 3);
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(list[1].data, (Bytes{3, 4}));
    EXPECT_EQ(list.size(), 18u);
}
