#pragma once
// One worksheet of a book: its records waiting to be written and its settings.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/KeyedRecordList.h"
#include "core/engine/RecordList.h"
#include "core/records/BookRecords.h"
#include "core/records/SheetRecords.h"

namespace xls {

struct MergedArea {
    uint16_t firstRow, lastRow, firstCol, lastCol;
};

struct Sheet {
    explicit Sheet(int number);  // 1-based number for the default name

    RecordList head;           // BOF .. DIMENSIONS, built on close
    RecordList externRefs;     // BIFF5 EXTERNCOUNT and EXTERNSHEET
    KeyedRecordList rowFormats;  // ROW records with a height or format
    std::vector<records::ColInfo> colInfos;  // sorted by columns, never overlapping
    KeyedRecordList cells;     // one record per cell
    RecordList embedded;       // substreams kept from a template
    RecordList headerFooter;   // HEADER and FOOTER kept from a template
    RecordList keptSettings;   // other settings kept from a template
    RecordList tail;           // raw records, then WINDOW2 .. EOF on close
    std::vector<records::Selection> selections;  // a template's; empty: A1 selected
    RecordList keptBeforeMerge;
    RecordList keptAfterMerge;

    int32_t minKey = 0x1000000;  // smallest simple key (column + row * 256) written
    int32_t maxKey = -1;         // largest simple key written
    int32_t nextCol = 0;         // write cursor
    int32_t nextRow = 0;
    uint64_t streamSize = 0;
    int16_t colMic = 0;
    int16_t colMac = 0;
    int32_t rowRecordCount = 0;
    int32_t blockCount = 0;
    uint64_t rowBlockBytes = 0;  // of the ROW and DBCELL records, counted on close

    int16_t defColWidth = 8;
    int16_t defRowFlags = 0;
    int16_t defRowHeight = 270;
    std::string name;       // code page 932
    // A BIFF5 template's name as stored there, in that book's code page; written
    // back while the name is not changed, so that it keeps every character and
    // still matches the template's EXTERNSHEET records.
    std::optional<records::StoredText> storedName;
    std::string refSheets;  // the last list given to XM_SetRefSheet
    records::Setup setup;
    std::vector<MergedArea> merges;  // areas still to be written in MERGEDCELLS
    std::array<uint16_t, 4> mergeState{};
    int16_t standardWidth = 0;
    std::array<double, 4> margins{};  // left, right, top, bottom in inches
    int16_t sheetOptions = 0;        // low byte hidden state, high byte sheet kind
    std::optional<records::CodeName> codeName;  // kept from a template with macros
    std::optional<records::Gcw> gcw;            // a template's standard-width columns
    int32_t fitToPage = 0;
    records::Window2 window;  // written with the sheet's active state filled in
    records::Pane pane;
    int16_t wsBool = 0x04C1;
    std::vector<int32_t> vBreaks;  // at most 256
    std::vector<int32_t> hBreaks;
    int16_t printHeaders = 0;
    int16_t printGridlines = 0;
    int16_t hCenter = 0;
    int16_t vCenter = 0;
    std::vector<std::string> formulaNames;

    bool hidden() const { return sheetOptions & 1; }
    // Adds a column record in column order; one for the same columns is replaced.
    void putColInfo(const records::ColInfo& c);
    // The column record covering col, if any.
    const records::ColInfo* colInfoOf(int col) const {
        for (const auto& c : colInfos)
            if (c.covers(col)) return &c;
        return nullptr;
    }
};

}  // namespace xls
