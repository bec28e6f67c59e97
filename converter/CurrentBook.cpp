// The current book through the core's book-handle functions, with the
// behaviour of its current-book functions: slot 0 only, a selected sheet.
// When the XL_ functions are in the core, each member becomes the XL_ call
// named beside it and this file keeps no state of its own.
#include <algorithm>

#include "converter/OutputBook.h"
#include "xlsqrb2.h"

namespace tmo {
namespace {

constexpr int kSlot = 0;

class CurrentBook final : public OutputBook {
public:
    ~CurrentBook() override {
        if (open_) XM_Cancel(kSlot);
    }

    int create(const std::string& fileName, bool biff8, int sheetCount) override {  // XL_Create / XL_Create97
        // Slot 0 belongs to the caller's current book when one is open: -3 means it is free.
        if (XM_SetGridMode(kSlot, -1, 0) != -3) return -1;
        const int handle = biff8 ? XM_Create97(fileName.c_str(), sheetCount) : XM_Create(fileName.c_str(), sheetCount);
        if (handle < 0) return handle;
        if (handle != kSlot) {  // cannot happen while slot 0 was free; never keep another slot
            XM_Cancel(handle);
            return -1;
        }
        open_ = true;
        sheet_ = 0;
        // The core's rule for the sheet count, so that a bad sheet is refused as it will be.
        sheetCount_ = sheetCount < 1 ? (biff8 ? 3 : 16) : std::min(sheetCount, 255);
        return 0;
    }
    int selectSheet(int sheet) override {  // XL_SelSheetNo
        if (!open_) return -3;
        if (sheet < 0 || sheet >= sheetCount_) return -4;
        sheet_ = sheet;
        return 0;
    }
    int sheetName(const std::string& name) override {  // XL_SheetName
        return open_ ? XM_SheetName(kSlot, sheet_, name.c_str()) : -3;
    }
    int setColWidth(int col1, int col2, int width) override {  // XL_SetColWidth
        return open_ ? XM_SetColWidth(kSlot, sheet_, col1, col2, width) : -3;
    }
    int fontNo(const std::string& face, double size, int colour, int style, int underline) override {  // XL_FontNo
        return open_ ? XM_FontNo(kSlot, face.c_str(), size, colour, style, underline) : -3;
    }
    int attrNo(int lines, int colours, int horzAlign, int font, int format) override {  // XL_GetAttrNo
        return open_ ? XM_GetAttrNo(kSlot, lines, colours, horzAlign, font, format) : -3;
    }
    int writeStr(int col, int row, const char* text, int xf) override {  // XL_WriteStr2
        return open_ ? XM_WriteStr2(kSlot, sheet_, col, row, text, xf) : -3;
    }
    int writeDouble(int col, int row, double value, int xf) override {  // XL_WriteDouble2
        return open_ ? XM_WriteDouble2(kSlot, sheet_, col, row, value, xf) : -3;
    }
    int close() override {  // XL_Close
        if (!open_) return -3;
        open_ = false;
        return XM_Close(kSlot);
    }
    int cancel() override {  // XL_Cancel
        if (!open_) return -3;
        open_ = false;
        return XM_Cancel(kSlot);
    }

private:
    bool open_ = false;
    int sheet_ = 0;
    int sheetCount_ = 0;
};

}  // namespace

std::unique_ptr<OutputBook> makeCurrentBook() { return std::make_unique<CurrentBook>(); }

}  // namespace tmo
