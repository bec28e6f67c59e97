// Books started from a template file: what is carried over, markers, and bad templates.
#include <gtest/gtest.h>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <filesystem>
#include <fstream>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "core/reader/Template.h"
#include "core/records/Bytes.h"
#include "xlsqrb2.h"

using namespace testing_support;
using xls::BookTable;

namespace {

// A BIFF8 book of our own writer: "alpha" and "beta" as shared strings, the
// marker "**name" at B2 with XF 15, and 1.5 at C3.
std::string writeBase(const TempDir& dir, const std::string& name = "base.xls") {
    // The name parameter lets one test keep several base books in the same folder. Failures are
    // recorded with EXPECT, so the path comes back even when a write went wrong.
    const std::string path = dir.path(name);
    const int h = XM_Create97(path.c_str(), 1);
    EXPECT_GE(h, 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 0, 0, "alpha"), 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 1, 0, "beta"), 0);
    // This is the only cell written with an explicit XF. The marker test later looks for 15, both
    // in the marker table and in the blank cell that takes the text's place.
    EXPECT_EQ(XM_WriteStr2(h, 0, 1, 1, "**name", 15), 0);
    EXPECT_EQ(XM_WriteDouble(h, 0, 2, 2, 1.5), 0);
    EXPECT_EQ(XM_Close(h), 0);
    return path;
}

// The workbook stream of source put into a new file beside a macro project storage.
void withMacroStorage(const std::string& source, const std::string& path) {
    const Bytes stream = readWorkbookStream(source);
    // libgsf has to be initialised before any of its objects are made.
    gsf_init();
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), nullptr);
    ASSERT_NE(sink, nullptr);
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    // The compound file object holds its own reference to the sink, so ours can go at once. The
    // file stays open until root is closed and released.
    g_object_unref(sink);
    // A child is written, closed and released in one go. Each child must be closed before its
    // parent, because the parent's directory records the finished sizes.
    auto put = [](GsfOutfile* parent, const char* name, const guint8* bytes, size_t size) {
        GsfOutput* s = gsf_outfile_new_child(parent, name, FALSE);
        gsf_output_write(s, size, bytes);
        gsf_output_close(s);
        g_object_unref(s);
    };
    put(root, "Workbook", stream.data(), stream.size());
    GsfOutfile* storage = GSF_OUTFILE(gsf_outfile_new_child(root, "_VBA_PROJECT_CUR", TRUE));
    // With 6000 bytes the stream is above the 4096-byte limit of a compound file's mini stream, so
    // it takes ordinary sectors. The contents are a computed pattern, not zeros: bytes 0, 1 and 9
    // are 5, 36 and 28 (284 cut to eight bits).
    std::vector<guint8> project(6000);
    for (size_t i = 0; i < project.size(); ++i) project[i] = static_cast<guint8>(i * 31 + 5);
    put(storage, "PROJECT", project.data(), project.size());
    // The storage is closed after its stream and before root. Closing root is what completes the
    // compound file.
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
}

// Keeps the lines that hold the text anywhere, not just at their start. Their order is kept, so
// two filtered listings can be compared as whole vectors.
std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.find(prefix) != std::string::npos) out.push_back(l);
    return out;
}

}  // namespace

// Adds a cell so that the workbook stream has to change, then compares only the listing lines of
// the macro storage between template and result.
TEST(Template, MacroStorageSurvivesByteForByte) {
    TempDir dir;
    const std::string tpl = dir.path("macro.xls");
    withMacroStorage(writeBase(dir), tpl);
    const std::string out = dir.path("out.xls");
    const int h = XM_CreateT(out.c_str(), tpl.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_WriteDouble(h, 0, 3, 3, 7.0), 0);
    ASSERT_EQ(XM_Close(h), 0);
    const auto before = withPrefix(oleListing(tpl), "_VBA_PROJECT_CUR");
    // Without this check two empty listings would compare equal and the test would pass with no
    // storage at all.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(withPrefix(oleListing(out), "_VBA_PROJECT_CUR"), before);
}

// The base book has just the XFs 0 to 20. None of them may show up among the descriptions, which
// begin with XF 21.
TEST(Template, TwentyOneXfsGiveAnEmptyAttributeTable) {
    TempDir dir;
    const std::string tpl = writeBase(dir);
    const int h = XM_CreateT(dir.path("out.xls").c_str(), tpl.c_str());
    ASSERT_GE(h, 0);
    // The book is looked up through its handle so that the state loaded from the template can be
    // examined before anything is written out.
    xls::Book* book = BookTable::instance().find(h);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->xfs.size(), 21u);
    EXPECT_TRUE(book->xfDescriptions.empty());
    short attr[25];
    XM_InitAttr(attr);
    attr[2] = 2;  // centred
    // The numbering goes on after the template's XFs: 0 to 20 are taken, so the first new look
    // gets 21.
    EXPECT_EQ(XM_GetAttrNo2(h, attr), 21);
    EXPECT_EQ(XM_Cancel(h), 0);
}

// The template's text cell has to end up in two places: as an entry in the marker table, with its
// name, position and XF, and as an empty cell in the sheet that keeps the same look.
TEST(Template, MarkerBecomesABlankWithItsXf) {
    TempDir dir;
    const std::string tpl = writeBase(dir);
    const int h = XM_CreateT(dir.path("out.xls").c_str(), tpl.c_str());
    ASSERT_GE(h, 0);
    xls::Book* book = BookTable::instance().find(h);
    ASSERT_EQ(book->markers.count(), 1);
    EXPECT_EQ(book->markers[0].name, "**name");
    EXPECT_EQ(book->markers[0].sheet, 0);
    EXPECT_EQ(book->markers[0].row, 1);
    EXPECT_EQ(book->markers[0].col, 1);
    EXPECT_EQ(book->markers[0].xf, 15);
    EXPECT_EQ(book->markers.find("**name"), 0);
    const xls::StoredRecord* cell = book->sheets[0].cells.find(1, 1);
    ASSERT_NE(cell, nullptr);
    // 0x0201 is the BLANK record. Its payload is row, column and XF, two bytes each, so the XF is
    // read at offset 4.
    EXPECT_EQ(cell->opcode(), 0x0201);
    EXPECT_EQ(xls::getU16(cell->payload() + 4), 15);
    EXPECT_EQ(XM_Cancel(h), 0);
}

// Works on the table alone, without a file. A repeated name is a valid entry that is chained to
// the earlier one, while a name of 256 characters is turned down and leaves the count at 3.
TEST(Template, MarkerTableFlagsRepeatedNames) {
    xls::MarkerTable t;
    EXPECT_TRUE(t.add("**a", 0, 0, 0, 15));
    EXPECT_TRUE(t.add("**b", 0, 1, 0, 15));
    EXPECT_TRUE(t.add("**a", 1, 2, 3, 16));
    EXPECT_FALSE(t.add(std::string(256, '*'), 0, 0, 0, 15));
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(t[0].repeat, 0);
    EXPECT_EQ(t[2].repeat, 1);
    // The search gives the latest entry of a name, here 2 and not 0. From there previous steps
    // back to 0, and then to -1, which ends the chain.
    EXPECT_EQ(t.find("**a"), 2);
    EXPECT_EQ(t.previous(2), 0);
    EXPECT_EQ(t.previous(0), -1);
    EXPECT_EQ(t.find("**c"), -1);
}

// Mixes texts that came with the template, a new one and a repeated one. Each cell refers to its
// text by index, so the old indexes must still fit after the table has grown.
TEST(Template, SharedStringsOfTheTemplateReadBackAfterWriting) {
    TempDir dir;
    const std::string tpl = writeBase(dir);
    const std::string out = dir.path("out.xls");
    const int h = XM_CreateT(out.c_str(), tpl.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 0, 5, "gamma"), 0);
    // This text is already in the template's table, so both cells must read back as the same word
    // whether or not the entry is shared.
    EXPECT_EQ(XM_WriteStr(h, 0, 1, 5, "alpha"), 0);
    EXPECT_EQ(XM_WriteDouble(h, 0, 2, 5, 42.0), 0);
    ASSERT_EQ(XM_Close(h), 0);

    const int r = XM_ReadOpen(out.c_str());
    ASSERT_GE(r, 0);
    EXPECT_EQ(readAt(r, 0, 0, 0).text, "alpha");
    EXPECT_EQ(readAt(r, 0, 1, 0).text, "beta");
    EXPECT_EQ(readAt(r, 0, 0, 5).text, "gamma");
    EXPECT_EQ(readAt(r, 0, 1, 5).text, "alpha");
    EXPECT_EQ(readAt(r, 0, 2, 2).value, 1.5);
    EXPECT_EQ(readAt(r, 0, 1, 1).status, -7);  // the marker is a blank now
    EXPECT_EQ(XM_ReadClose(r), 0);

    // The second reading is by xlrd, so an error that our writer and our reader have in common
    // would still show.
    const auto facts = readWithXlrd(out);
    const std::string dump = facts.dump();
    EXPECT_NE(dump.find("gamma"), std::string::npos) << dump;
    EXPECT_NE(dump.find("beta"), std::string::npos) << dump;
    EXPECT_NE(dump.find("42"), std::string::npos) << dump;
}

// XM_CreateT is given no version, so the new book must take it from the template. The text is on
// sheet 1 and the new number on sheet 0, which shows that both sheets were carried over.
TEST(Template, BiffFiveTemplatesKeepTheirVersion) {
    TempDir dir;
    const std::string base = dir.path("b5.xls");
    int h = XM_Create(base.c_str(), 2);
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_WriteStr(h, 1, 0, 0, "five"), 0);
    ASSERT_EQ(XM_Close(h), 0);
    const std::string out = dir.path("out.xls");
    h = XM_CreateT(out.c_str(), base.c_str());
    ASSERT_GE(h, 0);
    EXPECT_FALSE(BookTable::instance().find(h)->isBiff8());
    EXPECT_EQ(XM_WriteDouble(h, 0, 0, 0, 3.0), 0);
    ASSERT_EQ(XM_Close(h), 0);
    const int r = XM_ReadOpen(out.c_str());
    ASSERT_GE(r, 0);
    // XM_GetVersion answers 0 for this BIFF5 book.
    EXPECT_EQ(XM_GetVersion(r), 0);
    EXPECT_EQ(readAt(r, 1, 0, 0).text, "five");
    EXPECT_EQ(readAt(r, 0, 0, 0).value, 3.0);
    EXPECT_EQ(XM_ReadClose(r), 0);
}

namespace {

// A BIFF8 stream: a FORMAT 200, and on its one sheet B2:B3 sharing =A1+1 (relative).
Bytes sharedFormulaStream() {
    BiffBuilder b(true);
    // The FORMAT body is the index 200, a character count of 3, a zero flag byte for one-byte
    // characters, and then the code itself.
    Bytes format = xls::ByteWriter().u16(200).u16(3).u8(0).text("0.0").take();
    b.global(0x041E, format);
    b.boundSheet("S");
    for (int row = 1; row <= 2; ++row) {
        xls::ByteWriter f;
        // The fields are row, column, XF 15, a result of 0.0, the option bit 0x0008 for a shared
        // formula, the chain field and a token length of 5. The five bytes are ptgExp (0x01) with
        // row 1 and column 1, so both cells point at B2, where the shared formula is anchored.
        f.u16(row).u16(1).u16(15).f64(0.0).u16(0x0008).u32(0).u16(5).u8(0x01).u16(1).u16(1);
        b.record(0, 0x0006, f.take());
        // The shared formula record has to come directly after the first formula cell of its
        // range, so it is added in the pass for row 1 only.
        if (row == 1) {
            // rows 1..2, column 1; tokens: ptgRefN (row -1, column -1, both relative), ptgInt 1, ptgAdd
            xls::ByteWriter s;
            s.u16(1).u16(2).u8(1).u8(1).u8(0).u8(2).u16(8);
            // The offsets are stored as wrapped numbers: 0xFFFF is row -1, and 0xC0FF is column -1
            // in its low byte with both relative bits (0xC000) set. Seen from B2, at row 1 and
            // column 1, that is row 0 and column 0, which is A1.
            s.u8(0x2C).u16(0xFFFF).u16(0xC0FF).u8(0x1E).u16(1).u8(0x03);
            b.record(0, 0x04BC, s.take());
        }
    }
    return b.build();
}

}  // namespace

// Each cell must get tokens of its own, with the relative offsets worked out for its position,
// because a ptgExp would need the shared record to stay beside it.
TEST(Template, SharedFormulasBecomeOrdinaryFormulasAtTheirCell) {
    TempDir dir;
    const std::string tpl = dir.path("shared.xls");
    ASSERT_TRUE(writeCompound(tpl, "Workbook", sharedFormulaStream()));
    const int h = XM_CreateT(dir.path("out.xls").c_str(), tpl.c_str());
    ASSERT_GE(h, 0);
    xls::Book* book = BookTable::instance().find(h);
    // The next free format number follows the highest one in the template: 200 is taken, so 201.
    EXPECT_EQ(book->nextFormatIndex, 201);
    for (int row = 1; row <= 2; ++row) {
        const xls::StoredRecord* cell = book->sheets[0].cells.find(row, 1);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(cell->opcode(), 0x0006);
        // Offsets in a FORMULA payload: row 0, column 2, XF 4, result 6, options 14, chain 16,
        // token length 20, tokens from 22.
        const uint8_t* p = cell->payload();
        // The shared bit 0x0008 from the template is gone. The two bits set now ask for the
        // formula to be calculated again.
        EXPECT_EQ(p[14], 0x03);
        ASSERT_EQ(xls::getU16(p + 20), 8);
        EXPECT_EQ(p[22], 0x24);                      // ptgRef
        EXPECT_EQ(xls::getU16(p + 23), row - 1);     // A(row): the row above
        EXPECT_EQ(xls::getU16(p + 25), 0xC000 | 0);  // column A, still marked relative
        EXPECT_EQ(p[27], 0x1E);
    }
    EXPECT_EQ(XM_Cancel(h), 0);
}

// Bad input may be refused or, where enough of it is intact, accepted. What is checked is that the
// call returns, gives only the expected error codes, and hands out handles that can be cancelled.
TEST(Template, MalformedTemplatesAreRefused) {
    TempDir dir;
    const std::string garbage = dir.path("garbage.xls");
    {
        std::ofstream f(garbage, std::ios::binary);
        // The bytes start 0, 7, 14, which is not the signature of a compound file.
        for (int i = 0; i < 5000; ++i) f.put(static_cast<char>(i * 7));
    }
    EXPECT_EQ(XM_CreateT(dir.path("o1.xls").c_str(), garbage.c_str()), xls::kTemplateUnreadable);
    EXPECT_EQ(XM_CreateT(dir.path("o2.xls").c_str(), dir.path("missing.xls").c_str()), xls::kTemplateUnreadable);

    // A good template cut short at every few hundred bytes.
    const std::string good = writeBase(dir);
    const auto size = std::filesystem::file_size(good);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The first cut is an empty file. The step of 509 is a little less than a 512-byte sector, so
    // the cuts drift through the sectors: 509 ends 3 bytes before a boundary, 1018 ends 6 before
    // the next.
    for (size_t cut = 0; cut < size; cut += 509) {
        const std::string part = dir.path("cut.xls");
        {
            std::ofstream f(part, std::ios::binary | std::ios::trunc);
            f.write(bytes.data(), static_cast<std::streamsize>(cut));
        }
        const int h = XM_CreateT(dir.path("o3.xls").c_str(), part.c_str());
        // A cut file may still open, and then the handle has to be released before the next round
        // uses the same paths.
        if (h >= 0) {
            EXPECT_EQ(XM_Cancel(h), 0);
        } else {
            EXPECT_TRUE(h == -1 || h == xls::kTemplateUnreadable) << h;
        }
    }

    // A workbook stream with records that lie about their sizes.
    BiffBuilder b(true);
    b.boundSheet("S");
    // The first record claims 40 bytes and brings two. The second is a FORMULA of 30 bytes of
    // 0xFF: its token length at offset 20 reads 65535, though only 8 bytes follow. The third is a
    // shared formula whose range and length are all ones.
    b.rawRecord(0, 0x0204, 40, Bytes{1, 0});
    b.rawRecord(0, 0x0006, 30, Bytes(30, 0xFF));
    b.record(0, 0x04BC, Bytes(12, 0xFF));
    const std::string lying = dir.path("lying.xls");
    ASSERT_TRUE(writeCompound(lying, "Workbook", b.build()));
    const int h = XM_CreateT(dir.path("o4.xls").c_str(), lying.c_str());
    if (h >= 0) {
        EXPECT_EQ(XM_Cancel(h), 0);
    }
    // A null output path gives the general error -1, not the code for an unreadable template.
    EXPECT_EQ(XM_CreateT(nullptr, lying.c_str()), -1);
}

// Uses a book that our own writer did not make, so that records and layouts it never produces go
// through the template reader too.
TEST(Template, AnotherWritersBookServesAsTemplate) {
    const std::string& source = producedBook(Producer::Xlwt);
    if (source.empty()) GTEST_SKIP() << "xlwt is missing";
    TempDir dir;
    const std::string out = dir.path("out.xls");
    const int h = XM_CreateT(out.c_str(), source.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_WriteDouble(h, 0, 20, 30, 123.25), 0);
    EXPECT_EQ(XM_WriteStr(h, 0, 21, 30, "added"), 0);
    ASSERT_EQ(XM_Close(h), 0);

    const auto before = readWithXlrd(source);
    const auto after = readWithXlrd(out);
    ASSERT_EQ(after["sheets"].size(), before["sheets"].size());
    const std::string dump = after.dump();
    EXPECT_NE(dump.find("123.25"), std::string::npos);
    EXPECT_NE(dump.find("added"), std::string::npos);
    // Every text of the template reads back the same.
    const std::string original = before["sheets"][0].dump();
    for (const char* text : {"Name", "\xe6\x95\xb0\xe9\x87\x8f", "xxxxxxxxxx"}) {
        // Checking the source first makes sure the text is really there to be lost; otherwise a
        // failure below could be blamed on the copy.
        EXPECT_NE(original.find(text), std::string::npos) << text;
        EXPECT_NE(after["sheets"][0].dump().find(text), std::string::npos) << text;
    }
}

TEST(Template, EncryptedTemplatesAreRefusedAndLeaveNoCopy) {
    TempDir dir;
    BiffBuilder b(true);
    // 0x002F is FILEPASS, the record that marks an encrypted workbook stream. Its presence has to
    // be enough for a refusal, as the body here is only filler.
    b.global(0x002F, Bytes(54, 0x11));
    b.boundSheet("S");
    const std::string tpl = dir.path("locked.xls");
    ASSERT_TRUE(writeCompound(tpl, "Workbook", b.build()));
    const std::string out = dir.path("out.xls");
    EXPECT_EQ(XM_CreateT(out.c_str(), tpl.c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(XM_Open(tpl.c_str(), nullptr), -1);
    // The output file is not the only thing that could stay behind: no file whose name starts with
    // $$$XLS may be left in the folder either.
    for (const auto& e : std::filesystem::directory_iterator(dir.dir()))
        EXPECT_FALSE(e.path().filename().string().starts_with("$$$XLS")) << e.path();
}

TEST(Template, UserXfsOfTheTemplateFillTheAttributeTable) {
    TempDir dir;
    const std::string base = dir.path("looks.xls");
    int h = XM_Create97(base.c_str(), 1);
    ASSERT_GE(h, 0);
    short attr[25];
    XM_InitAttr(attr);
    attr[2] = 2;   // centred
    attr[14] = 1;  // solid fill
    attr[15] = 10;
    // 21 is the first number after the built-in XFs. When the book is loaded as a template, this
    // XF becomes entry 0 of the descriptions.
    const int xf = XM_GetAttrNo2(h, attr);
    ASSERT_EQ(xf, 21);
    EXPECT_EQ(XM_WriteStr2(h, 0, 0, 0, "look", xf), 0);
    ASSERT_EQ(XM_Close(h), 0);

    h = XM_CreateT(dir.path("out.xls").c_str(), base.c_str());
    ASSERT_GE(h, 0);
    xls::Book* book = BookTable::instance().find(h);
    ASSERT_EQ(book->xfDescriptions.size(), 1u);
    EXPECT_EQ(book->xfDescriptions[0].horzAlign, 2);
    EXPECT_EQ(book->xfDescriptions[0].pattern, 1);
    EXPECT_EQ(XM_Cancel(h), 0);
}

// Checks the positions stored in the EXTSST record against the bytes of the finished stream, with
// strings from the template and new ones in the same table.
TEST(Template, StringIndexBucketsPointAtTheirStrings) {
    TempDir dir;
    const std::string base = dir.path("many.xls");
    int h = XM_Create97(base.c_str(), 1);
    ASSERT_GE(h, 0);
    std::vector<std::string> texts;
    // Text 3 is longer than the 8224 bytes one record can hold, so the string table runs on into a
    // CONTINUE record, and the positions of later strings must allow for the extra header.
    for (int i = 0; i < 30; ++i) texts.push_back(i == 3 ? std::string(9000, 'L') : "s" + std::to_string(i));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(XM_WriteStr(h, 0, 0, i, texts[static_cast<size_t>(i)].c_str()), 0);
    ASSERT_EQ(XM_Close(h), 0);
    const std::string out = dir.path("out.xls");
    h = XM_CreateT(out.c_str(), base.c_str());
    ASSERT_GE(h, 0);
    // The new texts are all different and are appended in the order of writing, so the position in
    // texts is also the string's index in the table, 0 to 39.
    for (int i = 30; i < 40; ++i) {
        texts.push_back("t" + std::to_string(i));
        EXPECT_EQ(XM_WriteStr(h, 0, 1, i, texts.back().c_str()), 0);
    }
    ASSERT_EQ(XM_Close(h), 0);

    const Bytes stream = readWorkbookStream(out);
    Bytes extSst;
    // Walks the records: a 4-byte header of opcode and length, then the body. The bodies are
    // skipped by their length, so only real record starts are compared with 0x00FF.
    for (size_t at = 0; at + 4 <= stream.size();) {
        const uint16_t op = xls::getU16(&stream[at]), len = xls::getU16(&stream[at + 2]);
        if (op == 0x00FF) extSst.assign(stream.begin() + static_cast<long>(at + 4), stream.begin() + static_cast<long>(at + 4 + len));
        at += 4u + len;
    }
    // There must be room for the two-byte bucket size and five entries of 8 bytes: 40 strings at 8
    // to a bucket.
    ASSERT_GE(extSst.size(), 2u + 8 * 5);
    const uint16_t perBucket = xls::getU16(extSst.data());
    // Entry k describes string k * perBucket. With 8 to a bucket these are strings 0, 8, 16, 24
    // and 32, the last of them one of the added texts.
    for (size_t k = 0; k * perBucket < texts.size(); ++k) {
        const uint32_t pos = xls::getU32(extSst.data() + 2 + 8 * k);
        ASSERT_LT(pos + 3, stream.size());
        const std::string& want = texts[k * perBucket];
        // A string starts with a two-byte character count and a flag byte, so its characters begin
        // at pos + 3.
        const uint16_t count = xls::getU16(&stream[pos]);
        EXPECT_EQ(count, want.size()) << "bucket " << k;
        // Long strings are compared by count only, since a record header may lie in the middle of
        // their characters.
        if (want.size() < 100 && pos + 3 + want.size() <= stream.size()) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&stream[pos + 3]), want.size()), want) << "bucket " << k;
        }
    }
}

namespace {

// The current-book forms make their book the one the XL_ functions act on.
TEST(TemplateCurrentBook, XlFormsSelectTheNewBook) {
    testing_support::TempDir tmp;
    // The template holds 7 in row 0 and the new book gets 8 in row 1, so the value read at the end
    // can only come from the write to the new book.
    std::string source = tmp.path("source.xls"), made = tmp.path("made.xls");
    int h = XM_Create97(source.c_str(), 1);
    ASSERT_EQ(XM_WriteInt(h, 0, 0, 0, 7), 0);
    ASSERT_EQ(XM_Close(h), 0);

    // Success is 0 here, not a handle. The calls that follow name no book and act on the one just
    // made.
    ASSERT_EQ(XL_CreateT(made.c_str(), source.c_str()), 0);
    EXPECT_EQ(XL_WriteInt(1, 0, 8), 0);
    EXPECT_EQ(XL_Close(), 0);

    ASSERT_EQ(XL_ReadOpen(made.c_str()), 0);
    int kind = -1;
    double value = 0;
    char text[16];
    // The reading goes through the handle form, with book 0, sheet 0, row 1 and column 0.
    EXPECT_EQ(XM_Read(0, 0, 1, 0, &kind, &value, text, sizeof text), 0);
    EXPECT_EQ(value, 8.0);
    EXPECT_EQ(XL_ReadClose(), 0);
}

}  // namespace
