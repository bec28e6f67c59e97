// Creating, validating and releasing books by handle.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "xlsqrb2.h"

using namespace xls;
using testing_support::TempDir;

namespace {

class BookTableTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (int h = 0; h < BookTable::kSlots; ++h) BookTable::instance().release(h);
    }
    TempDir tmp;
};

TEST_F(BookTableTest, ThirtyThirdCreateFailsUntilASlotIsFreed) {
    for (int i = 0; i < 32; ++i) ASSERT_EQ(XM_Create97(tmp.path("b" + std::to_string(i) + ".xls").c_str(), 1), i);
    EXPECT_EQ(XM_Create97(tmp.path("extra.xls").c_str(), 1), -1);
    EXPECT_EQ(XM_Cancel(7), 0);
    EXPECT_EQ(XM_Create(tmp.path("again.xls").c_str(), 1), 7);
}

struct SheetCountCase {
    int requested;
    int version;  // 95 or 97
    int expectedSheets;
    bool defaultStyles;
};

class SheetCounts : public BookTableTest, public ::testing::WithParamInterface<SheetCountCase> {};

TEST_P(SheetCounts, AreNormalised) {
    const auto& c = GetParam();
    int h = BookTable::instance().create(tmp.path("s.xls"), c.requested, c.version);
    ASSERT_GE(h, 0);
    Book* book = BookTable::instance().find(h);
    EXPECT_EQ(book->sheetCount(), c.expectedSheets);
    EXPECT_EQ(book->templateMode, !c.defaultStyles);
    EXPECT_EQ(book->sheets.back().name, "Sheet" + std::to_string(c.expectedSheets));
}

INSTANTIATE_TEST_SUITE_P(Create, SheetCounts,
                         ::testing::Values(SheetCountCase{0, 95, 16, true}, SheetCountCase{0, 97, 3, true},
                                           SheetCountCase{-5, 97, 3, true}, SheetCountCase{300, 97, 255, true},
                                           SheetCountCase{300, 95, 255, true}, SheetCountCase{30005, 97, 5, false},
                                           SheetCountCase{30000, 95, 255, true}));

TEST_F(BookTableTest, VersionCodesSelectTheStream) {
    struct Case {
        int code, flag, number, rowLimit;
    } cases[] = {{95, 0, 97, 0x4000}, {97, 1, 97, 0x10000}, {2000, 1, 2000, 0x10000},
                 {2002, 1, 2002, 0x10000}, {0, 0, 97, 0x4000}, {1, 1, 97, 0x10000}};
    for (const auto& c : cases) {
        int h = BookTable::instance().create(tmp.path("v.xls"), 1, c.code);
        ASSERT_GE(h, 0);
        Book* book = BookTable::instance().find(h);
        EXPECT_EQ(book->versionFlag(), c.flag) << c.code;
        EXPECT_EQ(book->file->versionNumber, c.number) << c.code;
        EXPECT_EQ(book->rowLimit(), c.rowLimit) << c.code;
        BookTable::instance().release(h);
    }
}

TEST_F(BookTableTest, HandlesAndSheetsAreValidatedInOrder) {
    int h = XM_Create97(tmp.path("h.xls").c_str(), 3);
    ASSERT_EQ(h, 0);
    Book* book = nullptr;
    auto& t = BookTable::instance();
    EXPECT_EQ(t.checkSheet(32, 0, book), -2);
    EXPECT_EQ(t.checkSheet(-1, 0, book), -2);
    EXPECT_EQ(t.checkSheet(1, 0, book), -3);
    EXPECT_EQ(t.checkSheet(h, 3, book), -4);
    EXPECT_EQ(t.checkSheet(h, -1, book), -4);
    EXPECT_EQ(t.checkSheet(h, 2, book), 0);
    EXPECT_EQ(book->currentSheet, 2);
    // Cell functions answer -3 for any unusable handle.
    EXPECT_EQ(XM_WriteInt(32, 0, 0, 0, 1), -3);
    EXPECT_EQ(XM_WriteInt(-1, 0, 0, 0, 1), -3);
    EXPECT_EQ(XM_WriteInt(h, 3, 0, 0, 1), -4);
    EXPECT_EQ(XM_Close(32), -2);
    EXPECT_EQ(XM_Cancel(-1), -2);
    EXPECT_EQ(XM_ReadClose(32), -2);
    EXPECT_EQ(XM_Cancel(h), 0);
    EXPECT_EQ(XM_Cancel(h), -3);
    EXPECT_EQ(XM_Close(h), -3);
    EXPECT_EQ(XM_WriteInt(h, 0, 0, 0, 1), -3);
}

TEST_F(BookTableTest, RowAndColumnLimitsFollowTheVersion) {
    int b5 = XM_Create(tmp.path("five.xls").c_str(), 1);
    int b8 = XM_Create97(tmp.path("eight.xls").c_str(), 1);
    EXPECT_EQ(XM_WriteInt(b5, 0, 0, 16383, 1), 0);
    EXPECT_EQ(XM_WriteInt(b5, 0, 0, 16384, 1), -32);
    EXPECT_EQ(XM_WriteInt(b8, 0, 0, 16384, 1), 0);
    EXPECT_EQ(XM_WriteInt(b8, 0, 0, 65535, 1), 0);
    for (int h : {b5, b8}) {
        EXPECT_EQ(XM_WriteInt(h, 0, 0, 65536, 1), -32);
        EXPECT_EQ(XM_WriteInt(h, 0, 256, 0, 1), -32);
        EXPECT_EQ(XM_WriteInt(h, 0, -1, 0, 1), -32);
        EXPECT_EQ(XM_WriteInt(h, 0, 0, -1, 1), -32);
    }
}

TEST_F(BookTableTest, CancelDeletesTheFileAndCloseKeepsIt) {
    std::string cancelled = tmp.path("cancelled.xls"), closed = tmp.path("closed.xls");
    int a = XM_Create97(cancelled.c_str(), 1);
    int b = XM_Create97(closed.c_str(), 1);
    EXPECT_EQ(XM_Cancel(a), 0);
    EXPECT_EQ(XM_Close(b), 0);
    EXPECT_FALSE(std::filesystem::exists(cancelled));
    EXPECT_TRUE(std::filesystem::exists(closed));
}

TEST_F(BookTableTest, CreateFailsWhereNoFileCanBeMade) {
    EXPECT_EQ(XM_Create97(tmp.path("missing/dir/book.xls").c_str(), 1), -1);
    EXPECT_EQ(XM_Create97(nullptr, 1), -1);
    EXPECT_EQ(XM_Create97("", 1), -1);
    // The slot stays free.
    EXPECT_EQ(XM_Create97(tmp.path("ok.xls").c_str(), 1), 0);
}

}  // namespace
