#include "viewer/render/Palette.h"

namespace viewer {

namespace {

constexpr std::array<Rgb, 64> kBiff8 = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,  //
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  //
    0x7F0000, 0x007F00, 0x00007F, 0x7F7F00, 0x7F007F, 0x007F7F, 0xBFBFBF, 0x7F7F7F,  //
    0x9097FF, 0x903060, 0xFFFFCF, 0xCFFFFF, 0x600060, 0xFF7F7F, 0x0067CF, 0xCFC8FF,  //
    0x00007F, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x7F007F, 0x7F0000, 0x007F7F, 0x0000FF,  //
    0x00C8FF, 0xCFFFFF, 0xCFFFCF, 0xFFFF90, 0x90C8FF, 0xFF97CF, 0xCF97FF, 0xFFC890,  //
    0x2F67FF, 0x2FC8CF, 0x90C800, 0xFFC800, 0xFF9700, 0xFF6700, 0x606790, 0x909790,  //
    0x003060, 0x2F9760, 0x003000, 0x2F3000, 0x906200, 0x903060, 0x2F3090, 0x2F302F,  //
};

constexpr std::array<Rgb, 64> biff5Entries() {
    std::array<Rgb, 64> e = kBiff8;
    e[27] = 0xA0E0E0;
    e[28] = 0x600080;
    e[30] = 0x0080C0;
    e[41] = 0x69FFFF;
    e[45] = 0xCCC1CC;
    e[47] = 0xE3E3E3;
    e[50] = 0x339933;
    e[51] = 0x999933;
    e[52] = 0x996633;
    e[53] = 0x996666;
    e[56] = 0x3333CC;
    e[57] = 0x336666;
    e[60] = 0x663300;
    return e;
}

}  // namespace

const Palette& Palette::biff8() {
    static const Palette palette(kBiff8);
    return palette;
}

const Palette& Palette::biff5() {
    static const Palette palette(biff5Entries());
    return palette;
}

const Palette& Palette::forFileVersion(int version) { return version == 0 ? biff5() : biff8(); }

Rgb Palette::at(int index) const { return index >= 0 && index < 64 ? entries_[index] : kBlack; }

Rgb Palette::colourOr(int index, Rgb fallback) const { return isColourIndex(index) ? entries_[index] : fallback; }

}  // namespace viewer
