// The records of column formats, panes, selections, fonts, formats, sheet
// entries and code names in both directions, from bytes that xlwt, LibreOffice
// and gnumeric wrote; and xlsdump's listing of every record of a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "BothWays.h"
#include "ReaderSupport.h"
#include "RecordReports.h"
#include "StreamRecords.h"
#include "TestSupport.h"
#include "core/records/BookRecords.h"
#include "core/records/Opcodes.h"
#include "core/records/SheetRecords.h"
#include "core/records/XfDecoder.h"
#include "core/records/XfRecord.h"
#include "xlsqrb2.h"

using namespace xls;
using namespace xls::records;
using namespace testing_support;

namespace {

StoredText narrow(const std::string& s, uint8_t options = 0) {
    StoredText t;
    t.text.charCount = static_cast<uint32_t>(s.size());
    t.text.bytes.assign(s.begin(), s.end());
    t.options = options;
    return t;
}

StoredText wide(std::u16string s) {
    StoredText t;
    t.text.charCount = static_cast<uint32_t>(s.size());
    t.text.wide = true;
    t.options = 1;
    for (char16_t u : s) {
        t.text.bytes.push_back(static_cast<uint8_t>(u));
        t.text.bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return t;
}

ColInfo colInfo(uint16_t first, uint16_t last, uint16_t width, uint16_t xf, uint16_t options, uint8_t length = 12) {
    ColInfo c;
    c.firstCol = first;
    c.lastCol = last;
    c.width = width;
    c.xf = xf;
    c.options = options;
    c.length = length;
    return c;
}

TEST(RecordCodecs, ColInfo) {
    checkBothWays<ColInfo>(
        {
            {"xlwt", true, "02 00 02 00 88 13 0f 00 00 00 00 00", colInfo(2, 2, 5000, 15, 0)},
            {"xlwt, hidden", true, "03 00 03 00 92 0b 0f 00 01 00 00 00", colInfo(3, 3, 2962, 15, 1)},
            {"LibreOffice, to column 256", true, "04 00 00 01 89 0b 0f 00 00 00 00 00", colInfo(4, 256, 2953, 15, 0)},
            {"gnumeric", true, "03 00 ff 00 91 0b 15 00 00 00 00 00", colInfo(3, 255, 2961, 21, 0)},
            {"without the reserved word", false, "00 00 03 00 00 09 0f 00 00 00", colInfo(0, 3, 2304, 15, 0, 10)},
        },
        [](const Bytes& b, bool) { return decodeColInfo(b.data(), b.size()); },
        [](const ColInfo& c, bool) { return encodeColInfo(c); });
    EXPECT_TRUE(colInfo(3, 3, 0, 15, 1).hidden());
    EXPECT_TRUE(colInfo(4, 256, 0, 15, 0).covers(255));
    EXPECT_FALSE(colInfo(4, 256, 0, 15, 0).covers(3));
}

TEST(RecordCodecs, PaneAndGcw) {
    checkBothWays<Pane>(
        {
            {"xlwt, frozen at B3", true, "01 00 02 00 02 00 01 00 00 00", Pane{1, 2, 2, 1, 0, 0}},
            {"xlwt, frozen rows", true, "00 00 03 00 03 00 00 00 02 00", Pane{0, 3, 3, 0, 2, 0}},
        },
        [](const Bytes& b, bool) { return decodePane(b.data(), b.size()); },
        [](const Pane& p, bool) { return encodePane(p); });
    // A pane cut short reads as zero-filled.
    const Bytes cut = hexBytes("01 00 02 00");
    EXPECT_EQ(*decodePane(cut.data(), cut.size()), (Pane{1, 2, 0, 0, 0, 0}));
    EXPECT_FALSE(Pane{}.split());

    Gcw some;
    some.standard[0] = some.standard[9] = some.standard[255] = true;
    checkBothWays<Gcw>(
        {
            {"none standard", false, "20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", Gcw{}},
            {"columns 0, 9, 255", true, "20 00 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80", some},
        },
        [](const Bytes& b, bool) { return decodeGcw(b.data(), b.size()); },
        [](const Gcw& g, bool) { return encodeGcw(g); });
}

TEST(RecordCodecs, Selection) {
    Selection a1;  // what a new book writes: one range, A1, counted once
    Selection upperRight{1, 0, 1, 0, {{0, 0, 1, 1}}};
    Selection lowerLeft{2, 2, 0, 0, {{2, 2, 0, 0}}};
    checkBothWays<Selection>(
        {
            {"gnumeric and LibreOffice", true, "03 00 00 00 00 00 00 01 00 00 00 00 00 00 00", a1},
            {"xlwt, upper right pane", true, "01 00 00 01 00 00 00 01 00 00 00 00 00 01 01", upperRight},
            {"xlwt, lower left pane", true, "02 02 00 00 00 00 00 01 00 02 00 02 00 00 00", lowerLeft},
        },
        [](const Bytes& b, bool) { return decodeSelection(b.data(), b.size()); },
        [](const Selection& s, bool) { return encodeSelection(s); });
    // A count the record cannot hold is reported; the ranges present are taken.
    RecordReports reports;
    const Bytes overstated = hexBytes("03 00 00 00 00 00 00 00 01 00 00 00 00 00 00");
    auto s = decodeSelection(overstated.data(), overstated.size());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ranges.size(), 1u);
    EXPECT_EQ(reports.got, std::vector<std::string>{"SELECTION record: 6 * count <= length - 9 does not hold"});
}

FontHead fontHead(uint16_t colour, uint8_t family, uint8_t charset) {
    FontHead h;
    h.height = 200;
    h.colour = colour;
    h.family = family;
    h.charset = charset;
    return h;
}

TEST(RecordCodecs, FontAndFormat) {
    checkBothWays<Font>(
        {
            {"gnumeric", true, "c8 00 00 00 ff 7f 90 01 00 00 00 00 00 00 05 00 41 72 69 61 6c",
             {fontHead(0x7FFF, 0, 0), narrow("Arial"), {}}},
            {"LibreOffice, in UTF-16", true, "c8 00 00 00 ff 7f 90 01 00 00 00 00 01 00 05 01 41 00 72 00 69 00 61 00 6c 00",
             {fontHead(0x7FFF, 0, 1), wide(u"Arial"), {}}},
            {"LibreOffice BIFF5", false, "c8 00 00 00 08 00 90 01 00 00 00 00 00 00 04 53 61 6e 73",
             {fontHead(8, 0, 0), narrow("Sans"), {}}},
            {"padding after the name kept", false, "c8 00 00 00 08 00 90 01 00 00 00 00 00 00 04 53 61 6e 73 00 00",
             {fontHead(8, 0, 0), narrow("Sans"), {0, 0}}},
        },
        [](const Bytes& b, bool biff8) { return decodeFont(b.data(), b.size(), biff8); },
        [](const Font& f, bool biff8) { return encodeFont(f, biff8); });
    checkBothWays<Format>(
        {
            {"LibreOffice", true, "a4 00 07 00 00 47 65 6e 65 72 61 6c", {164, narrow("General"), {}}},
            {"gnumeric", true, "05 00 11 00 00 24 23 2c 23 23 30 5f 29 3b 28 24 23 2c 23 23 30 29",
             {5, narrow("$#,##0_);($#,##0)"), {}}},
            {"LibreOffice BIFF5", false, "05 00 11 24 23 2c 23 23 30 5f 29 3b 28 24 23 2c 23 23 30 29",
             {5, narrow("$#,##0_);($#,##0)"), {}}},
        },
        [](const Bytes& b, bool biff8) { return decodeFormat(b.data(), b.size(), biff8); },
        [](const Format& f, bool biff8) { return encodeFormat(f, biff8); });
}

TEST(RecordCodecs, BoundSheetAndCodeName) {
    checkBothWays<BoundSheet>(
        {
            {"xlwt", true, "43 05 00 00 00 00 07 00 4e 75 6d 62 65 72 73", {0x0543, 0, 0, narrow("Numbers")}},
            {"LibreOffice, Latin-1", true, "d5 4a 00 00 00 00 09 00 dc 62 65 72 73 69 63 68 74",
             {0x4AD5, 0, 0, narrow("\xDC" "bersicht")}},
            {"gnumeric, UTF-16", true, "d5 54 00 00 00 00 04 01 2d 4e 87 65 3d d8 00 de",
             {0x54D5, 0, 0, wide(u"\u4E2D\u6587\U0001F600")}},
            {"LibreOffice BIFF5, hidden", false, "8e 05 00 00 01 00 09 47 72 f6 df 65 2e 63 73 76",
             {0x058E, 1, 0, narrow("Gr\xF6\xDF" "e.csv")}},
        },
        [](const Bytes& b, bool biff8) { return decodeBoundSheet(b.data(), b.size(), biff8); },
        [](const BoundSheet& s, bool biff8) { return encodeBoundSheet(s, biff8); });
    checkBothWays<CodeName>(
        {
            {"compressed", true, "06 00 00 53 68 65 65 74 31", {narrow("Sheet1")}},
            {"UTF-16", true, "02 00 01 68 30 8a 30", {wide(u"\u3068\u308A")}},
            {"BIFF5", false, "06 00 53 68 65 65 74 31", {narrow("Sheet1")}},
        },
        [](const Bytes& b, bool biff8) { return decodeCodeName(b.data(), b.size(), biff8); },
        [](const CodeName& c, bool biff8) { return encodeCodeName(c, biff8); });
}

TEST(RecordCodecs, ShortRecordsAreReported) {
    struct Short {
        const char* what;
        const char* bytes;
        bool (*decode)(const Bytes&);
        const char* report;
    };
    const Short cases[] = {
        {"COLINFO", "00 00 03 00 00 09 0f 00 00", [](const Bytes& b) { return decodeColInfo(b.data(), b.size()).has_value(); },
         "COLINFO record: length >= 10 does not hold"},
        {"SELECTION", "03 00 00 00 00 00 00 01", [](const Bytes& b) { return decodeSelection(b.data(), b.size()).has_value(); },
         "SELECTION record: length >= 9 does not hold"},
        {"FONT name", "c8 00 00 00 ff 7f 90 01 00 00 00 00 00 00 05 00 41 72",
         [](const Bytes& b) { return decodeFont(b.data(), b.size(), true).has_value(); }, "FONT record: name fits the record does not hold"},
        {"FORMAT", "a4", [](const Bytes& b) { return decodeFormat(b.data(), b.size(), true).has_value(); },
         "FORMAT record: length >= 2 does not hold"},
        {"BOUNDSHEET name", "43 05 00 00 00 00 07 00 4e 75",
         [](const Bytes& b) { return decodeBoundSheet(b.data(), b.size(), true).has_value(); },
         "BOUNDSHEET record: name fits the record does not hold"},
        {"CODENAME", "06 00 00 53", [](const Bytes& b) { return decodeCodeName(b.data(), b.size(), true).has_value(); },
         "CODENAME record: name fits the record does not hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordReports reports;
        EXPECT_FALSE(c.decode(hexBytes(c.bytes)));
        EXPECT_EQ(reports.got, std::vector<std::string>{c.report});
    }
}

// An XF that xlwt wrote read into a look: bold font, format "0.00", centred
// and wrapped, thin left and medium bottom border, solid red fill.
TEST(RecordCodecs, XfOfXlwt) {
    const Bytes bytes = hexBytes("07 00 02 00 01 00 0a 00 00 f8 01 20 40 00 00 20 00 04 8a 20");
    CellAttr attr = initialAttr();
    decodeXf(bytes.data(), bytes.size(), true, attr);
    CellAttr expected = initialAttr();
    int16_t* f = expected.fields();
    // font .. rotation; orientation and protection are not BIFF8 XF fields here.
    const int16_t values[] = {7, 2, 2, 1, 0, -1, 0, 2, 1, 0, 0, 64, 64, 0, 1, 65, 10, 0, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(values), std::end(values), f);
    EXPECT_EQ(attr, expected);
}

// Every field of an XF record: xlwt's look above field by field, and the
// default cell XF a BIFF5 book of ours writes.
TEST(RecordCodecs, XfFields) {
    XfFields xlwt;
    xlwt.font = 7;
    xlwt.format = 2;
    xlwt.locked = true;
    xlwt.horzAlign = 2;
    xlwt.wrap = true;
    xlwt.used = 0x3E;
    xlwt.leftStyle = 1;
    xlwt.bottomStyle = 2;
    xlwt.leftColour = 64;
    xlwt.bottomColour = 64;
    xlwt.pattern = 1;
    xlwt.patternColour = 10;
    xlwt.backColour = 65;
    XfFields cell5;
    cell5.locked = true;
    cell5.vertAlign = 2;
    cell5.patternColour = 64;
    cell5.backColour = 65;
    checkBothWays<XfFields>(
        {
            {"xlwt", true, "07 00 02 00 01 00 0a 00 00 f8 01 20 40 00 00 20 00 04 8a 20", xlwt},
            {"BIFF5 default cell XF", false, "00 00 00 00 01 00 20 00 c0 20 00 00 00 00 00 00", cell5},
        },
        [](const Bytes& b, bool biff8) { return decodeXfFields(b.data(), b.size(), biff8); },
        [](const XfFields& x, bool biff8) { return encodeXfFields(x, biff8); });
}

// Every XF that gnumeric, LibreOffice and a BIFF5 program wrote comes back
// byte for byte through its fields; a short one is reported.
TEST(RecordCodecs, XfFieldsOfOtherProgramsBooks) {
    const std::string dir = XLS_TEST_FIXTURE_DIR;
    const struct {
        std::string path;
        const char* stream;
        bool biff8;
    } books[] = {{dir + "/languages/gnumeric.xls", "Workbook", true},
                 {dir + "/languages/libreoffice.xls", "Workbook", true},
                 {dir + "/foreign/cp1252-biff5.xls", "Book", false}};
    for (const auto& book : books) {
        SCOPED_TRACE(book.path);
        int count = 0;
        for (const auto& r : streamRecords(book.path, book.stream)) {
            if (r.opcode != op::XF) continue;
            ++count;
            const auto fields = decodeXfFields(r.data.data(), r.data.size(), book.biff8);
            ASSERT_TRUE(fields);
            EXPECT_EQ(encodeXfFields(*fields, book.biff8), r.data);
        }
        EXPECT_GE(count, 21);
    }
    RecordReports reports;
    const Bytes shortXf = hexBytes("00 00 00 00 01 00 20 00 c0 20 00 00 00 00 00");
    EXPECT_FALSE(decodeXfFields(shortXf.data(), shortXf.size(), false));
    EXPECT_FALSE(decodeXfFields(shortXf.data(), shortXf.size() + 1, true));
    EXPECT_EQ(reports.got, (std::vector<std::string>{"XF record: length >= 16 (BIFF5) does not hold",
                                                     "XF record: length >= 20 (BIFF8) does not hold"}));
}

// A BIFF5 template in code page 1252 keeps its sheet's name as stored: the
// name keeps its letters and still matches the EXTERNSHEET records that name
// the sheet (gnumeric made a second sheet of the unmatched name).
TEST(RecordCodecs, Biff5TemplateKeepsItsSheetName) {
    TempDir tmp;
    const std::string tpl = std::string(XLS_TEST_FIXTURE_DIR) + "/foreign/cp1252-biff5.xls";
    auto names = [](const std::string& path) {
        std::vector<Bytes> out;
        for (const auto& r : streamRecords(path, "Book"))
            if (r.opcode == op::BOUNDSHEET)
                if (auto b = decodeBoundSheet(r.data.data(), r.data.size(), false)) out.push_back(b->name.text.bytes);
        return out;
    };
    const std::string kept = tmp.path("kept.xls"), renamed = tmp.path("renamed.xls");
    int h = XM_CreateT(kept.c_str(), tpl.c_str());
    ASSERT_GE(h, 0);
    ASSERT_EQ(XM_SetGridMode(h, 0, 0), 0);
    ASSERT_EQ(XM_Close(h), 0);
    EXPECT_EQ(names(kept), names(tpl));
    EXPECT_EQ(names(kept), std::vector<Bytes>{hexBytes("47 72 f6 df 65 2e 63 73 76")});  // "Größe.csv"
    h = XM_CreateT(renamed.c_str(), tpl.c_str());
    ASSERT_GE(h, 0);
    ASSERT_EQ(XM_SheetName(h, 0, "Sizes"), 0);
    ASSERT_EQ(XM_Close(h), 0);
    EXPECT_EQ(names(renamed), std::vector<Bytes>{hexBytes("53 69 7a 65 73")});
}

// ---- xlsdump --records ----

TEST(RecordCodecs, XlsDumpListsEveryRecord) {
    TempDir tmp;
    const std::string path = tmp.path("records.xls");
    int h = XM_Create97(path.c_str(), 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(XM_SetColWidth(h, 0, 1, 2, 20), 0);
    ASSERT_EQ(XM_WriteInt(h, 0, 1, 1, 7), 0);
    ASSERT_EQ(XM_Close(h), 0);
    RunResult r = run({XLS_DUMP_PATH, "--records", path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* line : {
             " BOF length=16 version=0x0600 kind=0x0005\n",
             " BOUNDSHEET length=14 position=",
             " visibility=0 kind=0 name=\"Sheet1\"\n",
             " COLINFO length=12 firstCol=1 lastCol=2 width=",
             " DIMENSIONS length=14 firstRow=1 lastRowPlus1=2 firstCol=1 lastColPlus1=2\n",
             " SELECTION length=15 pane=3 activeRow=0 activeCol=0 activeRange=0 count=1 range=0:0,0:0\n",
             " EOF length=0\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    // A record that fails its check is listed with the condition that failed.
    const std::string broken = tmp.path("broken.xls");
    ASSERT_TRUE(writeCompound(broken, "Workbook",
                      hexBytes("09 08 10 00 00 06 05 00 00 00 00 00 00 00 00 00 00 00 00 00"
                               " 7d 00 04 00 01 00 02 00"
                               " 0a 00 00 00")));
    r = run({XLS_DUMP_PATH, "-r", broken});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("00000014 COLINFO length=4 data=01 00 02 00\n  ! COLINFO record: length >= 10 does not hold\n"),
              std::string::npos)
        << r.out;

    r = run({XLS_DUMP_PATH, "--records", tmp.path("missing.xls")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.xls"), std::string::npos);
}

}  // namespace
