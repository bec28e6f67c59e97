// The viewer's document: cells decoded through the core's reading functions
// into the scratch file, looks and fonts fetched once, defaults when closed.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "viewer/ViewerDocument.h"
#include "xlsqrb2.h"

using testing_support::sjis;
using testing_support::TempDir;
using viewer::CellAttr;
using viewer::ViewerDocument;

namespace {

// Writes a BIFF8 book with fill(handle) on its first sheet.
template <typename Fill>
std::string writeBook(const TempDir& dir, const std::string& name, Fill&& fill, int sheets = 1) {
    const std::string path = dir.path(name);
    const int h = XM_Create97(path.c_str(), sheets);
    EXPECT_GE(h, 0);
    fill(h);
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

class ViewerDocumentTest : public ::testing::Test {
protected:
    TempDir dir;
    ViewerDocument doc;
};

TEST_F(ViewerDocumentTest, NumbersShowAsPlainDecimalText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234.5, "1234.5"}, {0.1234567, "0.123457"}, {42, "42"}, {-0.5, "-0.5"}, {1e20, "100000000000000000000"},
        {3.0, "3"},         {2.5, "2.5"},
    };
    const std::string path = writeBook(dir, "numbers.xls", [&](int h) {
        int row = 0;
        for (const auto& c : cases) XM_WriteDouble(h, 0, 0, row++, c.value);
        XM_WriteInt(h, 0, 1, 0, 42);
    });
    ASSERT_TRUE(doc.openBook(path));
    int row = 0;
    for (const auto& c : cases) {
        const viewer::CellText cell = doc.getCellText(0, row++);
        EXPECT_EQ(cell.text, c.text) << c.value;
        EXPECT_TRUE(cell.isNumber);
    }
    EXPECT_EQ(doc.getCellText(1, 0).text, "42");
    EXPECT_TRUE(doc.getCellText(1, 0).isNumber);
}

TEST_F(ViewerDocumentTest, TextsAreCutTo256BytesAndFlagTheirNeighbours) {
    const std::string longText(300, 'x');
    const std::string japanese = sjis("日本語のテキスト");
    const std::string path = writeBook(dir, "texts.xls", [&](int h) {
        XM_WriteStr(h, 0, 0, 0, longText.c_str());
        XM_WriteStr(h, 0, 1, 0, japanese.c_str());
        XM_WriteStr(h, 0, 3, 0, "after a gap");
    });
    ASSERT_TRUE(doc.openBook(path));
    const viewer::CellText first = doc.getCellText(0, 0);
    EXPECT_EQ(first.text, longText.substr(0, 256));
    EXPECT_FALSE(first.isNumber);
    EXPECT_TRUE(first.nextHasText);
    const viewer::CellText second = doc.getCellText(1, 0);
    EXPECT_EQ(second.text, japanese);
    EXPECT_FALSE(second.nextHasText);  // column 2 is empty
    EXPECT_EQ(doc.getCellText(2, 0).text, "");
    EXPECT_EQ(doc.getCellText(2, 0).attr, 0);
    EXPECT_EQ(doc.getCellText(3, 0).text, "after a gap");
    // Going back to the left reads the same entries again.
    EXPECT_EQ(doc.getCellText(1, 0).text, japanese);
}

TEST_F(ViewerDocumentTest, BlankCellsKeepTheirLook) {
    short look[25];
    XM_InitAttr(look);
    look[14] = 1;   // pattern: solid
    look[16] = 10;  // red
    const std::string path = writeBook(dir, "blank.xls", [&](int h) {
        XM_WriteStr(h, 0, 0, 0, "a");
        XM_SetAttr2(h, 0, 2, 0, look);
    });
    ASSERT_TRUE(doc.openBook(path));
    const viewer::CellText blank = doc.getCellText(2, 0);
    EXPECT_EQ(blank.text, "");
    EXPECT_GT(blank.attr, 15);
    CellAttr attr{};
    doc.getAttr(blank.attr, attr);
    EXPECT_EQ(attr.pattern, 1);
    EXPECT_EQ(attr.backColor, 10);
}

// Calls edit(opcode, data, at) on every record of the book's workbook
// stream (at: the record's header) and writes the stream back.
template <typename Edit>
void editRecords(const std::string& path, Edit&& edit) {
    std::string stream;
    testing_support::Bytes bytes = testing_support::readWorkbookStream(path, &stream);
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const uint16_t length = static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8);
        uint8_t* head = &bytes[at];
        uint16_t opcode = static_cast<uint16_t>(head[0] | head[1] << 8);
        edit(opcode, head + 4, at);
        head[0] = static_cast<uint8_t>(opcode);
        head[1] = static_cast<uint8_t>(opcode >> 8);
        at += 4u + length;
    }
    ASSERT_TRUE(testing_support::writeCompound(path, stream, bytes));
}

constexpr uint16_t kIndex = 0x020B, kDbCell = 0x00D7, kRow = 0x0208, kDimensions = 0x0200;

// Makes the sheet's INDEX a record nobody reads.
void dropIndex(const std::string& path) {
    editRecords(path, [](uint16_t& opcode, uint8_t*, size_t) {
        if (opcode == kIndex) opcode = 0x0FFF;
    });
}

// 2000 rows, one number each, in the column row % 4.
std::string numberedRows(const TempDir& dir) {
    return writeBook(dir, "rows.xls", [&](int h) {
        for (int row = 0; row < 2000; ++row) XM_WriteInt(h, 0, row % 4, row, row);
    });
}

TEST_F(ViewerDocumentTest, RowsAreDecodedOnceAndOnlyTheRowBlocksAsked) {
    ASSERT_TRUE(doc.openBook(numberedRows(dir)));
    EXPECT_EQ(doc.rowsDecoded(), 0);
    // Row 1000 lies in the block of rows 992..1023.
    EXPECT_EQ(doc.getCellText(1000 % 4, 1000).text, "1000");
    EXPECT_EQ(doc.rowsDecoded(), 32);
    const auto bytes = doc.cacheBytes();
    EXPECT_EQ(doc.getCellText(1010 % 4, 1010).text, "1010");
    EXPECT_EQ(doc.getCellText(0, 1010).text, "");
    EXPECT_EQ(doc.rowsDecoded(), 32);
    EXPECT_EQ(doc.cacheBytes(), bytes);
    EXPECT_EQ(doc.getCellText(5 % 4, 5).text, "5");
    EXPECT_EQ(doc.rowsDecoded(), 64);
    EXPECT_EQ(doc.getCellText(1999 % 4, 1999).text, "1999");
    EXPECT_EQ(doc.getCellText(1000 % 4, 1000).text, "1000");
    EXPECT_EQ(doc.rowsDecoded(), 80);
}

TEST_F(ViewerDocumentTest, WithoutRowBlocksRowsAreDecodedInFileOrderOnlyAsFarAsAsked) {
    const std::string path = numberedRows(dir);
    dropIndex(path);
    ASSERT_TRUE(doc.openBook(path));
    EXPECT_EQ(doc.rowsDecoded(), 0);
    EXPECT_EQ(doc.getCellText(1000 % 4, 1000).text, "1000");
    EXPECT_EQ(doc.rowsDecoded(), 1001);
    const auto bytes = doc.cacheBytes();
    EXPECT_EQ(doc.getCellText(5 % 4, 5).text, "5");
    EXPECT_EQ(doc.getCellText(0, 5).text, "");
    EXPECT_EQ(doc.rowsDecoded(), 1001);
    EXPECT_EQ(doc.cacheBytes(), bytes);
    EXPECT_EQ(doc.getCellText(1999 % 4, 1999).text, "1999");
}

// Row blocks that do not hold together, each in a book of 200 rows, one
// number each in the column row % 4: whichever row is shown first, every
// cell shows in its place once the rows around it are shown.
TEST_F(ViewerDocumentTest, EveryCellShowsWhereTheRowBlocksDoNotHoldTogether) {
    struct Case {
        const char* name;
        // Changes the book; the cells then expected in other places than
        // their own: {column, row, text} (text "" for a cell moved away).
        std::function<void(const std::string&)> damage;
        std::vector<std::tuple<int, int, std::string>> moved;
    };
    // Gives the cell record of (row % 4, row) the row to.
    auto moveCell = [](int row, int to) {
        return [row, to](const std::string& path) {
            editRecords(path, [&](uint16_t& opcode, uint8_t* data, size_t) {
                if ((opcode == 0x027E || opcode == 0x0203) && (data[0] | data[1] << 8) == row) {
                    data[0] = static_cast<uint8_t>(to);
                    data[1] = static_cast<uint8_t>(to >> 8);
                }
            });
        };
    };
    const Case cases[] = {
        {"no INDEX", dropIndex, {}},
        {"an INDEX entry pointing at a ROW record",
         [](const std::string& path) {
             size_t firstRow = 0;
             editRecords(path, [&](uint16_t& opcode, uint8_t*, size_t at) {
                 if (opcode == kRow && firstRow == 0) firstRow = at;
             });
             editRecords(path, [&](uint16_t& opcode, uint8_t* data, size_t) {
                 if (opcode != kIndex) return;
                 for (int i = 0; i < 4; ++i) data[20 + i] = static_cast<uint8_t>(firstRow >> (8 * i));
             });
         },
         {}},
        {"a DBCELL leading back to the middle of a block",
         [](const std::string& path) {
             int seen = 0;
             editRecords(path, [&](uint16_t& opcode, uint8_t* data, size_t) {
                 if (opcode != kDbCell || seen++ != 1) return;
                 const uint32_t back = (data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24) - 20;
                 for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(back >> (8 * i));
             });
         },
         {}},
        {"a DBCELL that is none",
         [](const std::string& path) {
             int seen = 0;
             editRecords(path, [&](uint16_t& opcode, uint8_t*, size_t) {
                 if (opcode == kDbCell && seen++ == 2) opcode = 0x0FFF;
             });
         },
         {}},
        // Row 3's cell stored among rows 0..31 as a cell of row 40 (rows 32..63).
        {"a cell of a later block", moveCell(3, 40), {{3, 3, ""}, {3, 40, "3"}}},
        // Row 70's cell (rows 64..95) stored as a cell of row 3.
        {"a cell of an earlier block", moveCell(70, 3), {{2, 70, ""}, {2, 3, "70"}}},
        // Two cells of row 100 out of column order.
        {"cells out of order in their block",
         [moveCell](const std::string& path) {
             moveCell(101, 100)(path);
             bool first = true;
             editRecords(path, [&](uint16_t& opcode, uint8_t* data, size_t) {
                 if ((opcode == 0x027E || opcode == 0x0203) && (data[0] | data[1] << 8) == 100 && first) {
                     first = false;
                     data[2] = 3;  // 100 % 4 = 0: column 3 before the cell moved from row 101 to column 1
                 }
             });
         },
         {{0, 100, ""}, {3, 100, "100"}, {1, 101, ""}, {1, 100, "101"}}},
    };
    for (const Case& c : cases) {
        for (const int firstShown : {0, 70, 199}) {
            SCOPED_TRACE(std::string(c.name) + ", row " + std::to_string(firstShown) + " first");
            TempDir here;
            const std::string path = writeBook(here, "blocks.xls", [&](int h) {
                for (int row = 0; row < 200; ++row) XM_WriteInt(h, 0, row % 4, row, row);
            });
            c.damage(path);
            ViewerDocument shown;
            ASSERT_TRUE(shown.openBook(path));
            for (int col = 0; col < 4; ++col) shown.getCellText(col, firstShown);
            // The rows of the block that holds the stray cell, read last.
            for (const int row : {40, 70, 100, 101}) shown.getCellText(0, row);
            for (int row = 0; row < 200; ++row)
                for (int col = 0; col < 4; ++col) {
                    std::string expected = col == row % 4 ? std::to_string(row) : "";
                    for (const auto& [movedCol, movedRow, text] : c.moved)
                        if (movedCol == col && movedRow == row) expected = text;
                    ASSERT_EQ(shown.getCellText(col, row).text, expected) << col << "," << row;
                }
        }
    }
}

// Rewrites the last column + 1 of the first sheet's DIMENSIONS record.
void claimColumns(const std::string& path, uint16_t columns) {
    int dimensions = 0;
    editRecords(path, [&](uint16_t& opcode, uint8_t* data, size_t) {
        if (opcode != kDimensions || dimensions++ != 0) return;
        data[10] = static_cast<uint8_t>(columns);
        data[11] = static_cast<uint8_t>(columns >> 8);
    });
    ASSERT_EQ(dimensions, 1);
}

TEST_F(ViewerDocumentTest, TheExtentCoversCellsBeyondTheDimensions) {
    // Six cells in each of three rows, but the sheet's DIMENSIONS claims three columns.
    const std::string path = writeBook(dir, "extent.xls", [&](int h) {
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 6; ++col) XM_WriteInt(h, 0, col, row, row * 10 + col);
    });
    claimColumns(path, 3);
    ASSERT_TRUE(doc.openBook(path));
    int cols = 0, rows = 0;
    doc.getExtents(cols, rows);
    ASSERT_EQ(cols, 6);
    ASSERT_EQ(rows, 3);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 6; ++col) EXPECT_EQ(doc.getCellText(col, row).text, std::to_string(row * 10 + col));
        EXPECT_TRUE(doc.getCellText(2, row).nextHasText);
        EXPECT_FALSE(doc.getCellText(5, row).nextHasText);
    }
    EXPECT_EQ(doc.getCellText(0, 3).text, "");
    EXPECT_EQ(doc.getCellText(6, 0).text, "");
}

TEST_F(ViewerDocumentTest, SizesNamesAndFontsComeFromTheBook) {
    const std::string name = sjis("売上");
    const std::string path = writeBook(
        dir, "sizes.xls",
        [&](int h) {
            XM_SetColWidth(h, 0, 1, 1, 20);
            XM_SetRowHeight(h, 0, 2, 30.0);
            XM_SheetName(h, 1, name.c_str());
            XM_WriteStr(h, 0, 3, 3, "x");
        },
        2);
    ASSERT_TRUE(doc.openBook(path));
    EXPECT_EQ(doc.sheetCount(), 2);
    std::string sheetName;
    ASSERT_TRUE(doc.getSheetName(1, sheetName));
    EXPECT_EQ(sheetName, name);
    EXPECT_FALSE(doc.getSheetName(2, sheetName));
    EXPECT_GE(doc.getColUnits(1), 20 * 256);
    EXPECT_LT(doc.getColUnits(1), 21 * 256);
    EXPECT_EQ(doc.getColUnits(300), 2208);
    EXPECT_DOUBLE_EQ(doc.getRowPoints(2), 30.0);
    EXPECT_DOUBLE_EQ(doc.getRowPoints(70000), 13.5);
    EXPECT_EQ(doc.getFileVersion(), 1);

    // XF 15 and its font answer for -1.
    CellAttr viaDefault{}, fifteen{};
    doc.getAttr(-1, viaDefault);
    doc.getAttr(15, fifteen);
    EXPECT_EQ(std::memcmp(&viaDefault, &fifteen, sizeof fifteen), 0);
    const viewer::FontInfo font = doc.getFontInfo(-1);
    const viewer::FontInfo same = doc.getFontInfo(fifteen.font);
    EXPECT_EQ(font.face, same.face);
    EXPECT_FALSE(font.face.empty());
    EXPECT_GT(font.points, 0);
    // Asking again reads the scratch file, with the same answer.
    EXPECT_EQ(doc.getFontInfo(-1).face, font.face);
}

TEST_F(ViewerDocumentTest, AClosedDocumentAnswersDefaults) {
    int cols = 0, rows = 0;
    doc.getExtents(cols, rows);
    EXPECT_EQ(cols, 256);
    EXPECT_EQ(rows, 256);
    EXPECT_EQ(doc.getColUnits(0), 2208);
    EXPECT_DOUBLE_EQ(doc.getRowPoints(0), 13.5);
    std::string name;
    EXPECT_TRUE(doc.getSheetName(0, name));
    EXPECT_EQ(name, "Sheet1");
    EXPECT_EQ(doc.getCellText(0, 0).text, "");
    EXPECT_EQ(doc.getFontInfo(-1).face, sjis("ＭＳ ゴシック"));
    EXPECT_DOUBLE_EQ(doc.getFontInfo(-1).points, 11.0);
    EXPECT_EQ(doc.getFileVersion(), -1);
    EXPECT_EQ(doc.closeBook(), 0);
}

TEST_F(ViewerDocumentTest, AnUnreadableFileLeavesTheDocumentClosedWithError1) {
    const std::string path = dir.path("garbage.xls");
    std::ofstream(path) << "this is not a workbook";
    EXPECT_FALSE(doc.openBook(path));
    EXPECT_FALSE(doc.isOpen());
    int error = 0;
    XlsGetErrorNo(&error);
    EXPECT_EQ(error, 1);
    EXPECT_FALSE(doc.openBook(""));
    EXPECT_FALSE(doc.openBook(dir.path("missing.xls")));
}

TEST_F(ViewerDocumentTest, TheScratchFileLivesInTheTemporaryFolderUntilClose) {
    const std::string path = writeBook(dir, "scratch.xls", [](int h) { XM_WriteStr(h, 0, 0, 0, "a"); });
    TempDir tmp;
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved ? saved : "";
    setenv("TMPDIR", tmp.dir().c_str(), 1);
    std::string scratch;
    {
        ViewerDocument local;
        ASSERT_TRUE(local.openBook(path));
        scratch = local.cachePath();
        EXPECT_EQ(std::filesystem::path(scratch).parent_path(), tmp.dir());
        EXPECT_EQ(std::filesystem::path(scratch).filename().string().rfind("XlQbl", 0), 0u);
        EXPECT_TRUE(std::filesystem::exists(scratch));
        EXPECT_EQ(local.closeBook(), 1);
        EXPECT_FALSE(std::filesystem::exists(scratch));
        ASSERT_TRUE(local.openBook(path));
        scratch = local.cachePath();
    }  // destroyed while open
    EXPECT_FALSE(std::filesystem::exists(scratch));
    if (saved) setenv("TMPDIR", previous.c_str(), 1);
    else unsetenv("TMPDIR");
}

TEST_F(ViewerDocumentTest, TwoDocumentsReadSideBySide) {
    const std::string a = writeBook(dir, "a.xls", [](int h) {
        for (int row = 0; row < 50; ++row) XM_WriteInt(h, 0, 0, row, row);
    });
    const std::string b = writeBook(dir, "b.xls", [](int h) {
        for (int row = 0; row < 50; ++row) XM_WriteInt(h, 0, 0, row, 1000 + row);
    });
    ViewerDocument other;
    ASSERT_TRUE(doc.openBook(a));
    ASSERT_TRUE(other.openBook(b));
    for (int row = 0; row < 50; row += 7) {
        EXPECT_EQ(doc.getCellText(0, row).text, std::to_string(row));
        EXPECT_EQ(other.getCellText(0, row).text, std::to_string(1000 + row));
    }
}

TEST_F(ViewerDocumentTest, SaveCopyWritesTheFileAsOpened) {
    const std::string path = writeBook(dir, "copy.xls", [](int h) { XM_WriteStr(h, 0, 0, 0, "a"); });
    ASSERT_TRUE(doc.openBook(path));
    const std::string target = dir.path("target.xls");
    std::ofstream(target) << "old";
    std::filesystem::permissions(target, std::filesystem::perms::owner_read);
    ASSERT_TRUE(doc.saveCopy(target));
    EXPECT_EQ(std::filesystem::file_size(target), std::filesystem::file_size(path));
}

}  // namespace

namespace {

TEST(ViewerDocumentIds, ABookClosedBehindTheDocumentsBackLeavesOtherBooksAlone) {
    TempDir dir;
    const std::string path = writeBook(dir, "a.xls", [](int h) { XM_WriteStr(h, 0, 0, 0, "a"); });
    ViewerDocument doc;
    ASSERT_TRUE(doc.openBook(path));
    XlsAllClose();  // the host ends every book id, the document's too
    int other = 0;
    ASSERT_EQ(XlsCreateBook(dir.path("other.xls").c_str(), 97, 1, &other), 1);
    EXPECT_EQ(doc.closeBook(), 0);
    // The new book is still open and selected.
    EXPECT_EQ(XlsPutStr("still here", "A1"), 1);
    EXPECT_EQ(XlsCloseBook(1), 1);
}

}  // namespace

namespace {

TEST(ViewerDocumentFormatted, NumbersAsTheirFormatsShowThem) {
    TempDir dir;
    const std::string path = writeBook(dir, "formatted.xls", [](int h) {
        auto xf = [h](const std::string& code) { return XM_GetAttrNo(h, -1, -1, 0, 0, XM_FmtNo(h, code.c_str())); };
        XM_WriteDouble2(h, 0, 0, 0, 0.1234, xf("0.00%"));
        XM_WriteDouble2(h, 0, 1, 0, -1234.5, xf("#,##0.0;[Red]-#,##0.0"));
        XM_WriteDouble2(h, 0, 2, 0, 39045, xf(sjis("yyyy\"年\"m\"月\"d\"日\"")));
        XM_WriteStr(h, 0, 3, 0, "text");
        XM_WriteDouble(h, 0, 4, 0, 2.5);
    });
    ViewerDocument doc;
    ASSERT_TRUE(doc.openBook(path));
    EXPECT_FALSE(doc.formatted());
    EXPECT_EQ(doc.getCellText(0, 0).text, "0.1234");
    EXPECT_FALSE(doc.getCellText(0, 0).formatted);

    // Switching decodes the rows again.
    doc.setFormatted(true);
    const struct {
        int col;
        std::string text;
        int colour;
        bool number;
    } cells[] = {
        {0, "12.34%", 0, true}, {1, "-1,234.5", 10, true}, {2, sjis("2006年11月24日"), 0, true},
        {3, "text", 0, false},  {4, "2.5", 0, true},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.col);
        const viewer::CellText cell = doc.getCellText(c.col, 0);
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.colour, c.colour);
        EXPECT_EQ(cell.isNumber, c.number);
        EXPECT_EQ(cell.formatted, c.number);
    }
    doc.setFormatted(false);
    EXPECT_EQ(doc.getCellText(1, 0).text, "-1234.5");
    EXPECT_EQ(doc.getCellText(1, 0).colour, 0);
}

}  // namespace
