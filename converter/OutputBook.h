#pragma once
// The workbook a conversion writes, seen as the core's current book: the one
// book in slot 0 with a selected sheet. Every call returns the core's result
// (0 or an index on success, negative on failure).
#include <memory>
#include <string>

namespace tmo {

class OutputBook {
public:
    virtual ~OutputBook() = default;
    // Creates the book in slot 0: -1 when that slot is taken (by the calling
    // program's own current book, say). biff8 false makes a BIFF5 book.
    virtual int create(const std::string& fileName, bool biff8, int sheetCount) = 0;
    // -4 outside the book's sheets.
    virtual int selectSheet(int sheet) = 0;
    virtual int sheetName(const std::string& name) = 0;
    virtual int setColWidth(int col1, int col2, int width) = 0;
    virtual int fontNo(const std::string& faceName, double size, int colour, int style, int underline) = 0;
    virtual int attrNo(int lines, int colours, int horzAlign, int font, int format) = 0;
    virtual int writeStr(int col, int row, const char* text, int xf) = 0;
    virtual int writeDouble(int col, int row, double value, int xf) = 0;
    // Writes the file and gives slot 0 back.
    virtual int close() = 0;
    // Gives slot 0 back without writing.
    virtual int cancel() = 0;
};

// The core's current book.
std::unique_ptr<OutputBook> makeCurrentBook();

}  // namespace tmo
