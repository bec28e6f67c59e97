// The Xls control through the C ABI: name look-up, invoke, cell chaining,
// the error reporting with its event, and the refusals of bad calls.
#include "core/control/XlsControl.h"

#include <gtest/gtest.h>

#include "ApiTestSupport.h"
#include "TestSupport.h"
#include "control/Variants.h"
#include "platform/CodePage.h"
#include "xlsqrb2.h"

using testing_support::MessageCapture;
using testing_support::TempDir;
using testing_support::Var;

namespace {

class XlsControlTest : public ::testing::Test {
protected:
    void SetUp() override { ctl = control::XlsControl::create(); }
    void TearDown() override {
        XlsAllClose();
        XE_SetTextEncoding(932);  // back to the default, should a UTF-8 test have failed
        XlsAutoRelease(ctl);
        XlsSetErrorNo(0);
    }

    int32_t id(const char* name) {
        int32_t dispid = 0;
        EXPECT_EQ(XlsAutoGetIdOfName(ctl, name, &dispid), XLSAUTO_OK) << name;
        return dispid;
    }
    // Invokes a member by name with arguments in natural order.
    int32_t invoke(const char* name, int kind, std::vector<Var> args, XlsAutoVariant* result = nullptr,
                   XlsAutoObject* on = nullptr) {
        std::vector<XlsAutoVariant> list = testing_support::platformOrder(args);
        return XlsAutoInvoke(on ? on : ctl, id(name), kind, list.data(), static_cast<int>(list.size()), result);
    }
    int32_t put(const char* name, Var value) {
        std::vector<Var> args;
        args.push_back(std::move(value));
        return invoke(name, XLSAUTO_PROPERTYPUT, std::move(args));
    }
    std::u16string getText(const char* name) {
        Var result;
        EXPECT_EQ(invoke(name, XLSAUTO_PROPERTYGET, {}, &result.v), XLSAUTO_OK);
        return result.text();
    }
    template <typename... Vs>
    static std::vector<Var> args(Vs&&... vs) {
        std::vector<Var> v;
        (v.push_back(std::move(vs)), ...);
        return v;
    }
    std::u16string errorDescription() {
        XlsAutoErrorInfo info;
        XlsAutoGetErrorInfo(&info);
        std::u16string text;
        if (info.description)
            text.assign(reinterpret_cast<const char16_t*>(info.description), XlsAutoStringLength(info.description));
        XlsAutoErrorInfoClear(&info);
        return text;
    }
    void createBook(const std::string& path) {
        const std::u16string name = platform::cp932ToUtf16(path);
        ASSERT_EQ(invoke("CreateBook", XLSAUTO_METHOD, args(Var::str(name))), XLSAUTO_OK);
    }

    XlsAutoObject* ctl = nullptr;
    TempDir dir;
};

TEST_F(XlsControlTest, NamesAreFoundWithoutRegardToCase) {
    struct Case {
        const char* name;
        int32_t dispid;
    } cases[] = {{"CreateBook", 0xCE}, {"createbook", 0xCE}, {"STR", 0x3EA},   {"Cell2", 0x458},
                 {"about", -552},      {"Dumy", 0x60020001}, {"ErrorNo", 0x44D}, {"DefFontPoint", 0x4E9}};
    for (const Case& c : cases) EXPECT_EQ(id(c.name), c.dispid) << c.name;
    int32_t dispid = 0;
    EXPECT_EQ(XlsAutoGetIdOfName(ctl, "NoSuchMember", &dispid), XLSAUTO_E_UNKNOWNNAME);
    EXPECT_EQ(XlsAutoGetIdOfName(ctl, nullptr, &dispid), XLSAUTO_E_INVALIDARG);
}

TEST_F(XlsControlTest, BadCallsAreRefusedWithAStatus) {
    Var result;
    Var one = Var::i4(1);
    EXPECT_EQ(XlsAutoInvoke(ctl, 0x7777, XLSAUTO_METHOD, nullptr, 0, &result.v), XLSAUTO_E_MEMBERNOTFOUND);
    EXPECT_FALSE(errorDescription().empty());
    // ErrorMessage cannot be written; CloseBook takes at most one argument.
    EXPECT_EQ(XlsAutoInvoke(ctl, 0x44C, XLSAUTO_PROPERTYPUT, &one.v, 1, nullptr), XLSAUTO_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke("CloseBook", XLSAUTO_METHOD, args(Var::i4(1), Var::i4(1))), XLSAUTO_E_BADPARAMCOUNT);
    EXPECT_EQ(invoke("SelectBook", XLSAUTO_METHOD, {}), XLSAUTO_E_BADPARAMCOUNT);
    EXPECT_EQ(XlsAutoInvoke(ctl, 0xC9, XLSAUTO_METHOD, nullptr, 1, nullptr), XLSAUTO_E_INVALIDARG);
    EXPECT_EQ(XlsAutoInvoke(ctl, 0xC9, 99, nullptr, 0, nullptr), XLSAUTO_E_MEMBERNOTFOUND);
    // A typed argument that does not convert.
    EXPECT_EQ(put("FontPoint", Var::str(u"large")), XLSAUTO_E_TYPEMISMATCH);
    // Null and dangling objects.
    int32_t dispid;
    EXPECT_EQ(XlsAutoGetIdOfName(nullptr, "Str", &dispid), XLSAUTO_E_POINTER);
    XlsAutoObject* gone = control::XlsControl::create();
    XlsAutoRelease(gone);
    EXPECT_EQ(XlsAutoInvoke(gone, 0x3EA, XLSAUTO_PROPERTYGET, nullptr, 0, &result.v), XLSAUTO_E_POINTER);
    EXPECT_EQ(XlsAutoRelease(gone), 0u);
    XlsAutoObject fake{nullptr};
    EXPECT_EQ(XlsAutoInvoke(&fake, 0x3EA, XLSAUTO_PROPERTYGET, nullptr, 0, &result.v), XLSAUTO_E_POINTER);
}

TEST_F(XlsControlTest, CellChainingAndValues) {
    const std::string path = dir.path("chain.xls");
    createBook(path);
    EXPECT_EQ(XlsGetVersion(), 1);  // BIFF8
    // ctl.Cell("B2").Str = "売上"
    Var chained;
    ASSERT_EQ(invoke("Cell", XLSAUTO_PROPERTYGET, args(Var::str(u"B2")), &chained.v), XLSAUTO_OK);
    ASSERT_EQ(chained.v.vt, XLSAUTO_VT_DISPATCH);
    EXPECT_EQ(chained.v.u.dispatch, ctl);
    EXPECT_EQ(put("Str", Var::str(u"売上")), XLSAUTO_OK);
    // Offsets: the address is what CELL builds.
    ASSERT_EQ(invoke("Cell2", XLSAUTO_PROPERTYGET, args(Var::str(u"B2"), Var::i4(1), Var::i4(1))), XLSAUTO_OK);
    const auto* control = static_cast<control::XlsControl*>(control::DispatchObject::from(ctl));
    EXPECT_EQ(control->cell(), std::string(CELL("B2", 1, 1)));
    // Pos with the optional corners left out is one cell; 2.9 arrives as 2.
    ASSERT_EQ(invoke("Pos", XLSAUTO_PROPERTYGET, args(Var::i4(2), Var::r8(2.9))), XLSAUTO_OK);
    EXPECT_EQ(control->cell(), "C3");
    EXPECT_EQ(put("Double", Var::r8(12.5)), XLSAUTO_OK);
    ASSERT_EQ(invoke("Pos2", XLSAUTO_PROPERTYGET, args(Var::i4(0), Var::i4(0), Var::i4(1), Var::i4(1))), XLSAUTO_OK);
    EXPECT_EQ(control->cell(), "A1:B2");
    EXPECT_EQ(put("SheetName", Var::str(u"集計")), XLSAUTO_OK);
    EXPECT_EQ(invoke("CloseBook", XLSAUTO_METHOD, {}), XLSAUTO_OK);

    // Read back through the chained addresses.
    ASSERT_EQ(invoke("ReadBook", XLSAUTO_METHOD, args(Var::str(platform::cp932ToUtf16(path)))), XLSAUTO_OK);
    ASSERT_EQ(invoke("Cell", XLSAUTO_PROPERTYGET, args(Var::str(u"B2"))), XLSAUTO_OK);
    EXPECT_EQ(getText("Str"), u"売上");
    ASSERT_EQ(invoke("Pos", XLSAUTO_PROPERTYGET, args(Var::i4(2), Var::i4(2))), XLSAUTO_OK);
    Var number;
    ASSERT_EQ(invoke("Double", XLSAUTO_PROPERTYGET, {}, &number.v), XLSAUTO_OK);
    EXPECT_EQ(number.v.vt, XLSAUTO_VT_R8);
    EXPECT_EQ(number.v.u.r8, 12.5);
    Var whole;
    ASSERT_EQ(invoke("Long", XLSAUTO_PROPERTYGET, {}, &whole.v), XLSAUTO_OK);
    EXPECT_EQ(whole.v.vt, XLSAUTO_VT_I4);
    // SheetName reads sheet 0 until SheetNo is written; controls share the selected book.
    XlsAutoObject* second = control::XlsControl::create();
    Var name0, name1;
    ASSERT_EQ(invoke("SheetName", XLSAUTO_PROPERTYGET, {}, &name0.v, second), XLSAUTO_OK);
    EXPECT_EQ(name0.text(), u"集計");
    ASSERT_EQ(invoke("SheetNo", XLSAUTO_PROPERTYPUT, args(Var::i4(1)), nullptr, second), XLSAUTO_OK);
    ASSERT_EQ(invoke("SheetName", XLSAUTO_PROPERTYGET, {}, &name1.v, second), XLSAUTO_OK);
    EXPECT_NE(name1.text(), u"集計");
    XlsAutoRelease(second);
    ASSERT_EQ(put("SheetNo", Var::i4(0)), XLSAUTO_OK);
    // A cell with nothing in it reads as empty text.
    ASSERT_EQ(invoke("Cell", XLSAUTO_PROPERTYGET, args(Var::str(u"H9"))), XLSAUTO_OK);
    EXPECT_EQ(getText("Str"), u"");
}

// With the libraries switched to UTF-8, texts through the control keep every
// character, file names included.
TEST_F(XlsControlTest, Utf8ModeKeepsEveryCharacter) {
    ASSERT_EQ(XE_SetTextEncoding(65001), 0);
    const std::u16string path = platform::textToUtf16(dir.path("Übersicht 😀.xls"), 65001);
    const std::u16string text = u"Äcker, œuvre, Ωμέγα, Жжж, 中文 😀";
    ASSERT_EQ(invoke("CreateBook", XLSAUTO_METHOD, args(Var::str(path))), XLSAUTO_OK);
    ASSERT_EQ(invoke("Cell", XLSAUTO_PROPERTYGET, args(Var::str(u"B2"))), XLSAUTO_OK);
    EXPECT_EQ(put("Str", Var::str(text)), XLSAUTO_OK);
    EXPECT_EQ(put("SheetName", Var::str(u"Größe 😀")), XLSAUTO_OK);
    EXPECT_EQ(invoke("CloseBook", XLSAUTO_METHOD, {}), XLSAUTO_OK);
    ASSERT_EQ(invoke("ReadBook", XLSAUTO_METHOD, args(Var::str(path))), XLSAUTO_OK);
    ASSERT_EQ(invoke("Cell", XLSAUTO_PROPERTYGET, args(Var::str(u"B2"))), XLSAUTO_OK);
    EXPECT_EQ(getText("Str"), text);
    EXPECT_EQ(getText("SheetName"), u"Größe 😀");
}

TEST_F(XlsControlTest, TheBookIdComesBackThroughAnEmptyOutArgument) {
    std::vector<Var> list;
    list.push_back(Var::str(platform::cp932ToUtf16(dir.path("id.xls"))));
    list.push_back(Var::missing());
    list.push_back(Var::missing());
    list.push_back(Var());
    std::vector<XlsAutoVariant> platform = testing_support::platformOrder(list);
    ASSERT_EQ(XlsAutoInvoke(ctl, id("CreateBook"), XLSAUTO_METHOD, platform.data(), 4, nullptr), XLSAUTO_OK);
    ASSERT_EQ(platform[0].vt, XLSAUTO_VT_I4);
    EXPECT_EQ(XlsSelectBook(platform[0].u.i4), 1);
}

TEST_F(XlsControlTest, RefusedArgumentTypesFailWithError34) {
    MessageCapture capture;
    createBook(dir.path("bad.xls"));
    // A string where Box expects an integer.
    const int32_t status = invoke("Box", XLSAUTO_METHOD, args(Var::str(u"1")));
    EXPECT_EQ(static_cast<uint32_t>(status), 0x80000022u);
    char message[256];
    XlsGetErrorMessage(message, sizeof message);
    XlsAutoErrorInfo info;
    ASSERT_EQ(XlsAutoGetErrorInfo(&info), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.source)), control::kXlsClassId16);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.description)), platform::cp932ToUtf16(message));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.helpFile)), u"XlsQuorb.HLP");
    EXPECT_EQ(info.helpContext, 3003u);
    XlsAutoErrorInfoClear(&info);
    // CloseBook uses the second reader; the book stays open.
    EXPECT_EQ(static_cast<uint32_t>(invoke("CloseBook", XLSAUTO_METHOD, args(Var::str(u"x")))), 0x80000022u);
    EXPECT_EQ(capture.messages, (std::vector<std::string>{"内部ｴﾗｰ: 001:8", "内部ｴﾗｰ: 002:8"}));
    EXPECT_EQ(invoke("CloseBook", XLSAUTO_METHOD, args(Var::i4(0))), XLSAUTO_OK);
}

struct SinkLog {
    std::vector<int32_t> seen;
    int32_t replaceWith = -1;
};

int32_t errorSink(void* context, int32_t dispid, XlsAutoVariant* args, int count) {
    auto* log = static_cast<SinkLog*>(context);
    if (dispid != control::kErrorEventId || count != 1 || args[0].vt != (XLSAUTO_VT_BYREF | XLSAUTO_VT_I4)) return 0;
    log->seen.push_back(*args[0].u.pi4);
    if (log->replaceWith >= 0) *args[0].u.pi4 = log->replaceWith;
    return 0;
}

TEST_F(XlsControlTest, ErrorSinksSeeAndChangeTheNumber) {
    SinkLog first, second;
    uint32_t c1 = 0, c2 = 0;
    ASSERT_EQ(XlsAutoAdvise(ctl, errorSink, &first, &c1), XLSAUTO_OK);
    ASSERT_EQ(XlsAutoAdvise(ctl, errorSink, &second, &c2), XLSAUTO_OK);
    // No book selected: error 3; the first sink turns it into 5, the second sees 5.
    first.replaceWith = 5;
    EXPECT_EQ(static_cast<uint32_t>(put("Str", Var::str(u"x"))), 0x80000005u);
    EXPECT_EQ(first.seen, std::vector<int32_t>{3});
    EXPECT_EQ(second.seen, std::vector<int32_t>{5});
    // A sink that clears the number turns the failure into success.
    second.replaceWith = 0;
    EXPECT_EQ(put("Str", Var::str(u"x")), XLSAUTO_OK);
    // Detached sinks are not called; an unknown cookie is refused.
    EXPECT_EQ(XlsAutoUnadvise(ctl, c1), XLSAUTO_OK);
    EXPECT_EQ(XlsAutoUnadvise(ctl, c1), XLSAUTO_E_NOCONNECTION);
    EXPECT_EQ(put("Str", Var::str(u"x")), XLSAUTO_OK);
    EXPECT_EQ(first.seen.size(), 2u);
    EXPECT_EQ(second.seen.size(), 3u);
    // Error 8 never surfaces.
    XlsSetErrorNo(0);
    EXPECT_EQ(put("ErrorNo", Var::i4(8)), XLSAUTO_OK);
    Var number;
    ASSERT_EQ(invoke("ErrorNo", XLSAUTO_PROPERTYGET, {}, &number.v), XLSAUTO_OK);
    EXPECT_EQ(number.v.u.i4, 8);
    EXPECT_EQ(XlsAutoUnadvise(ctl, c2), XLSAUTO_OK);
}

TEST_F(XlsControlTest, OptionalArgumentsOfThePageAndBoxMembers) {
    MessageCapture capture;
    createBook(dir.path("page.xls"));
    EXPECT_EQ(invoke("PageMode", XLSAUTO_METHOD, {}), XLSAUTO_OK);
    EXPECT_EQ(invoke("PageMode", XLSAUTO_METHOD, args(Var::missing(), Var::i4(80), Var::missing(), Var::r8(1.5))),
              XLSAUTO_OK);
    EXPECT_EQ(invoke("SetMargin", XLSAUTO_METHOD, args(Var::i2(10))), XLSAUTO_OK);
    ASSERT_EQ(invoke("Cell", XLSAUTO_PROPERTYGET, args(Var::str(u"B2:C3"))), XLSAUTO_OK);
    EXPECT_EQ(invoke("Box", XLSAUTO_METHOD, {}), XLSAUTO_OK);
    EXPECT_EQ(static_cast<uint32_t>(invoke("SetMargin", XLSAUTO_METHOD, args(Var::str(u"10")))), 0x80000022u);
    EXPECT_EQ(capture.messages, std::vector<std::string>{"内部ｴﾗｰ: 002:8"});
}

}  // namespace
