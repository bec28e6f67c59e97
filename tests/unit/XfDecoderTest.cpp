// XF records read back into looks: the inverse of the packing.
#include <gtest/gtest.h>

#include "core/records/XfDecoder.h"
#include "core/records/XfRecord.h"

using xls::CellAttr;
using xls::initialAttr;

namespace {

// Starts from a look with nothing special set and then applies the pairs in order, so a field
// given twice keeps its last value. Each field gets a value here because CellAttr's own "not
// given" marks would not come back unchanged from a packed record.
CellAttr look(std::initializer_list<std::pair<int, int>> fields) {
    CellAttr a{};
    a.font = a.format = a.horzAlign = a.wrapText = 0;
    a.vertAlign = 2;
    a.orientation = a.topStyle = a.bottomStyle = a.leftStyle = a.rightStyle = 0;
    a.topColor = a.bottomColor = a.leftColor = a.rightColor = 0;
    a.pattern = 0;
    a.patternColor = 64;
    a.backColor = 65;
    a.shrinkToFit = a.mergeCells = a.diagonal = a.diagStyle = a.diagColor = a.indent = a.rotation = 0;
    a.protection = 1;
    // fields() gives the members as an array of 16-bit values, so the enum below has to keep the
    // order of the members in CellAttr.
    for (auto [field, value] : fields) a.fields()[field] = static_cast<int16_t>(value);
    return a;
}

// Field numbers as in CellAttr.
enum { Font, Format, Horz, Wrap, Vert, Orient, TopS, BotS, LeftS, RightS, TopC, BotC, LeftC, RightC, Pattern, PatC, BackC,
       Shrink, Merge, Diag, DiagS, DiagC, Indent, Rot, Prot };

// Packs each look, decodes the bytes and compares field by field, in both formats. A bit placed
// differently by the encoder and the decoder shows up here, but a mistake they share does not; the
// byte tests of the encoder cover that.
TEST(XfDecoder, InverseOfThePacking) {
    const std::vector<CellAttr> looks = {
        look({}),
        look({{Font, 7}, {Format, 176}, {Horz, 3}, {Wrap, 1}, {Vert, 0}}),
        look({{TopS, 2}, {TopC, 10}, {BotS, 5}, {BotC, 63}, {LeftS, 1}, {LeftC, 8}, {RightS, 7}, {RightC, 12}}),
        look({{Pattern, 1}, {PatC, 64}, {BackC, 13}}),
        look({{Pattern, 17}, {PatC, 20}, {BackC, 30}}),
        look({{Diag, 3}, {DiagS, 13}, {DiagC, 50}, {Rot, 180}, {Indent, 15}, {Horz, 1}, {Shrink, 1}, {Merge, 1}}),
        look({{Rot, 255}, {Diag, 2}, {DiagS, 1}, {DiagC, 64}}),
        look({{Orient, 3}, {Vert, 4}, {Horz, 7}}),
    };
    for (bool biff8 : {true, false}) {
        for (size_t i = 0; i < looks.size(); ++i) {
            SCOPED_TRACE(testing::Message() << (biff8 ? "biff8 " : "biff5 ") << i);
            CellAttr in = looks[i];
            // The edge styles listed above are at most 7, so the mask changes none of them; it
            // matters once a look with a style such as 13 is added for an edge.
            if (!biff8) {
                // BIFF5 keeps 3-bit line styles and no BIFF8-only fields.
                for (int e = TopS; e <= RightS; ++e) in.fields()[e] = static_cast<int16_t>(in.fields()[e] & 7);
            }
            xls::Bytes packed = xls::records::xf(in, biff8, 2);
            CellAttr out = initialAttr();
            // A value that packing would not produce, so any write to the field by the decoder is
            // noticed.
            out.protection = 77;
            xls::records::decodeXf(packed.data(), packed.size(), biff8, out);
            EXPECT_EQ(out.font, in.font);
            EXPECT_EQ(out.format, in.format);
            EXPECT_EQ(out.horzAlign, in.horzAlign);
            EXPECT_EQ(out.wrapText, in.wrapText);
            EXPECT_EQ(out.vertAlign, in.vertAlign);
            // Reaches the edges by offset, which works because the four styles and the four
            // colours are each consecutive and in the same order.
            for (int e = 0; e < 4; ++e) {
                EXPECT_EQ(out.fields()[TopS + e], in.fields()[TopS + e]) << e;
                EXPECT_EQ(out.fields()[TopC + e], in.fields()[TopC + e]) << e;
            }
            EXPECT_EQ(out.pattern, in.pattern);
            EXPECT_EQ(out.patternColor, in.patternColor);
            // The look with pattern 1 is packed with its two colours exchanged, so equality here
            // also proves that decoding exchanges them back.
            EXPECT_EQ(out.backColor, in.backColor);
            EXPECT_EQ(out.protection, 77);  // never read
            if (biff8) {
                EXPECT_EQ(out.rotation, in.rotation);
                EXPECT_EQ(out.indent, in.indent);
                EXPECT_EQ(out.shrinkToFit, in.shrinkToFit);
                EXPECT_EQ(out.mergeCells, in.mergeCells);
                EXPECT_EQ(out.diagonal, in.diagonal);
                EXPECT_EQ(out.diagStyle, in.diagStyle);
                EXPECT_EQ(out.diagColor, in.diagColor);
                // A field the format has no room for comes out as "not given": the last look goes
                // in with orientation 3 and still gives -1 in BIFF8.
                EXPECT_EQ(out.orientation, -1);
            } else {
                EXPECT_EQ(out.orientation, in.orientation);
                EXPECT_EQ(out.rotation, 999);
                EXPECT_EQ(out.diagonal, -1);
            }
        }
    }
}

TEST(XfDecoder, ShortRecordsReadAsZeros) {
    // Font 3, format 9 and one byte more. Everything past the fifth byte has to read as 0, even
    // the pattern colour, which is 64 in a plain look.
    const uint8_t bytes[5] = {3, 0, 9, 0, 1};
    CellAttr out = initialAttr();
    xls::records::decodeXf(bytes, sizeof bytes, true, out);
    EXPECT_EQ(out.font, 3);
    EXPECT_EQ(out.format, 9);
    EXPECT_EQ(out.horzAlign, 0);
    EXPECT_EQ(out.patternColor, 0);
    // `out` still holds font 3 from the call before, so the 0 shows that an empty record
    // overwrites the field.
    xls::records::decodeXf(nullptr, 0, false, out);
    EXPECT_EQ(out.font, 0);
}

}  // namespace
