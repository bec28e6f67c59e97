// Formulas that point at other sheets keep pointing at the same sheets when
// sheets are added and deleted.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "xlsqrb2.h"

using namespace testing_support;

namespace {

TEST(SheetReferences, SurviveAddingAndDeletingSheets) {
    if (!haveProgram("ssconvert") || !haveProgram("soffice")) GTEST_SKIP() << "oracles not installed";
    TempDir tmp;
    std::vector<std::string> paths;
    for (bool biff8 : {true, false}) {
        SCOPED_TRACE(biff8 ? "biff8" : "biff5");
        std::string path = tmp.path(biff8 ? "refs8.xls" : "refs5.xls");
        int h = biff8 ? XM_Create97(path.c_str(), 5) : XM_Create(path.c_str(), 5);
        ASSERT_GE(h, 0);
        for (int s = 1; s < 5; ++s) ASSERT_EQ(XM_WriteInt(h, s, 0, 0, (s + 1) * 11), 0);  // Sheet2 = 22 ...
        ASSERT_EQ(XM_SetRefSheet(h, 0, "Sheet2/Sheet3/Sheet5"), 0);
        ASSERT_EQ(XM_WriteFunc(h, 0, 0, 0, "Sheet3!A1"), 0);
        ASSERT_EQ(XM_WriteFunc(h, 0, 1, 0, "Sheet5!A1+Sheet2!A1"), 0);
        ASSERT_EQ(XM_WriteFunc(h, 0, 2, 0, "SUM(Sheet2:Sheet3!A1)"), 0);
        // Sheet4 goes away, a new sheet comes at the end.
        ASSERT_EQ(XM_SetDelSheet(h, 3, 1), 0);
        ASSERT_EQ(XM_SetAddSheet(h, 1), 0);
        ASSERT_EQ(XM_WriteInt(h, 4, 0, 0, 1000), 0);
        ASSERT_EQ(XM_Close(h), 0);

        auto sheets = readWithGnumericRecalculated(path);
        ASSERT_EQ(sheets.size(), 5u);
        ASSERT_FALSE(sheets[0].empty());
        EXPECT_EQ(sheets[0][0], (std::vector<std::string>{"33", "77", "55"}));
        EXPECT_EQ(sheets[3][0][0], "55") << "Sheet5 moved into the place of Sheet4";
        paths.push_back(path);
    }
    // LibreOffice reads the sheet numbers inside the formulas.
    auto books = readManyWithLibreOffice(paths);
    for (const char* stem : {"refs8", "refs5"}) {
        SCOPED_TRACE(stem);
        const Table& first = books[stem]["Sheet1"];
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[0], (std::vector<std::string>{"33", "77", "55"}));
    }
}

}  // namespace
