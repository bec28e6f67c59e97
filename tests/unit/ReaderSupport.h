#pragma once
// Helpers of the reader tests: workbook streams built record by record,
// written into compound files, and the books other programs write.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/Bytes.h"

namespace testing_support {

using xls::Bytes;

// A workbook stream put together record by record: the globals, then each
// sheet between its BOF and EOF. BOUNDSHEET records get the stream
// positions of their sheets when the stream is built.
class BiffBuilder {
public:
    explicit BiffBuilder(bool biff8) : biff8_(biff8) {}

    BiffBuilder& global(uint16_t opcode, Bytes data);
    // A BOUNDSHEET for sheet number count-of-earlier-calls; the name is
    // stored as given: code page 932 bytes (BIFF5) or 8-bit characters.
    BiffBuilder& boundSheet(const std::string& name, uint16_t options = 0);
    // A BIFF8 BOUNDSHEET whose name is UTF-16 (name given in UTF-8).
    BiffBuilder& boundSheetWide(const std::string& utf8Name, uint16_t options = 0);
    // A record of sheet sheet (the sheet list grows as needed).
    BiffBuilder& record(int sheet, uint16_t opcode, Bytes data);
    // A record whose length field says length but whose data is data.
    BiffBuilder& rawRecord(int sheet, uint16_t opcode, uint16_t length, Bytes data);

    Bytes build() const;
    bool biff8() const { return biff8_; }

private:
    struct Rec {
        uint16_t opcode;
        Bytes data;
        int sheetRef = -1;  // BOUNDSHEET of this sheet
        int length = -1;    // length field when it lies
    };
    bool biff8_;
    std::vector<Rec> globals_;
    std::vector<std::vector<Rec>> sheets_;
    int boundSheets_ = 0;
};

// Record bodies used by many tests.
Bytes cellHead(int row, int col, int xf);
Bytes numberCell(int row, int col, int xf, double v);
Bytes rkCell(int row, int col, int xf, uint32_t rk);
Bytes mulRk(int row, int firstCol, const std::vector<std::pair<int, uint32_t>>& entries);  // (xf, rk)
Bytes mulBlank(int row, int firstCol, const std::vector<int>& xfs);
Bytes labelCell(int row, int col, int xf, const std::string& text, bool biff8);  // ASCII or cp932 (BIFF5)
Bytes labelSst(int row, int col, int xf, uint32_t index);
Bytes boolErr(int row, int col, int xf, int value, bool isError);
// A FORMULA with an 8-byte result (the formula itself is one token: a number).
Bytes formulaCell(int row, int col, int xf, const Bytes& result);
Bytes numericResult(double v);
Bytes specialResult(int kind, int value);  // 0 text, 1 boolean, 2 error, 3 empty text
Bytes stringRecord(const std::string& text, bool biff8, bool wide = false);  // wide: text is UTF-8, stored as UTF-16
Bytes u16le(const std::u16string& s);
uint32_t rkInt(int32_t v);
uint32_t rkDouble(double v);  // the top 32 bits of v

// Sheet 0 holds -1.0 in A1; sheet 1 every kind of cell record: NUMBER,
// MULRK, MULBLANK, formulas with every kind of result, BOOLERR, RK, a long
// LABEL and a cell outside the grid (see CellIteratorTest for the list).
BiffBuilder cellKindsBook(bool biff8);

// Writes stream into a new compound file.
bool writeCompound(const std::string& path, const std::string& streamName, const Bytes& stream);
// The workbook stream of a compound file ("Book" first) and its name.
Bytes readWorkbookStream(const std::string& path, std::string* streamName = nullptr);

// The books tests/oracle/xlwt_book.py describes, as each program writes them.
// Made once per process; an empty path when the program is missing.
enum class Producer { Xlwt, Gnumeric8, Gnumeric5, LibreOffice, LibreOfficeFormulas };
const std::string& producedBook(Producer producer);

// One cell as XM_Read gives it: status (0, or the error), kind, value and
// text (kept for 0 and -8 only), read with a buffer of textSize bytes.
struct ReadResult {
    int status = 0;
    int kind = -1;
    double value = 0;
    std::string text;
};
ReadResult readAt(int book, int sheet, int col, int row, int textSize = 512);

// What xlrd reads (tests/oracle/xlrd_facts.py).
nlohmann::json xlrdFacts(const std::string& path);

// Reading through the exported API.
struct ReadCell {
    int col = 0, row = 0, xf = 0, kind = 0;
    double number = 0;
    int integer = 0;
    std::string text;  // UTF-8
    int position = 0;  // what the call returned
};
// Every cell of a sheet by the iterator; stops after limit calls. ok is
// false when a call answered an error.
std::vector<ReadCell> iterateSheet(int book, int sheet, bool* ok = nullptr, int limit = 1000000);
std::string utf8(const std::string& cp932);

}  // namespace testing_support
