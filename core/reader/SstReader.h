#pragma once
// The shared strings of a file that was read: the SST record and its
// CONTINUE records, parsed into SharedStrings::fileStrings.
#include <vector>

#include "core/engine/SharedStrings.h"
#include "core/records/Bytes.h"

namespace xls {

// parts: the SST data followed by each CONTINUE's data, the first part
// starting with the total and unique counts. Strings parsed before an error
// stay. False when the parts end early or hold something impossible.
bool parseSst(const std::vector<Bytes>& parts, SharedStrings& strings);

}  // namespace xls
