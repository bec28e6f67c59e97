// Memory running out inside an exported function: the function gives its
// no-memory answer, error number 40 is set, the user is warned once, and the
// process goes on. Allocations are made to fail one after another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "ApiTestSupport.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

namespace {
// The allocation that fails next: counts down while armed.
long failAfter = -1;
bool failed = false;

void* allocate(std::size_t size) {
    if (failAfter >= 0 && failAfter-- == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    if (failAfter >= 0 && failAfter-- == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Every form goes through malloc and free, so that the sanitizers see matching pairs.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace testing_support;

namespace {

// A short report through the interface functions; false once a call failed.
// Allocates nothing itself, so that only the library meets the failures.
// Every call warns at most once, and a call that fails for lack of memory
// warns exactly once.
bool scenario(const char* path, const char* heading, const std::vector<std::string>& messages, int& failedError) {
    int id = 0;
    size_t warned = messages.size();
    const auto step = [&](int r) {
        const size_t now = messages.size();
        EXPECT_LE(now - warned, 1u);
        failedError = r == 1 ? 0 : xls::errorNumber();
        if (r != 1 && (failedError == 40 || failedError == 41)) {
            EXPECT_EQ(now - warned, 1u);
        }
        warned = now;
        return r == 1;
    };
    if (!step(XlsCreateBook(path, 97, 2, &id))) return false;
    const bool ok = step(XlsPutStr(heading, "A1")) && step(XlsPutFontStyle(1, "A1:C1")) &&
                    step(XlsPutFontColor(10, "A1:C1")) && step(XlsPutJoint(1, "A1:C1")) &&
                    step(XlsPutValue("12.5", "A2,B2,C2")) && step(XlsPutFunc("=SUM(A2:C2)", "37.5", "D2")) &&
                    step(XlsPutBox(1 << 24, 1, "A2:D3")) && step(XlsPutPattern(3 << 24 | 11, "B3")) &&
                    step(XlsPutFormat("#,##0.00", "A2:D2")) && step(XlsPutSheetName("Report"));
    const int closed = XlsCloseBook(ok ? 1 : 0);
    EXPECT_LE(messages.size() - warned, 1u);
    return ok && closed == 1;
}

class MemoryExhaustionTest : public ::testing::Test {
protected:
    void SetUp() override { resetApiState(); }
    void TearDown() override {
        failAfter = -1;
        resetApiState();
    }
    TempDir tmp;
};

TEST_F(MemoryExhaustionTest, EveryFailedAllocationIsAnsweredAndTheProcessGoesOn) {
    const std::string path = tmp.path("m.xls");
    const std::string after = tmp.path("after.xls");
    const std::string heading = sjis("日本語の見出し");
    std::map<int, int> errors;  // error number of the failing call -> how often
    long n = 0;
    for (;; ++n) {
        ASSERT_LT(n, 20000) << "the report never completed";
        MessageCapture capture;
        capture.messages.reserve(64);
        int error = 0;
        failed = false;
        failAfter = n;
        const bool ok = scenario(path.c_str(), heading.c_str(), capture.messages, error);
        failAfter = -1;
        if (!failed) {
            ASSERT_TRUE(ok) << "allocation " << n;
            break;
        }
        ++errors[error];
        // Nothing stays open behind a failure: the book went with its id or was never made.
        for (int h = 0; h < xls::BookTable::kSlots; ++h)
            EXPECT_EQ(xls::BookTable::instance().find(h), nullptr) << "slot " << h << " after allocation " << n;
        for (const std::string& m : capture.messages) EXPECT_EQ(m, "警告: メモリ不足です !!");
        resetApiState();
        // The process goes on: a book can still be written after the failure.
        if (n % 50 == 0) {
            int again = 0;
            EXPECT_TRUE(scenario(after.c_str(), heading.c_str(), capture.messages, again)) << "after " << n;
        }
    }
    // Most failures end in error 40; formula compilation answers its own 100
    // and range operations their own 5.
    EXPECT_GT(n, 100);
    for (const auto& [number, count] : errors)
        EXPECT_TRUE(number == 0 || number == 40 || number == 41 || number == 100 || number == 5)
            << "error " << number << " " << count << " times";
    EXPECT_GT(errors[40], errors[5] + errors[100]);
}

TEST_F(MemoryExhaustionTest, CurrentBookFunctionsAnswerMinus40) {
    ASSERT_EQ(XL_Create97(tmp.path("xl.xls").c_str(), 1), 0);
    MessageCapture capture;
    int answered = 0;
    for (long n = 0; n < 200; ++n) {
        failed = false;
        failAfter = n;
        const int r = XL_WriteStr(1, n % 100, "some text to keep");
        failAfter = -1;
        if (!failed) break;
        EXPECT_TRUE(r == -40 || r == 0) << r;
        if (r == -40) {
            ++answered;
            EXPECT_EQ(xls::errorNumber(), 40);
        }
    }
    EXPECT_GT(answered, 0);
    EXPECT_EQ(static_cast<int>(capture.messages.size()), answered);
    EXPECT_EQ(XL_WriteInt(0, 0, 5), 0);
    EXPECT_EQ(XL_Close(), 0);
}

}  // namespace
