// Numbers as RK records (XE_SetWriteOption(XE_WRITE_RK, 1)): which values go
// out as RK, and that xlrd and gnumeric read every one back unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "StreamRecords.h"
#include "TestSupport.h"
#include "core/records/CellRecords.h"
#include "core/records/Opcodes.h"
#include "xlsqrb2.h"

using namespace xls;
using namespace testing_support;

namespace {

struct NumberCase {
    double value;
    uint16_t opcode;  // with the option on
};
// Each form an RK value has, its edges, and numbers just past them.
const NumberCase kNumbers[] = {
    {0.0, op::RK},
    {1.5, op::RK},                 // the top 30 bits of the double
    {-2.75, op::RK},
    {1099511627776.0, op::RK},     // 2^40: a whole number too large for the integer form, exact in 30 bits
    {536870911.0, op::RK},         // the largest integer form
    {-536870912.0, op::RK},        // the smallest
    {536870913.0, op::NUMBER},     // past the integer form, too many bits for the double form
    {-536870913.0, op::NUMBER},
    {0.07, op::RK},                // 7 / 100: v * 100 is 7.000000000000001
    {12345.67, op::RK},
    {-0.01, op::RK},
    {5368709.11, op::RK},          // the largest hundredths of the integer form
    {21474836.47, op::NUMBER},     // hundredths past it
    {0.30000000000000004, op::NUMBER},  // 0.1 + 0.2: 30 / 100 gives 0.3, not this
    {1.0 / 3.0, op::NUMBER},
    {1e-300, op::NUMBER},
    {5e-324, op::NUMBER},          // the smallest subnormal
    {0.001, op::NUMBER},
};

uint64_t bitsOf(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

class RkNumbersTest : public ::testing::TestWithParam<BookVersion> {
protected:
    void TearDown() override { EXPECT_EQ(XE_SetWriteOption(XE_WRITE_RK, 0), 0); }
    // Writes every case into column 1 of its own row (column 0 holds its index
    // as text) and returns the file.
    std::string writeCases(const std::string& name) {
        const std::string path = tmp.path(name);
        const int h = GetParam().create(path.c_str(), 1);
        EXPECT_GE(h, 0);
        int row = 0;
        for (const auto& c : kNumbers) {
            EXPECT_EQ(XM_WriteStr(h, 0, 0, row, std::to_string(row).c_str()), 0);
            EXPECT_EQ(XM_WriteDouble(h, 0, 1, row++, c.value), 0);
        }
        EXPECT_EQ(XM_Close(h), 0);
        return path;
    }
    TempDir tmp;
};

TEST_P(RkNumbersTest, NumbersAnRkHoldsExactlyBecomeRkAndReadBackUnchanged) {
    ASSERT_EQ(XE_SetWriteOption(XE_WRITE_RK, 1), 0);
    ASSERT_EQ(XE_GetWriteOption(XE_WRITE_RK), 1);
    const std::string path = writeCases("rk.xls");

    // The records as stored: the value of each is the one written, bit for bit.
    size_t seen = 0;
    for (const auto& r : streamRecords(path, GetParam().create == XM_Create97 ? "Workbook" : "Book")) {
        if ((r.opcode != op::RK && r.opcode != op::NUMBER) || getU16(r.data.data() + 2) != 1) continue;
        const size_t row = getU16(r.data.data());
        ASSERT_LT(row, std::size(kNumbers));
        const NumberCase& c = kNumbers[row];
        EXPECT_EQ(r.opcode, c.opcode) << c.value;
        const double stored = r.opcode == op::RK ? records::rkToDouble(getU32(r.data.data() + 6))
                                                 : getF64(r.data.data() + 6);
        EXPECT_EQ(bitsOf(stored), bitsOf(c.value)) << c.value;
        ++seen;
    }
    EXPECT_EQ(seen, std::size(kNumbers));

    // xlrd divides the hundredths itself: its values must be the ones written.
    const auto cells = readWithXlrd(path)["sheets"][0]["cells"];
    seen = 0;
    for (const auto& cell : cells) {
        if (cell["col"] != 1) continue;
        const size_t row = cell["row"];
        ASSERT_LT(row, std::size(kNumbers));
        EXPECT_EQ(bitsOf(cell["value"].get<double>()), bitsOf(kNumbers[row].value)) << kNumbers[row].value;
        ++seen;
    }
    EXPECT_EQ(seen, std::size(kNumbers));

    // gnumeric reads the book without a complaint (but the one about its
    // font table lacking the default fonts) and finds every number.
    if (!haveProgram("ssconvert")) GTEST_SKIP() << "ssconvert missing";
    const RunResult r = run({"ssconvert", "-S", path, tmp.path("sheet.%n.csv")});
    EXPECT_EQ(r.status, 0);
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);)
        if (!line.empty() && line.find("unknown widths for font") == std::string::npos) ADD_FAILURE() << line;
    std::ifstream csv(tmp.path("sheet.0.csv"));
    const std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    const Table rows = parseCsv(text);
    ASSERT_EQ(rows.size(), std::size(kNumbers));
    for (const auto& row : rows) EXPECT_EQ(row.size(), 2u);
}

TEST_P(RkNumbersTest, TheDefaultAndOptionOffWriteNumberRecords) {
    const std::string before = writeCases("default.xls");
    ASSERT_EQ(XE_SetWriteOption(XE_WRITE_RK, 1), 0);
    ASSERT_EQ(XE_SetWriteOption(XE_WRITE_RK, 0), 0);
    EXPECT_EQ(XE_GetWriteOption(XE_WRITE_RK), 0);
    const std::string after = writeCases("off.xls");
    const std::string stream = GetParam().create == XM_Create97 ? "Workbook" : "Book";
    const auto a = streamRecords(before, stream), b = streamRecords(after, stream);
    ASSERT_EQ(a.size(), b.size());
    size_t numbers = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].opcode, b[i].opcode);
        EXPECT_EQ(a[i].data, b[i].data);
        EXPECT_NE(a[i].opcode, op::RK);
        numbers += a[i].opcode == op::NUMBER;
    }
    EXPECT_EQ(numbers, std::size(kNumbers));
}

INSTANTIATE_TEST_SUITE_P(Versions, RkNumbersTest, ::testing::ValuesIn(kBookVersions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RkWriteOption, UnknownOptionsAndValuesAreRefused) {
    EXPECT_EQ(XE_SetWriteOption(0, 1), -34);
    EXPECT_EQ(XE_SetWriteOption(XE_WRITE_RK, 2), -34);
    EXPECT_EQ(XE_SetWriteOption(XE_WRITE_RK, -1), -34);
    EXPECT_EQ(XE_GetWriteOption(2), -34);
    EXPECT_EQ(XE_GetWriteOption(XE_WRITE_RK), 0);
}

TEST(RkWriteOption, InfinitiesAndHugeHundredthsHaveNoRkForm) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {inf, -inf, 1e307, -1e307, std::numeric_limits<double>::max()})
        EXPECT_FALSE(records::rkFromDouble(v)) << v;
}

}  // namespace
