// The merged areas of a sheet of a read book.
#include <algorithm>

#include "xlsqrb2.h"

#include "common/CallLock.h"

#include "core/api/BookTable.h"
#include "core/api/Guard.h"
#include "core/api/XlsTargets.h"
#include "core/reader/MergedAreas.h"

using namespace xls;

namespace {

// The count of areas; the first maxAreas of them as four ints each.
int copyAreas(int handle, int sheet, int* areas, int maxAreas) {
    std::vector<MergedRange> found;
    if (const int r = onBook(handle, [&](Book& read) { return mergedAreas(read, sheet, found); }); r != kOk) return r;
    // A null areas or a maxAreas of 0 or less copies nothing but still yields the count, so a
    // caller can ask for the size first. With 5 areas found and maxAreas 3, three are written and
    // 5 is returned.
    const size_t copied = areas && maxAreas > 0 ? std::min(found.size(), static_cast<size_t>(maxAreas)) : 0;
    for (size_t k = 0; k < copied; ++k) {
        const MergedRange& a = found[k];
        // The caller's array needs room for 4 * maxAreas ints; the area at k = 2 fills areas[8] to
        // areas[11].
        int* out = areas + 4 * k;
        out[0] = a.firstCol;
        out[1] = a.firstRow;
        out[2] = a.lastCol;
        out[3] = a.lastRow;
    }
    return static_cast<int>(found.size());
}

}  // namespace

extern "C" {

int XM_GetJointAreas(int book, int sheet, int* areas, int maxAreas) {
    const CallLock lock;
    return guarded(kCannotOpen, [&] { return copyAreas(book, sheet, areas, maxAreas); });
}

int XlsGetJointAreas(int* areas, int maxAreas) {
    const CallLock lock;
    int count = 0;
    guardedXls([&] {
        return withSelected([&](AttrState& s) {
            const int r = copyAreas(s.handle, s.sheet, areas, maxAreas);
            // A count is not a status, so it leaves through count and the lambda reports kOk. On a
            // failure count keeps its 0, the same answer as for a sheet without merged areas.
            if (r < 0) return r;
            count = r;
            return static_cast<int>(kOk);
        });
    });
    return count;
}

}  // extern "C"
