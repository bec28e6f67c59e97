// The Cairo drawing surface: the font mapping, text sizes and placement,
// pixel-exact lines and fills on an image, and the PNG and PDF outputs.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/drawing/CairoSurface.h"
#include "platform/drawing/FontMapping.h"

namespace pd = platform::drawing;
namespace ts = testing_support;
using viewer::Rect;
using viewer::Rgb;

namespace {

constexpr Rgb kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

std::unique_ptr<pd::CairoSurface> image(int width = 32, int height = 32) {
    auto surface = pd::CairoSurface::createImage(width, height);
    EXPECT_TRUE(surface);
    return surface;
}

bool inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Every pixel for which `lit` holds has the colour, and every other one is white.
void expectPixels(pd::CairoSurface& s, Rgb colour, const std::function<bool(int, int)>& lit) {
    int wrong = 0;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const Rgb expected = lit(x, y) ? colour : viewer::kWhite;
            if (s.pixel(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << s.pixel(x, y).value_or(0)
                              << ", expected " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

void expectOnly(pd::CairoSurface& s, Rgb colour, const Rect& area) {
    expectPixels(s, colour, [&](int x, int y) { return inside(area, x, y); });
}

// The box around the pixels darker than mid grey; empty when there are none.
Rect inkBox(pd::CairoSurface& s) {
    Rect box{s.width(), s.height(), 0, 0};
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            const Rgb p = *s.pixel(x, y);
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
            }
        }
    }
    return box.left < box.right ? box : Rect{};
}

bool bitOf(const viewer::PatternRows& rows, int x, int y) { return (rows[y % 8] >> (7 - x % 8)) & 1; }

// A PNG file read back through Cairo.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

std::optional<Picture> readPng(const std::string& path) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> png(
        cairo_image_surface_create_from_png(path.c_str()), &cairo_surface_destroy);
    if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    Picture picture;
    picture.width = cairo_image_surface_get_width(png.get());
    picture.height = cairo_image_surface_get_height(png.get());
    cairo_surface_flush(png.get());
    const unsigned char* data = cairo_image_surface_get_data(png.get());
    const int stride = cairo_image_surface_get_stride(png.get());
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            uint32_t value = 0;
            std::memcpy(&value, data + y * stride + x * 4, sizeof value);
            picture.pixels.push_back(value & 0xFFFFFF);
        }
    }
    return picture;
}

// Unsets the data directory setting for a while.
class NoDataDirSetting {
public:
    NoDataDirSetting() {
        if (const char* v = std::getenv("NPVISTREL_DATADIR")) saved_ = v;
        unsetenv("NPVISTREL_DATADIR");
    }
    ~NoDataDirSetting() {
        if (!saved_.empty()) setenv("NPVISTREL_DATADIR", saved_.c_str(), 1);
    }
    NoDataDirSetting(const NoDataDirSetting&) = delete;
    NoDataDirSetting& operator=(const NoDataDirSetting&) = delete;

private:
    std::string saved_;
};

}  // namespace

// ---- The font mapping ----

struct MappedFace {
    const char* face;
    const char* family;
};

class MappedFaces : public ::testing::TestWithParam<MappedFace> {};

TEST_P(MappedFaces, AreFoundAndResolveToTheirIpaFont) {
    const MappedFace& c = GetParam();
    EXPECT_TRUE(pd::FontMapping::instance().hasFace(c.face));
    EXPECT_EQ(pd::FontMapping::instance().resolvedFamily(c.face), c.family);
    EXPECT_TRUE(image(1, 1)->findFont(c.face));
}

INSTANTIATE_TEST_SUITE_P(WorkbookFaces, MappedFaces,
                         ::testing::Values(MappedFace{"ＭＳ Ｐゴシック", "IPAPGothic"},
                                           MappedFace{"MS PGothic", "IPAPGothic"},
                                           MappedFace{"ＭＳ ゴシック", "IPAGothic"},
                                           MappedFace{"MS Gothic", "IPAGothic"},
                                           MappedFace{"ＭＳ 明朝", "IPAMincho"},
                                           MappedFace{"MS Mincho", "IPAMincho"},
                                           MappedFace{"明朝", "IPAMincho"},
                                           MappedFace{"ＭＳ Ｐ明朝", "IPAPMincho"},
                                           MappedFace{"MS PMincho", "IPAPMincho"},
                                           MappedFace{"ms pgothic", "IPAPGothic"}));

INSTANTIATE_TEST_SUITE_P(InstalledFaces, MappedFaces,
                         ::testing::Values(MappedFace{"IPAPGothic", "IPAPGothic"},
                                           MappedFace{"IPA Pゴシック", "IPAPGothic"},
                                           MappedFace{"ipamincho", "IPAMincho"}));

TEST(FontMapping, MadeUpFacesAreNotFound) {
    const auto& mapping = pd::FontMapping::instance();
    for (const char* face : {"NoSuchFace", "", "MS PGothicX", "明朝体もどき"}) {
        EXPECT_FALSE(mapping.hasFace(face)) << face;
        EXPECT_FALSE(image(1, 1)->findFont(face)) << face;
    }
    // They are still drawn, with some fallback.
    EXPECT_FALSE(mapping.resolvedFamily("NoSuchFace").empty());
}

TEST(FontMapping, OtherInstalledFacesAreFoundAsTheyAre) {
    const auto& mapping = pd::FontMapping::instance();
    if (mapping.resolvedFamily("DejaVu Sans") != "DejaVu Sans") GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_TRUE(mapping.hasFace("DejaVu Sans"));
    EXPECT_TRUE(mapping.hasFace("dejavu sans"));
}

TEST(FontMapping, ComesFromTheViewerDataDirectory) {
    const std::filesystem::path file = pd::FontMapping::instance().file();
    EXPECT_EQ(file.filename(), "fonts.conf");
    EXPECT_TRUE(std::filesystem::is_regular_file(file));

    NoDataDirSetting noSetting;
    // In the build tree: share/npvistrel beside the folder of the test program.
    EXPECT_EQ(std::filesystem::canonical(pd::viewerDataDirectory()),
              std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "share" / "npvistrel");
    setenv("NPVISTREL_DATADIR", "/some/where", 1);
    EXPECT_EQ(pd::viewerDataDirectory(), "/some/where");
    unsetenv("NPVISTREL_DATADIR");
}

TEST(FontMapping, WithoutItsFileTheSystemConfigurationStillResolvesFaces) {
    ts::TempDir dir;
    pd::FontMapping systemOnly(dir.path("missing.conf"));
    EXPECT_TRUE(systemOnly.file().empty());
    EXPECT_TRUE(systemOnly.hasFace("IPAGothic"));
    EXPECT_EQ(systemOnly.resolvedFamily("IPAGothic"), "IPAGothic");
    // The workbook faces are no longer sent to the IPA fonts.
    EXPECT_FALSE(systemOnly.hasFace("MS PGothic"));
    EXPECT_NE(systemOnly.resolvedFamily("MS PGothic"), "IPAPGothic");
}

// ---- Text ----

TEST(CairoText, TextIsLaidOutInTheMappedFont) {
    // The proportional and the fixed-pitch IPA fonts set narrow letters apart.
    const std::string text = "iiiiWWWW";
    auto s = image(1, 1);
    auto widthIn = [&](const char* face) {
        s->selectFont(*s->createFont({face, 20}));
        return s->measureText(text).cx;
    };
    EXPECT_EQ(widthIn("MS PGothic"), widthIn("IPAPGothic"));
    EXPECT_EQ(widthIn("ＭＳ ゴシック"), widthIn("IPAGothic"));
    EXPECT_NE(widthIn("IPAPGothic"), widthIn("IPAGothic"));
}

struct CellCase {
    const char* face;
    int cellHeight;
};

class CellHeights : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellHeights, LineHeightIsTheCellHeight) {
    auto s = image(1, 1);
    s->selectFont(*s->createFont({GetParam().face, GetParam().cellHeight}));
    const viewer::TextSize size = s->measureText("■");
    EXPECT_NEAR(size.cy, GetParam().cellHeight, 1);
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(s->measureText("").cy, size.cy);
    EXPECT_EQ(s->measureText("").cx, 0);
}

INSTANTIATE_TEST_SUITE_P(Faces, CellHeights,
                         ::testing::Values(CellCase{"ＭＳ Ｐゴシック", 15}, CellCase{"ＭＳ Ｐゴシック", 8},
                                           CellCase{"ＭＳ Ｐゴシック", 120}, CellCase{"ＭＳ ゴシック", 14},
                                           CellCase{"ＭＳ 明朝", 16}, CellCase{"MS PMincho", 21},
                                           CellCase{"NoSuchFace", 15}, CellCase{"DejaVu Sans", 13}));

TEST(CairoText, BoldIsAtLeastAsWideAndAsHigh) {
    auto s = image(1, 1);
    s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 15}));
    const viewer::TextSize normal = s->measureText("■ Abc 123");
    s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 15, 700}));
    const viewer::TextSize bold = s->measureText("■ Abc 123");
    EXPECT_GE(bold.cx, normal.cx);
    EXPECT_NEAR(bold.cy, normal.cy, 1);
}

TEST(CairoText, WiderTextMeasuresWider) {
    auto s = image(1, 1);
    s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 15}));
    const int one = s->measureText("■").cx;
    EXPECT_NEAR(s->measureText("■■■■").cx, 4 * one, 2);
    EXPECT_GT(s->measureText("日本語のテキスト").cx, s->measureText("日本").cx);
}

TEST(CairoText, InvalidUtf8IsStillMeasuredAndDrawn) {
    auto s = image(40, 20);
    s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 15}));
    EXPECT_GT(s->measureText("a\xff\xfe").cx, 0);
    s->drawText(0, 0, {0, 0, 40, 20}, "a\xff\xfe");
}

TEST(CairoText, DrawnInsideTheLineBoxBelowItsTopLeft) {
    auto s = image(60, 40);
    s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 15}));
    const viewer::TextSize size = s->measureText("■");
    s->drawText(10, 12, {0, 0, 60, 40}, "■");
    const Rect ink = inkBox(*s);
    ASSERT_GT(ink.width(), 0);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + size.cx);
    EXPECT_GE(ink.top, 12);
    EXPECT_LE(ink.bottom, 12 + size.cy);
    // The square fills most of the cell's height.
    EXPECT_GE(ink.height(), size.cy / 2);
}

TEST(CairoText, ClippedToItsRectangleAndToTheSurfaceClip) {
    auto s = image(80, 30);
    s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 20}));
    const Rect textClip{5, 0, 25, 30};
    s->drawText(0, 2, textClip, "■■■■■■");
    Rect ink = inkBox(*s);
    ASSERT_GT(ink.width(), 0);
    EXPECT_GE(ink.left, textClip.left);
    EXPECT_LE(ink.right, textClip.right);
    EXPECT_GE(ink.right, textClip.right - 2);  // the text went on beyond

    auto t = image(80, 30);
    t->selectFont(*t->createFont({"ＭＳ Ｐゴシック", 20}));
    t->clip({0, 0, 30, 12});
    t->drawText(0, 2, {0, 0, 80, 30}, "■■■■■■");
    ink = inkBox(*t);
    ASSERT_GT(ink.width(), 0);
    EXPECT_LE(ink.right, 30);
    EXPECT_LE(ink.bottom, 12);
}

TEST(CairoText, CentredBothWays) {
    auto s = image(100, 60);
    s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 16}));
    const Rect box{20, 10, 90, 50};
    s->drawCentredText(box, "■■");
    const Rect ink = inkBox(*s);
    ASSERT_GT(ink.width(), 0);
    EXPECT_NEAR(ink.left - box.left, box.right - ink.right, 3);
    EXPECT_NEAR(ink.top - box.top, box.bottom - ink.bottom, 3);
}

TEST(CairoText, InTheTextColourOverTheBackground) {
    auto s = image(40, 30);
    s->fillRect({0, 0, 40, 30}, kGreen);
    s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 20}));
    s->setTransparentText();
    s->setTextColour(kBlue);
    s->drawText(2, 2, {0, 0, 40, 30}, "■");
    int blue = 0, other = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const Rgb p = *s->pixel(x, y);
            if (p == kBlue) ++blue;
            else if (p != kGreen) ++other;  // smoothed edges mix the two
            EXPECT_EQ(p & 0xFF0000, 0u);
        }
    }
    EXPECT_GT(blue, 20);
    EXPECT_LT(other, blue);
}

struct Decoration {
    bool underline, strikeOut;
    bool lowLine, middleLine;  // where full-width lines are expected, by thirds of the line box
};

class Decorations : public ::testing::TestWithParam<Decoration> {};

TEST_P(Decorations, AreSolidLinesAcrossTheText) {
    const Decoration& c = GetParam();
    const std::string text = "ab";
    auto s = image(60, 30);
    s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 20, 400, false, c.underline, c.strikeOut}));
    const viewer::TextSize size = s->measureText(text);
    const int x = 3, y = 4;
    s->drawText(x, y, {0, 0, 60, 30}, text);
    // Rows that are dark all across the text: glyphs alone have none.
    bool low = false, middle = false;
    for (int row = 0; row < size.cy; ++row) {
        int dark = 0;
        for (int i = 0; i < size.cx; ++i) dark += *s->pixel(x + i, y + row) == viewer::kBlack;
        if (dark < size.cx) continue;
        EXPECT_EQ(s->pixel(x + size.cx, y + row), viewer::kWhite);
        if (row >= size.cy * 2 / 3) low = true;
        else if (row >= size.cy / 4) middle = true;
        else ADD_FAILURE() << "line in the top quarter, row " << row;
    }
    EXPECT_EQ(low, c.lowLine);
    EXPECT_EQ(middle, c.middleLine);
}

INSTANTIATE_TEST_SUITE_P(Lines, Decorations,
                         ::testing::Values(Decoration{false, false, false, false}, Decoration{true, false, true, false},
                                           Decoration{false, true, false, true}, Decoration{true, true, true, true}));

TEST(CairoText, FontsServeSurfacesOnOtherThreads) {
    auto heightHere = [] {
        auto s = pd::CairoSurface::createImage(1, 1);
        s->selectFont(*s->createFont({"ＭＳ Ｐゴシック", 15}));
        return s->measureText("■ abc");
    };
    const viewer::TextSize here = heightHere();
    viewer::TextSize there[2];
    std::thread a([&] { there[0] = heightHere(); });
    std::thread b([&] { there[1] = heightHere(); });
    a.join();
    b.join();
    EXPECT_EQ(there[0], here);
    EXPECT_EQ(there[1], here);
}

// ---- Lines and fills, pixel by pixel ----

TEST(CairoPixels, ANewImageIsWhite) {
    auto s = image(7, 5);
    expectOnly(*s, kRed, {});
}

TEST(CairoPixels, FillRectCoversLeftToRightMinusOne) {
    auto s = image();
    s->fillRect({2, 3, 6, 8}, kRed);
    expectOnly(*s, kRed, {2, 3, 6, 8});
    s->fillRect({10, 10, 10, 20}, kBlue);  // empty
    s->fillRect({12, 12, 11, 20}, kBlue);  // turned over
    expectOnly(*s, kRed, {2, 3, 6, 8});
}

TEST(CairoPixels, FrameRectOutlinesTheInsideEdges) {
    auto s = image();
    s->frameRect({2, 3, 9, 7});
    expectPixels(*s, viewer::kBlack, [](int x, int y) {
        return inside({2, 3, 9, 7}, x, y) && (x == 2 || x == 8 || y == 3 || y == 6);
    });
}

struct StraightLine {
    int width, x1, y1, x2, y2;
    Rect lit;
};

class StraightLines : public ::testing::TestWithParam<StraightLine> {};

TEST_P(StraightLines, LightExactlyTheirPixels) {
    const StraightLine& c = GetParam();
    auto s = image();
    s->selectPen(*s->createPen(c.width, kRed));
    s->line(c.x1, c.y1, c.x2, c.y2);
    expectOnly(*s, kRed, c.lit);
}

INSTANTIATE_TEST_SUITE_P(
    Pens, StraightLines,
    ::testing::Values(
        // One pixel wide: the end point is left out, whichever way the line goes.
        StraightLine{1, 0, 5, 10, 5, {0, 5, 10, 6}}, StraightLine{1, 10, 5, 0, 5, {1, 5, 11, 6}},
        StraightLine{1, 4, 0, 4, 7, {4, 0, 5, 7}}, StraightLine{1, 4, 7, 4, 0, {4, 1, 5, 8}},
        StraightLine{1, 3, 3, 3, 3, {}},
        // Wider: centred on the line, reaching over both ends like a pen's caps.
        StraightLine{3, 2, 10, 12, 10, {1, 9, 14, 12}}, StraightLine{3, 10, 2, 10, 12, {9, 1, 12, 14}},
        StraightLine{2, 2, 10, 12, 10, {1, 9, 13, 11}}, StraightLine{5, 8, 8, 8, 8, {6, 6, 11, 11}}));

TEST(CairoPixels, DiagonalLineStepsOnePixelAndLeavesOutItsEnd) {
    auto s = image();
    s->selectPen(*s->createPen(1, kBlue));
    s->line(2, 3, 7, 8);
    expectPixels(*s, kBlue, [](int x, int y) { return x >= 2 && x < 7 && y == x + 1; });
    auto t = image();
    t->selectPen(*t->createPen(1, kBlue));
    t->line(0, 0, 10, 5);  // shallow: one pixel per column
    for (int x = 0; x < 10; ++x) {
        int lit = 0;
        for (int y = 0; y < 32; ++y) lit += t->pixel(x, y) == kBlue;
        EXPECT_EQ(lit, 1) << x;
    }
    EXPECT_EQ(t->pixel(10, 5), viewer::kWhite);
}

TEST(CairoPixels, DefaultPenIsBlackAndOnePixel) {
    auto s = image();
    s->selectPen(*s->createPen(3, kRed));
    s->selectDefaultPen();
    s->line(0, 1, 5, 1);
    expectOnly(*s, viewer::kBlack, {0, 1, 5, 2});
}

TEST(CairoPixels, PatternTilesSitAtDeviceMultiplesOfEight) {
    const viewer::PatternRequest pattern{{0x80, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0x0F}, kBlue, kRed};
    auto s = image(40, 24);
    const Rect area{3, 0, 30, 21};
    s->fillRect(area, *s->createBrush(pattern));
    // Pixel (8, 0) starts a tile: bit 0 of row 0, a 1 bit, though the fill began at 3.
    EXPECT_EQ(s->pixel(8, 0), kRed);
    EXPECT_EQ(s->pixel(9, 0), kBlue);
    EXPECT_EQ(s->pixel(3, 0), kBlue);
    for (int y = 0; y < s->height(); ++y) {
        for (int x = 0; x < s->width(); ++x) {
            const Rgb expected = !inside(area, x, y) ? viewer::kWhite : bitOf(pattern.rows, x, y) ? kRed : kBlue;
            ASSERT_EQ(s->pixel(x, y), expected) << x << ", " << y;
        }
    }
}

TEST(CairoPixels, TileIsThePatternStretchedAndCopiedInPart) {
    const viewer::PatternRequest pattern{{0x55, 0xAA, 0x55, 0xAA, 0x00, 0xFF, 0x0F, 0xF0}, viewer::kBlack, kGreen};
    const int size = 24;  // each pattern bit is 3 x 3 pixels
    auto s = image(64, 64);
    auto tile = s->createTile(pattern, size);
    ASSERT_TRUE(tile);
    s->copyTile(*tile, 5, 7, 13, 11, 30, 40);
    const Rect target{30, 40, 43, 51};
    for (int y = 0; y < s->height(); ++y) {
        for (int x = 0; x < s->width(); ++x) {
            Rgb expected = viewer::kWhite;
            if (inside(target, x, y))
                expected = bitOf(pattern.rows, (x - 30 + 5) / 3, (y - 40 + 7) / 3) ? kGreen : viewer::kBlack;
            ASSERT_EQ(s->pixel(x, y), expected) << x << ", " << y;
        }
    }
}

TEST(CairoPixels, ClipRestrictsUntilRemovedAndANewClipReplacesTheOld) {
    auto s = image();
    s->clip({20, 20, 30, 30});
    s->clip({5, 6, 10, 12});
    s->fillRect({0, 0, 32, 32}, kRed);
    s->selectPen(*s->createPen(3, kRed));
    s->line(0, 20, 32, 20);
    expectOnly(*s, kRed, {5, 6, 10, 12});
    s->unclip();
    s->fillRect({0, 0, 32, 32}, kBlue);
    expectOnly(*s, kBlue, {0, 0, 32, 32});
}

// ---- Files ----

TEST(CairoFiles, PngIsWrittenAndReadsBack) {
    ts::TempDir dir;
    auto s = image(20, 10);
    s->fillRect({4, 2, 9, 6}, kRed);
    ASSERT_TRUE(s->writePng(dir.path("out.png")));
    const std::optional<Picture> png = readPng(dir.path("out.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 20);
    EXPECT_EQ(png->height, 10);
    for (int y = 0; y < png->height; ++y)
        for (int x = 0; x < png->width; ++x) EXPECT_EQ(png->at(x, y), s->pixel(x, y)) << x << ", " << y;
    EXPECT_EQ(png->at(4, 2), kRed);

    EXPECT_FALSE(s->writePng(dir.path("no/such/folder/out.png")));
}

struct PdfPage {
    int width, height, dpi;
    const char* pageSize;  // as pdfinfo reports it
};

class PdfPages : public ::testing::TestWithParam<PdfPage> {};

TEST_P(PdfPages, PixelsMapToThePageAtTheResolution) {
    if (!ts::haveProgram("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
    const PdfPage& c = GetParam();
    ts::TempDir dir;
    const std::string path = dir.path("pages.pdf");
    auto pdf = pd::CairoSurface::createPdf(path, c.width, c.height, c.dpi);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->resolution(), c.dpi);
    EXPECT_EQ(pdf->width(), c.width);
    EXPECT_FALSE(pdf->pixel(0, 0));
    pdf->selectFont(*pdf->createFont({"ＭＳ Ｐゴシック", c.dpi / 6}));
    pdf->drawText(c.dpi / 2, c.dpi / 2, {0, 0, c.width, c.height}, "一ページ目 page 1");
    pdf->showPage();
    pdf->fillRect({0, 0, c.width / 2, c.height / 2}, kRed);
    pdf->drawText(c.dpi / 2, c.dpi / 2, {0, 0, c.width, c.height}, "二ページ目");
    ASSERT_TRUE(pdf->finish());

    const ts::RunResult info = ts::run({"pdfinfo", path});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(std::string("Page size:       ") + c.pageSize), std::string::npos) << info.out;
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PdfPages,
                         ::testing::Values(PdfPage{800, 600, 96, "600 x 450 pts"},
                                           PdfPage{2550, 3300, 300, "612 x 792 pts"},
                                           PdfPage{600, 600, 144, "300 x 300 pts"}));

TEST(CairoFiles, PdfPixelsLandWhereTheyWereDrawn) {
    if (!ts::haveProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
    ts::TempDir dir;
    auto pdf = pd::CairoSurface::createPdf(dir.path("page.pdf"), 300, 200, 150);
    ASSERT_TRUE(pdf);
    pdf->fillRect({30, 40, 90, 70}, kBlue);
    ASSERT_TRUE(pdf->finish());
    const ts::RunResult r =
        ts::run({"pdftoppm", "-r", "150", "-png", "-aa", "no", "-aaVector", "no", dir.path("page.pdf"), dir.path("p")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::optional<Picture> page = readPng(dir.path("p-1.png"));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->width, 300);
    ASSERT_EQ(page->height, 200);
    // Rendered at the surface's resolution, the page shows the rectangle where it was drawn.
    const Rect area{30, 40, 90, 70};
    int wrong = 0;
    for (int y = 0; y < page->height; ++y)
        for (int x = 0; x < page->width; ++x) wrong += page->at(x, y) != (inside(area, x, y) ? kBlue : viewer::kWhite);
    EXPECT_EQ(wrong, 0);
}

TEST(CairoFiles, SurfacesThatCannotBeMadeAreNull) {
    EXPECT_FALSE(pd::CairoSurface::createImage(0, 10));
    EXPECT_FALSE(pd::CairoSurface::createImage(10, 10, 0));
    EXPECT_FALSE(pd::CairoSurface::createPdf("/no/such/folder/x.pdf", 100, 100, 96));
}

// ---- The rest ----

TEST(CairoSurface, KnowsItsResolutionAndAsksForPendingInput) {
    auto s = pd::CairoSurface::createImage(10, 10, 120);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->resolution(), 120);
    EXPECT_FALSE(s->inputPending());
    int asked = 0;
    s->setInputPendingCallback([&] { return ++asked > 1; });
    EXPECT_FALSE(s->inputPending());
    EXPECT_TRUE(s->inputPending());
    EXPECT_EQ(asked, 2);
}

namespace {

// A surface over a context someone else owns (a window's paint): it erases
// nothing, its clips stay inside the owner's, and the context is left as found.
TEST(CairoBorrowedContext, DrawsInsideTheOwnersClipAndLeavesTheContextAsFound) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 20);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);  // blue everywhere: nothing of it may be erased
    cairo_rectangle(cr, 0, 0, 10, 20);
    cairo_clip(cr);  // the owner paints only the left half
    cairo_set_source_rgb(cr, 0, 1, 0);
    {
        auto surface = pd::CairoSurface::createForContext(cr, 20, 20);
        ASSERT_TRUE(surface);
        surface->clip({5, 0, 20, 10});  // our clip meets the owner's in x 5..9
        surface->fillRect({0, 0, 20, 20}, kRed);
        surface->unclip();
        surface->fillRect({0, 15, 20, 20}, kRed);  // the owner's clip still holds
    }
    EXPECT_EQ(pd::CairoSurface::createForContext(nullptr, 20, 20), nullptr);
    cairo_surface_flush(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            const bool red = x < 10 && ((x >= 5 && y < 10) || y >= 15);
            EXPECT_EQ(pixel & 0xFFFFFF, red ? kRed : kBlue) << x << "," << y;
        }
    // The owner's source, clip and antialiasing are as they were.
    double r = 0, g = 0, b = 0, a = 0;
    ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(g, 1.0);
    EXPECT_EQ(cairo_get_antialias(cr), CAIRO_ANTIALIAS_DEFAULT);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x2, 10);
    EXPECT_EQ(cairo_get_reference_count(cr), 1u);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}

}  // namespace
