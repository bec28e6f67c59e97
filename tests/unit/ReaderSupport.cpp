/*
 * Assembles BIFF workbook streams byte by byte, stores them in compound files, obtains books from
 * real spreadsheet programs, and reads cells back through the XM_ calls. BiffBuilder gathers
 * records in any order; build() then lays them out and fills in each bound sheet's offset, which
 * is unknown until the sheet is written. The cell functions make record bodies for it, and
 * writeCompound wraps the finished stream. Books from external programs are made on demand and
 * their paths kept in one shared static object, because later books are converted from earlier
 * ones.
 */
#include "ReaderSupport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "TestSupport.h"
#include "platform/CodePage.h"
#include "platform/CompoundStorage.h"
#include "xlsqrb2.h"

namespace testing_support {

using xls::ByteWriter;

BiffBuilder& BiffBuilder::global(uint16_t opcode, Bytes data) {
    globals_.push_back({opcode, std::move(data)});
    return *this;
}

// The zero at the front holds the place of the sheet's stream offset and must stay the first
// field, since build() overwrites it there. The third argument pushed numbers the bound sheets in
// call order, which ties this one to the same index in record(). The name length goes into one
// byte, so 255 is its limit.
BiffBuilder& BiffBuilder::boundSheet(const std::string& name, uint16_t options) {
    ByteWriter w;
    w.u32(0).u16(options).u8(static_cast<uint32_t>(name.size()));
    if (biff8_) w.u8(0);
    w.text(name);
    globals_.push_back({0x0085, w.take(), boundSheets_++});
    return *this;
}

// The length counts UTF-16 units, not bytes: "式" gives 1 followed by two bytes. The flag byte 1,
// marking 16-bit characters, is written whatever biff8_ says. Names must be expressible in code
// page 932, because the conversion passes through it.
BiffBuilder& BiffBuilder::boundSheetWide(const std::string& utf8Name, uint16_t options) {
    std::u16string name = platform::cp932ToUtf16(platform::utf8ToCp932(utf8Name));
    ByteWriter w;
    w.u32(0).u16(options).u8(static_cast<uint32_t>(name.size())).u8(1).raw(u16le(name));
    globals_.push_back({0x0085, w.take(), boundSheets_++});
    return *this;
}

// The sheet index must not be negative. Skipping ahead is fine: the sheets in between are created
// without records.
BiffBuilder& BiffBuilder::record(int sheet, uint16_t opcode, Bytes data) {
    if (sheets_.size() <= static_cast<size_t>(sheet)) sheets_.resize(static_cast<size_t>(sheet) + 1);
    sheets_[static_cast<size_t>(sheet)].push_back({opcode, std::move(data)});
    return *this;
}

// Changes just the length announced in the record header; build() still writes all the data, so
// header and body can disagree on purpose.
BiffBuilder& BiffBuilder::rawRecord(int sheet, uint16_t opcode, uint16_t length, Bytes data) {
    record(sheet, opcode, std::move(data));
    sheets_[static_cast<size_t>(sheet)].back().length = length;
    return *this;
}

namespace {
// The body is 8 bytes in BIFF5 and 16 in BIFF8, where eight zero bytes follow the common fields.
Bytes bof(bool biff8, int type) {
    return ByteWriter().u16(biff8 ? 0x0600 : 0x0500).u16(static_cast<uint32_t>(type)).u16(0x0DBB).u16(0x07CC)
        .raw(biff8 ? Bytes(8, 0) : Bytes{}).take();
}
// A negative length means "use the real size". Long data is not split over continuation records.
void put(ByteWriter& w, uint16_t opcode, const Bytes& data, int length = -1) {
    w.u16(opcode).u16(length >= 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(data.size())).raw(data);
}
}  // namespace

Bytes BiffBuilder::build() const {
    ByteWriter w;
    std::vector<size_t> patch(static_cast<size_t>(boundSheets_));
    put(w, 0x0809, bof(biff8_, 0x0005));
    for (const auto& r : globals_) {
        // The 4 skips the opcode and length, so the slot points at the offset field itself. In
        // BIFF8 the opening record takes 4 + 16 = 20 bytes, so a bound sheet added first has its
        // field at 24.
        if (r.sheetRef >= 0) patch[static_cast<size_t>(r.sheetRef)] = w.size() + 4;
        put(w, r.opcode, r.data, r.length);
    }
    put(w, 0x000A, {});
    // Runs to the larger of the two counts: a bound sheet without records still gets an empty
    // substream, and records of a sheet that was never bound are written with no offset leading to
    // them.
    for (size_t s = 0; s < sheets_.size() || s < patch.size(); ++s) {
        // Has to come before the sheet's opening record is written, while the current size still
        // equals the position where that record starts.
        if (s < patch.size()) xls::putU32(w.bytes().data() + patch[s], static_cast<uint32_t>(w.size()));
        put(w, 0x0809, bof(biff8_, 0x0010));
        if (s < sheets_.size())
            for (const auto& r : sheets_[s]) put(w, r.opcode, r.data, r.length);
        put(w, 0x000A, {});
    }
    return w.take();
}

// Row comes before column here, the reverse of readAt().
Bytes cellHead(int row, int col, int xf) {
    return ByteWriter().u16(static_cast<uint32_t>(row)).u16(static_cast<uint32_t>(col)).u16(static_cast<uint32_t>(xf)).take();
}
Bytes numberCell(int row, int col, int xf, double v) {
    ByteWriter w;
    w.raw(cellHead(row, col, xf)).f64(v);
    return w.take();
}
Bytes rkCell(int row, int col, int xf, uint32_t rk) {
    ByteWriter w;
    w.raw(cellHead(row, col, xf)).u32(rk);
    return w.take();
}
// Each pair is the xf, then the RK value. The closing field is the last column, inclusive: five
// entries from column 2 end at 6.
Bytes mulRk(int row, int firstCol, const std::vector<std::pair<int, uint32_t>>& entries) {
    ByteWriter w;
    w.u16(static_cast<uint32_t>(row)).u16(static_cast<uint32_t>(firstCol));
    for (auto [xf, rk] : entries) w.u16(static_cast<uint32_t>(xf)).u32(rk);
    w.u16(static_cast<uint32_t>(firstCol + static_cast<int>(entries.size()) - 1));
    return w.take();
}
Bytes mulBlank(int row, int firstCol, const std::vector<int>& xfs) {
    ByteWriter w;
    w.u16(static_cast<uint32_t>(row)).u16(static_cast<uint32_t>(firstCol));
    for (int xf : xfs) w.u16(static_cast<uint32_t>(xf));
    w.u16(static_cast<uint32_t>(firstCol + static_cast<int>(xfs.size()) - 1));
    return w.take();
}
Bytes labelCell(int row, int col, int xf, const std::string& text, bool biff8) {
    ByteWriter w;
    w.raw(cellHead(row, col, xf)).u16(static_cast<uint32_t>(text.size()));
    if (biff8) w.u8(0);
    return w.text(text).take();
}
// The body has the same shape as an RK cell, with a string table index in place of the number.
Bytes labelSst(int row, int col, int xf, uint32_t index) { return rkCell(row, col, xf, index); }
Bytes boolErr(int row, int col, int xf, int value, bool isError) {
    ByteWriter w;
    w.raw(cellHead(row, col, xf)).u8(static_cast<uint32_t>(value)).u8(isError ? 1 : 0);
    return w.take();
}
// The result must be exactly 8 bytes, as numericResult() and specialResult() give. The stored
// expression is the same whatever the result, so a reader that evaluated it would not return the
// cached value.
Bytes formulaCell(int row, int col, int xf, const Bytes& result) {
    ByteWriter w;
    w.raw(cellHead(row, col, xf)).raw(result).u16(0).u32(0);
    w.u16(3).u8(0x1E).u16(1);  // one token: the integer 1
    return w.take();
}
Bytes numericResult(double v) { return ByteWriter().f64(v).take(); }
// The final 0xFFFF takes the place of a double's top bits and marks the result as not numeric. The
// kind is in byte 0 and the value in byte 2.
Bytes specialResult(int kind, int value) {
    return ByteWriter().u8(static_cast<uint32_t>(kind)).u8(0).u8(static_cast<uint32_t>(value)).u8(0).u16(0).u16(0xFFFF).take();
}
// With wide set, the text is taken as UTF-8 and biff8 is ignored. Otherwise the bytes are stored
// as given and counted as bytes.
Bytes stringRecord(const std::string& text, bool biff8, bool wide) {
    ByteWriter w;
    if (wide) {
        std::u16string s = platform::cp932ToUtf16(platform::utf8ToCp932(text));
        return w.u16(static_cast<uint32_t>(s.size())).u8(1).raw(u16le(s)).take();
    }
    w.u16(static_cast<uint32_t>(text.size()));
    if (biff8) w.u8(0);
    return w.text(text).take();
}
Bytes u16le(const std::u16string& s) {
    ByteWriter w;
    for (char16_t c : s) w.u16(c);
    return w.take();
}
// An RK integer sits in the upper 30 bits; bit 1 marks it as an integer and bit 0 asks for
// division by 100. So rkInt(7) is 30, and 30 | 1 = 31 reads as 0.07. The unsigned multiplication
// keeps negative values well defined.
uint32_t rkInt(int32_t v) { return static_cast<uint32_t>(v) * 4u + 2u; }
// Keeps the upper 32 bits of the double less the two flag bits, dropping the low 34. 1.5 survives
// exactly as 0x3FF80000, but a value with a longer mantissa, such as 1e300, is cut short.
uint32_t rkDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return static_cast<uint32_t>(bits >> 32) & ~3u;
}

// Every kind of cell record the iterator meets, on sheet 1; sheet 0 holds one number.
BiffBuilder cellKindsBook(bool biff8) {
    // Each cell on sheet 1 has an xf number of its own, so a result can be traced to its record by
    // xf alone.
    BiffBuilder b(biff8);
    b.boundSheet("Zero").boundSheet("Kinds");
    b.record(0, 0x0203, numberCell(0, 0, 15, -1.0));
    auto rec = [&](uint16_t op, Bytes d) { b.record(1, op, std::move(d)); };
    rec(0x0203, numberCell(0, 0, 20, 1.25));
    // Columns 2 to 6 hold 1, 1.5, 0.07, -2 and -5.
    rec(0x00BD, mulRk(1, 2, {{21, rkInt(1)}, {22, rkDouble(1.5)}, {23, rkInt(7) | 1}, {24, rkDouble(-2.0)}, {25, rkInt(-5)}}));
    rec(0x00BE, mulBlank(2, 0, {30, 31, 32}));
    // Kind 0 says that the result is text, which arrives in the string record that follows.
    rec(0x0006, formulaCell(3, 0, 40, specialResult(0, 0)));
    rec(0x0207, stringRecord("formula text", biff8));
    rec(0x0006, formulaCell(3, 1, 41, numericResult(3.0)));
    rec(0x0006, formulaCell(3, 2, 42, numericResult(0.1)));
    rec(0x0006, formulaCell(3, 3, 43, specialResult(1, 1)));
    rec(0x0006, formulaCell(3, 4, 44, specialResult(2, 7)));
    rec(0x0006, formulaCell(3, 5, 45, specialResult(3, 0)));
    rec(0x0006, formulaCell(3, 6, 46, specialResult(0, 0)));
    rec(0x04BC, Bytes(10, 0));  // a shared formula between the cell and its text
    // The same two characters are counted as 2 units in BIFF8 and as 4 bytes in BIFF5.
    rec(0x0207, biff8 ? stringRecord("共有", true, true) : stringRecord(sjis("共有"), false));
    rec(0x0006, formulaCell(3, 7, 47, specialResult(0, 0)));  // its STRING is missing
    rec(0x0203, numberCell(3, 8, 48, 8.0));
    rec(0x0205, boolErr(4, 0, 50, 1, false));
    rec(0x0205, boolErr(4, 1, 51, 0, false));
    rec(0x0205, boolErr(4, 2, 52, 42, true));
    // 42 is the code for #N/A, while 99 is not one of the format's error codes.
    rec(0x0205, boolErr(4, 3, 53, 99, true));
    // The largest integer that fits the signed 30-bit field.
    rec(0x027E, rkCell(5, 0, 60, rkInt(0x1FFFFFFF)));
    rec(0x027E, rkCell(5, 1, 61, rkDouble(1e300)));
    rec(0x027E, rkCell(5, 2, 62, rkInt(-12345) | 1));
    // This and the next value, -2 to the power 40, are whole numbers too large for a 32-bit
    // integer.
    rec(0x0006, formulaCell(5, 3, 63, numericResult(1e10)));
    rec(0x0006, formulaCell(5, 4, 64, numericResult(-1099511627776.0)));
    rec(0x0204, labelCell(6, 0, 70, std::string(300, 'L'), biff8));
    rec(0x0203, numberCell(6, 300, 71, 9.0));  // outside the grid
    rec(0x0201, cellHead(7, 255, 72));
    return b;
}

bool writeCompound(const std::string& path, const std::string& streamName, const Bytes& stream) {
    auto writer = platform::CompoundWriter::create(
        path, platform::classIdFromText("{00020820-0000-0000-C000-000000000046}"), streamName);
    if (!writer) return false;
    // A short write gives up before commit(). An empty stream skips the write, as there are no
    // bytes to pass.
    if (!stream.empty() && writer->stream().writeAt(0, stream.data(), stream.size()) != stream.size()) return false;
    return writer->commit();
}

// "Book" is tried first and wins if both streams exist. An empty result can mean failure or an
// empty stream; streamName is set only when a stream was opened.
Bytes readWorkbookStream(const std::string& path, std::string* streamName) {
    auto reader = platform::CompoundReader::open(path);
    if (!reader) return {};
    for (const char* name : {"Book", "Workbook"}) {
        auto s = reader->openStream(name);
        if (!s) continue;
        Bytes bytes(s->size());
        s->readAt(0, bytes.data(), bytes.size());
        if (streamName) *streamName = name;
        return bytes;
    }
    return {};
}

namespace {

// Lives until the process ends, with the books in it.
struct ProducedBooks {
    TempDir dir;
    std::map<Producer, std::string> paths;
    // Set before the converters run, so a failed conversion is not tried again in this process.
    bool gnumericDone = false, libreOfficeDone = false;
    std::string xlwt;
};

ProducedBooks& produced() {
    static ProducedBooks books;
    return books;
}

// The formula cells carry no stored values, so their results have to come from the converting
// program: 3, "ab漢字", a division error, true, an empty string, 300 characters and 2.5. The second
// row is a run of adjacent small integers.
constexpr const char* kFormulasFods = R"fods(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="式">
<table:table-row>
<table:table-cell office:value-type="float" office:value="1.5"><text:p>1.5</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>漢字</text:p></table:table-cell>
<table:table-cell table:formula="of:=[.A1]*2"/>
<table:table-cell table:formula="of:=&quot;ab&quot;&amp;[.B1]"/>
<table:table-cell table:formula="of:=1/0"/>
<table:table-cell table:formula="of:=1=1"/>
<table:table-cell table:formula="of:=&quot;&quot;"/>
<table:table-cell table:formula="of:=REPT(&quot;x&quot;;300)"/>
<table:table-cell table:formula="of:=[.A1]+1"/>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="float" office:value="1"/>
<table:table-cell office:value-type="float" office:value="2"/>
<table:table-cell office:value-type="float" office:value="3"/>
<table:table-cell office:value-type="float" office:value="4"/>
<table:table-cell office:value-type="float" office:value="5"/>
</table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)fods";

}  // namespace

// Returns an empty string when the book could not be made. The reference stays usable because it
// refers to a static string or to an entry of the static map, which nothing here erases.
const std::string& producedBook(Producer producer) {
    ProducedBooks& books = produced();
    static const std::string none;
    if (books.xlwt.empty()) {
        std::string path = books.dir.path("book.xls");
        if (run({python(), oracleScript("xlwt_book.py"), path}).status == 0) books.xlwt = path;
        books.paths[Producer::Xlwt] = books.xlwt;
    }
    if (books.xlwt.empty()) return none;
    if ((producer == Producer::Gnumeric8 || producer == Producer::Gnumeric5 || producer == Producer::LibreOffice) &&
        !books.gnumericDone && haveProgram("ssconvert")) {
        books.gnumericDone = true;
        // Through gnumeric's own format, so that formulas get results and
        // the BIFF5 file takes the code page of the Japanese locale.
        std::string native = books.dir.path("book.gnumeric");
        run({"ssconvert", "--recalc", books.xlwt, native});
        std::string g8 = books.dir.path("gnumeric8.xls"), g5 = books.dir.path("gnumeric5.xls");
        if (run({"ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", native, g8}).status == 0)
            books.paths[Producer::Gnumeric8] = g8;
        // env(1) overrides the locale of the environment rather than adding a second one.
        if (run({"env", "LC_ALL=ja_JP.UTF-8", "LANG=ja_JP.UTF-8", "ssconvert",
                 "--export-type=Gnumeric_Excel:excel_biff7", native, g5}).status == 0)
            books.paths[Producer::Gnumeric5] = g5;
    }
    if ((producer == Producer::LibreOffice || producer == Producer::LibreOfficeFormulas) && !books.libreOfficeDone &&
        haveProgram("soffice") && books.paths.count(Producer::Gnumeric8)) {
        books.libreOfficeDone = true;
        std::string fods = books.dir.path("formulas.fods");
        std::ofstream(fods) << kFormulasFods;
        std::string out = books.dir.path("lo");
        std::filesystem::create_directories(out);
        // A profile of its own keeps the run apart from the user's settings and from any soffice
        // already open.
        TempDir profile;
        // One run converts both books.
        run({"soffice", "-env:UserInstallation=file://" + profile.dir().string(), "--headless", "--convert-to",
             "xls:MS Excel 97", "--outdir", out, books.paths[Producer::Gnumeric8], fods});
        // Success is judged by the output files, not the exit status, so one book can succeed
        // without the other. The separate directory matters, since the converted book has the same
        // file name as its input.
        if (std::filesystem::exists(out + "/gnumeric8.xls")) books.paths[Producer::LibreOffice] = out + "/gnumeric8.xls";
        if (std::filesystem::exists(out + "/formulas.xls"))
            books.paths[Producer::LibreOfficeFormulas] = out + "/formulas.xls";
    }
    auto found = books.paths.find(producer);
    return found == books.paths.end() ? none : found->second;
}

// A failing script yields an object with an "error" key holding its error output. Output that is
// not valid JSON makes parse() throw.
nlohmann::json xlrdFacts(const std::string& path) {
    RunResult r = run({python(), oracleScript("xlrd_facts.py"), path});
    if (r.status != 0) return nlohmann::json{{"error", r.err}};
    return nlohmann::json::parse(r.out);
}

std::string utf8(const std::string& cp932) { return platform::cp932ToUtf8(cp932); }

// Each call returns the position to pass to the next one; 0 ends the sheet and a negative value is
// an error. Reaching the limit also clears ok, which stops an iteration that never ends. The end
// takes a call of its own, so three cells need a limit of at least 4.
std::vector<ReadCell> iterateSheet(int book, int sheet, bool* ok, int limit) {
    std::vector<ReadCell> cells;
    std::vector<char> text(200000);
    int position = 0;
    if (ok) *ok = true;
    for (int calls = 0; calls < limit; ++calls) {
        ReadCell c;
        // Stops text from an earlier cell being taken for this one's.
        text[0] = '\0';
        int next = XM_GetReadBin(book, sheet, &c.col, &c.row, &c.xf, text.data(), static_cast<int>(text.size()), &c.kind,
                                 &c.number, &c.integer, position);
        if (next == 0) return cells;
        if (next < 0) {
            if (ok) *ok = false;
            return cells;
        }
        if (c.kind == 1) c.text = utf8(text.data());
        c.position = next;
        cells.push_back(c);
        position = next;
    }
    if (ok) *ok = false;
    return cells;
}

// The buffer has at least one byte, so a valid pointer is passed even for a textSize of 0, while
// the call still gets the real size. Text is kept for status 0 and -8, as raw bytes and not
// converted to UTF-8 as in iterateSheet().
ReadResult readAt(int book, int sheet, int col, int row, int textSize) {
    ReadResult r;
    std::vector<char> text(static_cast<size_t>(std::max(textSize, 1)), '\x7f');
    r.status = XM_Read(book, sheet, col, row, &r.kind, &r.value, text.data(), textSize);
    if (textSize > 0 && (r.status == 0 || r.status == -8)) r.text = text.data();
    return r;
}

}  // namespace testing_support
