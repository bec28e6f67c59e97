// Books written by xlwt, gnumeric and LibreOffice, read by us and by xlrd.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Each text is padded with spaces to seven characters, and the padding counts because callers
// compare exactly. An unlisted code gives the same text as code 0.
std::string errorText(int code) {
    switch (code) {
    case 0: return "#NULL! ";
    case 7: return "#DIV/0!";
    case 15: return "#VALUE!";
    case 23: return "#REF!  ";
    case 29: return "#NAME? ";
    case 36: return "#NUM!  ";
    case 42: return "#N/A   ";
    default: return "#NULL! ";
    }
}

// The key is row first, then column, the reverse of the argument order of XM_Read. If two cells
// share a position the later one wins, so the map is then smaller than the list.
std::map<std::pair<int, int>, ReadCell> byPosition(const std::vector<ReadCell>& cells) {
    std::map<std::pair<int, int>, ReadCell> out;
    for (const auto& c : cells) out[{c.row, c.col}] = c;
    return out;
}

// Checks every cell twice, once as the iterator delivered it and once through XM_Read. The two
// number their kinds differently: the iterator uses 0 for blank, 1 for text and 2 or 3 for
// numbers, while XM_Read gives 0 for a number, 1 for text and 2 for a boolean.
void expectCellsAsXlrd(int h, int sheet, const json& facts) {
    bool ok = false;
    auto cells = byPosition(iterateSheet(h, sheet, &ok));
    EXPECT_TRUE(ok);
    // With equal counts, finding each of xlrd's cells below also shows that the iterator delivered
    // no extra positions.
    EXPECT_EQ(cells.size(), facts["cells"].size());
    std::vector<char> buffer(70000);
    for (const auto& f : facts["cells"]) {
        const int row = f["row"], col = f["col"];
        const std::string type = f["type"];
        SCOPED_TRACE(testing::Message() << "cell " << col << "," << row << " " << type);
        auto found = cells.find({row, col});
        ASSERT_NE(found, cells.end());
        const ReadCell& c = found->second;
        EXPECT_EQ(c.xf, f["xf"].get<int>());
        int kind = -1;
        double value = 0;
        int status = XM_Read(h, sheet, col, row, &kind, &value, buffer.data(), static_cast<int>(buffer.size()));
        // The buffer is shared by all cells, so its content is taken only for the two statuses
        // that deliver a text, 0 and -8. Otherwise the text of an earlier cell could be mistaken
        // for this one's.
        const std::string text = status == 0 || status == -8 ? utf8(buffer.data()) : "";
        if (type == "text") {
            EXPECT_EQ(c.kind, 1);
            EXPECT_EQ(c.text, f["value"].get<std::string>());
            EXPECT_EQ(status, 0);
            EXPECT_EQ(kind, 1);
            EXPECT_EQ(text, f["value"].get<std::string>());
        } else if (type == "number" || type == "xldate") {
            EXPECT_TRUE(c.kind == 2 || c.kind == 3) << c.kind;
            EXPECT_EQ(c.number, f["value"].get<double>());
            if (c.kind == 3) {
                // The integer is the number cut towards zero, so 2.5 gives 2.
                EXPECT_EQ(c.integer, static_cast<int>(std::trunc(c.number)));
            }
            EXPECT_EQ(status, 0);
            EXPECT_EQ(kind, 0);
            EXPECT_EQ(value, f["value"].get<double>());
        } else if (type == "bool") {
            const bool v = f["value"].get<int>() != 0;
            EXPECT_EQ(c.kind, 1);
            // The iterator gives booleans as five-character texts, hence the space after TRUE.
            // XM_Read gives them as numbers instead, with true as -1.
            EXPECT_EQ(c.text, v ? "TRUE " : "FALSE");
            EXPECT_EQ(status, 0);
            EXPECT_EQ(kind, 2);
            EXPECT_EQ(value, v ? -1.0 : 0.0);
        } else if (type == "error") {
            const int code = f["value"];
            EXPECT_EQ(c.kind, 1);
            EXPECT_EQ(c.text, errorText(code));
            // An error cell is a text; a formula's cached error is a failure with the text.
            EXPECT_TRUE(status == 0 || status == -8) << status;
            EXPECT_EQ(text, errorText(code));
            if (status == -8) {
                // The value carries a number for the error, starting at 1; the tests below expect
                // 2 for "#DIV/0!".
                EXPECT_GE(value, 1.0);
            }
        } else if (type == "blank") {
            EXPECT_EQ(c.kind, 0);
            // The iterator delivers a formatted but empty cell as kind 0, whereas XM_Read answers
            // with status -7.
            EXPECT_EQ(status, -7);
        } else {
            ADD_FAILURE() << "unexpected type";
        }
    }
}

// Expected sizes come from xlrd's per-column and per-row entries, each a size followed by a hidden
// flag. A hidden column or row is expected to have size 0, and one without an entry takes the
// sheet's standard size.
void expectSizesAsXlrd(int h, int sheet, const json& facts) {
    const json& colinfo = facts["colinfo"];
    const int standard = facts["standardwidth"].is_null() ? 2208 : facts["standardwidth"].get<int>();
    auto colWidth = [&](int col) {
        std::string key = std::to_string(col);
        if (!colinfo.contains(key)) return standard;
        return colinfo[key][1].get<int>() ? 0 : colinfo[key][0].get<int>();
    };
    for (int col = 0; col < 256; ++col) EXPECT_EQ(XM_GetColWidth(h, sheet, col), colWidth(col)) << "column " << col;
    // Asks again from column 255 down to 3 in steps of seven, which catches answers that are right
    // only when columns are asked for in rising order.
    for (int col = 255; col >= 0; col -= 7) EXPECT_EQ(XM_GetColWidth(h, sheet, col), colWidth(col)) << "column " << col;

    const json& rowinfo = facts["rowinfo"];
    // xlrd gives heights in twentieths of a point, so 270 becomes 13.5, the same height that is
    // expected when the sheet states no default.
    const double standardHeight = facts["defaultrowheight"].is_null() ? 13.5 : facts["defaultrowheight"].get<int>() / 20.0;
    int lastRow = 0;
    for (const auto& [key, value] : rowinfo.items()) lastRow = std::max(lastRow, std::stoi(key));
    auto rowHeight = [&](int row) {
        std::string key = std::to_string(row);
        if (!rowinfo.contains(key)) return standardHeight;
        return rowinfo[key][1].get<int>() ? 0.0 : rowinfo[key][0].get<int>() / 20.0;
    };
    // Goes three rows past the last one described, so the standard height is checked as well.
    for (int row = 0; row <= lastRow + 3; ++row) EXPECT_EQ(XM_GetRowHeight(h, sheet, row), rowHeight(row)) << "row " << row;
    for (int row = lastRow + 3; row >= 0; row -= 5) EXPECT_EQ(XM_GetRowHeight(h, sheet, row), rowHeight(row)) << "row " << row;
}

// Compares counts, fonts, number formats and cell attributes with xlrd's. The count checks are
// EXPECT, so a difference there does not hide the detailed ones.
void expectLooksAsXlrd(int h, const json& facts) {
    int xfCount = 0, formatCount = 0, fontCount = 0;
    ASSERT_EQ(XM_GetAttrCnt(h, &xfCount, &formatCount, &fontCount), 0);
    EXPECT_EQ(xfCount, static_cast<int>(facts["xfs"].size()));
    EXPECT_EQ(fontCount, static_cast<int>(facts["fonts"].size()));
    EXPECT_GT(formatCount, 0);

    for (const auto& [key, f] : facts["fonts"].items()) {
        SCOPED_TRACE("font " + key);
        char name[128] = {};
        double points = 0;
        int colour = -1, style = -1, underline = -1;
        ASSERT_EQ(XM_GetFont(h, std::stoi(key), name, sizeof name, &points, &colour, &style, &underline), 0);
        EXPECT_EQ(utf8(name), f["name"].get<std::string>());
        EXPECT_EQ(points, f["height"].get<int>() / 20.0);
        const int xlrdColour = f["colour"];
        // Colour 0x7FFF is expected back as 0; other colours come back unchanged.
        EXPECT_EQ(colour, xlrdColour == 0x7FFF ? 0 : xlrdColour);
        const int escapement = f["escapement"];
        // Packs the looks into one bit set: 1 for a weight other than 400, 2 for italic, 4 for
        // struck out, 8 and 16 for the two escapement bits. A font of weight 700, italic, with
        // escapement 1 gives 1 + 2 + 8 = 11.
        const int want = (f["weight"].get<int>() != 400 ? 1 : 0) | (f["italic"].get<bool>() ? 2 : 0) |
                         (f["struck"].get<bool>() ? 4 : 0) | (escapement & 1 ? 8 : 0) | (escapement & 2 ? 16 : 0);
        EXPECT_EQ(style, want);
        EXPECT_EQ(underline, f["underline"].get<int>());
    }
    // xlrd also lists built-in formats the file does not hold.
    int read = 0;
    for (const auto& [key, text] : facts["formats"].items()) {
        char buffer[256] = {};
        int r = XM_GetFormat(h, std::stoi(key), buffer, sizeof buffer);
        // These two formats must be found by XM_GetFormat. The others are compared only if it
        // finds them. The is_string test comes first because a format's entry may be something
        // other than a text.
        const bool ours = text.is_string() && (text == "0.000" || text == "yyyy/mm/dd");
        if (ours) {
            EXPECT_EQ(r, 0) << key;
        }
        if (r == 0) {
            ++read;
            EXPECT_EQ(utf8(buffer), text.get<std::string>()) << key;
        }
    }
    // Guards against passing with no format compared at all.
    EXPECT_GT(read, 0);

    for (size_t i = 0; i < facts["xfs"].size(); ++i) {
        SCOPED_TRACE(testing::Message() << "XF " << i);
        const json& x = facts["xfs"][i];
        short a[25];
        // The fill value -99 marks entries that XM_GetAttr did not write, which the XA_PROTECTION
        // check at the end of the loop relies on.
        std::fill(a, a + 25, static_cast<short>(-99));
        ASSERT_EQ(XM_GetAttr(h, static_cast<int>(i), a), 0);
        EXPECT_EQ(a[XA_FONT], x["font"].get<int>());
        EXPECT_EQ(a[XA_FORMAT], x["format"].get<int>());
        EXPECT_EQ(a[XA_HORZ_ALIGN], x["horz"].get<int>());
        EXPECT_EQ(a[XA_VERT_ALIGN], x["vert"].get<int>());
        EXPECT_EQ(a[XA_WRAP_TEXT], x["wrap"].get<int>());
        EXPECT_EQ(a[XA_ROTATION], x["rotation"].get<int>());
        EXPECT_EQ(a[XA_INDENT], x["indent"].get<int>());
        EXPECT_EQ(a[XA_SHRINK_TO_FIT], x["shrink"].get<int>());
        const char* edges[4] = {"top", "bottom", "left", "right"};
        for (int e = 0; e < 4; ++e) {
            // Adding e works only while the XA_ constants for the edges are consecutive and in the
            // order of the edges array: top, bottom, left, right.
            EXPECT_EQ(a[XA_TOP_STYLE + e], x[edges[e]][0].get<int>()) << edges[e];
            EXPECT_EQ(a[XA_TOP_COLOR + e], x[edges[e]][1].get<int>()) << edges[e];
        }
        EXPECT_EQ(a[XA_DIAGONAL], x["diagonal"][0].get<int>());
        EXPECT_EQ(a[XA_DIAG_STYLE], x["diagonal"][1].get<int>());
        EXPECT_EQ(a[XA_DIAG_COLOR], x["diagonal"][2].get<int>());
        const int pattern = x["pattern"][0], fore = x["pattern"][1], back = x["pattern"][2];
        EXPECT_EQ(a[XA_PATTERN], pattern);
        // A solid fill is read with its colour as the background.
        EXPECT_EQ(a[XA_PATTERN_COLOR], pattern == 1 ? back : fore);
        // For a solid fill the two colours change places: pattern 1 with fore 10 and back 64 must
        // read as background 10 and pattern colour 64.
        EXPECT_EQ(a[XA_BACK_COLOR], pattern == 1 ? fore : back);
        EXPECT_EQ(a[XA_PROTECTION], -99);
    }
}

// Everything xlrd reports, compared for a BIFF8 book.
void expectAsXlrd(const std::string& path, const json& facts) {
    // A failure reported by the xlrd side ends the comparison here, with the whole answer in the
    // message.
    ASSERT_FALSE(facts.contains("error")) << facts.dump();
    int h = XM_ReadOpen(path.c_str());
    ASSERT_GE(h, 0);
    EXPECT_EQ(XM_GetVersion(h), facts["biff"].get<int>() >= 80 ? 1 : 0);
    const json& sheets = facts["sheets"];
    char name[256];
    for (size_t s = 0; s < sheets.size(); ++s) {
        SCOPED_TRACE("sheet " + sheets[s]["name"].get<std::string>());
        const int sheet = static_cast<int>(s);
        ASSERT_EQ(XM_GetSheetName(h, sheet, name, sizeof name), 0);
        EXPECT_EQ(utf8(name), sheets[s]["name"].get<std::string>());
        // An ASSERT that fails inside a helper returns only from that helper, so the sizes and the
        // remaining sheets are still compared.
        expectCellsAsXlrd(h, sheet, sheets[s]);
        expectSizesAsXlrd(h, sheet, sheets[s]);
    }
    // The index just past the last sheet must be refused, which shows that the book has no more
    // sheets than xlrd lists.
    EXPECT_EQ(XM_GetSheetName(h, static_cast<int>(sheets.size()), name, sizeof name), -1);
    expectLooksAsXlrd(h, facts);
    XM_ReadClose(h);
}

// What every producer of the book keeps of xlwt_book.py's page set-up.
void expectPageSetup(const std::string& path) {
    int h = XM_ReadOpen(path.c_str());
    ASSERT_GE(h, 0);
    int paper = 0, scale = 0, options = 0, margins[4] = {};
    ASSERT_EQ(XM_GetPageMode(h, 0, &paper, &scale, &options, margins), 0);
    EXPECT_EQ(paper, 9);
    EXPECT_EQ(scale, 80);
    EXPECT_EQ(options & 0x0002, 0);  // landscape
    // Margins are whole millimetres, cut and not rounded: 0.5 inch is 12.7 mm and gives 12, and
    // 2.0 inches are 50.8 mm and give 50.
    EXPECT_EQ(margins[0], 25);       // 1.0 inch
    EXPECT_EQ(margins[1], 38);       // 1.5
    EXPECT_EQ(margins[2], 12);       // 0.5
    EXPECT_EQ(margins[3], 50);       // 2.0
    int cols = 0, rows = 0;
    ASSERT_EQ(XM_GetMaxData(h, 0, &cols, &rows), 0);
    EXPECT_EQ(cols, 10);
    EXPECT_EQ(rows, 16);
    ASSERT_EQ(XM_GetMaxData(h, 1, &cols, &rows), 0);
    EXPECT_EQ(cols, 4);
    EXPECT_EQ(rows, 202);
    XM_ReadClose(h);
}

TEST(OracleRead, Xlwt) {
    const std::string& path = producedBook(Producer::Xlwt);
    // An empty path means the producing program is not available, so the test is skipped and not
    // failed.
    if (path.empty()) GTEST_SKIP() << "xlwt not installed";
    expectAsXlrd(path, xlrdFacts(path));
    expectPageSetup(path);
}

TEST(OracleRead, GnumericBiff8) {
    const std::string& path = producedBook(Producer::Gnumeric8);
    if (path.empty()) GTEST_SKIP() << "gnumeric not installed";
    expectAsXlrd(path, xlrdFacts(path));
    expectPageSetup(path);
    // Formulas were calculated: a text result, a cached error.
    int h = XM_ReadOpen(path.c_str());
    char text[64];
    int kind = -1;
    double value = 0;
    // Arguments are column, then row, so this is the formula in column 5 of row 3.
    EXPECT_EQ(XM_Read(h, 0, 5, 3, &kind, &value, text, sizeof text), 0);
    EXPECT_EQ(utf8(text), "数量です");
    // A cached error still delivers its text and number along with the status -8.
    EXPECT_EQ(XM_Read(h, 0, 3, 3, &kind, &value, text, sizeof text), -8);
    EXPECT_STREQ(text, "#DIV/0!");
    EXPECT_EQ(value, 2.0);
    XM_ReadClose(h);
}

TEST(OracleRead, LibreOffice) {
    const std::string& path = producedBook(Producer::LibreOffice);
    if (path.empty()) GTEST_SKIP() << "LibreOffice not installed";
    expectAsXlrd(path, xlrdFacts(path));
    expectPageSetup(path);
    const std::string& formulas = producedBook(Producer::LibreOfficeFormulas);
    // LibreOffice is known to be present by now, so an empty path is a failure and no longer a
    // reason to skip.
    ASSERT_FALSE(formulas.empty());
    expectAsXlrd(formulas, xlrdFacts(formulas));
    int h = XM_ReadOpen(formulas.c_str());
    ASSERT_GE(h, 0);
    char text[512];
    int kind = -1;
    double value = 0;
    EXPECT_EQ(XM_Read(h, 0, 3, 0, &kind, &value, text, sizeof text), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(utf8(text), "ab漢字");
    EXPECT_EQ(XM_Read(h, 0, 4, 0, &kind, &value, text, sizeof text), -8);
    EXPECT_STREQ(text, "#DIV/0!");
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(XM_Read(h, 0, 5, 0, &kind, &value, text, sizeof text), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(value, -1.0);
    EXPECT_EQ(XM_Read(h, 0, 6, 0, &kind, &value, text, sizeof text), 0);
    // A formula whose result is an empty text still succeeds as kind 1, unlike a blank cell, which
    // gives -7.
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(XM_Read(h, 0, 7, 0, &kind, &value, text, sizeof text), 0);
    // At 300 characters the text is longer than a one-byte length could count, so cutting it at
    // 255 would show here.
    EXPECT_EQ(std::string(text), std::string(300, 'x'));
    // The iterator: one result per formula with a text, at the FORMULA's place.
    auto cells = iterateSheet(h, 0);
    auto at = byPosition(cells);
    // Row comes first in this key, so (0, 3) is the cell read above as column 3, row 0. A missing
    // cell would be created empty by the map and then fail the checks that follow.
    const ReadCell& textFormula = at[std::pair(0, 3)];
    EXPECT_EQ(textFormula.text, "ab漢字");
    EXPECT_EQ(textFormula.kind, 1);
    const ReadCell& three = at[std::pair(0, 2)];
    EXPECT_EQ(three.kind, 3);  // 3.0 with its low 16 bits 0
    EXPECT_EQ(three.integer, 3);
    const ReadCell& twoAndAHalf = at[std::pair(0, 8)];
    EXPECT_EQ(twoAndAHalf.kind, 3);  // a short form need not be whole
    EXPECT_EQ(twoAndAHalf.integer, 2);
    EXPECT_EQ(twoAndAHalf.number, 2.5);
    // A row of five small integers: one MULRK, one position four times.
    int same = 0;
    for (size_t i = 1; i < cells.size(); ++i) same += cells[i].row == 1 && cells[i].position == cells[i - 1].position;
    EXPECT_EQ(same, 4);
    XM_ReadClose(h);
}

// gnumeric's BIFF5 file in code page 932. xlrd fails on its Japanese
// formula texts (it counts the characters of a BIFF5 STRING as bytes) and
// gnumeric reads none of its Japanese back, so the gnumeric BIFF8 file of
// the same book, checked against xlrd above, stands in for them.
TEST(OracleRead, GnumericBiff5) {
    const std::string& path5 = producedBook(Producer::Gnumeric5);
    const std::string& path8 = producedBook(Producer::Gnumeric8);
    if (path5.empty() || path8.empty()) GTEST_SKIP() << "gnumeric not installed";
    // The file is really in code page 932.
    Bytes stream = readWorkbookStream(path5);
    bool cp932 = false;
    // Walks the records, each with a two-byte opcode and a two-byte length ahead of its data. The
    // bound of six bytes covers that header plus the code page value read below.
    for (size_t at = 0; at + 6 <= stream.size();) {
        uint16_t op = xls::getU16(&stream[at]), len = xls::getU16(&stream[at + 2]);
        if (op == 0x0042) cp932 = xls::getU16(&stream[at + 4]) == 932;
        // Record 0x000A ends the first part of the stream, so records of the sheets that follow
        // are not considered.
        if (op == 0x000A) break;
        // Steps over the header and the data: a record with 2 bytes of data moves the position by
        // 6.
        at += 4u + len;
    }
    ASSERT_TRUE(cp932);
    expectPageSetup(path5);

    int h5 = XM_ReadOpen(path5.c_str()), h8 = XM_ReadOpen(path8.c_str());
    ASSERT_GE(h5, 0);
    ASSERT_GE(h8, 0);
    EXPECT_EQ(XM_GetVersion(h5), 0);
    // Gnumeric's own view of the file is a further check, used below only when it returned at
    // least one table.
    auto gnumeric = readWithGnumeric(path5);
    for (int sheet = 0; sheet < 3; ++sheet) {
        SCOPED_TRACE(sheet);
        char n5[64], n8[64];
        ASSERT_EQ(XM_GetSheetName(h5, sheet, n5, sizeof n5), 0);
        ASSERT_EQ(XM_GetSheetName(h8, sheet, n8, sizeof n8), 0);
        EXPECT_STREQ(n5, n8);
        auto cells5 = iterateSheet(h5, sheet), cells8 = iterateSheet(h8, sheet);
        // Cells are paired by index from here on, so both lists must have the same length.
        ASSERT_EQ(cells5.size(), cells8.size());
        for (size_t i = 0; i < cells5.size(); ++i) {
            SCOPED_TRACE(testing::Message() << cells8[i].col << "," << cells8[i].row);
            EXPECT_EQ(cells5[i].col, cells8[i].col);
            EXPECT_EQ(cells5[i].row, cells8[i].row);
            EXPECT_EQ(cells5[i].kind, cells8[i].kind);
            EXPECT_EQ(cells5[i].number, cells8[i].number);
            // BIFF5 cells hold at most 255 bytes of text.
            EXPECT_EQ(cells5[i].text, cells8[i].text.substr(0, cells5[i].text.size()));
            // The size is counted in UTF-8, where these texts take at least as many bytes as in
            // code page 932. Anything below 200 therefore fits the 255-byte limit and must have
            // survived whole.
            if (cells8[i].text.size() < 200) {
                EXPECT_EQ(cells5[i].text, cells8[i].text);
            }
            // What gnumeric shows for the texts of its own file; it loses
            // its Japanese texts and sheet names, so only sheet 0's ASCII.
            const std::string& ours = cells5[i].text;
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and pass as ASCII.
            const bool ascii = std::all_of(ours.begin(), ours.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
            if (sheet == 0 && cells5[i].kind == 1 && ascii && ours.size() < 200 && !gnumeric.empty()) {
                const Table& t = gnumeric[0];
                const size_t r = static_cast<size_t>(cells5[i].row), c = static_cast<size_t>(cells5[i].col);
                // Rows may have different lengths, so both indexes are checked first. A cell
                // outside the table becomes "?" and fails the comparison unless that is its text.
                const std::string shown = r < t.size() && c < t[r].size() ? t[r][c] : "?";
                std::string trimmed = ours;
                while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();  // padded literals
                EXPECT_EQ(trimmed, shown);
            }
        }
        for (int col = 0; col < 20; ++col) EXPECT_EQ(XM_GetColWidth(h5, sheet, col), XM_GetColWidth(h8, sheet, col)) << col;
        for (int row = 0; row < 210; ++row) EXPECT_EQ(XM_GetRowHeight(h5, sheet, row), XM_GetRowHeight(h8, sheet, row)) << row;
    }
    // The same fonts as in the BIFF8 file, though gnumeric numbers them differently.
    auto fontsOf = [](int h) {
        // A multiset ignores the order of the fonts but still counts duplicates, so two files
        // match only if each font occurs equally often in both.
        std::multiset<std::tuple<std::string, double, int, int, int>> fonts;
        int xfs = 0, formats = 0, count = 0;
        XM_GetAttrCnt(h, &xfs, &formats, &count);
        for (int i = 0, seen = 0; seen < count && i < 1000; ++i) {
            // Font number 4 is left out in BIFF files, so numbers and count drift apart: six fonts
            // have the numbers 0, 1, 2, 3, 5 and 6. This is why seen is counted separately from i.
            if (i == 4) continue;
            char name[64] = {};
            double points = 0;
            int colour = 0, style = 0, underline = 0;
            // EXPECT is used because the lambda returns a value, which ASSERT does not allow.
            EXPECT_EQ(XM_GetFont(h, i, name, sizeof name, &points, &colour, &style, &underline), 0) << i;
            fonts.emplace(name, points, colour, style, underline);
            ++seen;
        }
        return fonts;
    };
    EXPECT_EQ(fontsOf(h5), fontsOf(h8));
    char f5[64] = {}, f8[64] = {};
    // 164 is the first number open to a file's own formats. The statuses are compared as well as
    // the texts, so finding the format in just one of the files is a failure.
    EXPECT_EQ(XM_GetFormat(h5, 164, f5, sizeof f5), XM_GetFormat(h8, 164, f8, sizeof f8));
    EXPECT_STREQ(f5, f8);
    XM_ReadClose(h5);
    XM_ReadClose(h8);
}

}  // namespace
