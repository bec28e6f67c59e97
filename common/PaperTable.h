#pragma once
// Paper sizes by the system's paper size code, and the paper a sheet's own
// paper code prints on. Sizes are width x length in tenths of a millimetre.
#include <array>

namespace xls::paper {

struct PaperSize {
    int width = 0;
    int length = 0;
};

// Codes 1..41; index 0 is unused.
inline constexpr std::array<PaperSize, 42> kPaperSizes{{
    {0, 0},       {2159, 2794}, {2159, 2794}, {2794, 4318}, {4318, 2794}, {2159, 3556}, {1397, 2159},
    {1841, 2667}, {2970, 4200}, {2100, 2970}, {2100, 2970}, {1480, 2100}, {2570, 3640}, {1820, 2570},
    {2159, 3302}, {2150, 2750}, {2540, 3556}, {2794, 4318}, {2159, 2794}, {984, 2254},  {1047, 2413},
    {1143, 2635}, {1206, 2794}, {1270, 2921}, {4318, 5588}, {5588, 8636}, {8636, 11176}, {1100, 2200},
    {1620, 2290}, {3240, 4580}, {2290, 3240}, {1140, 1620}, {1140, 2290}, {2500, 3530}, {1760, 2500},
    {1760, 1250}, {1100, 2300}, {984, 1905},  {921, 1651},  {3778, 2794}, {2159, 3048}, {2159, 3302},
}};

inline constexpr int kA4 = 9;

// Sets width and length for a known code; any other code leaves them as they are.
inline constexpr bool paperDimensions(int code, int& width, int& length) {
    if (code < 1 || code >= int(kPaperSizes.size())) return false;
    width = kPaperSizes[size_t(code)].width;
    length = kPaperSizes[size_t(code)].length;
    return true;
}

// The printer's paper code for a sheet's paper code: the sizes the viewer
// prints on as they are, 11 x 17 in on its landscape form, all else on A4.
inline constexpr int printerPaperCode(int workbookCode) {
    switch (workbookCode) {
        case 1: case 5: case 7: case 8: case 9: case 11: case 12: case 13:
            return workbookCode;
        case 3:
            return 4;
        default:
            return kA4;
    }
}

}  // namespace xls::paper
