#pragma once
// A workbook held in memory as lists of finished records until it is written.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/BookFile.h"
#include "core/engine/Errors.h"
#include "core/engine/MarkerTable.h"
#include "core/engine/RecordList.h"
#include "core/engine/Sheet.h"
#include "core/styles/AttrIndex.h"
#include "core/records/BookRecords.h"
#include "core/records/CellAttr.h"
#include "core/records/XfRecord.h"

namespace xls {

constexpr int kMaxSheets = 255;
constexpr int kColumnLimit = 256;

// A number no other book of the process had: tells a book from one that took
// its slot (and perhaps its address) after it was freed.
uint64_t nextBookSerial();

struct Book {
    uint64_t serial = nextBookSerial();
    std::unique_ptr<BookFile> file;
    std::vector<Sheet> sheets;  // sheetCount of them

    RecordList globalsHead;  // BOF .. BOOKBOOL
    std::vector<records::Font> fonts;  // FONT records in list order (index 4 is skipped)
    std::vector<records::Format> formats;
    std::vector<records::XfFields> xfs;    // XF n is xfs[n]
    std::vector<CellAttr> xfDescriptions;  // looks of XF 21 upward, never written
    AttrIndex xfLookup;                    // finds an entry of xfDescriptions by its look
    RecordList styles;
    RecordList palette;
    RecordList boundSheets;  // built on close
    RecordList externals;    // SUPBOOK, EXTERNSHEET, NAME
    RecordList drawingGroup;
    RecordList globalsTail;  // EOF
    RecordList extSst;
    RecordList useSelfs;
    RecordList countryRecalc;

    int32_t closedAfterWrite = 0;
    int32_t readOnly = 0;
    bool templateMode = false;  // created to be filled from a template
    std::string fileName;
    int32_t nextFormatIndex = 176;
    int32_t currentSheet = 0;
    std::vector<std::array<uint16_t, 3>> externSheets;  // supporting book, first sheet, last sheet
    std::string defaultFontName;                       // code page 932
    double defaultFontSize = 11.0;
    std::array<int32_t, 2> readPosition{};
    int16_t activeSheet = 0;
    int32_t hasVbaProject = 0;
    MarkerTable markers;  // "**" cells of a template, in load order
    int32_t cellSheet = -1;  // the sheet that took the last cell

    // Vertical alignment of cells that do not give one: centre for version 2002 books, else bottom.
    int16_t defaultVertAlign = 2;

    int sheetCount() const { return static_cast<int>(sheets.size()); }
    int versionFlag() const { return file->versionFlag; }
    bool isBiff8() const { return file->versionFlag == 1; }
    int rowLimit() const { return file->rowLimit; }
};

// Creates a sheet with the defaults of a new book.
void addSheets(Book& book, int count);

// A new book writing into fileName. versionCode: 95 (BIFF5), 97, 2000, 2002
// (BIFF8), or 0 and 1 for the version flag itself; a sheet count below 1
// takes the version's default. A book for a template gets no default styles.
// Null when the file cannot be made.
std::unique_ptr<Book> makeBook(const std::string& fileName, int sheetCount, int versionCode, bool forTemplate);

// Makes sheet the current one: -4 when the book has no such sheet.
int selectSheet(Book& book, int sheet);
// The same for a cell: -4 bad sheet, -32 column outside 0..255 or row
// outside the version's rows.
inline int selectCell(Book& book, int sheet, int col, int row) {
    if (sheet < 0 || sheet >= book.sheetCount()) return kBadSheet;
    if (col < 0 || col >= kColumnLimit || row < 0 || row >= book.rowLimit()) return kBadPosition;
    book.currentSheet = sheet;
    return kOk;
}

}  // namespace xls
