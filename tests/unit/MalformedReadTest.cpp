// Broken files: cut, with lengths, counts and positions that lie, with
// random bytes changed. Opening gives -1 or a book whose queries answer
// errors; nothing crashes, hangs or reads outside a buffer (the tests also
// run under AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "ReaderSupport.h"
#include "TestSupport.h"
#include "xlsqrb2.h"

using namespace testing_support;

namespace {

// Every query, over a bounded part of every sheet. False when the iterator
// did not come to an end.
bool exercise(int h) {
    // Goes false in two ways: the iterator steps backwards, or it uses up its budget of calls.
    // Wrong answers from the other queries do not touch it, since those only have to return.
    bool ended = true;
    char text[300];
    for (int sheet = 0; sheet < 6; ++sheet) {
        // The first sheet index without a name ends the loop, so a book with fewer than six sheets
        // is not asked about the rest.
        if (XM_GetSheetName(h, sheet, text, sizeof text) != 0) break;
        int cols = 0, rows = 0;
        XM_GetMaxData(h, sheet, &cols, &rows);
        // The iterator to the end: positions only move forward, or stay
        // put while a multi-cell record hands out its cells.
        int position = 0, calls = 0;
        // The cap turns an endless walk into a failed test. Staying at one position is allowed, so
        // a reader stuck on a record is noticed only by running out of calls.
        for (; calls < 100000; ++calls) {
            int col, row, xf, kind, integer;
            double number;
            int next = XM_GetReadBin(h, sheet, &col, &row, &xf, text, sizeof text, &kind, &number, &integer, position);
            if (next <= 0) break;
            if (next < position) {
                ended = false;
                break;
            }
            position = next;
        }
        // Both breaks leave the count below 100000, because they skip the increment; equality
        // therefore means that the loop ran out.
        if (calls == 100000) ended = false;
        // Positions that were never handed out.
        for (int p : {1, 3, 7, 19, 100, 1000, 5000, 40000}) {
            int col, row, xf, kind, integer;
            double number;
            XM_GetReadBin(h, sheet, &col, &row, &xf, text, sizeof text, &kind, &number, &integer, p);
        }
        int kind;
        double value;
        // Visits cells like the squares of one colour on a chessboard: row 0 reads columns 0, 2,
        // 4, 6, 8 and row 1 reads 1, 3, 5, 7, 9.
        for (int row = 0; row < 16; ++row)
            for (int col = row % 2; col < 10; col += 2) XM_Read(h, sheet, col, row, &kind, &value, text, sizeof text);
        XM_Read(h, sheet, 255, 65535, &kind, &value, text, sizeof text);
        XM_Read(h, sheet, 0, 200, &kind, &value, text, sizeof text);
        for (int col = 0; col < 256; col += 5) XM_GetColWidth(h, sheet, col);
        // The same query again from right to left, so that lookups are not made in rising column
        // order only. 255 is 15 * 17, so this pass ends exactly on column 0.
        for (int col = 255; col >= 0; col -= 17) XM_GetColWidth(h, sheet, col);
        for (int row = 0; row < 40; ++row) XM_GetRowHeight(h, sheet, row);
        XM_GetRowHeight(h, sheet, 65535);
        int paper, scale, options, margins[4];
        XM_GetPageMode(h, sheet, &paper, &scale, &options, margins);
    }
    int xfs = 0, formats = 0, fonts = 0;
    XM_GetAttrCnt(h, &xfs, &formats, &fonts);
    short attr[25];
    // Takes in the numbers just outside the range, -1 and the count itself, beside the last one
    // inside it. The count comes from the damaged book, so xfs - 1 may be any number too.
    for (int xf : {-1, 0, 15, 20, 21, 22, 23, 60, xfs - 1, xfs}) XM_GetAttr(h, xf, attr);
    // Runs up to two past the reported count, so fonts 0 and 1 are asked for even when the count
    // is 0; the limit of 12 keeps a lying count from making the loop long.
    for (int font = 0; font < std::min(fonts + 2, 12); ++font) {
        char name[40];
        double points;
        int colour, style, underline;
        XM_GetFont(h, font, name, sizeof name, &points, &colour, &style, &underline);
    }
    for (int format : {0, 5, 14, 49, 50, 51, 164, 165, 176, 177}) XM_GetFormat(h, format, text, sizeof text);
    XM_GetVersion(h);
    return ended;
}

// An intact workbook stream to be damaged. The stream name is kept because check() has to store
// the damaged copy under the name the original had, "Workbook" or "Book".
struct Source {
    std::string name;
    std::string streamName;
    Bytes stream;
};

// Gathers streams from several writers, so that the damage meets different record layouts: books
// built record by record, books written through the library, and books of other producers where
// there are any. The library's own books are written into the caller's directory, and each test
// builds its set anew.
std::vector<Source> sources(const TempDir& tmp) {
    std::vector<Source> out;
    for (bool biff8 : {true, false}) {
        BiffBuilder b = cellKindsBook(biff8);
        out.push_back({biff8 ? "kinds8" : "kinds5", biff8 ? "Workbook" : "Book", b.build()});
        std::string path = tmp.path(biff8 ? "own8.xls" : "own5.xls");
        int h = biff8 ? XM_Create97(path.c_str(), 2) : XM_Create(path.c_str(), 2);
        for (int r = 0; r < 70; ++r) {
            XM_WriteStr(h, 0, r % 5, r, ("text " + std::to_string(r)).c_str());
            XM_WriteInt(h, 0, 5, r, r);
            XM_WriteDouble(h, 1, r % 3, r * 2, r + 0.5);
        }
        // 9000 characters do not fit into one BIFF8 record, which holds at most 8224 data bytes.
        XM_WriteStr(h, 0, 0, 100, std::string(9000, 'w').c_str());  // an SST over CONTINUE records
        short look[25];
        XM_InitAttr(look);
        look[XA_FONT] = static_cast<short>(XM_FontNo(h, "Arial", 12, 10, 1, 0));
        look[XA_FORMAT] = static_cast<short>(XM_FmtNo(h, "0.00"));
        XM_WriteStr2(h, 0, 7, 7, "look", XM_GetAttrNo2(h, look));
        // The book is closed before its file is read back, so the stream taken is that of a
        // finished file.
        XM_Close(h);
        std::string name;
        Bytes s = readWorkbookStream(path, &name);
        out.push_back({biff8 ? "own8" : "own5", name, s});
    }
    for (Producer p : {Producer::Xlwt, Producer::Gnumeric8, Producer::Gnumeric5}) {
        const std::string& path = producedBook(p);
        // A producer without a book is passed over, and the tests run on the remaining sources.
        if (path.empty()) continue;
        std::string name;
        Bytes s = readWorkbookStream(path, &name);
        out.push_back({p == Producer::Xlwt ? "xlwt" : p == Producer::Gnumeric8 ? "gnumeric8" : "gnumeric5", name, s});
    }
    return out;
}

// Record starts of a stream, as far as its lengths hold together.
std::vector<size_t> recordStarts(const Bytes& s) {
    // Each step is the 4 header bytes plus the length at offset 2: a record at 0 with length 16
    // puts the next start at 20. The walk ends even on lengths of 0, as it moves at least 4 bytes.
    // A start is listed once its header fits, so the last record's data may still run past the
    // end.
    std::vector<size_t> out;
    for (size_t at = 0; at + 4 <= s.size(); at += 4u + xls::getU16(&s[at + 2])) out.push_back(at);
    return out;
}

// Carries one damaged stream through writing, opening, querying and closing, and counts how many
// opened. The tests end by expecting at least one opened book; without that they would pass even
// if the reader refused everything and no query ever ran.
class Malformed : public ::testing::Test {
protected:
    // Opens the stream as a file and runs every query on it.
    void check(const Source& src, const Bytes& stream, const std::string& what) {
        std::string path = tmp_.path("bad.xls");
        // A failed assertion leaves only this helper; the calling test goes on to its next stream.
        // The count of checked streams goes up after this point, so it leaves out files that could
        // not be written.
        ASSERT_TRUE(writeCompound(path, src.streamName, stream));
        int h = XM_ReadOpen(path.c_str());
        ++checked_;
        // Refusal has a single form: any negative handle other than -1 fails the test.
        if (h < 0) {
            EXPECT_EQ(h, -1) << src.name << ": " << what;
            return;
        }
        ++opened_;
        EXPECT_TRUE(exercise(h)) << src.name << ": " << what;
        // Closing must succeed on a damaged book too, and it comes before the next call writes
        // over the same path.
        EXPECT_EQ(XM_ReadClose(h), 0);
    }
    void TearDown() override { RecordProperty("opened", std::to_string(opened_) + " of " + std::to_string(checked_)); }
    TempDir tmp_;
    int checked_ = 0, opened_ = 0;
};

TEST_F(Malformed, CutStreams) {
    for (const auto& src : sources(tmp_)) {
        const size_t n = src.stream.size();
        // The fixed cuts give an empty stream, one ending inside the first record's header (1 and
        // 3), a bare header (4), a header with one byte after it (5), and a stream that lacks only
        // its last byte.
        std::vector<size_t> cuts = {0, 1, 3, 4, 5, 20, n / 2, n - 1};
        for (size_t at : recordStarts(src.stream)) {
            if (cuts.size() > 120) break;
            // The first cut parts the opcode from the length, the second leaves a single byte
            // after the header. With 8 cuts to begin with and 2 for each record, the limit of 120
            // is passed after 57 records.
            cuts.push_back(at + 2);
            cuts.push_back(at + 5);
        }
        // The sheets' records too.
        for (size_t at = n / 3; at < n; at += std::max<size_t>(n / 40, 1)) cuts.push_back(at);
        for (size_t cut : cuts) {
            // A cut near the last record can lie past the end, and the iterator below must not be
            // moved that far.
            if (cut > n) continue;
            check(src, Bytes(src.stream.begin(), src.stream.begin() + static_cast<std::ptrdiff_t>(cut)),
                  "cut at " + std::to_string(cut));
        }
    }
    EXPECT_GT(opened_, 0);
}

TEST_F(Malformed, LengthsThatLie) {
    for (const auto& src : sources(tmp_)) {
        auto starts = recordStarts(src.stream);
        // Spread over the stream: globals and sheets.
        const size_t step = std::max<size_t>(starts.size() / 50, 1);
        for (size_t i = 0; i < starts.size(); i += step) {
            const size_t at = starts[i];
            const uint16_t length = xls::getU16(&src.stream[at + 2]);
            // One byte too long and one too short put the reader out of step with the records that
            // follow. 8225 is one more than a BIFF8 record may hold, and 0xFFFF is the most the
            // field can say. An empty record has no shorter length, so it gets 2 instead.
            const uint32_t lies[] = {0u, 1u, length + 1u, length > 0 ? length - 1u : 2u, 8225u, 0xFFFFu};
            // Records with an even index get 0, length + 1 and 8225, those with an odd index 1,
            // length - 1 and 0xFFFF.
            for (size_t k = i % 2; k < std::size(lies); k += 2) {
                const uint32_t lie = lies[k];
                // A fresh copy for each lie, so a failure message names the only change in the
                // stream.
                Bytes bad = src.stream;
                xls::putU16(&bad[at + 2], lie);
                check(src, bad, "length " + std::to_string(lie) + " at " + std::to_string(at));
            }
        }
    }
    EXPECT_GT(opened_, 0);
}

// Counts, positions and sizes inside records set to what they cannot be.
TEST_F(Malformed, FieldsThatLie) {
    const uint32_t lies[] = {0, 1, 3, 0x7F, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
    for (const auto& src : sources(tmp_)) {
        const Bytes& s = src.stream;
        std::vector<std::pair<size_t, int>> fields;  // data offset in the stream, width
        for (size_t at : recordStarts(s)) {
            const uint16_t op = xls::getU16(&s[at]), len = xls::getU16(&s[at + 2]);
            const size_t d = at + 4;
            // Keeps a field only if it lies wholly inside the record's data, so the table below
            // can name offsets that shorter records do not have.
            auto field = [&](size_t offset, int width) {
                if (offset + static_cast<size_t>(width) <= len) fields.emplace_back(d + offset, width);
            };
            switch (op) {
            case 0x00FC: field(0, 4); field(4, 4); field(8, 2); field(10, 1); break;  // SST counts, first string
            case 0x003C: field(0, 1); break;                                         // a continued string's option byte
            case 0x0085: field(0, 4); field(6, 1); field(7, 1); break;               // BOUNDSHEET
            case 0x020B:                                                              // INDEX
                // At most nine positions, at offsets 4 to 36, so a long INDEX does not crowd the
                // other fields out of the sample.
                for (size_t o = 4; o < len && o < 40; o += 4) field(o, 4);
                break;
            case 0x00D7: field(0, 4); field(4, 2); field(6, 2); break;  // DBCELL
            case 0x0208: field(0, 2); field(6, 2); break;               // ROW
            case 0x0200: field(0, 4); field(4, 4); field(8, 2); field(10, 2); break;
            case 0x00BD: case 0x00BE: field(2, 2); field(len - 2u, 2); break;  // MULRK, MULBLANK columns
            case 0x0204: case 0x0207: field(0, 2); field(6, 2); field(8, 1); break;
            case 0x00FD: field(6, 4); break;
            case 0x0006: field(6, 1); field(12, 2); break;
            case 0x0031: field(14, 1); field(15, 1); break;  // FONT name
            case 0x041E: field(2, 2); field(4, 1); break;    // FORMAT text
            case 0x00FF: field(0, 2); break;
            case 0x007D: field(0, 2); field(2, 2); break;
            case 0x0225: field(2, 2); break;
            default: break;
            }
        }
        // A sample of the fields, each with a sample of lies.
        const size_t step = std::max<size_t>(fields.size() / 50, 1);
        for (size_t i = 0; i < fields.size(); i += step) {
            auto [offset, width] = fields[i];
            // Splits the twelve lies into four groups of three by field index: index 0 gets 0,
            // 0xFF and 0xFFFF, index 1 gets 1, 0x100 and 0x10000.
            for (size_t k = i % 4; k < std::size(lies); k += 4) {
                Bytes bad = s;
                // Writes the low bytes first, as the format stores numbers, and drops what does
                // not fit: 0x10000 in a two-byte field becomes 0, while the message still shows
                // the whole value.
                for (int b = 0; b < width; ++b) bad[offset + static_cast<size_t>(b)] = static_cast<uint8_t>(lies[k] >> (8 * b));
                check(src, bad, "field at " + std::to_string(offset) + " = " + std::to_string(lies[k]));
            }
        }
    }
    EXPECT_GT(opened_, 0);
}

TEST_F(Malformed, RandomBytes) {
    // The fixed seed repeats the same draws on every run. One generator serves all sources, so a
    // failing round can be repeated only with the draws before it.
    std::mt19937 random(20240611);
    for (const auto& src : sources(tmp_)) {
        for (int round = 0; round < 40; ++round) {
            Bytes bad = src.stream;
            // Between 1 and 12 writes. Two may hit the same byte, or write the value already
            // there, so fewer bytes may really change.
            const int flips = 1 + static_cast<int>(random() % 12);
            for (int f = 0; f < flips; ++f) bad[random() % bad.size()] = static_cast<uint8_t>(random());
            check(src, bad, "round " + std::to_string(round));
        }
    }
    EXPECT_GT(opened_, 0);
}

// Broken containers: the compound file itself cut or overwritten.
TEST_F(Malformed, BrokenCompoundFiles) {
    std::string good = tmp_.path("good.xls");
    int h = XM_Create97(good.c_str(), 1);
    for (int r = 0; r < 200; ++r) XM_WriteStr(h, 0, 0, r, ("row " + std::to_string(r)).c_str());
    ASSERT_EQ(XM_Close(h), 0);
    std::ifstream in(good, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure the fixed cuts up to 1024 and the one at size - 512 lie inside the file.
    ASSERT_GT(file.size(), 1024u);
    std::string bad = tmp_.path("broken.xls");
    auto attempt = [&](const Bytes& bytes) {
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before the reader opens it.
        std::ofstream(bad, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                    static_cast<std::streamsize>(bytes.size()));
        int r = XM_ReadOpen(bad.c_str());
        if (r >= 0) {
            EXPECT_TRUE(exercise(r));
            XM_ReadClose(r);
        } else {
            EXPECT_EQ(r, -1);
        }
    };
    // The header of a compound file takes 512 bytes: the cuts fall inside it, on its end and one
    // byte to either side, then after one more 512 bytes, in the middle, and 512 bytes short of
    // the end.
    for (size_t cut : {size_t{0}, size_t{8}, size_t{511}, size_t{512}, size_t{513}, size_t{1024}, file.size() / 2, file.size() - 512})
        attempt(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
    std::mt19937 random(7);
    for (int round = 0; round < 80; ++round) {
        Bytes b = file;
        // The header and the sector tables first, then anywhere.
        const size_t span = round < 40 ? std::min<size_t>(1536, b.size()) : b.size();
        // Makes 1 to 6 writes, the number going round with the rounds. For the first 40 rounds
        // they stay within the first 1536 bytes, or within the file if that is shorter.
        for (int f = 0; f < 1 + round % 6; ++f) b[random() % span] = static_cast<uint8_t>(random());
        attempt(b);
    }
}

}  // namespace
