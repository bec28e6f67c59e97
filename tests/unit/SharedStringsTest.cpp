// The shared string table: numbering, record splitting and the EXTSST index.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/engine/SharedStrings.h"
#include "core/records/Opcodes.h"

using namespace xls;
using testing_support::sjis;

TEST(SharedStrings, SameTextTwiceHasOneIndex) {
    SharedStrings sst;
    // add() returns the string's index, and a repeat gets the index of its first appearance. The
    // repeated calls show that the table still finds "abc" after "abd" came in between.
    EXPECT_EQ(sst.add("abc"), 0u);
    EXPECT_EQ(sst.add("abc"), 0u);
    EXPECT_EQ(sst.lastIndex, 0u);
    EXPECT_EQ(sst.add("abd"), 1u);
    EXPECT_EQ(sst.add("abc"), 0u);
    // Four calls leave a total of 2, because a repeated text raises neither count.
    EXPECT_EQ(sst.totalCount, 2u);
    EXPECT_EQ(sst.uniqueCount, 2u);
    sst.finish();
    ASSERT_EQ(sst.records().count(), 1u);
    const Bytes& data = sst.records()[0].data;
    EXPECT_EQ(getU32(data.data()), 2u);
    EXPECT_EQ(getU32(data.data() + 4), 2u);
    // Each string takes a 2-byte length, an option byte and one byte per narrow character, so the
    // record is 8 + 2 * 6 = 20 bytes.
    EXPECT_EQ(data.size(), 8u + 2 * (3 + 3));
}

TEST(SharedStrings, LongWideTextIsSplitWithAnOptionByte) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += sjis("あ");
    SharedStrings sst;
    sst.add(text);
    sst.finish();
    ASSERT_EQ(sst.records().count(), 2u);
    EXPECT_EQ(sst.records()[0].opcode, op::SST);
    // A record holds at most 8224 bytes. Here 8223 are used, since the last free byte cannot take
    // half of a 2-byte character: 4106 characters fit, and the other 894 give the 1788 bytes
    // below.
    EXPECT_EQ(sst.records()[0].data.size(), 8u + 3u + 8212u);
    EXPECT_EQ(getU16(sst.records()[0].data.data() + 8), 5000);
    EXPECT_EQ(sst.records()[0].data[10], 1);
    EXPECT_EQ(sst.records()[1].opcode, op::CONTINUE);
    EXPECT_EQ(sst.records()[1].data.size(), 1u + 1788u);
    EXPECT_EQ(sst.records()[1].data[0], 1);
}

TEST(SharedStrings, LongNarrowTextIsSplitAnywhere) {
    SharedStrings sst;
    sst.add(std::string(9000, 'q'));
    sst.add(std::string(40000, 'r'));  // cut to 32767 characters
    sst.finish();
    uint64_t characters = 0;
    for (size_t i = 0; i < sst.records().count(); ++i) {
        const auto& r = sst.records()[i];
        EXPECT_LE(r.data.size(), 8224u);
        if (i > 0) {
            EXPECT_EQ(r.data[0], 0);  // continued 8-bit text
        }
    }
    for (const auto& r : sst.records()) characters += r.data.size();
    // 8 count bytes, two 3-byte headers, the option bytes of the continuations, the characters.
    EXPECT_EQ(characters, 8u + 6u + (sst.records().count() - 1) + 9000u + 32767u);
}

TEST(SharedStrings, ExtSstGrowsItsBucketsWithTheStringCount) {
    struct Case {
        int strings;
        // The size is 2 + 8 * 40 bytes plus 8 for each full bucket: 1719 / 8 gives 214. One string
        // more doubles the bucket to 16, and 1720 / 16 gives 107.
        int dsst;
        size_t size;
    } cases[] = {{0, 8, 322}, {1719, 8, 214 * 8 + 322}, {1720, 16, 107 * 8 + 322}};
    for (const auto& c : cases) {
        SharedStrings sst;
        for (int i = 0; i < c.strings; ++i) sst.add("s" + std::to_string(i));
        sst.finish();
        Bytes ext = sst.buildExtSst(1000);
        EXPECT_EQ(getU16(ext.data()), c.dsst) << c.strings;
        EXPECT_EQ(ext.size(), c.size) << c.strings;
        if (c.strings == 0) {
            Bytes empty(322, 0);
            empty[0] = 8;
            EXPECT_EQ(ext, empty);
        }
    }
}

TEST(SharedStrings, ExtSstPointsAtEachBucketsFirstString) {
    SharedStrings sst;
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) texts.push_back("text number " + std::to_string(i));
    for (const auto& t : texts) sst.add(t);
    sst.finish();
    // The records as the writer lays them out from stream position 0; the
    // base passed on is 4 bytes past the SST's start.
    std::vector<uint8_t> stream;
    // Both header fields are written low byte first. The 4 header bytes of every record count
    // towards the positions, those of CONTINUE records included.
    for (const auto& r : sst.records()) {
        stream.push_back(static_cast<uint8_t>(r.opcode));
        stream.push_back(static_cast<uint8_t>(r.opcode >> 8));
        stream.push_back(static_cast<uint8_t>(r.data.size()));
        stream.push_back(static_cast<uint8_t>(r.data.size() >> 8));
        stream.insert(stream.end(), r.data.begin(), r.data.end());
    }
    Bytes ext = sst.buildExtSst(4);
    int dsst = getU16(ext.data());
    for (int bucket = 0; bucket * dsst < 3000; ++bucket) {
        // The entries start after the 2-byte bucket size and take 8 bytes each, led by the stream
        // position of the bucket's first string.
        uint32_t pos = getU32(ext.data() + 2 + 8 * bucket);
        const std::string& t = texts[static_cast<size_t>(bucket * dsst)];
        // This must stop the test, because the next two lines index the stream at pos. The 3 skips
        // the length and the option byte.
        ASSERT_LT(pos + 3 + t.size(), stream.size());
        EXPECT_EQ(getU16(&stream[pos]), t.size()) << bucket;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&stream[pos + 3]), t.size()), t) << bucket;
    }
}
