/*
 * Checks the material JSON files in the source tree against the generator's catalog and palette,
 * and judges whether their colours can be told apart. For the colour tests a file's RGB is made
 * linear, passed through a matrix imitating a kind of colour vision, converted to CIE Lab and
 * compared by distance. The same distance is taken for normal, protanope and deuteranope views, so
 * a palette change has to hold up in all three.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/assetgen/catalog.h"
#include "tools/assetgen/palette.h"

namespace fs = std::filesystem;
using namespace tools::assetgen;
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

namespace {

const fs::path kMaterials = fs::path(TUMBRIX_SOURCE_DIR) / "content" / "Material";

// Parses with exceptions turned off: a missing or malformed file gives a discarded value, for
// which is_object() is false.
nlohmann::json ReadMaterial(const std::string& name) {
    std::ifstream in(kMaterials / (name + ".json"));
    return nlohmann::json::parse(in, nullptr, false);
}

// Throws when "color" is missing, which fails the running test. The array must hold four numbers,
// in the order red, green, blue, alpha.
Rgba ColorOf(const nlohmann::json& m) {
    const auto& c = m.at("color");
    return {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
}

// Undoes the sRGB transfer curve for a channel in 0 to 1; 0.5 becomes about 0.214. The matrices
// below are meant for linear light, so this has to come first.
double ToLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Dichromat views (Machado, Oliveira and Fernandes 2009, severity 1), applied to linear RGB.
const Mat3 kProtanopia{
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
// As in the matrix above, each row sums to about 1, so a neutral grey looks the same in every
// view.
const Mat3 kDeuteranopia{
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
const Mat3 kNormal{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// Gives lightness, the green-red axis and the blue-yellow axis of the colour as seen through the
// view. Alpha plays no part, so the glass cup would be judged as if it were opaque.
Vec3 Lab(const Rgba& color, const Mat3& view) {
    const Vec3 in{ToLinear(color.r), ToLinear(color.g), ToLinear(color.b)};
    Vec3 rgb{};
    for (int i = 0; i < 3; ++i) {
        // The negative coefficients can push a channel out of range: pure blue seen by a protanope
        // has a red of -0.204868, which is clamped to 0.
        rgb[i] = std::clamp(view[i][0] * in[0] + view[i][1] * in[1] + view[i][2] * in[2], 0.0, 1.0);
    }
    // Dividing by the D65 white point makes white come out as lightness 100 with both colour axes
    // near 0.
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// Plain Euclidean distance in Lab, so the order of the two colours doesn't matter.
double DeltaE(const Rgba& a, const Rgba& b, const Mat3& view) {
    const Vec3 la = Lab(a, view);
    const Vec3 lb = Lab(b, view);
    return std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
}

struct View {
    const char* name;
    const Mat3* matrix;
};
const View kViews[] = {{"normal", &kNormal}, {"protanopia", &kProtanopia}, {"deuteranopia", &kDeuteranopia}};

TEST(Materials, EveryFileHasTheKeysTheReaderExpects) {
    const char* names[] = {"Sphere/0", "Sphere/1", "Sphere/2", "Sphere/3", "Sphere/4", "Sphere/5",
                           "Wall",     "Pin",      "Cup",      "Bomb",     "Spike"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const nlohmann::json m = ReadMaterial(name);
        ASSERT_TRUE(m.is_object());
        for (const auto& [key, value] : m.items()) {
            // A misspelt key fails here instead of passing unnoticed.
            EXPECT_TRUE(key == "color" || key == "texture" || key == "shading" || key == "emission") << key;
        }
        ASSERT_TRUE(m.contains("color"));
        ASSERT_EQ(m["color"].size(), 4u);
        for (const auto& c : m["color"]) {
            EXPECT_GE(c.get<double>(), 0.0);
            EXPECT_LE(c.get<double>(), 1.0);
        }
        // Shading may be left out, in which case it counts as "Lit".
        const std::string shading = m.value("shading", "Lit");
        EXPECT_TRUE(shading == "Lit" || shading == "Unlit") << shading;
        if (m.contains("texture")) {
            const std::string texture = m["texture"];
            bool generated = false;
            for (const AssetEntry& e : Catalog()) {
                // The path alone isn't enough: the catalog entry must also be a picture, so naming
                // a sound is refused.
                generated = generated || (e.picture && e.path == texture);
            }
            EXPECT_TRUE(generated) << texture << " is not a generated picture";
        }
    }
}

TEST(Materials, FilesUseThePaletteColours) {
    // Ball numbers are shifted by one against the palette: Sphere/0 is the grey ball and Sphere/1
    // to Sphere/5 are kBalls[0] to kBalls[4].
    const std::pair<const char*, Rgba> expected[] = {
        {"Sphere/0", palette::kBallGrey}, {"Sphere/1", palette::kBalls[0]}, {"Sphere/2", palette::kBalls[1]},
        {"Sphere/3", palette::kBalls[2]}, {"Sphere/4", palette::kBalls[3]}, {"Sphere/5", palette::kBalls[4]},
        {"Wall", palette::kWall},         {"Pin", palette::kPin},           {"Cup", palette::kCupGlass},
        {"Bomb", palette::kBomb},         {"Spike", palette::kSpike}};
    for (const auto& [name, color] : expected) {
        SCOPED_TRACE(name);
        const Rgba c = ColorOf(ReadMaterial(name));
        EXPECT_FLOAT_EQ(c.r, color.r);
        EXPECT_FLOAT_EQ(c.g, color.g);
        EXPECT_FLOAT_EQ(c.b, color.b);
        EXPECT_FLOAT_EQ(c.a, color.a);
    }
    EXPECT_LT(ReadMaterial("Cup")["color"][3].get<double>(), 1.0)
        << "the glass cup lets the balls show through";
    EXPECT_LT(palette::kCupGlass.a, 1.0f);
}

TEST(Materials, ColouredBallsStandApartFromGreyAndEachOtherForRedGreenBlindness) {
    const Rgba grey = ColorOf(ReadMaterial("Sphere/0"));
    std::vector<Rgba> balls;
    for (int i = 1; i <= 5; ++i) {
        balls.push_back(ColorOf(ReadMaterial("Sphere/" + std::to_string(i))));
    }
    // CIE76 distances: about 2.3 is just noticeable; balls must read as different at a glance.
    for (const View& v : kViews) {
        SCOPED_TRACE(v.name);
        for (size_t i = 0; i < balls.size(); ++i) {
            // Grey gets twice the margin required between two colours. With five balls, each view
            // makes 5 comparisons against grey and 10 between pairs.
            EXPECT_GE(DeltaE(balls[i], grey, *v.matrix), 40.0) << "ball " << i + 1 << " against grey";
            for (size_t j = i + 1; j < balls.size(); ++j) {
                EXPECT_GE(DeltaE(balls[i], balls[j], *v.matrix), 20.0)
                    << "balls " << i + 1 << " and " << j + 1;
            }
        }
    }
}

TEST(Materials, BombIsDarkAndItsSwellTintReadsRedToEveryone) {
    const Rgba bomb = ColorOf(ReadMaterial("Bomb"));
    // This tint is written out here and not read from a material, so it must be kept in step by
    // hand if the bomb's tint changes.
    const Rgba swell{1.0f, 0.4f, 0.4f, 1.0f};
    EXPECT_LT(Lab(bomb, kNormal)[0], 30.0);
    for (const View& v : kViews) {
        EXPECT_GE(DeltaE(bomb, swell, *v.matrix), 30.0) << v.name;
    }
}

}  // namespace
