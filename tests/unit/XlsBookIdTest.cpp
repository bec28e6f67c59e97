// Book ids, the error number and its messages, and the address and value helpers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "ApiTestSupport.h"
#include "TestSupport.h"
#include "core/api/Guard.h"
#include "xlsqrb2.h"

using namespace xls;
using namespace testing_support;

namespace {

class XlsBookIdTest : public ::testing::Test {
protected:
    void SetUp() override { resetApiState(); }
    void TearDown() override { resetApiState(); }
    int create(const std::string& name, int version = 97, int sheets = 2) {
        int id = 0;
        EXPECT_EQ(XlsCreateBook(tmp.path(name).c_str(), version, sheets, &id), 1);
        return id;
    }
    static int error() {
        int n = -1;
        XlsGetErrorNo(&n);
        return n;
    }
    TempDir tmp;
};

std::string message() {
    char buf[256];
    EXPECT_EQ(XlsGetErrorMessage(buf, sizeof buf), 1);
    return buf;
}

TEST_F(XlsBookIdTest, CreateSelectsTheNewBook) {
    const int a = create("a.xls", 97);
    ASSERT_NE(a, 0);
    EXPECT_EQ(XlsGetVersion(), 1);
    const int b = create("b.xls", 95);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(XlsGetVersion(), 0);
    ASSERT_EQ(XlsSelectBook(a), 1);
    EXPECT_EQ(XlsGetVersion(), 1);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(XlsCloseBook(0), 1);
    // Nothing is selected after a close.
    EXPECT_EQ(XlsGetVersion(), 0);
    EXPECT_EQ(error(), 3);
    EXPECT_EQ(XlsPutStr("x", "A1"), 0);
    EXPECT_EQ(error(), 3);
    EXPECT_EQ(XlsCloseBook(1), 0);
    ASSERT_EQ(XlsSelectBook(b), 1);
    EXPECT_EQ(XlsCloseBook(1), 1);
}

TEST_F(XlsBookIdTest, CreateFailures) {
    int id = 77;
    EXPECT_EQ(XlsCreateBook(tmp.path("x.xls").c_str(), 97, 1, nullptr), 0);
    EXPECT_EQ(error(), 34);
    EXPECT_EQ(XlsCreateBook(nullptr, 97, 1, &id), 0);
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(XlsCreateBook("", 97, 1, &id), 0);
    EXPECT_EQ(XlsCreateBook((tmp.path("missing") + "/dir/x.xls").c_str(), 97, 1, &id), 0);
    EXPECT_EQ(error(), 1);
    EXPECT_EQ(id, 0);
    // The engine's 32 slots run out before the id list does.
    std::vector<int> ids;
    for (int i = 0; i < BookTable::kSlots; ++i) ids.push_back(create("m" + std::to_string(i) + ".xls"));
    EXPECT_EQ(XlsCreateBook(tmp.path("one-too-many.xls").c_str(), 97, 1, &id), 0);
    EXPECT_EQ(error(), 1);
    ASSERT_EQ(XlsSelectBook(ids[5]), 1);
    ASSERT_EQ(XlsCloseBook(0), 1);
    EXPECT_NE(create("again.xls"), 0);
}

TEST_F(XlsBookIdTest, StaleForgedAndRandomIdsAreRefused) {
    const int a = create("a.xls");
    const int b = create("b.xls");
    ASSERT_EQ(XlsSelectBook(a), 1);
    ASSERT_EQ(XlsCloseBook(0), 1);
    // The closed id, even once its slot holds a new book.
    const int c = create("c.xls");
    EXPECT_EQ(XlsSelectBook(a), 0);
    EXPECT_EQ(error(), 3);
    // Still selected: c.
    EXPECT_EQ(XlsPutStr("x", "A1"), 1);
    for (int forged : {0, -1, INT_MIN, INT_MAX, b + 1, b - 1, b ^ 0x100, b + 0x100, b & 0xFF, c ^ 0x40000000,
                       1112, static_cast<int>(reinterpret_cast<intptr_t>(&a))}) {
        if (forged == b || forged == c) continue;
        EXPECT_EQ(XlsSelectBook(forged), 0) << forged;
        EXPECT_EQ(error(), 3) << forged;
    }
    std::mt19937 random(12345);
    int accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        const int id = static_cast<int>(random());
        if (id == b || id == c) continue;
        accepted += XlsSelectBook(id);
    }
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(XlsSelectBook(b), 1);
    EXPECT_EQ(XlsSelectBook(c), 1);
}

TEST_F(XlsBookIdTest, AnIdWhoseBookWasClosedElsewhereActsOnNoOtherBook) {
    const int a = create("a.xls");
    const int handle = BookIds::instance().find(a)->handle;
    ASSERT_EQ(XM_Cancel(handle), 0);
    ASSERT_EQ(XM_Create97(tmp.path("other.xls").c_str(), 1), handle);  // another book takes the handle
    EXPECT_EQ(XlsPutStr("x", "A1"), 0);
    EXPECT_EQ(error(), 3);
    EXPECT_EQ(BookTable::instance().find(handle)->sheets[0].cells.find(0, 0), nullptr);
    EXPECT_EQ(XlsCloseBook(1), 0);  // ends the id, leaves the other book alone
    EXPECT_EQ(error(), 3);
    EXPECT_NE(BookTable::instance().find(handle), nullptr);
    EXPECT_EQ(XlsSelectBook(a), 0);
}

TEST_F(XlsBookIdTest, AllCloseClosesOldestFirstAndWrites) {
    create("one.xls");
    XlsPutStr("first", "A1");
    create("two.xls", 95);
    XlsPutStr("second", "A1");
    EXPECT_EQ(XlsAllClose(), 1);
    int count = -1;
    BookIds::instance().openIds(count);
    EXPECT_EQ(count, 0);
    for (int h = 0; h < BookTable::kSlots; ++h) EXPECT_EQ(BookTable::instance().find(h), nullptr);
    EXPECT_EQ(readWithXlrd(tmp.path("one.xls"))["sheets"][0]["cells"][0]["value"], "first");
    EXPECT_EQ(readWithXlrd(tmp.path("two.xls"))["sheets"][0]["cells"][0]["value"], "second");
    EXPECT_EQ(XlsAllClose(), 1);
}

TEST_F(XlsBookIdTest, CancelDeletesTheFile) {
    create("gone.xls");
    XlsPutLong(1, "A1");
    ASSERT_EQ(XlsCloseBook(0), 1);
    EXPECT_FALSE(std::filesystem::exists(tmp.path("gone.xls")));
}

TEST_F(XlsBookIdTest, EngineResultsFoldIntoErrorNumbers) {
    EXPECT_EQ(xlsResult(0), 1);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(xlsResult(-150), 0);
    EXPECT_EQ(error(), 100);
    EXPECT_EQ(message(), sjis("計算式形式エラー"));
    EXPECT_EQ(xlsResult(-101), 0);
    EXPECT_EQ(error(), 100);
    EXPECT_EQ(xlsResult(-199), 0);
    EXPECT_EQ(error(), 100);
    EXPECT_EQ(xlsResult(-200), 0);
    EXPECT_EQ(error(), 200);
    EXPECT_EQ(xlsResult(-32), 0);
    EXPECT_EQ(error(), 32);
    EXPECT_EQ(xlsResult(INT_MIN), 0);
    EXPECT_GT(error(), 0);
    // A formula that does not compile, through the interface.
    create("f.xls");
    EXPECT_EQ(XlsPutFunc("=SUM(", nullptr, "A1"), 0);
    EXPECT_EQ(error(), 100);
    EXPECT_EQ(XlsPutFunc("=SUM(B1:B2)", nullptr, "A1"), 1);
    EXPECT_EQ(error(), 0);
}

TEST_F(XlsBookIdTest, MessagesAreJapaneseInCodePage932) {
    const std::pair<int, const char*> table[] = {
        {1, "ファイルがオープンできない"}, {2, "無効なファイルハンドル"}, {3, "未オープンエラー"},
        {4, "シート番号エラー"},           {5, "書き込み時のエラー"},     {6, "動作モードエラー"},
        {7, "データ種別エラー"},           {8, "エラー値です"},           {31, "長さエラー"},
        {32, "座標エラー"},                {33, "属性番号エラー"},        {34, "パラメータエラー"},
        {35, "データが無い"},              {36, "データの終わり"},        {37, "指定した変数が存在しない"},
        {40, "メモリー不足エラー１"},      {41, "メモリー不足エラー２"},  {50, "内部エラー"},
        {100, "計算式形式エラー"},
    };
    for (const auto& [number, text] : table) {
        ASSERT_EQ(XlsSetErrorNo(number), 1);
        EXPECT_EQ(message(), sjis(text)) << number;
        EXPECT_EQ(error(), number);  // asking for the message keeps the number
    }
    XlsSetErrorNo(0);
    EXPECT_EQ(message(), "");
    XlsSetErrorNo(99);
    EXPECT_EQ(message(), sjis("存在しないエラーです(99)"));
    XlsSetErrorNo(-5);
    EXPECT_EQ(message(), sjis("存在しないエラーです(-5)"));
}

TEST_F(XlsBookIdTest, MessageIsCutToTheBufferWithoutSplittingACharacter) {
    XlsSetErrorNo(3);  // 未オープンエラー: eight double-byte characters
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    ASSERT_EQ(XlsGetErrorMessage(buf, 6), 1);
    EXPECT_EQ(std::string(buf), sjis("未オ"));
    EXPECT_EQ(buf[6], 'x');
    ASSERT_EQ(XlsGetErrorMessage(buf, 1), 1);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(XlsGetErrorMessage(buf, 0), 0);
    EXPECT_EQ(XlsGetErrorMessage(nullptr, 10), 0);
    EXPECT_EQ(error(), 34);
    EXPECT_EQ(XlsGetErrorNo(nullptr), 0);
}

TEST_F(XlsBookIdTest, MemoryExhaustionIsCaughtAtTheBoundary) {
    MessageCapture capture;
    setErrorNumber(0);
    EXPECT_EQ(guarded(-5, []() -> int { throw std::bad_alloc(); }), -40);
    EXPECT_EQ(errorNumber(), 40);
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0], "警告: メモリ不足です !!");
    EXPECT_EQ(guarded(-5, []() -> int { throw std::bad_alloc(); }, -1), -1);
    setErrorNumber(0);
    EXPECT_EQ(guardedXls([]() -> int { throw std::bad_alloc(); }), 0);
    EXPECT_EQ(errorNumber(), 40);
    EXPECT_EQ(capture.messages.size(), 3u);
    EXPECT_EQ(guardedXls([]() -> int { throw std::runtime_error("x"); }), 0);
    EXPECT_EQ(errorNumber(), 50);
    EXPECT_EQ(guarded(-5, []() -> int { throw 1; }), -5);
    EXPECT_EQ(capture.messages.size(), 3u);
}

TEST_F(XlsBookIdTest, PosWritesA1Addresses) {
    EXPECT_STREQ(POS(27, 0, -1, 0), "AB1");
    EXPECT_STREQ(POS(0, 0, 2, 9), "A1:C10");
    EXPECT_STREQ(POS(25, 99, -1, -1), "Z100");
    EXPECT_STREQ(POS(26, 0, -1, 0), "AA1");
    EXPECT_STREQ(POS(255, 65535, -1, 0), "IV65536");
    XlsSetErrorNo(0);
    EXPECT_STREQ(POS(256, 0, -1, 0), "");
    EXPECT_EQ(error(), 32);
    EXPECT_STREQ(POS(-1, 0, -1, 0), "");
    EXPECT_STREQ(POS(0, -2, -1, 0), "");
    EXPECT_STREQ(POS(0, 0, 300, 0), "");
    EXPECT_STREQ(POS(0, 65536, -1, 0), "");
}

TEST_F(XlsBookIdTest, CellAppendsOffsetsToMarkerNames) {
    const std::string total = sjis("**合計");
    EXPECT_EQ(std::string(CELL(total.c_str(), 1, 0)), total + "_[1:0]");
    EXPECT_EQ(std::string(CELL(total.c_str(), 0, 0)), total);
    EXPECT_STREQ(CELL("**a", -2, 3), "**a_[-2:3]");
    EXPECT_STREQ(CELL(nullptr, 0, 0), "");
    EXPECT_STREQ(CELL(nullptr, 1, 1), "_[1:1]");
    // The text lasts until the next call.
    const char* first = CELL("**x", 0, 1);
    EXPECT_STREQ(first, "**x_[0:1]");
    POS(0, 0, -1, 0);
    EXPECT_STREQ(first, "A1");
}

TEST_F(XlsBookIdTest, StrToValue) {
    struct Case {
        const char* text;
        int kind;
        double number;
        int integer;
    } cases[] = {
        {"123", 2, 123, 123},
        {"1.5", 1, 1.5, 1},
        {"12a", 0, 12, 12},
        {"'12", 0, 0, 0},
        {"@SUM(A1)", 3, 0, 0},
        {"=A1*2", 3, 0, 0},
        {"3000000000", 1, 3e9, INT_MAX},
        {"-2147483648", 1, -2147483648.0, INT_MIN},
        {"-2147483647", 2, -2147483647.0, -2147483647},
        {"+42", 2, 42, 42},
        {"-0.25", 1, -0.25, 0},
        {".5", 1, 0.5, 0},
        {"", 0, 0, 0},
        {".", 0, 0, 0},
        {"-", 0, 0, 0},
        {"1.2.3", 0, 1.2, 1},
        {"03-1234-5678", 0, 3, 3},
        {"2024-01-15", 0, 2024, 2024},
        {"1e5", 0, 1e5, 100000},
        {" 12", 0, 12, 12},
        {"\x82\x50", 0, 0, 0},  // full-width digit one
    };
    for (const Case& c : cases) {
        double d = -99;
        int l = -99;
        EXPECT_EQ(XlsStrToValue(c.text, &d, &l), c.kind) << c.text;
        if (c.kind != 3 && c.text[0] != '\'') {
            EXPECT_DOUBLE_EQ(d, c.number) << c.text;
            EXPECT_EQ(l, c.integer) << c.text;
        }
    }
    EXPECT_EQ(XlsStrToValue(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(XlsStrToValue("12", nullptr, nullptr), 2);
}

}  // namespace
