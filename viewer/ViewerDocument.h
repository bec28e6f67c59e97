#pragma once
// One workbook open for display, read only through the core's Xls functions.
// Sheets, rows, looks and fonts are fetched on first use and kept in a
// scratch file (CellCache); memory holds only per-sheet offset and size tables.
// Several views may draw one document; only its owner opens and closes it.
#include <memory>
#include <string>
#include <vector>

#include "viewer/ViewerApi.h"

namespace viewer {

class CellCache;

// The 25 fields of a cell's look, as the core decodes an XF.
struct CellAttr {
    short font, format, horzAlign, wrapText, vertAlign, orientation;
    short topStyle, bottomStyle, leftStyle, rightStyle;
    short topColor, bottomColor, leftColor, rightColor;
    short pattern, patternColor, backColor, shrinkToFit, mergeCells;
    short diagonal, diagStyle, diagColor, indent, rotation, protection;
};
static_assert(sizeof(CellAttr) == 50);

// One cell as drawing sees it. Texts are code page 932 bytes.
struct CellText {
    std::string text;
    int attr = 0;           // XF index; 0 for an empty column
    bool isNumber = false;  // numbers are right-aligned by default
    bool nextHasText = false;
    bool formatted = false;  // a number as its number format shows it: "###" when it does not fit
    int colour = 0;          // the number format's colour (palette index), 0 for none
};

// A rectangle of cells, both corners included.
struct CellArea {
    int firstCol = 0, firstRow = 0, lastCol = 0, lastRow = 0;
    bool contains(int col, int row) const {
        return col >= firstCol && col <= lastCol && row >= firstRow && row <= lastRow;
    }
    bool operator==(const CellArea&) const = default;
};

struct FontInfo {
    std::string face;  // code page 932
    double points = 11.0;
    int colour = 0;
    int style = 0;  // 1 bold, 2 italic, 4 struck out
    int underline = 0;
};

class NPVISTREL_API ViewerDocument {
public:
    ViewerDocument();
    ~ViewerDocument();
    ViewerDocument(const ViewerDocument&) = delete;
    ViewerDocument& operator=(const ViewerDocument&) = delete;

    // Opens a workbook (closing the one open); false when the core cannot read it.
    bool openBook(const std::string& path);
    // The core's result of closing, 0 when nothing was open.
    int closeBook();
    bool isOpen() const { return open_; }
    const std::string& fileName() const { return fileName_; }

    // The sheet every per-sheet operation addresses; callers set it, then call selectSheet.
    int currentSheet = 0;
    // Points the core at this book and sheet; fetches the sheet's name and extent on first use.
    void selectSheet();

    int sheetCount() const;
    // The name of a sheet ("Sheet1" when nothing is open); false when it does not exist.
    bool getSheetName(int sheet, std::string& name);
    // The current sheet's column and row counts (256 x 256 when nothing is open).
    void getExtents(int& cols, int& rows);
    // Width in 1/256 of a character (2208 beyond the sheet or when nothing is open).
    int getColUnits(int col);
    // Height in points (13.5 beyond the sheet or when nothing is open).
    double getRowPoints(int row);
    // The cell's text, look and flags; rows are decoded into the cache up to row.
    CellText getCellText(int col, int row);
    // The look of XF n (-1: 15); unchanged when n is out of range.
    void getAttr(int n, CellAttr& attr);
    // Font f (-1: the font of XF 15); "ＭＳ ゴシック" 11 points when there is none.
    FontInfo getFontInfo(int f);
    // 1 BIFF8, 0 BIFF5, -1 nothing open.
    int getFileVersion();
    // Copies the file as opened to target, overwriting it.
    bool saveCopy(const std::string& target) const;

    // Numbers as their number formats show them (with the formats' colours)
    // instead of their plain values; off by default.
    void setFormatted(bool on);
    bool formatted() const { return formatted_; }

    // The merged areas of the current sheet, fetched on first use.
    const std::vector<CellArea>& mergedAreas();

    // Rows of the current sheet decoded so far, and the size of the scratch
    // file: how much decoding a request cost.
    int rowsDecoded();
    unsigned long long cacheBytes() const;
    // The scratch file's path; empty when nothing is open.
    std::string cachePath() const;
    // Whether the scratch file could not take all that was decoded (a full
    // temporary folder): the rows it lost read as empty.
    bool scratchFailed() const;

private:
    struct SheetInfo;
    SheetInfo* currentInfo();
    void decodeRow(int row);
    bool decodeRun(int first, int last);
    void forgetRows(SheetInfo& info);
    int formatOfXf(int xf);
    void decodeAnyOrder();
    void putCell(std::string& out, int valueKind, double number, int xf);

    bool open_ = false;
    int bookId_ = 0;
    std::string fileName_;
    std::unique_ptr<CellCache> cache_;
    std::vector<SheetInfo> sheets_;
    // Looks and fonts as counted at open, plus one; the scratch file holds a
    // slot for each: the looks from offset 0, the fonts behind them.
    int attrCount_ = 0, fontCount_ = 0;
    unsigned long long fontAreaOffset() const;
    int fileVersion_ = -1;
    std::vector<char> text_;  // core texts land here
    bool formatted_ = false;
    std::vector<int> formatOfXf_;  // format index of each XF, -1 not asked yet
};

}  // namespace viewer
