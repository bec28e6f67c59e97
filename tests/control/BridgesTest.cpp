// The View and Conv functions of the core: where the viewer is looked for,
// loading once, and a missing module or function.
#include "core/control/Bridges.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "xlsqrb2.h"

using testing_support::TempDir;

namespace {

// Two copies of a fake viewer: one in the configured directory (mark 1) and
// one beside the test program, which stands for the core library's own
// directory (mark 2).
const std::string kFake = "libfake_viewer.so";

class BridgesTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("XLSQRB2_NAVIGATOR");
        setenv("XDG_CONFIG_HOME", dir.path("config").c_str(), 1);
        control::bridges::forgetModules();
        control::bridges::setModuleNames(kFake, "libno_such_converter.so");
    }
    void TearDown() override {
        control::bridges::forgetModules();
        control::bridges::setModuleNames("libNPVistrel.so", "libXlsTmo2.so");
        unsetenv("XLSQRB2_NAVIGATOR");
        XlsSetErrorNo(0);
    }
    void writeConfig(const std::string& text) {
        std::filesystem::create_directories(dir.path("config/xlsqrb2"));
        std::ofstream(dir.path("config/xlsqrb2/config")) << text;
    }
    TempDir dir;
};

TEST_F(BridgesTest, OwnDirectoryThenConfiguredDirectoryWins) {
    EXPECT_EQ(ViewPutZoom(nullptr, 5), 2005);
    control::bridges::forgetModules();
    setenv("XLSQRB2_NAVIGATOR", FAKE_VIEWER_CONFIGURED_DIR, 1);
    EXPECT_EQ(ViewPutZoom(nullptr, 5), 1005);
    // With a trailing slash as well.
    control::bridges::forgetModules();
    setenv("XLSQRB2_NAVIGATOR", FAKE_VIEWER_CONFIGURED_DIR "/", 1);
    EXPECT_EQ(ViewPutZoom(nullptr, 6), 1006);
}

TEST_F(BridgesTest, ConfigurationFileNamesTheDirectory) {
    writeConfig("# viewer\nOther=1\nNavigator = " FAKE_VIEWER_CONFIGURED_DIR "\n");
    EXPECT_EQ(ViewPutZoom(nullptr, 7), 1007);
    EXPECT_EQ(control::bridges::navigatorFrom("Navigator=\n"), "");
    EXPECT_EQ(control::bridges::navigatorFrom("Navigator=/opt/x\r\n"), "/opt/x");
    // A configured directory without the module falls back to the own one.
    control::bridges::forgetModules();
    writeConfig("Navigator=" + dir.path("empty") + "\n");
    EXPECT_EQ(ViewPutZoom(nullptr, 7), 2007);
}

TEST_F(BridgesTest, TwoCallsLoadOnce) {
    const int before = control::bridges::viewerLoads();
    EXPECT_EQ(ViewPutZoom(nullptr, 1), 2001);
    EXPECT_EQ(ViewPutZoom(nullptr, 2), 2002);
    EXPECT_EQ(control::bridges::viewerLoads(), before + 1);
}

TEST_F(BridgesTest, MissingModuleOrFunctionGivesZeroAndSetsNoError) {
    // The fake lacks every other function.
    EXPECT_EQ(ViewPutSheetNo(nullptr, 1), 0);
    EXPECT_EQ(ViewPreView(nullptr, 0, 0, -1, -1), 0);
    EXPECT_EQ(ViewCreateWnd(nullptr, nullptr, 1), nullptr);
    control::bridges::forgetModules();
    control::bridges::setModuleNames("libno_such_viewer.so", "libno_such_converter.so");
    XlsSetErrorNo(5);
    EXPECT_EQ(ViewPutUrlName(nullptr, "a.xls"), 0);
    EXPECT_EQ(ViewPutZoom(nullptr, 100), 0);
    int number = 0;
    EXPECT_EQ(ViewGetErrorNo(&number), 1);
    EXPECT_EQ(number, 5);
    char message[256] = {};
    ViewGetErrorMessage(message, sizeof message);
    EXPECT_NE(message[0], '\0');
    int result = 77;
    EXPECT_EQ(ConvStart(&result), 0);
    EXPECT_EQ(result, 77);
    EXPECT_EQ(EXCEL_Conv("IFa.csv OFb.xls"), 0);
    EXPECT_EQ(ConvGetCnt(), 0);
}

}  // namespace
