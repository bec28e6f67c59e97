#pragma once
// The one check of record contents: a record that fails it is reported to
// the diagnostics sink (if a program installed one) with its name and the
// condition that did not hold.
#include <cstdint>

namespace xls::records {

// ok, after reporting "NAME record: CONDITION does not hold" when it is false.
bool recordCheck(bool ok, uint16_t opcode, const char* condition);

}  // namespace xls::records
