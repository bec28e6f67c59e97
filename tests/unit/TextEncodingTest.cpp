// Texts at the interfaces in UTF-8 (XE_SetTextEncoding(65001)): books that
// LibreOffice and gnumeric write read as xlrd reads them, our own books keep
// every character, and BIFF5 books say when they replaced one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// A book opened for reading, closed at the end of the scope.
struct ReadBook {
    explicit ReadBook(const std::string& path) : h(XM_ReadOpen(path.c_str())) {}
    ~ReadBook() {
        if (h >= 0) XM_ReadClose(h);
    }
    ReadBook(const ReadBook&) = delete;
    ReadBook& operator=(const ReadBook&) = delete;
    int h;
};

// Each test runs in UTF-8 mode; the process goes back to code page 932 after.
class Utf8Texts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(XE_SetTextEncoding(65001), 0); }
    void TearDown() override {
        // A failed test may leave a book open, which would keep the process in UTF-8.
        for (int h = 0; h < 32; ++h) {
            XM_Cancel(h);
            XM_ReadClose(h);
        }
        EXPECT_EQ(XE_SetTextEncoding(932), 0);
    }
};

std::string sheetName(int h, int sheet) {
    char name[256] = {};
    return XM_GetSheetName(h, sheet, name, sizeof name) == 0 ? name : "(none)";
}

std::string cellText(int h, int sheet, int col, int row) {
    std::vector<char> text(100000);
    int kind = -1;
    double value = 0;
    if (XM_Read(h, sheet, col, row, &kind, &value, text.data(), static_cast<int>(text.size())) != 0 || kind != 1)
        return "(not text)";
    return text.data();
}

const std::vector<std::string> kTexts = {
    "Äcker, Quergefälle, Straße",         "Où êtes-vous ? Noël, œuvre, 5 €",
    "Съешь же ещё этих мягких булок",     "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία",
    "我能吞下玻璃而不伤身体。臺灣",       "日本語のテキスト、半角ｶﾀｶﾅ",
    "😀🎉 👍🏽 🇩🇪 ❤️",                        "£ ¥ © ½ ≠ ∞ — “quoted”",
};

class ForeignLanguages : public Utf8Texts, public ::testing::WithParamInterface<const char*> {};

// Every sheet name and text cell, by XM_Read and by the cell iterator.
TEST_P(ForeignLanguages, TextsReadAsXlrd) {
    const std::string path = fixture(GetParam());
    const json facts = xlrdFacts(path);
    ASSERT_FALSE(facts.contains("error")) << facts.dump();
    ReadBook book(path);
    ASSERT_GE(book.h, 0);
    int texts = 0;
    std::vector<char> text(100000);
    for (size_t s = 0; s < facts["sheets"].size(); ++s) {
        const int sh = static_cast<int>(s);
        const json& sheet = facts["sheets"][s];
        EXPECT_EQ(sheetName(book.h, sh), sheet["name"].get<std::string>());
        for (const json& f : sheet["cells"]) {
            if (f["type"] != "text") continue;
            ++texts;
            const int row = f["row"], col = f["col"];
            EXPECT_EQ(cellText(book.h, sh, col, row), f["value"].get<std::string>()) << "cell " << col << "," << row;
        }
        // The iterator gives the same texts.
        int position = 0, iterated = 0;
        for (;;) {
            int col = 0, row = 0, xf = 0, kind = 0, integer = 0;
            double number = 0;
            position = XM_GetReadBin(book.h, sh, &col, &row, &xf, text.data(), static_cast<int>(text.size()), &kind,
                                     &number, &integer, position);
            if (position <= 0) break;
            if (kind == 1) {
                ++iterated;
                EXPECT_EQ(std::string(text.data()), cellText(book.h, sh, col, row));
            }
        }
        EXPECT_EQ(position, 0);
        EXPECT_GT(iterated, 0);
    }
    EXPECT_GE(texts, 3);
}

// LibreOffice and gnumeric (BIFF8), and a BIFF5 book in code page 1252 whose
// "Größe" and "€" code page 932 lacks.
INSTANTIATE_TEST_SUITE_P(Writers, ForeignLanguages,
                         ::testing::Values("languages/libreoffice.xls", "languages/gnumeric.xls",
                                           "foreign/cp1252-biff5.xls"));

// Written in UTF-8 mode and read back, by us and by xlrd: every character is kept.
TEST_F(Utf8Texts, Biff8RoundTripKeepsEveryCharacter) {
    TempDir dir;
    const std::string path = dir.path("Ελληνικά 😀.xls");
    const std::string sheet = "Übersicht 中文😀";
    const std::string longText = [] {
        std::string s;
        while (s.size() < 20000) s += "Ωμέγα 😀 Жжж ";
        return s;
    }();
    {
        const int h = XM_Create97(path.c_str(), 2);
        ASSERT_GE(h, 0);
        ASSERT_EQ(XM_SheetName(h, 0, sheet.c_str()), 0);
        for (size_t i = 0; i < kTexts.size(); ++i)
            ASSERT_EQ(XM_WriteStr(h, 0, 0, static_cast<int>(i), kTexts[i].c_str()), 0) << kTexts[i];
        ASSERT_EQ(XM_WriteStr(h, 1, 2, 3, longText.c_str()), 0);
        // A formula with text in it, its cached text result, a sheet named in UTF-8.
        FormulaResult cached{};
        cached.kind = 3;
        // (xlrd counts the characters of a cached text in code points, not
        // UTF-16 units as the format does, so that text stays in the BMP.)
        const std::string result = "Größe" + kTexts[0];
        cached.textLength = static_cast<short>(result.size());
        result.copy(cached.text, sizeof cached.text);
        ASSERT_EQ(XM_SetRefSheet(h, 1, sheet.c_str()), 0);
        ASSERT_EQ(XM_WriteFunc3(h, 1, 0, 0, ("=\"Größe😀\"&'" + sheet + "'!A1").c_str(), 15, &cached), 0);
        ASSERT_EQ(XM_Close(h), 0);
    }
    ReadBook book(path);
    ASSERT_GE(book.h, 0);
    EXPECT_EQ(sheetName(book.h, 0), sheet);
    for (size_t i = 0; i < kTexts.size(); ++i) EXPECT_EQ(cellText(book.h, 0, 0, static_cast<int>(i)), kTexts[i]);
    EXPECT_EQ(cellText(book.h, 1, 2, 3), longText);
    EXPECT_EQ(cellText(book.h, 1, 0, 0), "Größe" + kTexts[0]);

    const json facts = xlrdFacts(path);
    ASSERT_FALSE(facts.contains("error")) << facts.dump();
    EXPECT_EQ(facts["sheets"][0]["name"].get<std::string>(), sheet);
    const json& cells = facts["sheets"][0]["cells"];
    ASSERT_EQ(cells.size(), kTexts.size());
    for (size_t i = 0; i < kTexts.size(); ++i) EXPECT_EQ(cells[i]["value"].get<std::string>(), kTexts[i]);
    EXPECT_EQ(facts["sheets"][1]["cells"][0]["value"].get<std::string>(), "Größe" + kTexts[0]);
    EXPECT_EQ(facts["sheets"][1]["cells"][1]["value"].get<std::string>(), longText);
}

// Number formats written and shown in UTF-8: the book's own codes, the
// built-in Japanese forms, the Japanese colour words.
TEST_F(Utf8Texts, FormatsShowInUtf8) {
    TempDir dir;
    const std::string path = dir.path("formats.xls");
    struct Case {
        std::string code;
        double value;
        std::string shown;
        int colour;
        std::string stored;  // the code as the book keeps it
    };
    const std::vector<Case> cases = {
        {"#,##0.00 \"€\"", 1234.5, "1,234.50 €", 0, "#,##0.00 \"€\""},
        {"yyyy\"年\"m\"月\"d\"日\"", 45000, "2023年3月15日", 0, "yyyy\"年\"m\"月\"d\"日\""},
        {"[赤]0.0;[青]-0.0", -2.25, "-2.3", 12, "[Red]0.0;[Blue]-0.0"},
        {"\"Größe:\" @", 0, "", 0, "\"Größe:\" @"},
    };
    std::vector<int> formats;
    {
        const int h = XM_Create97(path.c_str(), 1);
        ASSERT_GE(h, 0);
        for (const Case& c : cases) {
            formats.push_back(XM_FmtNo(h, c.code.c_str()));
            ASSERT_GE(formats.back(), 176) << c.code;
        }
        ASSERT_EQ(XM_WriteStr(h, 0, 0, 0, "x"), 0);
        ASSERT_EQ(XM_Close(h), 0);
    }
    ReadBook book(path);
    ASSERT_GE(book.h, 0);
    char text[128];
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(XM_GetFormat(book.h, formats[i], text, sizeof text), 0);
        EXPECT_EQ(std::string(text), cases[i].stored);
        if (cases[i].shown.empty()) continue;
        int colour = -1;
        ASSERT_EQ(XM_FormatValue(book.h, cases[i].value, formats[i], text, sizeof text, &colour), 0);
        EXPECT_EQ(std::string(text), cases[i].shown) << cases[i].code;
        EXPECT_EQ(colour, cases[i].colour) << cases[i].code;
    }
    ASSERT_EQ(XM_FormatValue(book.h, 45000, 58, text, sizeof text, nullptr), 0);
    EXPECT_EQ(std::string(text), "令和5年3月15日");
}

// A BIFF5 book stores code page 932 bytes: what that code page lacks becomes
// "?" and the call says so; what it has comes back whole.
TEST_F(Utf8Texts, Biff5ReplacesWhatCodePage932Lacks) {
    TempDir dir;
    const std::string path = dir.path("five.xls");
    struct Case {
        std::string text, stored;
        int result;
    };
    const std::vector<Case> cases = {
        {"plain ASCII", "plain ASCII", 0},
        {"日本語のテキスト、半角ｶﾀｶﾅ", "日本語のテキスト、半角ｶﾀｶﾅ", 0},
        {"ΑΒΓ αβγ Жжж", "ΑΒΓ αβγ Жжж", 0},  // code page 932 has Greek and Cyrillic letters
        {"Äcker 日本", "?cker 日本", -38},
        {"😀 ok", "? ok", -38},
    };
    {
        const int h = XM_Create(path.c_str(), 1);
        ASSERT_GE(h, 0);
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(XM_WriteStr(h, 0, 0, static_cast<int>(i), cases[i].text.c_str()), cases[i].result) << cases[i].text;
        EXPECT_EQ(XM_SheetName(h, 0, "Größe"), -38);
        ASSERT_EQ(XM_Close(h), 0);
    }
    ReadBook book(path);
    ASSERT_GE(book.h, 0);
    EXPECT_EQ(sheetName(book.h, 0), "Gr??e");
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cellText(book.h, 0, 0, static_cast<int>(i)), cases[i].stored);

    // The Xls functions fail with error number 38 and its message, in UTF-8.
    int id = -1;
    ASSERT_EQ(XlsCreateBook(dir.path("xls5.xls").c_str(), 95, 1, &id), 1);
    EXPECT_EQ(XlsPutStr("Ä", "A1"), 0);
    int number = 0;
    XlsGetErrorNo(&number);
    EXPECT_EQ(number, 38);
    char message[256] = {};
    ASSERT_EQ(XlsGetErrorMessage(message, sizeof message), 1);
    EXPECT_EQ(std::string(message), "コード932にない文字を置き換えた");
    EXPECT_EQ(XlsCloseBook(1), 1);
}

// Buffers count bytes of UTF-8; a cut never splits a character.
TEST_F(Utf8Texts, CutsKeepCharactersWhole) {
    TempDir dir;
    const std::string path = dir.path("cuts.xls");
    {
        const int h = XM_Create97(path.c_str(), 1);
        ASSERT_GE(h, 0);
        ASSERT_EQ(XM_SheetName(h, 0, "a😀b"), 0);
        ASSERT_EQ(XM_WriteStr(h, 0, 0, 0, "xé😀"), 0);
        ASSERT_EQ(XM_Close(h), 0);
    }
    ReadBook book(path);
    ASSERT_GE(book.h, 0);
    struct Case {
        int size;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{2, "x"}, {3, "x"}, {4, "xé"}, {7, "xé"}, {8, "xé😀"}}) {
        std::vector<char> text(static_cast<size_t>(c.size), '#');
        int kind = -1;
        double value = 0;
        XM_Read(book.h, 0, 0, 0, &kind, &value, text.data(), c.size);
        EXPECT_EQ(std::string(text.data()), c.text) << "buffer of " << c.size;
    }
    char name[4] = {};
    XM_GetSheetName(book.h, 0, name, sizeof name);
    EXPECT_EQ(std::string(name), "a");
}

TEST(TextEncoding, SwitchIsCheckedAndRefusedWhileBooksAreOpen) {
    EXPECT_EQ(XE_GetTextEncoding(), 932);
    EXPECT_EQ(XE_SetTextEncoding(1252), -34);
    EXPECT_EQ(XE_SetTextEncoding(932), 0);
    TempDir dir;
    const int h = XM_Create97(dir.path("open.xls").c_str(), 1);
    ASSERT_GE(h, 0);
    EXPECT_EQ(XE_SetTextEncoding(65001), -6);
    EXPECT_EQ(XE_GetTextEncoding(), 932);
    EXPECT_EQ(XM_Cancel(h), 0);
    EXPECT_EQ(XE_SetTextEncoding(65001), 0);
    EXPECT_EQ(XE_GetTextEncoding(), 65001);
    EXPECT_EQ(XE_SetTextEncoding(932), 0);
}

// xlsdump speaks UTF-8 whatever the book's writer.
TEST(TextEncoding, XlsdumpPrintsEveryCharacter) {
    const RunResult r = run({XLS_DUMP_PATH, fixture("languages/gnumeric.xls")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* t : {"Übersicht", "Äcker, Quergefälle", "😀🎉 👍🏽", "我能吞下玻璃"})
        EXPECT_NE(r.out.find(t), std::string::npos) << t;
}

}  // namespace
