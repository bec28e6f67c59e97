#pragma once
// Column headings: A to Z, then two letters (AA, AB, ... IV).
#include <string>

namespace viewer {

std::string columnLetters(int column);

}  // namespace viewer
