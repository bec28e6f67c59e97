// Code page conversion, names and temporary files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "platform/CodePage.h"
#include "platform/TempFiles.h"

using testing_support::sjis;

TEST(CodePage, ConvertsBothWays) {
    std::string text = sjis("日本語ｶﾅabc");
    EXPECT_EQ(text.size(), 6u + 2u + 3u);
    std::u16string wide = platform::cp932ToUtf16(text);
    EXPECT_EQ(wide, u"日本語ｶﾅabc");
    EXPECT_EQ(platform::utf16ToCp932(wide), text);
    EXPECT_EQ(platform::cp932ToUtf8(text), "日本語ｶﾅabc");
    // Code page 932 specifics: the yen-sign byte and NEC special characters.
    EXPECT_EQ(platform::cp932ToUtf16("\x5C"), u"\\");
    EXPECT_EQ(platform::cp932ToUtf16("\x87\x40"), u"①");
}

TEST(CodePage, BrokenBytesDoNotStopTheConversion) {
    // A lone lead byte at the end and an undefined pair.
    std::u16string wide = platform::cp932ToUtf16(std::string("a\x85\x40z\x82", 5));
    ASSERT_GE(wide.size(), 3u);
    EXPECT_EQ(wide.front(), u'a');
    EXPECT_NE(wide.find(u'z'), std::u16string::npos);
}

TEST(CodePage, CountsCharactersAndComparesNames) {
    EXPECT_EQ(platform::characterCount(sjis("売上Sheet")), 7);
    EXPECT_EQ(platform::characterCount(std::string("\x82", 1)), 1);  // lone lead byte
    EXPECT_TRUE(platform::namesEqual("Sheet1", "sHEET1"));
    EXPECT_TRUE(platform::namesEqual(sjis("売上a"), sjis("売上A")));
    EXPECT_FALSE(platform::namesEqual(sjis("売上"), sjis("売下")));
    // A trail byte that looks like a letter is not folded.
    EXPECT_FALSE(platform::namesEqual("\x83\x61", "\x83\x41"));
}

TEST(TempFiles, NamesDifferEvenWithinOneMillisecond) {
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) names.insert(platform::nextTempName(0));
    EXPECT_EQ(names.size(), 5u);
    std::string withCounter = platform::nextTempName(7);
    EXPECT_TRUE(withCounter.starts_with("$$$XLS"));
    EXPECT_TRUE(withCounter.ends_with("07.tmp"));
}

TEST(TempFiles, AreCreatedExclusivelyInTheTemporaryFolder) {
    testing_support::TempDir tmp;
    setenv("TMPDIR", tmp.dir().c_str(), 1);
    EXPECT_EQ(platform::tempDirectory(), tmp.dir().string());
    platform::TempFile f = platform::createTempFile(0);
    unsetenv("TMPDIR");
    ASSERT_TRUE(f.file);
    EXPECT_EQ(std::filesystem::path(f.path).parent_path(), tmp.dir());
    EXPECT_EQ(platform::tempDirectory(), "/tmp");
}
