// The sheet-settings records in both directions, from bytes other programs
// wrote, and the settings functions giving the same records on books made
// from templates as on new books.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BothWays.h"
#include "RecordReports.h"
#include "StreamRecords.h"
#include "TestSupport.h"
#include "core/api/BookTable.h"
#include "core/records/Opcodes.h"
#include "core/records/SheetRecords.h"
#include "xlsqrb2.h"

using namespace xls;
using namespace xls::records;
using namespace testing_support;

namespace {

// Builds an expected record. The view flags come out of the options word through setOptions(), so
// a table row states the same 16 bits as its bytes do.
Window2 window(uint16_t options, uint16_t top, uint16_t left, uint32_t colour, uint16_t zoomBreak, uint16_t zoom) {
    Window2 w;
    w.setOptions(options);
    w.topRow = top;
    w.leftCol = left;
    w.gridColour = colour;
    w.zoomPageBreak = zoomBreak;
    w.zoomNormal = zoom;
    return w;
}

TEST(SheetRecords, Window2BothWays) {
    // The fields lie in the order options, top row, left column, 4-byte colour. BIFF8 adds the two
    // zooms and four more bytes, so its records have 18 bytes and those of BIFF5 only 10. In the
    // second row 3c 00 and 64 00 are the zooms 60 and 100.
    checkBothWays<Window2>(
        {
            {"xlwt", true, "b6 02 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00", window(0x02B6, 0, 0, 0x40, 0, 0)},
            {"LibreOffice", true, "b6 06 00 00 00 00 40 00 00 00 3c 00 64 00 00 00 00 00",
             window(0x06B6, 0, 0, 0x40, 60, 100)},
            {"LibreOffice BIFF5", false, "b6 06 00 00 00 00 40 00 00 00", window(0x06B6, 0, 0, 0x40, 0, 0)},
            {"scrolled, no grid, frozen", true, "b9 f1 10 00 03 00 40 00 00 00 00 00 00 00 00 00 00 00",
             window(0xF1B9, 16, 3, 0x40, 0, 0)},
        },
        [](const Bytes& b, bool biff8) { return decodeWindow2(b.data(), b.size(), biff8); },
        [](const Window2& w, bool biff8) { return encodeWindow2(w, biff8); });
    // Checks the single flags, which a round trip cannot do: two flags swapped in both directions
    // would still give back the same word.
    const Window2 w = window(0x06B6, 0, 0, 0x40, 0, 0);
    EXPECT_TRUE(w.showGrid && w.selected && w.active && w.showOutline && w.showZeros && w.showHeaders);
    EXPECT_FALSE(w.showFormulas || w.frozen || w.rightToLeft || w.pageBreakPreview);
}

TEST(SheetRecords, SetupBothWays) {
    struct Case {
        const char* source;
        const char* bytes;
        // The namespace is needed inside a test body: testing::Test has a member function named
        // Setup, which hides the type's plain name.
        records::Setup fields;
    };
    // A row's fields follow the record: paper, scale, first page, fit width, fit height, options,
    // two resolutions, header and footer margin as 8-byte doubles, copies. That makes 34 bytes.
    // The last row pins the defaults of Setup{}, among them paper 9, scale 100 and margins of 0.5.
    const Case cases[] = {
        {"xlwt", "09 00 64 00 01 00 01 00 01 00 83 00 2c 01 2c 01 9a 99 99 99 99 99 b9 3f 9a 99 99 99 99 99 b9 3f 01 00",
         {9, 100, 1, 1, 1, 0x83, 300, 300, 0.1, 0.1, 1}},
        {"LibreOffice", "01 00 64 00 01 00 01 00 01 00 82 00 2c 01 2c 01 33 33 33 33 33 33 e9 3f 33 33 33 33 33 33 e9 3f 01 00",
         {1, 100, 1, 1, 1, 0x82, 300, 300, 0.7875, 0.7875, 1}},
        {"LibreOffice BIFF5", "09 00 64 00 ff ff 00 00 00 00 22 00 58 02 58 02 00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 f0 3f 00 00",
         {9, 100, 0xFFFF, 0, 0, 0x22, 600, 600, 1.0, 1.0, 0}},
        {"new book", "09 00 64 00 01 00 01 00 01 00 02 00 00 00 00 00 00 00 00 00 00 00 e0 3f 00 00 00 00 00 00 e0 3f 01 00",
         records::Setup{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Bytes bytes = hexBytes(c.bytes);
        auto decoded = decodeSetup(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->paper, c.fields.paper);
        EXPECT_EQ(decoded->options, c.fields.options);
        EXPECT_EQ(decoded->copies, c.fields.copies);
        EXPECT_EQ(encodeSetup(*decoded), bytes);
        // Encoding the hand-written fields as well covers those not compared one by one above. Two
        // fields swapped in both decoder and encoder would pass the round trip but fail here.
        EXPECT_EQ(encodeSetup(c.fields), bytes);
    }
}

TEST(SheetRecords, DimensionsBothWays) {
    // BIFF8 stores the two row numbers in 4 bytes each, BIFF5 in 2, hence 14 bytes against 10. The
    // last row needs the wider form: 00 00 01 00 is 65536, which 16 bits cannot hold.
    checkBothWays<Dimensions>(
        {
            {"xlwt", true, "00 00 00 00 0a 00 00 00 00 00 03 00 00 00", {0, 10, 0, 3}},
            {"LibreOffice", true, "00 00 00 00 02 00 00 00 00 00 05 00 00 00", {0, 2, 0, 5}},
            {"LibreOffice BIFF5", false, "00 00 01 00 00 00 04 00 00 00", {0, 1, 0, 4}},
            {"rows past 65535", true, "05 00 00 00 00 00 01 00 02 00 ff 00 00 00", {5, 65536, 2, 255}},
        },
        [](const Bytes& b, bool biff8) { return decodeDimensions(b.data(), b.size(), biff8); },
        [](const Dimensions& d, bool biff8) { return encodeDimensions(d, biff8); });
    RecordReports reports;
    // Ten bytes are a complete BIFF5 record, so only the BIFF8 flag makes this one too short.
    EXPECT_FALSE(decodeDimensions(hexBytes("00 00 00 00 0a 00 00 00 00 00").data(), 10, true));
    EXPECT_EQ(reports.got, std::vector<std::string>{"DIMENSIONS record: length >= 12 does not hold"});
}

TEST(SheetRecords, ShortRecordsAreReportedNotRead) {
    RecordReports reports;
    const Bytes five(5, 0);
    EXPECT_FALSE(decodeWindow2(five.data(), five.size(), false));
    // The length passed is 9 while the buffer has 5 bytes. The decoder has to refuse on the length
    // alone, before it touches the data.
    EXPECT_FALSE(decodeWindow2(five.data(), 9, true));
    EXPECT_FALSE(decodeSetup(five.data(), five.size()));
    ASSERT_EQ(reports.got.size(), 3u);
    EXPECT_EQ(reports.got[0], "WINDOW2 record: length >= 6 does not hold");
    EXPECT_EQ(reports.got[2], "SETUP record: length >= 12 does not hold");
    // A SETUP cut after its options reads the rest as zeros.
    const Bytes twelve = hexBytes("08 00 4b 00 01 00 01 00 01 00 02 00");
    // Twelve bytes reach exactly to the end of the options: 4b 00 is the scale 75. The missing
    // copies become 0, not the 1 of a new Setup.
    auto cut = decodeSetup(twelve.data(), twelve.size());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->scale, 75);
    EXPECT_EQ(cut->copies, 0);
}

TEST(SheetRecords, OpcodeNames) {
    EXPECT_EQ(opcodeName(op::WINDOW2), "WINDOW2");
    EXPECT_EQ(opcodeName(op::EOF_), "EOF");
    EXPECT_EQ(opcodeName(op::TOOLBARVER), "TOOLBARVER");
    EXPECT_EQ(opcodeName(0x0809), "BOF");
    // An unknown opcode gives an empty name instead of an error.
    EXPECT_EQ(opcodeName(0x7777), "");
}

// ---- A setting gives the same records on a book from a template as on a new book ----

class SettingsOnTemplates : public ::testing::Test {
protected:
    // The book table is shared by the whole process, so a test stopped by a failed ASSERT would
    // leave its slots taken for the next one. This runs before tmp is destroyed.
    void TearDown() override {
        for (int h = 0; h < BookTable::kSlots; ++h) BookTable::instance().release(h);
    }
    TempDir tmp;
};

TEST_F(SettingsOnTemplates, GiveTheRecordsOfANewBook) {
    struct Case {
        const char* name;
        std::function<int(int)> apply;
        // The opcodes whose records the setting is answerable for; other differences between the
        // two files are not looked at.
        std::vector<uint16_t> records;
    };
    const std::vector<uint16_t> margins = {op::LEFTMARGIN, op::RIGHTMARGIN, op::TOPMARGIN, op::BOTTOMMARGIN};
    const Case cases[] = {
        {"grid hidden", [](int h) { return XM_SetGridMode(h, 0, 0); }, {op::WINDOW2}},
        {"grid hidden on the second sheet", [](int h) { return XM_SetGridMode(h, 1, 0); }, {op::WINDOW2}},
        {"grid shown", [](int h) { return XM_SetGridMode(h, 0, 1); }, {op::WINDOW2}},
        {"widths", [](int h) { return XM_SetColWidth(h, 0, 1, 4, 30); }, {op::COLINFO}},
        {"hidden column", [](int h) { return XM_SetColWidth(h, 1, 2, 2, 0); }, {op::COLINFO}},
        {"heights", [](int h) { return XM_SetRowHeight(h, 0, 3, 40); }, {op::ROW}},
        {"hidden row", [](int h) { return XM_SetRowHeight(h, 0, 5, 0); }, {op::ROW}},
        {"page mode", [](int h) { return XM_SetPageMode(h, 0, 11, 75, 0, 8, 9); }, {op::SETUP}},
        {"margins", [](int h) { return XM_SetMargin(h, 1, 5, 6, 7, 8); }, margins},
        {"sheet name", [](int h) { return XM_SheetName(h, 1, "Named"); }, {op::BOUNDSHEET}},
        {"added sheets", [](int h) { return XM_SetAddSheet(h, 2); }, {op::BOUNDSHEET, op::WINDOW2}},
        {"deleted sheet", [](int h) { return XM_SetDelSheet(h, 0, 1); }, {op::BOUNDSHEET, op::WINDOW2}},
    };
    for (int version : {95, 97}) {
        // With both grid states in the template, a grid setting once changes what is stored and
        // once repeats it.
        for (bool gridInTemplate : {true, false}) {
            // The bool prints as 0 or 1, so the four templates get separate names such as
            // tpl950.xls and tpl971.xls.
            const std::string tpl = tmp.path("tpl" + std::to_string(version) + std::to_string(gridInTemplate) + ".xls");
            int t = version == 95 ? XM_Create(tpl.c_str(), 2) : XM_Create97(tpl.c_str(), 2);
            ASSERT_GE(t, 0);
            ASSERT_EQ(XM_SetGridMode(t, 0, gridInTemplate), 0);
            ASSERT_EQ(XM_SetGridMode(t, 1, gridInTemplate), 0);
            // The template has to be closed, and thus written, before XM_CreateT can start from
            // it.
            ASSERT_EQ(XM_Close(t), 0);
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version) +
                             (gridInTemplate ? ", template shows grid" : ", template hides grid"));
                const std::string fresh = tmp.path("new.xls"), filled = tmp.path("filled.xls");
                int n = version == 95 ? XM_Create(fresh.c_str(), 2) : XM_Create97(fresh.c_str(), 2);
                ASSERT_GE(n, 0);
                // The new book gets the template's grid state first. WINDOW2 carries the grid
                // flag, so cases such as "added sheets" would otherwise differ for a reason that
                // has nothing to do with the setting.
                ASSERT_EQ(XM_SetGridMode(n, 0, gridInTemplate), 0);
                ASSERT_EQ(XM_SetGridMode(n, 1, gridInTemplate), 0);
                ASSERT_EQ(c.apply(n), 0);
                ASSERT_EQ(XM_Close(n), 0);
                int f = XM_CreateT(filled.c_str(), tpl.c_str());
                ASSERT_GE(f, 0);
                ASSERT_EQ(c.apply(f), 0);
                ASSERT_EQ(XM_Close(f), 0);
                // The records the setting owns, in stream order (a sheet's name lives in BOUNDSHEET).
                const std::string stream = version == 95 ? "Book" : "Workbook";
                // Turns each owned record into one line, its opcode name followed by the data
                // bytes in decimal, so that a mismatch can be read in the test output.
                auto ownedIn = [&](const std::string& path) {
                    std::vector<std::string> out;
                    for (const auto& r : streamRecords(path, stream))
                        for (uint16_t o : c.records)
                            if (r.opcode == o) {
                                std::string text(opcodeName(o));
                                // BOUNDSHEET begins with the 4-byte stream position of its sheet,
                                // which depends on everything written before that sheet. It is
                                // skipped, and the comparison covers the rest.
                                for (size_t i = r.opcode == op::BOUNDSHEET ? 4 : 0; i < r.data.size(); ++i)
                                    text += " " + std::to_string(r.data[i]);
                                out.push_back(text);
                            }
                    return out;
                };
                const auto expected = ownedIn(fresh);
                // Without this, a setting that wrote no record at all would pass, as two empty
                // lists are equal.
                EXPECT_FALSE(expected.empty());
                EXPECT_EQ(ownedIn(filled), expected);
            }
        }
    }
}

}  // namespace
