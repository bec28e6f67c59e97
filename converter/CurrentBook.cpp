// The output workbook is the core's current book: slot 0 and the sheet last
// selected, reached through the XL_ functions. A program that holds its own
// current book at that time makes the conversion fail.
#include "converter/OutputBook.h"
#include "xlsqrb2.h"

namespace tmo {
namespace {

class CurrentBook final : public OutputBook {
public:
    ~CurrentBook() override {
        if (open_) XL_Cancel();
    }

    int create(const std::string& fileName, bool biff8, int sheetCount) override {
        const int handle = biff8 ? XL_Create97(fileName.c_str(), sheetCount) : XL_Create(fileName.c_str(), sheetCount);
        open_ = handle == 0;
        return handle < 0 ? handle : 0;
    }
    int selectSheet(int sheet) override { return open_ ? XL_SelSheetNo(sheet) : -3; }
    int sheetName(const std::string& name) override { return open_ ? XL_SheetName(name.c_str()) : -3; }
    int setColWidth(int col1, int col2, int width) override { return open_ ? XL_SetColWidth(col1, col2, width) : -3; }
    int fontNo(const std::string& face, double size, int colour, int style, int underline) override {
        return open_ ? XL_FontNo(face.c_str(), size, colour, style, underline) : -3;
    }
    int attrNo(int lines, int colours, int horzAlign, int font, int format) override {
        return open_ ? XL_GetAttrNo(lines, colours, horzAlign, font, format) : -3;
    }
    int writeStr(int col, int row, const char* text, int xf) override {
        return open_ ? XL_WriteStr2(col, row, text, xf) : -3;
    }
    int writeDouble(int col, int row, double value, int xf) override {
        return open_ ? XL_WriteDouble2(col, row, value, xf) : -3;
    }
    int close() override {
        if (!open_) return -3;
        open_ = false;
        return XL_Close();
    }
    int cancel() override {
        if (!open_) return -3;
        open_ = false;
        return XL_Cancel();
    }

private:
    bool open_ = false;
};

}  // namespace

std::unique_ptr<OutputBook> makeCurrentBook() { return std::make_unique<CurrentBook>(); }

}  // namespace tmo
