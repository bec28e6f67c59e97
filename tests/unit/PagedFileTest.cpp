// The page cache over streams and plain files.
#include <gtest/gtest.h>

#include <numeric>

#include "TestSupport.h"
#include "core/engine/PagedFile.h"

using namespace xls;
using platform::FileStream;
using platform::MemoryStream;

TEST(PagedFile, WritingPastTheEndFillsWithZeros) {
    testing_support::TempDir tmp;
    PagedFile file;
    ASSERT_TRUE(file.openFile(tmp.path("p.bin"), FileStream::Mode::CreateExclusive));
    file.seek(20000, 0);
    const char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(file.write(data, 10), 10u);
    EXPECT_EQ(file.end(), 20010);
    ASSERT_TRUE(file.close());
    auto check = FileStream::open(tmp.path("p.bin"), FileStream::Mode::OpenExisting, false);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->size(), 20010u);
    std::vector<uint8_t> all(20010);
    ASSERT_EQ(check->readAt(0, all.data(), all.size()), all.size());
    EXPECT_TRUE(std::all_of(all.begin(), all.begin() + 20000, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(all[20000], 1);
    EXPECT_EQ(all[20009], 10);
}

// A cached page reused from another keeps that page's bytes past the end
// until the end moves past them: a gap written there still reads as zeros.
TEST(PagedFile, GapsInsideReusedPagesAreZeros) {
    MemoryStream stream;
    PagedFile file;
    file.openOnStream(stream);
    const std::vector<uint8_t> full(17 * PagedFile::kPageSize + 100, 0xFF);
    ASSERT_EQ(file.write(full.data(), full.size()), full.size());
    const uint8_t one = 1;
    file.seek(static_cast<int64_t>(full.size()) + 50, 0);  // inside the last, reused page
    ASSERT_EQ(file.write(&one, 1), 1u);
    file.seek(file.end() + PagedFile::kPageSize, 0);  // into the next page
    ASSERT_EQ(file.write(&one, 1), 1u);
    ASSERT_TRUE(file.close());
    const std::vector<uint8_t>& bytes = stream.bytes();
    ASSERT_EQ(bytes.size(), full.size() + 51 + PagedFile::kPageSize + 1);
    EXPECT_TRUE(std::equal(full.begin(), full.end(), bytes.begin()));
    for (size_t i = full.size(); i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], (i == full.size() + 50 || i + 1 == bytes.size()) ? 1 : 0) << "at " << i;
}

TEST(PagedFile, ManyPagesRoundTripThroughTheCache) {
    MemoryStream stream;
    PagedFile file;
    file.openOnStream(stream);
    // 40 pages: more than the cache holds, so pages are evicted and reloaded.
    std::vector<uint8_t> data(40 * PagedFile::kPageSize + 123);
    std::iota(data.begin(), data.end(), uint8_t{0});
    for (size_t at = 0; at < data.size(); at += 1000)
        ASSERT_EQ(file.write(data.data() + at, std::min<size_t>(1000, data.size() - at)),
                  std::min<size_t>(1000, data.size() - at));
    // Overwrite a byte in an early, evicted page.
    file.seek(5, 0);
    uint8_t marker = 0xEE;
    file.write(&marker, 1);
    data[5] = marker;
    std::vector<uint8_t> back(data.size());
    file.seek(0, 0);
    EXPECT_EQ(file.read(back.data(), back.size()), back.size());
    EXPECT_EQ(back, data);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(stream.bytes(), data);
}

TEST(PagedFile, ReadsStopAtTheEndAndReportStatus) {
    MemoryStream stream(std::vector<uint8_t>(100, 7));
    PagedFile file;
    file.openOnStream(stream);
    uint8_t buf[200];
    file.seek(10, 2);  // ten bytes before the end
    EXPECT_EQ(file.position(), 90);
    EXPECT_EQ(file.read(buf, 200), 10u);
    EXPECT_EQ(file.read(buf, 1), 0u);
    EXPECT_EQ(file.status(), PagedFile::ReadAtEnd);
    file.seek(0, 7);
    EXPECT_EQ(file.status(), PagedFile::BadOrigin);
    PagedFile closed;
    EXPECT_EQ(closed.read(buf, 1), 0u);
    EXPECT_EQ(closed.status(), PagedFile::NotOpen);
}

TEST(PagedFile, ExclusiveOpenNeverFollowsAnExistingName) {
    testing_support::TempDir tmp;
    PagedFile a, b;
    ASSERT_TRUE(a.openFile(tmp.path("x"), FileStream::Mode::CreateExclusive));
    EXPECT_FALSE(b.openFile(tmp.path("x"), FileStream::Mode::CreateExclusive));
}
