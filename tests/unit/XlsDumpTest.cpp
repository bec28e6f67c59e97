// The xlsdump tool: its output, its help and its exit status.
#include <gtest/gtest.h>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

using namespace testing_support;

namespace {

const std::string kDump = XLS_DUMP_PATH;

std::string writeBook(const TempDir& tmp, bool biff8) {
    std::string path = tmp.path(biff8 ? "dump8.xls" : "dump5.xls");
    int h = biff8 ? XM_Create97(path.c_str(), 2) : XM_Create(path.c_str(), 2);
    EXPECT_GE(h, 0);
    XM_WriteStr(h, 0, 0, 0, "Name");
    XM_WriteStr(h, 0, 1, 0, sjis("数量").c_str());
    XM_WriteStr(h, 0, 3, 0, "a,b");
    XM_WriteStr(h, 0, 0, 1, "say \"hi\"");
    XM_WriteInt(h, 0, 1, 1, 42);
    XM_WriteDouble(h, 0, 2, 1, 0.125);
    XM_WriteDouble(h, 0, 3, 1, -1e-7);
    XM_WriteStr(h, 0, 0, 3, "line\nbreak");
    XM_WriteStr(h, 1, 1, 1, sjis("二枚目").c_str());
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

TEST(XlsDump, PrintsEverySheetAsCsv) {
    TempDir tmp;
    for (bool biff8 : {true, false}) {
        SCOPED_TRACE(biff8 ? "biff8" : "biff5");
        RunResult r = run({kDump, writeBook(tmp, biff8)});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out,
                  "# Sheet1\n"
                  "Name,数量,,\"a,b\"\n"
                  "\"say \"\"hi\"\"\",42,0.125,-1e-07\n"
                  ",,,\n"
                  "\"line\nbreak\",,,\n"
                  "# Sheet2\n"
                  ",\n"
                  ",二枚目\n");
        // The same text parsed back as CSV.
        Table t = parseCsv(r.out);
        ASSERT_GE(t.size(), 5u);
        EXPECT_EQ(t[2][0], "say \"hi\"");
        EXPECT_EQ(t[4][0], "line\nbreak");
    }
}

TEST(XlsDump, OneSheet) {
    TempDir tmp;
    std::string path = writeBook(tmp, true);
    RunResult r = run({kDump, "--sheet", "1", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "# Sheet2\n,\n,二枚目\n");
    r = run({kDump, "-s", "2", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no sheet 2"), std::string::npos);
}

TEST(XlsDump, HelpAndFailures) {
    TempDir tmp;
    RunResult help = run({kDump, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: xlsdump"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);
    EXPECT_EQ(run({kDump, "-h"}).status, 0);
    EXPECT_EQ(run({kDump}).status, 2);
    EXPECT_EQ(run({kDump, "--bogus", "x.xls"}).status, 2);
    EXPECT_EQ(run({kDump, "a.xls", "b.xls"}).status, 2);
    EXPECT_EQ(run({kDump, "--sheet"}).status, 2);
    EXPECT_EQ(run({kDump, "--sheet", "x", "a.xls"}).status, 2);
    RunResult missing = run({kDump, tmp.path("missing.xls")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("missing.xls: No such file or directory"), std::string::npos) << missing.err;
    // A book protected with a password cannot be read either.
    BiffBuilder b(true);
    b.boundSheet("S").global(0x0012, xls::ByteWriter().u16(1).take()).global(0x0013, xls::ByteWriter().u16(1).take());
    ASSERT_TRUE(writeCompound(tmp.path("protected.xls"), "Workbook", b.build()));
    EXPECT_EQ(run({kDump, tmp.path("protected.xls")}).status, 1);
}

// --formatted shows texts through their format's text section, in both file
// versions; in BIFF8 also with words outside ASCII around the @.
TEST(XlsDump, FormattedTexts) {
    TempDir tmp;
    for (const BookVersion& v : kBookVersions) {
        SCOPED_TRACE(v.name);
        const std::string path = tmp.path(std::string(v.name) + ".xls");
        const int h = v.create(path.c_str(), 1);
        ASSERT_GE(h, 0);
        const char* const codes[] = {"\"Name: \"@", "0;-0;0;[Blue]\"text:\"@\" !\"", "0.00", "@", "氏名：@様"};
        for (int col = 0; col < 5; ++col) {
            const int xf = XM_GetAttrNo(h, -1, -1, 0, 0, XM_FmtNo(h, sjis(codes[col]).c_str()));
            ASSERT_GE(xf, 0) << codes[col];
            ASSERT_EQ(XM_WriteStr2(h, 0, col, 0, sjis("田中").c_str(), xf), 0);
            ASSERT_EQ(XM_WriteDouble2(h, 0, col, 1, -1.5, xf), 0);
        }
        ASSERT_EQ(XM_Close(h), 0);
        RunResult r = run({kDump, "--formatted", path});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out,
                  "# Sheet1\n"
                  "Name: 田中,text:田中 !,田中,田中,氏名：田中様\n"
                  "-1.5,-2,-1.50,-1.5,-1.5\n");
        // Without --formatted the texts stand as they are.
        EXPECT_EQ(run({kDump, path}).out, "# Sheet1\n田中,田中,田中,田中,田中\n-1.5,-1.5,-1.5,-1.5,-1.5\n");
    }
}

// Rows in order are printed as they are read, out of order through all the
// sheet's cells; either way the lines reach the last column holding a
// value, blanks past it left out, and a later cell replaces an earlier one.
TEST(XlsDump, RowsInAndOutOfOrder) {
    TempDir tmp;
    BiffBuilder b(true);
    b.boundSheet("Ordered");
    b.record(0, 0x0203, numberCell(2, 1, 15, 1));
    b.record(0, 0x0201, cellHead(2, 5, 15));  // BLANK
    b.record(0, 0x0204, labelCell(4, 0, 15, "x", true));
    b.boundSheet("Unordered");
    b.record(1, 0x0203, numberCell(0, 2, 15, 1));
    b.record(1, 0x0203, numberCell(0, 1, 15, 2.5));
    b.record(1, 0x0203, numberCell(1, 0, 15, 3));
    b.record(1, 0x0203, numberCell(1, 0, 15, -400));
    b.boundSheet("Blank");
    b.record(2, 0x0201, cellHead(0, 3, 15));
    const std::string path = tmp.path("order.xls");
    ASSERT_TRUE(writeCompound(path, "Workbook", b.build()));
    RunResult r = run({kDump, path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "# Ordered\n,\n,\n,1\n,\nx,\n# Unordered\n,2.5,1\n-400,,\n# Blank\n");
}

// Texts of every length that is copied another way, plain and quoted,
// between numbers, over rows that fill the output buffer many times.
TEST(XlsDump, TextsOfManyLengthsOverManyBlocks) {
    TempDir tmp;
    const std::string path = tmp.path("lengths.xls");
    const int h = XM_Create97(path.c_str(), 1);
    ASSERT_GE(h, 0);
    const size_t lengths[] = {1, 15, 16, 17, 31, 32, 4095, 4096, 4097, 30000};
    auto field = [](const std::string& text) {
        if (text.find_first_of(",\"") == std::string::npos) return text;
        std::string quoted = "\"";
        for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    };
    std::string want = "# Sheet1\n";
    for (int row = 0; row < 90; ++row) {
        if (row % 7 == 3) {  // an empty row
            want += ",,\n";
            continue;
        }
        std::string text(lengths[row % 10], static_cast<char>('a' + row % 26));
        if (row % 3 == 1) text[text.size() / 2] = ',';
        if (row % 3 == 2 && text.size() > 1) text.back() = '"';
        ASSERT_EQ(XM_WriteInt(h, 0, 0, row, row), 0);
        ASSERT_EQ(XM_WriteStr(h, 0, 1, row, text.c_str()), 0);
        want += std::to_string(row) + "," + field(text) + ",";
        if (row % 2 == 0) {
            ASSERT_EQ(XM_WriteInt(h, 0, 2, row, -row), 0);
            want += std::to_string(-row);
        }
        want += "\n";
    }
    ASSERT_EQ(XM_Close(h), 0);
    RunResult r = run({kDump, path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), want.size());
    EXPECT_TRUE(r.out == want);
}

TEST(XlsDump, BooksOfOtherPrograms) {
    const std::string& path = producedBook(Producer::Xlwt);
    if (path.empty()) GTEST_SKIP() << "xlwt not installed";
    RunResult r = run({kDump, path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("# Values\nName,数量,", 0), 0u);
    EXPECT_NE(r.out.find("\n1,1.5,12.34,1e-07,-536870912,2147483648,123456789.123,-2.5,0,100\n"), std::string::npos);
    EXPECT_NE(r.out.find("# シート二\n0,row 0,0,\n"), std::string::npos);
    EXPECT_NE(r.out.find(",,,行の終わり\n# Empty\n"), std::string::npos);
}

}  // namespace
