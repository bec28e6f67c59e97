// Compound files as other readers see them.
#include <gtest/gtest.h>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <filesystem>

#include "TestSupport.h"
#include "platform/CompoundStorage.h"
#include "platform/GsfLibrary.h"

using namespace testing_support;

namespace {

// A compound file like one a spreadsheet program leaves behind: a workbook,
// property streams and a storage with its own class.
void makeRichFile(const std::string& path) {
    gsf_init();
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), nullptr);
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    g_object_unref(sink);
    auto clsid = platform::classIdFromText("{00020820-0000-0000-C000-000000000046}");
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), clsid.data());
    // Byte i is the low byte of i * seed + 3: with seed 7 a stream runs 3, 10, 17 and wraps from
    // 255 at i = 36 to 6 at i = 37. Each caller passes another seed, so the streams differ in
    // content as well as in size.
    auto stream = [](GsfOutfile* parent, const char* name, size_t size, int seed) {
        GsfOutput* s = gsf_outfile_new_child(parent, name, FALSE);
        std::vector<guint8> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<guint8>(i * seed + 3);
        gsf_output_write(s, bytes.size(), bytes.data());
        gsf_output_close(s);
        g_object_unref(s);
    };
    stream(root, "Workbook", 9000, 7);
    // The hex escape ends at S, which is no hex digit, so the name begins with the single byte 5.
    // At 300 bytes the stream lies under the format's usual 4096-byte cutoff and belongs in the
    // mini stream, while the 9000 bytes of Workbook fill ordinary sectors.
    stream(root, "\x05SummaryInformation", 300, 11);
    GsfOutfile* storage = GSF_OUTFILE(gsf_outfile_new_child(root, "_VBA_PROJECT_CUR", TRUE));
    auto storageClass = platform::classIdFromText("{12345678-9ABC-DEF0-1122-334455667788}");
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(storage), storageClass.data());
    stream(storage, "PROJECT", 5000, 13);
    GsfOutfile* inner = GSF_OUTFILE(gsf_outfile_new_child(storage, "VBA", TRUE));
    stream(inner, "dir", 40, 17);
    // Storages close from the inside out: a child has to be finished before its parent, and root
    // comes last because closing it completes the file.
    gsf_output_close(GSF_OUTPUT(inner));
    g_object_unref(inner);
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
}

TEST(CompoundStorage, NewFilesCarryTheStreamAndClass) {
    TempDir tmp;
    struct Case {
        const char* stream;
        const char* clsid;
    } cases[] = {{"Book", "00020810-0000-0000-C000-000000000046"}, {"Workbook", "00020820-0000-0000-C000-000000000046"}};
    for (const auto& c : cases) {
        std::string path = tmp.path(std::string(c.stream) + ".xls");
        auto writer = platform::CompoundWriter::create(
            path, platform::classIdFromText(std::string("{") + c.clsid + "}"), c.stream);
        ASSERT_TRUE(writer);
        std::vector<uint8_t> data(5000, 0x41);
        writer->stream().writeAt(0, data.data(), data.size());
        ASSERT_TRUE(writer->commit());
        // Two lines are the root with its class, listed without braces, and the one stream; a
        // stray extra element would raise the count.
        auto lines = oleListing(path);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string("root ") + c.clsid);
        EXPECT_TRUE(lines[1].starts_with(std::string("stream ") + c.stream + " 5000 ")) << lines[1];

        auto reader = platform::CompoundReader::open(path);
        ASSERT_TRUE(reader);
        // Asks for the name in another case than it was written, BOOK for Book and workbook for
        // Workbook, so the lookup has to ignore case.
        auto s = reader->openStream(c.stream[0] == 'B' ? "BOOK" : "workbook");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->size(), 5000u);
        EXPECT_EQ(reader->rootClass(), platform::classIdFromText(std::string("{") + c.clsid + "}"));
    }
}

TEST(CompoundStorage, RewriteKeepsEveryOtherElementByteForByte) {
    TempDir tmp;
    std::string path = tmp.path("rich.xls");
    makeRichFile(path);
    auto before = oleListing(path);
    // The root, two storages and four streams make seven.
    ASSERT_EQ(before.size(), 7u);

    // Source and target are the same path, so the kept elements come from the very file that
    // commit replaces.
    auto writer = platform::CompoundWriter::rewrite(path, path, "Workbook");
    ASSERT_TRUE(writer);
    std::vector<uint8_t> fresh(123, 0x5A);
    writer->stream().writeAt(0, fresh.data(), fresh.size());
    ASSERT_TRUE(writer->commit());

    auto after = oleListing(path);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // The space after the name keeps a longer name from matching. Lines are compared index by
        // index, so the order of the elements has to survive too.
        if (before[i].starts_with("stream Workbook "))
            EXPECT_TRUE(after[i].starts_with("stream Workbook 123 ")) << after[i];
        else
            EXPECT_EQ(after[i], before[i]);
    }
}

TEST(CompoundStorage, AbandonedWritesLeaveTheOldFile) {
    TempDir tmp;
    std::string path = tmp.path("keep.xls");
    makeRichFile(path);
    auto before = oleListing(path);
    {
        // The inner blocks end each writer's life before the folder is inspected, so its
        // destructor has already run by then.
        auto writer = platform::CompoundWriter::rewrite(path, path, "Workbook");
        ASSERT_TRUE(writer);
        writer->abandon();
    }
    {
        auto writer = platform::CompoundWriter::create(path, {}, "Workbook");
        ASSERT_TRUE(writer);
        // Dropped without commit.
    }
    EXPECT_EQ(oleListing(path), before);
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(tmp.dir())) (void)e, ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST(CompoundStorage, NonCompoundFilesAreRefused) {
    TempDir tmp;
    std::string path = tmp.path("plain.txt");
    FILE* f = fopen(path.c_str(), "w");
    fputs("not a compound file at all, just some text that is long enough to matter", f);
    fclose(f);
    EXPECT_FALSE(platform::CompoundReader::open(path));
    EXPECT_FALSE(platform::CompoundReader::open(tmp.path("missing.xls")));
    EXPECT_FALSE(platform::CompoundWriter::rewrite(path, path, "Workbook"));
}

// Writing loads libgsf at its first use; a library that cannot be loaded is
// named in the problem instead of failing silently.
TEST(CompoundStorage, UnloadableLibgsfIsNamed) {
    std::string problem;
    EXPECT_FALSE(platform::GsfLibrary::load("libgsf-1-missing.so.0", &problem));
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // reason after the colon open.
    EXPECT_EQ(problem.rfind("cannot load libgsf-1 (libgsf-1-missing.so.0): ", 0), 0u) << problem;
    // A failed load under another name must not spoil the shared library.
    EXPECT_TRUE(platform::gsfLibrary());
}

}  // namespace
