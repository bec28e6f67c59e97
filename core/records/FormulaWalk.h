#pragma once
// Stepping through the tokens of a stored formula.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace xls::records {

// Bytes of the token at p, its token byte included; nothing for a token not
// known or one that does not fit in the avail bytes left.
std::optional<size_t> formulaTokenSize(const uint8_t* p, size_t avail, bool biff8);

}  // namespace xls::records
