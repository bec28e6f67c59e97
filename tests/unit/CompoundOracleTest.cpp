// The workbook stream of files written by other programs and by us, read by
// our compound-file reader and by olefile: the same bytes, the same root class.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "platform/CompoundStorage.h"
#include "xlsqrb2.h"

using namespace testing_support;

namespace {

// Our own book of rows x 4 cells: a few rows stay under the mini stream
// cutoff, many go into sectors.
std::string ourBook(const TempDir& dir, const std::string& name, int rows) {
    const std::string path = dir.path(name);
    const int h = XM_Create97(path.c_str(), 1);
    // The ASSERT macros return without a value and can't be used in a function that returns a
    // string, so a failure here is recorded and the function goes on.
    EXPECT_GE(h, 0);
    for (int r = 0; r < rows; ++r) {
        XM_WriteDouble(h, 0, 0, r, r * 1.5);
        // At most 50 different texts, so the large book refers to the same shared strings many
        // times.
        XM_WriteStr(h, 0, 1, r, ("text " + std::to_string(r % 50)).c_str());
        XM_WriteDouble(h, 0, 2, r, -r);
    }
    // The book has to be closed before its path is handed out, since the readers open the file by
    // name.
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

std::string csv(const TempDir& dir, const std::string& name, int rows) {
    const std::string path = dir.path(name);
    // The stream closes when the function returns, so a converter started afterwards sees the
    // whole file.
    std::ofstream out(path);
    for (int r = 0; r < rows; ++r) out << r << ",row " << r << "," << r * 0.25 << "\n";
    return path;
}

TEST(CompoundOracle, WorkbookStreamsAsOlefileReadsThem) {
    if (run({python(), "-c", "import olefile, xlwt"}).status != 0) GTEST_SKIP() << "python3-olefile or xlwt missing";
    TempDir dir;
    // The order of this list matters: the position of a book selects its entry in the script's
    // answer and the name of its dumped stream.
    std::vector<std::string> books;
    for (const auto& e : std::filesystem::recursive_directory_iterator(XLS_TEST_FIXTURE_DIR))
        if (e.path().extension() == ".xls" && e.path().string().find("/fuzz") == std::string::npos)
            books.push_back(e.path().string());
    books.push_back(ourBook(dir, "ours-small.xls", 3));
    books.push_back(ourBook(dir, "ours-large.xls", 3000));
    const std::string xlwtBook = dir.path("xlwt.xls"), xlwtSmall = dir.path("xlwt-small.xls");
    EXPECT_EQ(run({python(), oracleScript("xlwt_book.py"), xlwtBook}).status, 0);
    EXPECT_EQ(run({python(), "-c",
                   "import sys, xlwt\nb = xlwt.Workbook()\nb.add_sheet('s').write(0, 0, 'x')\nb.save(sys.argv[1])",
                   xlwtSmall})
                  .status,
              0);
    books.insert(books.end(), {xlwtBook, xlwtSmall});
    // Fresh books from gnumeric and LibreOffice, small and large, where they are installed.
    const std::vector<std::string> sources = {csv(dir, "small.csv", 5), csv(dir, "large.csv", 4000)};
    if (haveProgram("ssconvert")) {
        for (const std::string& source : sources) {
            // Drops the 4 characters of ".csv", so small.csv becomes small-gnumeric.xls in the
            // same directory.
            const std::string out = source.substr(0, source.size() - 4) + "-gnumeric.xls";
            EXPECT_TRUE(convertWithGnumeric(source, out)) << source;
            books.push_back(out);
        }
    }
    if (haveProgram("soffice")) {
        // A directory of its own, so that the loop below meets nothing but the converted books. It
        // is gone at the end of this block, hence the copies into dir.
        TempDir converted;
        EXPECT_TRUE(convertWithLibreOffice(sources, "xls", converted.dir().string()));
        for (const auto& e : std::filesystem::directory_iterator(converted.dir())) {
            const std::string kept = dir.path(e.path().stem().string() + "-libreoffice.xls");
            std::filesystem::copy_file(e.path(), kept);
            books.push_back(kept);
        }
    }
    // The script gets the output directory first and then the books. It prints a JSON array and
    // leaves the stream of book i in i.bin.
    std::vector<std::string> argv = {python(), oracleScript("ole_streams.py"), dir.dir().string()};
    argv.insert(argv.end(), books.begin(), books.end());
    const RunResult r = run(argv);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto facts = nlohmann::json::parse(r.out);
    // Without equal counts the indexing below would pair books with the wrong facts or run off the
    // array.
    ASSERT_EQ(facts.size(), books.size());
    for (size_t i = 0; i < books.size(); ++i) {
        SCOPED_TRACE(books[i]);
        ASSERT_TRUE(facts[i].is_object());
        auto reader = platform::CompoundReader::open(books[i]);
        ASSERT_TRUE(reader);
        const std::string clsid = facts[i]["clsid"];
        // The script gives the class without braces, which classIdFromText is passed here. An
        // empty text stands for a root without a class and is matched with a default ClassId.
        EXPECT_EQ(reader->rootClass(), clsid.empty() ? platform::ClassId{} : platform::classIdFromText("{" + clsid + "}"));
        // The stream name comes from the script too, so both readers are compared on the same
        // stream.
        auto stream = reader->openStream(facts[i]["stream"]);
        ASSERT_TRUE(stream);
        std::ifstream in(dir.path(std::to_string(i) + ".bin"), std::ios::binary);
        const std::string expected((std::istreambuf_iterator<char>(in)), {});
        std::string ours(stream->size(), '\0');
        EXPECT_EQ(stream->readAt(0, ours.data(), ours.size()), ours.size());
        EXPECT_EQ(ours.size(), expected.size());
        // A plain comparison keeps a failure from printing two whole binary streams; the sizes
        // checked above give the first hint.
        EXPECT_TRUE(ours == expected);
    }
}

}  // namespace
