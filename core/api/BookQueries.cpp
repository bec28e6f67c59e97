#include "core/api/BookQueries.h"

#include "core/engine/Book.h"
#include "core/api/BookTable.h"
#include "core/engine/Errors.h"

namespace xls {

namespace {

// The book's markers of that name: from the last registered back to the
// first, each entry leading to the earlier one of the same name.
std::vector<MarkerCell> bookMarkers(const Book& book, std::string_view name) {
    std::vector<MarkerCell> found;
    for (int i = book.markers.find(name); i >= 0; i = book.markers.previous(i)) {
        const Marker& m = book.markers[i];
        found.push_back({m.sheet, m.col, m.row, m.xf});
    }
    return found;
}

// The workbook reader's answer for the read book of handle.
int readBookCell(int handle, int sheet, int col, int row, CellValue& out) {
    return onBook(handle, [&](Book& book) { return readCell(book, sheet, col, row, out); });
}

CellReader reader = readBookCell;
MarkerLookup lookup = bookMarkers;

}  // namespace

int queryCell(int handle, int sheet, int col, int row, CellValue& out) { return reader(handle, sheet, col, row, out); }

CellReader setCellReader(CellReader next) {
    CellReader previous = reader;
    reader = next ? next : readBookCell;
    return previous;
}

MarkerLookup setMarkerLookup(MarkerLookup next) {
    MarkerLookup previous = lookup;
    lookup = next ? next : bookMarkers;
    return previous;
}

int forEachMarker(int handle, int sheet, std::string_view name, int dc, int dr,
                  const std::function<int(int col, int row, int xf)>& fn) {
    if (handle < 0 || handle >= BookTable::kSlots) return kBadHandle;
    Book* book = BookTable::instance().find(handle);
    if (!book) return kNotOpen;
    const std::vector<MarkerCell> markers = lookup(*book, name);
    if (markers.empty()) return kMarkerNotFound;
    for (const MarkerCell& m : markers) {
        if (m.sheet != sheet) continue;
        if (int rc = fn(m.col + dc, m.row + dr, m.xf); rc != kOk) return rc;
    }
    book->templateMode = true;
    return kOk;
}

}  // namespace xls
