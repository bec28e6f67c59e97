#include "core/api/BookQueries.h"

#include "core/engine/BookTable.h"
#include "core/engine/Errors.h"

namespace xls {

namespace {

// Until templates can be opened, no book carries markers.
std::vector<MarkerCell> noMarkers(const Book&, std::string_view) { return {}; }

CellReader reader = readCell;
MarkerLookup lookup = noMarkers;

}  // namespace

int queryCell(int handle, int sheet, int col, int row, CellValue& out) { return reader(handle, sheet, col, row, out); }

CellReader setCellReader(CellReader next) {
    CellReader previous = reader;
    reader = next ? next : readCell;
    return previous;
}

MarkerLookup setMarkerLookup(MarkerLookup next) {
    MarkerLookup previous = lookup;
    lookup = next ? next : noMarkers;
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
