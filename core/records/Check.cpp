#include "core/records/Check.h"

#include <cstdio>
#include <string>

#include "core/records/Opcodes.h"
#include "platform/Diagnostics.h"

namespace xls::records {

bool recordCheck(bool ok, uint16_t opcode, const char* condition) {
    if (ok) return true;
    std::string name(opcodeName(opcode));
    if (name.empty()) {
        char number[16];
        std::snprintf(number, sizeof number, "0x%04X", opcode);
        name = number;
    }
    platform::diagnose(name + " record: " + condition + " does not hold");
    return false;
}

}  // namespace xls::records
