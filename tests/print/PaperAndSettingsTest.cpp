// The paper table, the paper a sheet prints on, and the settings record as bytes.
#include <gtest/gtest.h>

#include "common/PaperTable.h"
#include "viewer/print/PrinterSettings.h"

using namespace viewer::print;

namespace {

// Sizes are in tenths of a millimetre: code 9, A4, is 2100 by 2970. Codes 3 and 4 share one sheet
// size with the sides swapped.
TEST(PaperTable, SizesByCode) {
    struct Case {
        int code, width, length;
    };
    const Case cases[] = {
        {1, 2159, 2794}, {3, 2794, 4318}, {4, 4318, 2794}, {8, 2970, 4200},  {9, 2100, 2970},
        {11, 1480, 2100}, {13, 1820, 2570}, {26, 8636, 11176}, {35, 1760, 1250}, {39, 3778, 2794},
        {41, 2159, 3302},
    };
    for (const Case& c : cases) {
        int width = -1, length = -1;
        EXPECT_TRUE(xls::paper::paperDimensions(c.code, width, length)) << c.code;
        EXPECT_EQ(width, c.width) << c.code;
        EXPECT_EQ(length, c.length) << c.code;
    }
    for (int code : {0, -1, 42, 256}) {
        // An unknown code must leave both outputs alone; 7 and 8 are start values that would show
        // a write.
        int width = 7, length = 8;
        EXPECT_FALSE(xls::paper::paperDimensions(code, width, length));
        EXPECT_EQ(width, 7);
        EXPECT_EQ(length, 8);
    }
}

TEST(PaperTable, WorkbookCodeToPrinterCode) {
    // Code 3 becomes 4, a few codes map to themselves, and the rest, negative and unknown ones
    // included, fall back to 9.
    const std::pair<int, int> cases[] = {{1, 1},  {3, 4},  {5, 5},  {7, 7},  {8, 8},  {9, 9},  {11, 11},
                                         {12, 12}, {13, 13}, {0, 9},  {2, 9},  {4, 9},  {6, 9},  {10, 9},
                                         {14, 9},  {41, 9},  {-1, 9}, {999, 9}};
    for (auto [workbook, printer] : cases) EXPECT_EQ(xls::paper::printerPaperCode(workbook), printer) << workbook;
}

TEST(PrinterSettings, BytesInBothForms) {
    PrinterSettings s;
    s.fixedSize = PrinterSettings::kByteFixedSize;
    s.deviceName = "プリンタ1";
    s.orientation = 2;
    s.paperSize = 4;
    s.paperWidth = 2794;
    s.paperLength = 4318;
    s.paperSource = 3;
    s.copies = 2;
    s.extra = {1, 2, 3};
    struct Case {
        SettingsForm form;
        // In the wide form the fields checked below sit 32 bytes later, while the whole fixed part
        // grows by 64. The orientation, for example, moves from byte 44 to byte 76.
        size_t fixed, shift;
    };
    for (const Case& c : {Case{SettingsForm::Byte, 156, 0}, Case{SettingsForm::Wide, 220, 32}}) {
        const std::vector<uint8_t> bytes = s.toBytes(c.form);
        ASSERT_EQ(bytes.size(), c.fixed + 3);
        // The stored size is 156 in both forms, although the wide record takes 220 bytes.
        EXPECT_EQ(bytes[36 + c.shift], 156);
        EXPECT_EQ(bytes[38 + c.shift], 3);
        EXPECT_EQ(bytes[44 + c.shift], 2);
        EXPECT_EQ(bytes[46 + c.shift], 4);
        // Low byte first, and the length comes before the width: 4318 is stored as 222, 16, since
        // 16 * 256 + 222 = 4318.
        EXPECT_EQ(bytes[48 + c.shift] | bytes[49 + c.shift] << 8, 4318);
        EXPECT_EQ(bytes[50 + c.shift] | bytes[51 + c.shift] << 8, 2794);
        EXPECT_EQ(bytes[54 + c.shift], 2);
        EXPECT_EQ(bytes[56 + c.shift], 3);
        const auto back = PrinterSettings::fromBytes(bytes, c.form);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, s);
        // Too short for its fixed part or for the extra bytes it announces.
        EXPECT_FALSE(PrinterSettings::fromBytes(std::span(bytes).first(c.fixed - 1), c.form));
        // The record announces three extra bytes and only two are there.
        EXPECT_FALSE(PrinterSettings::fromBytes(std::span(bytes).first(c.fixed + 2), c.form));
    }
    // An empty record is all zeros of the fixed size.
    const std::vector<uint8_t> empty = PrinterSettings{}.toBytes(SettingsForm::Wide);
    EXPECT_EQ(empty, std::vector<uint8_t>(220, 0));
    // A long name is cut on a character boundary within 31 bytes.
    s.deviceName = std::string(40, 'a');
    // All characters are single bytes here, so exactly 31 of the 40 remain.
    EXPECT_EQ(PrinterSettings::fromBytes(s.toBytes(SettingsForm::Byte), SettingsForm::Byte)->deviceName,
              std::string(31, 'a'));
}

TEST(PrinterSettings, NamesBlock) {
    const PrinterNames names{"CUPS", "日本のプリンタ", "ipp"};
    for (SettingsForm form : {SettingsForm::Byte, SettingsForm::Wide}) {
        const std::vector<uint8_t> bytes = names.toBytes(form);
        // The offset counts characters: 4 of two bytes or 8 of one byte, which is byte 8 in both
        // forms.
        EXPECT_EQ(bytes[0], form == SettingsForm::Wide ? 4 : 8);  // the driver's name follows the offsets
        EXPECT_EQ(PrinterNames::fromBytes(bytes, form), names);
        // Six bytes do not even hold the offsets.
        EXPECT_FALSE(PrinterNames::fromBytes(std::span(bytes).first(6), form));
    }
}

}  // namespace
