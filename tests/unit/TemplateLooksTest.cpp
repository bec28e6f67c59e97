// FONT, FORMAT and XF records of a template: kept through their fields, and
// damaged ones reported and written in a form readers take, in their places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderSupport.h"
#include "RecordReports.h"
#include "StreamRecords.h"
#include "TestSupport.h"
#include "core/records/Opcodes.h"
#include "core/records/XfRecord.h"
#include "xlsqrb2.h"

using namespace testing_support;
using xls::Bytes;
using xls::hexBytes;
namespace op = xls::op;

namespace {

// The FONT, FORMAT and XF bodies of a stream's globals, in order.
std::vector<StreamRecord> looks(const std::vector<StreamRecord>& records) {
    std::vector<StreamRecord> out;
    for (const StreamRecord& r : records) {
        if (r.opcode == op::EOF_) break;
        if (r.opcode == op::FONT || r.opcode == op::FORMAT || r.opcode == op::XF) out.push_back(r);
    }
    return out;
}

}  // namespace

TEST(TemplateLooks, DamagedRecordsAreReportedAndWrittenWhole) {
    const Bytes arial = hexBytes("c8 00 00 00 ff 7f 90 01 00 00 00 00 00 00 05 00 41 72 69 61 6c");
    const Bytes builtIn = xls::records::encodeXfFields(xls::records::builtInXf(0, true, false), true);
    struct Case {
        const char* what;
        uint16_t opcode;
        Bytes stored;   // as the template holds it
        Bytes written;  // as the new book holds it
    };
    const std::vector<Case> cases = {
        {"font", op::FONT, arial, arial},
        {"font with bytes after its name", op::FONT, hexBytes("c8 00 00 00 ff 7f 90 01 00 00 00 00 00 00 01 00 41 00 00"),
         hexBytes("c8 00 00 00 ff 7f 90 01 00 00 00 00 00 00 01 00 41 00 00")},
        {"font cut inside its head", op::FONT, hexBytes("c8 00 00 00 ff 7f 90 01 00 00"),
         hexBytes("c8 00 00 00 ff 7f 90 01 00 00 00 00 00 00 00 00")},
        {"font whose name is cut", op::FONT, hexBytes("c8 00 00 00 ff 7f 90 01 00 00 00 00 00 00 05 00 41 72"),
         hexBytes("c8 00 00 00 ff 7f 90 01 00 00 00 00 00 00 00 00")},
        {"format", op::FORMAT, hexBytes("b0 00 03 00 00 30 2e 30"), hexBytes("b0 00 03 00 00 30 2e 30")},
        {"format whose code is cut", op::FORMAT, hexBytes("b1 00 0a 00 00 30 2e"), hexBytes("b1 00 00 00 00")},
        {"built-in XF", op::XF, builtIn, builtIn},
        {"XF with bytes after its fields", op::XF, hexBytes("00 00 b0 00 01 00 20 00 00 f8 00 00 00 00 00 00 00 00 c0 20 7e"),
         hexBytes("00 00 b0 00 01 00 20 00 00 f8 00 00 00 00 00 00 00 00 c0 20 7e")},
        {"XF cut short", op::XF, hexBytes("00 00 b0 00 01 00 20 00 00 f8"),
         hexBytes("00 00 b0 00 01 00 20 00 00 f8 00 00 00 00 00 00 00 00 00 00")},
    };
    BiffBuilder b(true);
    for (const Case& c : cases) b.global(c.opcode, c.stored);
    b.global(op::FORMAT, hexBytes("b2"));  // too short for its index: dropped
    for (int i = 0; i < 21; ++i) b.global(op::XF, builtIn);  // the 21 a book has before its own
    b.boundSheet("S");
    b.record(0, 0x0203, numberCell(0, 0, 23, 1.5));
    TempDir dir;
    const std::string tpl = dir.path("damaged.xls");
    ASSERT_TRUE(writeCompound(tpl, "Workbook", b.build()));

    const std::string out = dir.path("out.xls");
    std::vector<std::string> reported;
    {
        RecordReports reports;
        const int h = XM_CreateT(out.c_str(), tpl.c_str());
        ASSERT_GE(h, 0);
        ASSERT_EQ(XM_Close(h), 0);
        reported = reports.got;
    }
    for (const char* message : {"FONT record: length >= 14 does not hold", "FONT record: name fits the record does not hold",
                                "FORMAT record: code fits the record does not hold",
                                "FORMAT record: length >= 2 does not hold",
                                "XF record: length >= 20 (BIFF8) does not hold"})
        EXPECT_NE(std::find(reported.begin(), reported.end(), message), reported.end()) << message;

    // Each record in its place: the XF numbers of cells and the font and
    // format numbers of XFs keep pointing where they did.
    const auto written = looks(streamRecords(out, "Workbook"));
    ASSERT_EQ(written.size(), cases.size() + 21);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(written[i].opcode, cases[i].opcode);
        EXPECT_EQ(written[i].data, cases[i].written);
    }

    // Other programs read the new book.
    const auto read = readWithXlrd(out);
    ASSERT_EQ(read["sheets"].size(), 1u);
    EXPECT_NE(read["sheets"][0].dump().find("1.5"), std::string::npos) << read.dump();
}
