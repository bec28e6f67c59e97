#include "core/records/Opcodes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace xls::records {
namespace {

#define XLS_OPCODE_ENTRY(name, number) std::pair<uint16_t, std::string_view>{number, #name},
constexpr auto kNames = [] {
    std::array table{XLS_OPCODES(XLS_OPCODE_ENTRY)};
    std::sort(table.begin(), table.end());
    return table;
}();
#undef XLS_OPCODE_ENTRY

}  // namespace

std::string_view opcodeName(uint16_t opcode) {
    auto found = std::lower_bound(kNames.begin(), kNames.end(), opcode,
                                  [](const auto& entry, uint16_t value) { return entry.first < value; });
    if (found == kNames.end() || found->first != opcode) return {};
    std::string_view name = found->second;
    if (name.back() == '_') name.remove_suffix(1);
    return name;
}

}  // namespace xls::records
