// The Latin faces workbooks name are drawn with free fonts of the same
// metrics (or the nearest shapes), proportionally, not in a Japanese
// fixed-pitch fallback.
#include <gtest/gtest.h>

#include "platform/drawing/CairoSurface.h"
#include "platform/drawing/FontMapping.h"

namespace pd = platform::drawing;

namespace {

// Checks which installed font family stands in for each Latin face a workbook may name, and that
// text measured in such a face has believable widths. The table test asks the shared font mapping
// directly, and the width test goes through a Cairo surface, so both the choice of family and its
// effect on measuring are covered.
struct LatinFace {
    const char* face;
    const char* family;
};

class LatinFaces : public ::testing::TestWithParam<LatinFace> {};

TEST_P(LatinFaces, ResolveToTheirFreeCounterpart) {
    const LatinFace& c = GetParam();
    const auto& mapping = pd::FontMapping::instance();
    // A machine without the free font skips the case instead of failing it.
    if (!mapping.hasFace(c.family)) GTEST_SKIP() << c.family << " is not installed";
    EXPECT_TRUE(mapping.hasFace(c.face));
    EXPECT_EQ(mapping.resolvedFamily(c.face), c.family);
}

// The lower-case "arial" entry checks that case does not matter in the lookup.
INSTANTIATE_TEST_SUITE_P(
    WorkbookFaces, LatinFaces,
    ::testing::Values(LatinFace{"Arial", "Liberation Sans"}, LatinFace{"arial", "Liberation Sans"},
                      LatinFace{"Helvetica", "Liberation Sans"}, LatinFace{"Times New Roman", "Liberation Serif"},
                      LatinFace{"Courier New", "Liberation Mono"}, LatinFace{"Calibri", "Carlito"},
                      LatinFace{"Cambria", "Caladea"}, LatinFace{"Century", "C059"},
                      LatinFace{"Verdana", "DejaVu Sans"}, LatinFace{"Tahoma", "DejaVu Sans"}));

TEST(LatinText, IsProportionalAndKeepsTheMetricsOfItsFace) {
    // One pixel is enough, as text is only measured and not drawn.
    auto surface = pd::CairoSurface::createImage(1, 1);
    ASSERT_TRUE(surface);
    auto width = [&](const char* face, const char* text) {
        surface->selectFont(*surface->createFont({face, 20}));
        return surface->measureText(text).cx;
    };
    for (const char* face : {"Arial", "Times New Roman", "Calibri"}) {
        SCOPED_TRACE(face);
        // In a fixed-pitch face both would be equally wide.
        EXPECT_LT(width(face, "iiiiiiiiii") * 2, width(face, "WWWWWWWWWW"));
    }
    EXPECT_EQ(width("Arial", "Quarterly report 2024"), width("Liberation Sans", "Quarterly report 2024"));
    // Courier New must stay fixed-pitch, the opposite of the faces in the loop.
    EXPECT_EQ(width("Courier New", "iiiiiiiiii"), width("Courier New", "WWWWWWWWWW"));
}

}  // namespace
