#pragma once
// A sheet held in memory for drawing tests: cells, looks and fonts as the
// tests set them, answered the way a ViewerDocument answers.
#include <map>
#include <string>
#include <utility>

#include "viewer/render/SheetSource.h"

namespace viewer_test {

using viewer::CellAttr;
using viewer::CellText;
using viewer::FontInfo;

class FakeSheet : public viewer::SheetSource {
public:
    bool open = true;
    int cols = 10, rows = 20;
    int fileVersion = 1;
    std::map<int, int> colUnits;      // 2208 when missing
    std::map<int, double> rowPoints;  // 13.5 when missing
    std::map<int, CellAttr> attrs;    // attribute 15 is the default look
    std::map<int, FontInfo> fonts;    // the default font when missing
    int cellReads = 0;

    struct Cell {
        std::string text;  // code page 932
        int attr = 0;
        bool isNumber = false;
    };
    std::map<std::pair<int, int>, Cell> cells;  // by (column, row)

    void setText(int col, int row, std::string text, int attr = 0) { cells[{col, row}] = {std::move(text), attr, false}; }
    void setNumber(int col, int row, std::string text, int attr = 0) { cells[{col, row}] = {std::move(text), attr, true}; }
    // A cell without text that carries a look (fill, borders).
    void setBlank(int col, int row, int attr) { cells[{col, row}] = {"", attr, false}; }

    bool isOpen() const override { return open; }
    void getExtents(int& c, int& r) override {
        c = cols;
        r = rows;
    }
    int getColUnits(int col) override {
        auto it = colUnits.find(col);
        return it == colUnits.end() ? 2208 : it->second;
    }
    double getRowPoints(int row) override {
        auto it = rowPoints.find(row);
        return it == rowPoints.end() ? 13.5 : it->second;
    }
    CellText getCellText(int col, int row) override {
        ++cellReads;
        CellText result;
        auto it = cells.find({col, row});
        if (it == cells.end()) return result;
        result.text = it->second.text;
        result.attr = it->second.attr;
        result.isNumber = it->second.isNumber;
        auto next = cells.find({col + 1, row});
        result.nextHasText = col + 1 < cols && next != cells.end() && !next->second.text.empty();
        return result;
    }
    void getAttr(int n, CellAttr& attr) override {
        auto it = attrs.find(n < 0 ? 15 : n);
        if (it != attrs.end()) attr = it->second;
    }
    FontInfo getFontInfo(int f) override {
        if (f < 0) {
            CellAttr a{};
            getAttr(15, a);
            f = a.font;
        }
        auto it = fonts.find(f);
        return it == fonts.end() ? FontInfo{"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", 11.0, 0, 0, 0}
                                 : it->second;
    }
    int getFileVersion() override { return open ? fileVersion : -1; }
};

// A look with every field 0 but those the test sets.
inline CellAttr look() { return CellAttr{}; }

}  // namespace viewer_test
