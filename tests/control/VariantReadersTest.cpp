// The readers of variant arguments and the writer of out-arguments, and the
// version every library file carries.
#include "common/control/ModuleVersion.h"
#include "common/control/VariantReaders.h"

#include <gtest/gtest.h>

#include "ApiTestSupport.h"
#include "control/Variants.h"

using testing_support::MessageCapture;
using testing_support::Var;

namespace {

// An integer is read alike from a direct value and through a reference. Doubles lose their
// fraction toward zero, so 2.9 gives 2 and -2.9 gives -2, and 1e300 is held at the largest int. A
// missing argument counts as read but leaves the caller's value alone.
TEST(VariantReaders, IntegersByTypeAndReference) {
    int16_t short5 = 5, boolTrue = -1;
    int32_t long7 = 7;
    double minus29 = -2.9;
    Var inner = Var::r8(2.9);
    Var refShort, refBool, refLong, refDouble, refVariant;
    // The reference variants point at the locals above, which must stay alive until the loop has
    // read them. Booleans use the same 16-bit pointer member as short integers.
    refShort.v.vt = XLSAUTO_VT_BYREF | XLSAUTO_VT_I2, refShort.v.u.pi2 = &short5;
    refBool.v.vt = XLSAUTO_VT_BYREF | XLSAUTO_VT_BOOL, refBool.v.u.pi2 = &boolTrue;
    refLong.v.vt = XLSAUTO_VT_BYREF | XLSAUTO_VT_I4, refLong.v.u.pi4 = &long7;
    refDouble.v.vt = XLSAUTO_VT_BYREF | XLSAUTO_VT_R8, refDouble.v.u.pr8 = &minus29;
    // A reference to a whole variant is followed to the double inside it, which is then cut to 2
    // like a direct one.
    refVariant.v.vt = XLSAUTO_VT_BYREF | XLSAUTO_VT_VARIANT, refVariant.v.u.pvariant = &inner.v;
    Var i2 = Var::i2(-300), b = Var::boolean(true), i4 = Var::i4(100000), up = Var::r8(2.9), down = Var::r8(-2.9),
        missing = Var::missing(), huge = Var::r8(1e300);
    struct Case {
        const char* what;
        // Refers to the variants declared above instead of copying them.
        const XlsAutoVariant& v;
        int expected;
    } cases[] = {
        {"16-bit", i2.v, -300},          {"boolean true", b.v, -1},      {"32-bit", i4.v, 100000},
        {"2.9", up.v, 2},                {"-2.9", down.v, -2},           {"missing keeps", missing.v, 42},
        {"ref 16-bit", refShort.v, 5},   {"ref boolean", refBool.v, -1}, {"ref 32-bit", refLong.v, 7},
        {"ref double", refDouble.v, -2}, {"ref variant", refVariant.v, 2}, {"huge double held", huge.v, 2147483647},
    };
    MessageCapture capture;
    for (const Case& c : cases) {
        // Set afresh for every case: the missing argument is expected to leave exactly this 42,
        // and no case can pass on the result of the one before.
        int value = 42;
        EXPECT_TRUE(control::intFromVariant(value, c.v)) << c.what;
        EXPECT_EQ(value, c.expected) << c.what;
    }
    // Accepted arguments, the missing one included, must not show a diagnostic.
    EXPECT_TRUE(capture.messages.empty());
}

// A refused argument returns false, leaves the target as it was and shows one message. The message
// holds a number for the reader or writer and then the variant's type in decimal.
TEST(VariantReaders, RefusedTypesShowTheirDiagnostic) {
    MessageCapture capture;
    Var s = Var::str(u"12"), empty, i4 = Var::i4(3);
    Var nullRef;
    nullRef.v.vt = XLSAUTO_VT_BYREF | XLSAUTO_VT_I4;  // a reference to nothing is refused, not followed
    int value = 9;
    EXPECT_FALSE(control::intFromVariant(value, s.v));
    // Same argument as the line before; only the reader choice differs, which turns 001 into 002
    // in the message.
    EXPECT_FALSE(control::intFromVariant(value, s.v, control::IntReader::second));
    EXPECT_FALSE(control::intFromVariant(value, empty.v));
    EXPECT_FALSE(control::intFromVariant(value, nullRef.v));
    EXPECT_EQ(value, 9);
    std::optional<std::u16string> text;
    EXPECT_FALSE(control::textFromVariant(text, i4.v));
    EXPECT_FALSE(text);
    EXPECT_FALSE(control::intToVariant(1, s.v));
    // In call order: type 8 is a string, 0 an empty variant, 3 a 32-bit integer. 16387 is the
    // by-reference flag 16384 plus 3, so the flag is reported with the type.
    EXPECT_EQ(capture.messages, (std::vector<std::string>{"内部ｴﾗｰ: 001:8", "内部ｴﾗｰ: 002:8", "内部ｴﾗｰ: 001:0",
                                                          "内部ｴﾗｰ: 001:16387", "内部ｴﾗｰ: 003:3",
                                                          "内部ｴﾗｰ: 005:8"}));
}

TEST(VariantReaders, TextsAndMissingText) {
    Var s = Var::str(u"売上"), missing = Var::missing();
    // A by-reference string argument points at a variable holding the string, so the handle is
    // copied into one; s must outlive its use.
    XlsAutoString held = s.v.u.str;
    Var ref;
    ref.v.vt = XLSAUTO_VT_BYREF | XLSAUTO_VT_BSTR, ref.v.u.pstr = &held;
    std::optional<std::u16string> text;
    // Success without a text is how a missing argument is told apart from a refused one, which
    // returns false.
    EXPECT_TRUE(control::textFromVariant(text, missing.v));
    EXPECT_FALSE(text);
    EXPECT_TRUE(control::textFromVariant(text, s.v));
    EXPECT_EQ(text, u"売上");
    // Cleared so that the next check cannot pass on the text read before.
    text.reset();
    EXPECT_TRUE(control::textFromVariant(text, ref.v));
    EXPECT_EQ(text, u"売上");
}

// An empty variant becomes a 32-bit integer, an integer is overwritten, and a reference is written
// through to its target. A missing argument accepts the call but keeps its error type, so a caller
// may leave the out-argument away.
TEST(VariantReaders, OutArgumentsTakeTheValue) {
    Var empty, i4 = Var::i4(1), missing = Var::missing();
    int32_t target = 0;
    Var ref = Var::refI4(&target);
    EXPECT_TRUE(control::intToVariant(77, empty.v));
    EXPECT_EQ(empty.v.vt, XLSAUTO_VT_I4);
    EXPECT_EQ(empty.v.u.i4, 77);
    EXPECT_TRUE(control::intToVariant(78, i4.v));
    EXPECT_EQ(i4.v.u.i4, 78);
    EXPECT_TRUE(control::intToVariant(79, missing.v));
    EXPECT_EQ(missing.v.vt, XLSAUTO_VT_ERROR);
    EXPECT_TRUE(control::intToVariant(80, ref.v));
    EXPECT_EQ(target, 80);
}

TEST(ModuleVersion, LibraryFilesCarryTheProjectVersion) {
    std::string text;
    ASSERT_TRUE(control::moduleVersion(XLSAUTO_TEST_CORE_LIBRARY, text));
    EXPECT_EQ(text, XLSAUTO_TEST_PROJECT_VERSION);
    EXPECT_EQ(control::versionLine(), "Version " XLSAUTO_TEST_PROJECT_VERSION);
    // Files without the version, or no ELF file at all.
    EXPECT_FALSE(control::moduleVersion("/bin/true", text));
    // The version read before must not survive a failed lookup.
    EXPECT_EQ(text, "");
    EXPECT_FALSE(control::moduleVersion(XLS_TEST_ORACLE_DIR "/ole_info.py", text));
    EXPECT_FALSE(control::moduleVersion("/nonexistent/lib.so", text));
}

}  // namespace

#include <dlfcn.h>

namespace {

// Each control library exports the four in-process server functions and
// nothing of the automation layer it compiles in.
TEST(ServerFunctions, EachControlLibraryExportsThem) {
    for (const char* file : {XLSAUTO_TEST_CORE_LIBRARY, XLSAUTO_TEST_CONVERTER_LIBRARY}) {
        // Binding at once makes an unresolved symbol fail here instead of at a later call, and
        // local scope keeps one library's symbols from satisfying the other's.
        void* lib = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << ::dlerror();
        for (const char* name : {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"})
            EXPECT_NE(::dlsym(lib, name), nullptr) << file << " " << name;
        // dlsym knows only linker names, so the C++ function is given in its mangled form; a
        // change to its signature changes this string too.
        for (const char* name : {"_ZN7control14intFromVariantERiRK14XlsAutoVariantNS_9IntReaderE",
                                 "xlsEmbeddedFileVersion"}) {
            Dl_info info{};
            void* p = ::dlsym(lib, name);
            // dlsym on a handle also searches the libraries it depends on, so finding the name is
            // not yet a failure. dladdr tells which file defines it, and only a definition in the
            // library under test counts.
            EXPECT_TRUE(!p || (::dladdr(p, &info) && std::string(info.dli_fname) != file)) << file << " " << name;
        }
        std::string version;
        EXPECT_TRUE(control::moduleVersion(file, version)) << file;
        // Asking for a class the library does not hold.
        auto create = reinterpret_cast<XlsAutoFactory>(::dlsym(lib, "DllGetClassObject"));
        // Starts as a non-null dummy, so the null expected below proves that the function cleared
        // it on failure.
        XlsAutoObject* object = reinterpret_cast<XlsAutoObject*>(1);
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create("{00000000-0000-0000-0000-000000000000}", &object), XLSAUTO_E_CLASSNOTREG);
        EXPECT_EQ(object, nullptr);
        // Null arguments must be refused before either is used.
        EXPECT_EQ(create(nullptr, nullptr), XLSAUTO_E_INVALIDARG);
    }
}

}  // namespace
