#include "viewer/render/ColumnLetters.h"

namespace viewer {

std::string columnLetters(int column) {
    if (column < 0) return {};
    if (column < 26) return std::string(1, char('A' + column));
    // The first letter counts whole alphabets: 26 is AA, 52 BA, 255 IV.
    return {char(64 + column / 26), char(65 + column % 26)};
}

}  // namespace viewer
