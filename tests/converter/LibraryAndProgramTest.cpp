// libXlsTmo2.so as a program loads it, and the xlstmo command.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ConverterSupport.h"
#include "TestSupport.h"
#include "platform/DataDirectory.h"

using namespace converter_testing;
namespace ts = testing_support;

namespace {

// Owns the handle for one test. Copying is barred because two owners would close the same handle.
// Functions obtained from it must not be called after it is gone.
class Library {
public:
    // RTLD_NOW resolves all functions at load time, so an unresolved one makes the load fail here
    // and not at a later call. RTLD_LOCAL keeps the library's names out of the global lookup.
    Library() : handle_(dlopen(XLSTMO2_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    bool loaded() const { return handle_ != nullptr; }
    // F is a function type, or void when only the name's presence matters; the result is null for
    // a name not exported. Check loaded() first: with glibc a null handle searches the test
    // program itself and its libraries.
    template <typename F>
    F* get(const char* name) const {
        return reinterpret_cast<F*>(dlsym(handle_, name));
    }

private:
    void* handle_;
};

// The data directory setting of the environment, put back afterwards.
class NoDataDirSetting {
public:
    NoDataDirSetting() {
        // The value is copied before the variable is removed, since the pointer from getenv need
        // not stay valid after that.
        if (const char* v = std::getenv("XLSTMO2_DATADIR")) saved_ = v;
        unsetenv("XLSTMO2_DATADIR");
    }
    ~NoDataDirSetting() {
        // With nothing saved nothing is put back, so a test that sets the variable itself must
        // remove it again.
        if (!saved_.empty()) setenv("XLSTMO2_DATADIR", saved_.c_str(), 1);
    }

private:
    std::string saved_;
};

// Each argument is one word of its own and no shell splits it, so paths with blanks need no
// quotes.
ts::RunResult xlstmo(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {XLSTMO2_TEST_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return ts::run(argv);
}

}  // namespace

TEST(SharedLibrary, ExportsTheConverterFunctions) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    // The names are looked up exactly as written, so they must be exported without C++ name
    // mangling.
    for (const char* name : {"_ConvPutExcelVer", "_ConvPutXlsName", "_ConvPutOldName", "_ConvPutFieldName", "_ConvPutData",
                             "_ConvPutKanji", "_ConvPutEndMessage", "_ConvStart", "__EXCEL_Conv", "_ConvGetErrorNo",
                             "_ConvGetErrorMessage", "_ConvGetCount", "_ConvGetCnt"})
        EXPECT_NE(lib.get<void>(name), nullptr) << name;
    // Nothing else leaves the library.
    EXPECT_EQ(lib.get<void>("_ZN3tmo6runJobERKSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS6_EE"),
              nullptr);
}

TEST(SharedLibrary, FindsTheCodeTableOfItsBuildTreeAndConverts) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    // The environment setting would take precedence over the library's own location, and this test
    // is about the latter.
    NoDataDirSetting noSetting;
    Scratch s;
    writeFile(s.path("f.fld"), "Host,8\nText,ANK,,,8\n");
    // One record is 8 bytes, the length given both for the record and for its field. Written
    // twice, it makes the count of 2 below.
    const auto ebcdic = std::string("\xC1\x0E\x45\x41\x0F\xC2\x40\x40", 8);
    writeFile(s.path("in.dat"), ebcdic + ebcdic);
    auto conv = lib.get<int(const char*)>("__EXCEL_Conv");
    auto count = lib.get<int()>("_ConvGetCnt");
    auto message = lib.get<int(char*, int)>("_ConvGetErrorMessage");
    auto errorNo = lib.get<int(int*)>("_ConvGetErrorNo");
    ASSERT_TRUE(conv && count && message && errorNo);
    const std::string options =
        "IF\"" + s.path("in.dat") + "\" OF\"" + s.path("out book.xls") + "\" FF\"" + s.path("f.fld") + "\" DAT EBC3 NOMSG";
    EXPECT_EQ(conv(options.c_str()), 0);
    EXPECT_EQ(count(), 2);
    const auto dump = ts::readWithXlrd(s.path("out book.xls"));
    // A, the IBM code 4541 as the table from iconv gives it, B.
    const std::string kanji = dump["sheets"][0]["cells"][1]["value"];
    EXPECT_EQ(kanji.substr(0, 1), "A");
    EXPECT_EQ(kanji.substr(kanji.size() - 1), "B");
    // 1 + 3 + 1 bytes also shows that the blanks at the end of the field do not reach the cell.
    EXPECT_EQ(kanji.size(), 5u);  // one three-byte UTF-8 character between them

    // The result is 131 and not 121, so the field file is tried before the input file.
    EXPECT_EQ(conv("IFnothing OFx FFnone.fld CSV NOMSG"), 131);
    int no = 0;
    errorNo(&no);
    EXPECT_EQ(no, 131);
    // The message has 17 double-byte characters, 34 bytes and a terminator, so it fits uncut.
    char text[64];
    EXPECT_EQ(message(text, sizeof text), 1);
    EXPECT_EQ(std::string(text), sjis("フィールドファイルが読み込めません"));
}

TEST(DataDirectory, BesideTheModuleOrFromTheEnvironment) {
    NoDataDirSetting noSetting;
    const std::filesystem::path table(XLSTMO2_TEST_CODE_TABLE);
    // canonical resolves links and dot parts, so that two spellings of one directory compare
    // equal.
    EXPECT_EQ(std::filesystem::canonical(platform::converterDataDirectory()), table.parent_path());
    // The function is linked into the test program here, so its own module is the program and not
    // the shared library.
    EXPECT_EQ(std::filesystem::path(platform::ownModulePath()).filename(), "converter_tests");
    // The setting is returned as it stands; the directory does not have to exist.
    setenv("XLSTMO2_DATADIR", "/some/where", 1);
    EXPECT_EQ(platform::converterDataDirectory(), "/some/where");
    unsetenv("XLSTMO2_DATADIR");
}

TEST(Program, HelpAndUsage) {
    ts::RunResult help = xlstmo({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: xlstmo IFinput OFoutput.xls FFfields.fld CSV|DAT"), std::string::npos);
    // Usage errors end with 2, apart from the job results checked in the next test.
    EXPECT_EQ(xlstmo({}).status, 2);
    EXPECT_EQ(xlstmo({"--bogus"}).status, 2);
}

TEST(Program, ExitStatusIsTheResultCode) {
    Scratch s;
    writeFile(s.path("My Fields.fld"), "S\nA,ANK\n");
    writeFile(s.path("Data 1.csv"), "x\ny\n");
    ts::RunResult ok = xlstmo({"IF" + s.path("Data 1.csv"), "of" + s.path("Out Book.xls"), "ff" + s.path("My Fields.fld"),
                               "csv"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // The closing message goes to the error stream, with its caption in front.
    EXPECT_EQ(ok.err, "EXCEL Transmo: 正常に処理を終了しました[2件]\n");
    EXPECT_TRUE(std::filesystem::exists(s.path("Out Book.xls")));  // the name keeps its case and blank

    // NOMSG silences the text only; the exit status still carries the result.
    ts::RunResult quiet = xlstmo({"IF" + s.path("Data 1.csv"), "OF" + s.path("o.xls"), "FF" + s.path("none.fld"), "CSV",
                                  "NOMSG"});
    EXPECT_EQ(quiet.status, 131);
    EXPECT_EQ(quiet.err, "");
    // Without an FF word the job fails on its options with 113, whereas a named but absent file
    // gives 131.
    ts::RunResult failed = xlstmo({"IF" + s.path("Data 1.csv"), "OF" + s.path("o.xls"), "CSV"});
    EXPECT_EQ(failed.status, 113);
    EXPECT_EQ(failed.err, "EXCEL Transmo: [113]ﾌｨｰﾙﾄﾞﾌｧｲﾙの指定に誤りがあります\n");

    std::string many;
    // 16400 lines exceed what an Excel 95 sheet holds. Of its 16384 rows 16383 take data, and the
    // job ends with 10 and a count, not with a failure.
    for (int i = 0; i < 16400; ++i) many += "1\n";
    writeFile(s.path("many.csv"), many);
    ts::RunResult limit = xlstmo({"IF" + s.path("many.csv"), "OF" + s.path("m.xls"), "FF" + s.path("My Fields.fld"),
                                  "CSV", "E95"});
    EXPECT_EQ(limit.status, 10);
    EXPECT_EQ(limit.err, "EXCEL Transmo: EXCEL最大行まで変換しました[16383件]\n");
}
