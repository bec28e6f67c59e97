// The XlsTmo control: properties, a conversion started by ConvStart, the
// browsing texts and the saved state, byte for byte both ways.
#include "converter/control/TmoControl.h"

#include <fstream>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "control/Variants.h"
#include "platform/CodePage.h"

using testing_support::TempDir;
using testing_support::Var;

namespace {

// Gives each test a fresh control and releases it afterwards. The helpers reach properties by name
// through the automation calls, as a client would.
class TmoControlTest : public ::testing::Test {
protected:
    void SetUp() override { ctl = control::TmoControl::create(); }
    void TearDown() override { XlsAutoRelease(ctl); }

    // An unknown name fails the test with that name in the message, and 0 is returned.
    int32_t id(const char* name) {
        int32_t dispid = 0;
        EXPECT_EQ(XlsAutoGetIdOfName(ctl, name, &dispid), XLSAUTO_OK) << name;
        return dispid;
    }
    // The name is looked up on ctl even when another control is the target, which relies on both
    // controls using the same ids.
    int32_t put(const char* name, Var value, XlsAutoObject* on = nullptr) {
        return XlsAutoInvoke(on ? on : ctl, id(name), XLSAUTO_PROPERTYPUT, &value.v, 1, nullptr);
    }
    int32_t get(const char* name, Var& result, XlsAutoObject* on = nullptr) {
        return XlsAutoInvoke(on ? on : ctl, id(name), XLSAUTO_PROPERTYGET, nullptr, 0, &result.v);
    }
    // Saves in two steps: a call without a buffer asks for the size, then a second call fills a
    // buffer of exactly that size.
    std::vector<uint8_t> saved(XlsAutoObject* on) {
        size_t size = 0;
        EXPECT_EQ(XlsAutoSave(on, nullptr, 0, &size), XLSAUTO_OK);
        std::vector<uint8_t> bytes(size);
        EXPECT_EQ(XlsAutoSave(on, bytes.data(), bytes.size(), &size), XLSAUTO_OK);
        return bytes;
    }

    XlsAutoObject* ctl = nullptr;
};

// Lowest byte first, whatever the machine's own order: 97 becomes 61 00 00 00 in hexadecimal.
void u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A byte count followed by UTF-16 units, low byte first, and a two-byte terminator that the count
// includes. "a.xls" has the count 5 * 2 + 2 = 12 and takes 16 bytes in all; an empty name is just
// a zero count, without terminator.
void name(std::vector<uint8_t>& out, const std::u16string& text) {
    if (text.empty()) return u32(out, 0);
    u32(out, static_cast<uint32_t>(text.size() * 2 + 2));
    for (char16_t c : text) out.push_back(static_cast<uint8_t>(c)), out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(0), out.push_back(0);
}
// Builds the expected saved state independently of the control, so a matching mistake in saving
// and loading cannot hide. With three empty names it is 12 + 8 + 2 + 4 + 12 = 38 bytes long. The
// last three numbers are the same for every control.
std::vector<uint8_t> stream(const std::u16string& xls, const std::u16string& old, const std::u16string& field,
                            uint32_t data, uint32_t kanji, uint16_t endMessage, uint32_t version) {
    std::vector<uint8_t> out;
    name(out, xls), name(out, old), name(out, field);
    u32(out, data), u32(out, kanji);
    out.push_back(static_cast<uint8_t>(endMessage)), out.push_back(static_cast<uint8_t>(endMessage >> 8));
    u32(out, version);
    u32(out, 0x0202), u32(out, 741), u32(out, 741);
    return out;
}

TEST_F(TmoControlTest, DefaultsAndSavedFormOfANewControl) {
    Var v;
    ASSERT_EQ(get("XlsVer", v), XLSAUTO_OK);
    EXPECT_EQ(v.v.u.i4, 97);
    Var p;
    ASSERT_EQ(get("PropCtrl", p), XLSAUTO_OK);
    EXPECT_EQ(p.v.u.i4, 1000);
    Var message;
    ASSERT_EQ(get("ErrorMessage", message), XLSAUTO_OK);
    EXPECT_EQ(message.v.vt, XLSAUTO_VT_EMPTY);  // nothing to tell after no run
    EXPECT_EQ(saved(ctl), stream(u"", u"", u"", 0, 0, 0, 97));
    // Read-only properties refuse a put.
    EXPECT_EQ(put("ConvCount", Var::i4(5)), XLSAUTO_E_MEMBERNOTFOUND);
}

TEST_F(TmoControlTest, SavedStateRoundTripsByteForByte) {
    ASSERT_EQ(put("XlsName", Var::str(u"出力.xls")), XLSAUTO_OK);
    ASSERT_EQ(put("OldName", Var::str(u"in.dat")), XLSAUTO_OK);
    ASSERT_EQ(put("Data", Var::i4(2)), XLSAUTO_OK);
    ASSERT_EQ(put("Kanji", Var::i4(3)), XLSAUTO_OK);
    ASSERT_EQ(put("EndMessage", Var::boolean(true)), XLSAUTO_OK);
    ASSERT_EQ(put("XlsVer", Var::i4(95)), XLSAUTO_OK);
    // The boolean is stored as 1 in 16 bits, although the automation value for true is -1.
    const std::vector<uint8_t> expected = stream(u"出力.xls", u"in.dat", u"", 2, 3, 1, 95);
    ASSERT_EQ(saved(ctl), expected);
    // Loaded into a fresh control, the same properties and the same bytes.
    XlsAutoObject* other = control::TmoControl::create();
    // Loading must take exactly what saving gave, including the empty third name, which has no
    // terminator.
    ASSERT_EQ(XlsAutoLoad(other, expected.data(), expected.size()), XLSAUTO_OK);
    Var x, k, e;
    ASSERT_EQ(get("XlsName", x, other), XLSAUTO_OK);
    EXPECT_EQ(x.text(), u"出力.xls");
    ASSERT_EQ(get("Kanji", k, other), XLSAUTO_OK);
    EXPECT_EQ(k.v.u.i4, 3);
    ASSERT_EQ(get("EndMessage", e, other), XLSAUTO_OK);
    EXPECT_EQ(e.v.vt, XLSAUTO_VT_BOOL);
    EXPECT_EQ(e.v.u.boolean, -1);
    EXPECT_EQ(saved(other), expected);
    // The fixture releases only ctl, so this second control is released here.
    XlsAutoRelease(other);
    // A buffer too small gets only the size.
    size_t size = 0;
    uint8_t small[4] = {9, 9, 9, 9};
    // The call succeeds even though nothing is written, so a caller has to compare the returned
    // size with its buffer. The 9s filled in beforehand would show a partial write.
    EXPECT_EQ(XlsAutoSave(ctl, small, sizeof small, &size), XLSAUTO_OK);
    EXPECT_EQ(size, expected.size());
    EXPECT_EQ(small[0], 9);
}

// The stream of three five-character names is 3 * 16 + 14 + 12 = 74 bytes long; the positions used
// below follow from that layout.
TEST_F(TmoControlTest, StreamsCutShortOrLyingAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> good = stream(u"a.xls", u"b.csv", u"c.fld", 0, 0, 0, 97);
    ASSERT_EQ(put("XlsName", Var::str(u"keep.xls")), XLSAUTO_OK);
    // Tries every shorter length from 0 to 73, so a cut falls inside each count, text and number.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_EQ(XlsAutoLoad(ctl, good.data(), cut), XLSAUTO_E_STREAM) << cut;
    std::vector<std::vector<uint8_t>> lies;
    // Each entry is the good stream with a single byte changed, so a refusal can only come from
    // that byte.
    auto lying = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> s = good;
        s[at] = value;
        lies.push_back(s);
    };
    // The first count is 12, so these make it 11, then 255 in a stream of 74 bytes, then
    // 0x8000000C. The first name's text fills bytes 4 to 13, which puts its terminator at 14 and
    // 15. Twelve bytes from the end, 0x0202 becomes 0x0203.
    lying(0, 11);    // odd byte count
    lying(0, 0xFF);  // more than is there
    lying(3, 0x80);  // a count near 2^32
    lying(14, 'x');  // no terminator at the end of the name
    lying(good.size() - 12, 3);  // unknown framework version
    for (const auto& s : lies) EXPECT_EQ(XlsAutoLoad(ctl, s.data(), s.size()), XLSAUTO_E_STREAM);
    // A null buffer with a length is a bad argument, told apart from a damaged stream.
    EXPECT_EQ(XlsAutoLoad(ctl, nullptr, 4), XLSAUTO_E_INVALIDARG);
    Var x;
    ASSERT_EQ(get("XlsName", x), XLSAUTO_OK);
    // The name put before all these loads is still there, so a load must check the whole stream
    // before it changes a property.
    EXPECT_EQ(x.text(), u"keep.xls");
}

// The text is derived from the property id and the value passed in, so nothing is put into the
// control. A number without an entry gives question marks, while a property that is not a choice
// gives an empty text.
TEST_F(TmoControlTest, BrowsingTexts) {
    struct Case {
        const char* property;
        int32_t value;
        const char* text;
    } cases[] = {{"XlsVer", 95, "Excel95"}, {"XlsVer", 97, "Excel97"}, {"XlsVer", 2000, "????"},
                 {"Kanji", 0, "未使用"},    {"Kanji", 9, "JIS C6226"}, {"Kanji", 10, "????"},
                 {"Data", 1, "ﾊﾞｲﾅﾘ"},      {"Data", 2, "通信ﾃﾞｰﾀ"},   {"EndMessage", 1, "表示する"},
                 {"EndMessage", 0, "表示しない"}, {"XlsName", 0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(control::TmoControl::displayText(id(c.property), c.value), c.text) << c.property << c.value;
}

TEST_F(TmoControlTest, ConvStartRunsAJob) {
    TempDir dir;
    {
        // Each temporary stream closes at the end of its statement, so both files are complete
        // before the conversion reads them.
        std::ofstream(dir.path("f.fld")) << "S\nA,ANK\n";
        std::ofstream(dir.path("in.csv")) << "x\ny\nz\n";
    }
    // No names: 111 and its text.
    Var started;
    // Reading this property is what runs the conversion. The call itself succeeds even when the
    // conversion fails; the failure shows in the value 0 and in ErrorNo.
    ASSERT_EQ(get("ConvStart", started), XLSAUTO_OK);
    EXPECT_EQ(started.v.u.boolean, 0);
    Var number, message;
    ASSERT_EQ(get("ErrorNo", number), XLSAUTO_OK);
    EXPECT_EQ(number.v.u.i4, 111);
    ASSERT_EQ(get("ErrorMessage", message), XLSAUTO_OK);
    EXPECT_EQ(message.text(), u"入力ファイルの指定に誤りがあります");

    ASSERT_EQ(put("XlsName", Var::str(platform::cp932ToUtf16(dir.path("out.xls")))), XLSAUTO_OK);
    ASSERT_EQ(put("OldName", Var::str(platform::cp932ToUtf16(dir.path("in.csv")))), XLSAUTO_OK);
    ASSERT_EQ(put("FieldName", Var::str(platform::cp932ToUtf16(dir.path("f.fld")))), XLSAUTO_OK);
    Var again, count;
    ASSERT_EQ(get("ConvStart", again), XLSAUTO_OK);
    EXPECT_EQ(again.v.u.boolean, -1);
    ASSERT_EQ(get("ConvCount", count), XLSAUTO_OK);
    // The input has the three lines x, y and z, and each counts as one converted record.
    EXPECT_EQ(count.v.u.i4, 3);
    // The names stay with the control, so a second start converts again.
    Var third;
    ASSERT_EQ(get("ConvStart", third), XLSAUTO_OK);
    EXPECT_EQ(third.v.u.boolean, -1);
    // An unknown code written to ErrorNo has the generic text.
    ASSERT_EQ(put("ErrorNo", Var::i4(77)), XLSAUTO_OK);
    Var unknown;
    ASSERT_EQ(get("ErrorMessage", unknown), XLSAUTO_OK);
    EXPECT_EQ(unknown.text(), u"存在しないエラーです(77)");
}

}  // namespace
