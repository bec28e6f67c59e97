// Changing an existing file in place or into a second file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "xlsqrb2.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Puts "kept" at column 0, row 0 and the marker text "**place" at column 1, row 1, then closes the
// handle so that the tests open a finished file. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value, so a path comes back even when a step failed.
std::string writeBase(const TempDir& dir) {
    const std::string path = dir.path("book.xls");
    const int h = XM_Create97(path.c_str(), 1);
    EXPECT_GE(h, 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 0, 0, "kept"), 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 1, 1, "**place"), 0);
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Looks only at the top level of the folder and matches by name prefix alone, so a directory with
// such a name is listed too. AFailedWriteLeavesTheOriginalUntouched depends on that.
std::vector<std::string> tempFiles(const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.dir()))
        if (e.path().filename().string().starts_with("$$$XLS")) out.push_back(e.path().string());
    return out;
}

std::string readText(int h, int col, int row) {
    int kind = -1;
    double value = 0;
    char text[256] = {};
    if (XM_Read(h, 0, col, row, &kind, &value, text, sizeof text) != 0) return "<none>";
    return text;
}

}  // namespace

TEST(OpenForChange, InPlaceReplacesTheFileAndKeepsMarkerText) {
    TempDir dir;
    const std::string path = writeBase(dir);
    const int h = XM_Open(path.c_str(), nullptr);
    ASSERT_GE(h, 0);
    // The marker list and the stored records are inspected directly in the table's book while the
    // handle is still open.
    xls::Book* book = xls::BookTable::instance().find(h);
    ASSERT_EQ(book->markers.count(), 1);
    EXPECT_EQ(book->markers[0].name, "**place");
    const xls::StoredRecord* cell = book->sheets[0].cells.find(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->opcode(), 0x0201);  // the marker keeps its text
    EXPECT_EQ(tempFiles(dir).size(), 1u);  // the new content is built beside the file
    EXPECT_EQ(XM_WriteDouble(h, 0, 2, 2, 9.5), 0);
    // The second argument 1 keeps the changes, and 0 discards them. The reads below need the saved
    // file, hence ASSERT.
    ASSERT_EQ(XM_OpenClose(h, 1), 0);
    EXPECT_TRUE(tempFiles(dir).empty());

    const int r = XM_ReadOpen(path.c_str());
    ASSERT_GE(r, 0);
    EXPECT_EQ(readText(r, 0, 0), "kept");
    EXPECT_EQ(readText(r, 1, 1), "**place");
    int kind = -1;
    double value = 0;
    char text[16] = {};
    EXPECT_EQ(XM_Read(r, 0, 2, 2, &kind, &value, text, sizeof text), 0);
    EXPECT_EQ(value, 9.5);
    EXPECT_EQ(XM_ReadClose(r), 0);

    // xlrd reads the result as well, so the check does not rest on the library's own reader alone.
    const std::string dump = readWithXlrd(path).dump();
    EXPECT_NE(dump.find("9.5"), std::string::npos) << dump;
    EXPECT_NE(dump.find("kept"), std::string::npos) << dump;
}

TEST(OpenForChange, DiscardingLeavesTheFileAndNoTemporary) {
    TempDir dir;
    const std::string path = writeBase(dir);
    const std::string before = fileBytes(path);
    const int h = XM_Open(path.c_str(), nullptr);
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_WriteDouble(h, 0, 2, 2, 1.0), 0);
    EXPECT_EQ(XM_OpenClose(h, 0), 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary workbooks.
    EXPECT_TRUE(fileBytes(path) == before);
    EXPECT_TRUE(tempFiles(dir).empty());
}

TEST(OpenForChange, AFailedWriteLeavesTheOriginalUntouched) {
    TempDir dir;
    const std::string path = writeBase(dir);
    const std::string before = fileBytes(path);
    const int h = XM_Open(path.c_str(), nullptr);
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_WriteDouble(h, 0, 2, 2, 1.0), 0);
    // A folder now stands where the new content must be put: the write fails.
    auto temps = tempFiles(dir);
    ASSERT_EQ(temps.size(), 1u);
    // The file has to go first, since a directory cannot be created under a name that is taken.
    fs::remove(temps[0]);
    fs::create_directory(temps[0]);
    EXPECT_EQ(XM_OpenClose(h, 1), -5);  // a write failure, not a bad handle
    EXPECT_TRUE(fileBytes(path) == before);
    for (const auto& t : tempFiles(dir)) EXPECT_TRUE(fs::is_directory(t)) << t;  // only the test's own folder
    // The slot is released even though the write failed, so the same handle cannot be used for a
    // second try.
    EXPECT_EQ(xls::BookTable::instance().find(h), nullptr);
}

TEST(OpenForChange, IntoASecondFileKeepsTheFirst) {
    TempDir dir;
    const std::string path = writeBase(dir);
    const std::string before = fileBytes(path);
    const std::string other = dir.path("other.xls");
    // Naming a second file changes how markers are treated: here the "**place" cell turns into a
    // blank, while the in-place open above keeps its text.
    const int h = XM_Open(path.c_str(), other.c_str());
    ASSERT_GE(h, 0);
    xls::Book* book = xls::BookTable::instance().find(h);
    const xls::StoredRecord* cell = book->sheets[0].cells.find(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->opcode(), 0x0201);  // a marker becomes a blank
    // Writes to the marker's own position, so the blank put there on opening must give way to the
    // new text.
    EXPECT_EQ(XM_WriteStr(h, 0, 1, 1, "filled"), 0);
    ASSERT_EQ(XL_OpenClose(h), 0);
    EXPECT_TRUE(fileBytes(path) == before);
    const int r = XM_ReadOpen(other.c_str());
    ASSERT_GE(r, 0);
    EXPECT_EQ(readText(r, 1, 1), "filled");
    EXPECT_EQ(readText(r, 0, 0), "kept");
    EXPECT_EQ(XM_ReadClose(r), 0);
    // The read book opened beside it was closed too.
    for (int slot = 0; slot < xls::BookTable::kSlots; ++slot) EXPECT_EQ(xls::BookTable::instance().find(slot), nullptr);
}

TEST(OpenForChange, CurrentBookOpenNeedsSlotZero) {
    TempDir dir;
    const std::string path = writeBase(dir);
    // Occupies slot 0, which makes the first XL_Open below fail with -1. Once XM_Cancel frees the
    // slot, the same call succeeds and returns 0.
    const int first = XM_Create97(dir.path("x.xls").c_str(), 1);
    ASSERT_EQ(first, 0);
    EXPECT_EQ(XL_Open(path.c_str(), nullptr), -1);
    EXPECT_EQ(XM_Cancel(first), 0);
    const int h = XL_Open(path.c_str(), nullptr);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(XM_OpenClose(h, 0), 0);
    // A bad handle gives -2, distinct from the -5 of a failed write.
    EXPECT_EQ(XM_OpenClose(-1, 1), -2);
}

TEST(OpenForChange, UnreadableFilesAreRefused) {
    TempDir dir;
    const std::string bad = dir.path("bad.xls");
    {
        // The inner scope destroys the stream, which flushes and closes the file before XM_Open
        // looks at it.
        std::ofstream f(bad, std::ios::binary);
        f << "not a workbook at all";
    }
    EXPECT_EQ(XM_Open(bad.c_str(), nullptr), -1);
    // A refused in-place open must also leave no temporary behind.
    EXPECT_TRUE(tempFiles(dir).empty());
    EXPECT_EQ(XM_Open(bad.c_str(), dir.path("o.xls").c_str()), -1);
    EXPECT_EQ(XM_Open(nullptr, nullptr), -1);
}

TEST(OpenForChange, InPlaceThroughALinkChangesTheFileItNames) {
    TempDir dir;
    const std::string path = writeBase(dir);
    const std::string link = dir.path("link.xls");
    fs::create_symlink(path, link);
    const int h = XM_Open(link.c_str(), nullptr);
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 3, 3, "via link"), 0);
    ASSERT_EQ(XM_OpenClose(h, 1), 0);
    // Renaming the new content over the link's own path would turn the link into a regular file
    // and leave its target unchanged. The link must survive, and the new text must be found
    // through the real path.
    EXPECT_TRUE(fs::is_symlink(link));
    const int r = XM_ReadOpen(path.c_str());
    ASSERT_GE(r, 0);
    EXPECT_EQ(readText(r, 3, 3), "via link");
    EXPECT_EQ(XM_ReadClose(r), 0);
}
