#pragma once
// The built-in worksheet functions a formula may call.
#include <cstdint>
#include <span>
#include <string_view>

namespace xls {

// Operand classes added to a reference or area token's base code.
constexpr uint8_t kClassReference = 0;
constexpr uint8_t kClassValue = 32;
constexpr uint8_t kClassArray = 64;

// Most arguments a function with a variable count may take.
constexpr uint8_t kMaxFunctionArgs = 30;

struct FunctionInfo {
    std::string_view name;  // upper case
    uint16_t number;        // built-in function number of the file format
    uint8_t minArgs;
    uint8_t maxArgs;
    uint8_t areaClass;  // class of an area that is an argument of this function
    uint8_t refClass;   // class of a single reference that is an argument
};

std::span<const FunctionInfo> functionTable();

// The function of an upper-case name, or null.
const FunctionInfo* findFunction(std::string_view upperName);

}  // namespace xls
