#include "viewer/ViewerDocument.h"

namespace viewer {

// Reading a workbook is still to come; a document is always closed for now.
struct ViewerDocument::SheetInfo {};
class CellCache {};

ViewerDocument::ViewerDocument() = default;
ViewerDocument::~ViewerDocument() = default;
bool ViewerDocument::openBook(const std::string&) { return false; }
int ViewerDocument::closeBook() { return 0; }
int ViewerDocument::sheetCount() const { return 0; }
void ViewerDocument::selectSheet() {}
bool ViewerDocument::getSheetName(int, std::string& name) {
    name = "Sheet1";
    return true;
}
void ViewerDocument::getExtents(int& cols, int& rows) { cols = rows = 256; }
int ViewerDocument::getColUnits(int) { return 2208; }
double ViewerDocument::getRowPoints(int) { return 13.5; }
CellText ViewerDocument::getCellText(int, int) { return {}; }
void ViewerDocument::getAttr(int, CellAttr&) {}
FontInfo ViewerDocument::getFontInfo(int) { return {"\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", 11.0, 0, 0, 0}; }
int ViewerDocument::getFileVersion() { return -1; }
bool ViewerDocument::saveCopy(const std::string&) const { return false; }

}  // namespace viewer
