/*
 * Checks the canvas by filling shapes, resolving them to an RGBA image and reading the bytes back.
 * Areas are measured by adding up alpha over the image, while the other tests look at single
 * pixels for edge coverage, the colour kept under clear pixels and blending.
 */
#include "tools/assetgen/canvas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/assetgen/shape.h"

using namespace tools::assetgen;

namespace {

// Sums alpha as a fraction of 255, so a half-covered edge pixel adds about 0.5. The shape has to
// fit inside the canvas, or the part beyond it goes uncounted.
double CoveredArea(const Shape& shape, int size) {
    Canvas canvas(size, size);
    canvas.Fill(shape, Rgba{1.0f, 1.0f, 1.0f, 1.0f});
    const Image image = canvas.Resolve();
    double area = 0.0;
    for (int i = 0; i < size * size; ++i) {
        area += image.rgba[static_cast<size_t>(i) * 4 + 3] / 255.0;
    }
    return area;
}

struct AreaCase {
    const char* name;
    Shape shape;
    double area;
};

TEST(Canvas, FilledShapesCoverTheirArea) {
    const double pi = 3.14159265358979323846;
    // Areas are exact formulas in square pixels: the half arc is a band of length pi * 30 and
    // width 8 plus two half-disc caps of radius 4, about 804.
    const AreaCase cases[] = {
        {"circle", Circle({50.0, 50.0}, 30.0), pi * 900.0},
        {"ellipse", Ellipse({50.0, 50.0}, 40.0, 20.0), pi * 800.0},
        {"rounded rect", RoundedRect({10.0, 20.0, 90.0, 60.0}, 10.0), 80.0 * 40.0 - (4.0 - pi) * 100.0},
        {"concave polygon", Polygon({{10, 10}, {90, 10}, {90, 40}, {40, 40}, {40, 90}, {10, 90}}),
         80.0 * 30.0 + 30.0 * 50.0},
        {"line", Line({20.0, 50.0}, {80.0, 50.0}, 10.0), 60.0 * 10.0 + pi * 25.0},
        {"ring", Subtract(Circle({50.0, 50.0}, 40.0), Circle({50.0, 50.0}, 20.0)), pi * 1200.0},
        {"half arc", Arc({50.0, 50.0}, 30.0, 0.0, 180.0, 8.0), pi * 30.0 * 8.0 + pi * 16.0},
        {"rotated square", Rotate(RoundedRect({30.0, 30.0, 70.0, 70.0}, 0.0), {50.0, 50.0}, 30.0), 1600.0},
        {"grown square", Grow(RoundedRect({30.0, 30.0, 70.0, 70.0}, 0.0), 5.0),
         1600.0 + 4 * 40.0 * 5.0 + pi * 25.0},
    };
    for (const AreaCase& c : cases) {
        EXPECT_NEAR(CoveredArea(c.shape, 100), c.area, c.area * 0.01) << c.name;
    }
}

TEST(Canvas, EdgesAreAntiAliased) {
    Canvas canvas(20, 20);
    canvas.Fill(RoundedRect({0.0, 0.0, 10.5, 20.0}, 0.0), Rgba{1.0f, 0.0f, 0.0f, 1.0f});
    const Image image = canvas.Resolve();
    auto alpha = [&](int x) { return image.rgba[static_cast<size_t>(10 * 20 + x) * 4 + 3]; };
    // The edge at x = 10.5 cuts column 10 in half, hence an alpha near 128 between a full and an
    // empty column.
    EXPECT_EQ(alpha(9), 255);
    EXPECT_NEAR(alpha(10), 128, 20);
    EXPECT_EQ(alpha(11), 0);
}

TEST(Canvas, ClearPixelsNextToAShapeCarryItsColour) {
    // Filtering a sprite mixes in neighbouring pixels; black under the clear ones would darken its edge.
    Canvas canvas(20, 20);
    canvas.Fill(Circle({10.0, 10.0}, 5.0), Rgba{0.2f, 0.6f, 1.0f, 1.0f});
    const Image image = canvas.Resolve();
    // The centre of pixel (17, 10) is about 7.5 from the circle's centre, well outside the radius
    // of 5.
    const std::uint8_t* p = &image.rgba[static_cast<size_t>(10 * 20 + 17) * 4];
    EXPECT_EQ(p[3], 0);
    EXPECT_NEAR(p[0], 51, 2);
    EXPECT_NEAR(p[1], 153, 2);
    EXPECT_NEAR(p[2], 255, 2);
}

TEST(Canvas, SourceOverCompositing) {
    Canvas canvas(4, 4);
    canvas.Fill(RoundedRect({0.0, 0.0, 4.0, 4.0}, 0.0), Rgba{0.0f, 0.0f, 1.0f, 1.0f});
    canvas.Fill(RoundedRect({0.0, 0.0, 4.0, 4.0}, 0.0), Rgba{1.0f, 0.0f, 0.0f, 0.25f});
    const Image image = canvas.Resolve();
    // Red gives 0.25 * 255 = 63.75, rounded to 64; the blue left is 0.75 * 255 = 191.25, rounded
    // to 191.
    EXPECT_EQ(image.rgba[0], 64);
    EXPECT_EQ(image.rgba[2], 191);
    EXPECT_EQ(image.rgba[3], 255);
}

}  // namespace
