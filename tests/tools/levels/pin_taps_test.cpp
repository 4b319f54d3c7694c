#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/levels/player.h"

namespace {

// A tap on a shipped level's drawn pin, `along` of its length from the end it slides away from.
struct TapCase {
    const char* name;
    int level;
    const char* pin;
    float along;
};

class PinTaps : public ::testing::TestWithParam<TapCase> {};

// One press through the shipped game scene's camera and the game's tap handling: the pin under the finger,
// and no other, starts sliding.
TEST_P(PinTaps, PullThePinUnderTheFinger) {
    const TapCase& tap = GetParam();
    HeadlessPlayer player(std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content" / "levels");
    std::string error;
    const auto result = player.Play(tap.level, {{tap.pin, 0.5}}, 1, 0.2, error, {tap.along});
    ASSERT_TRUE(result) << error;
    EXPECT_EQ(result->pulled, std::vector<std::string>{tap.pin});
}

// Level 88's slanted lid runs under the flat pin "cr", its upper end into cr's tap target; level 70's sloping
// floor ends at the foot of the upright door, whose lower part lies in the floor's tap target.
INSTANTIATE_TEST_SUITE_P(
    Shipped, PinTaps,
    ::testing::Values(
        TapCase{"Level88Lid10", 88, "lid", 0.10f}, TapCase{"Level88Lid30", 88, "lid", 0.30f},
        TapCase{"Level88Lid50", 88, "lid", 0.50f}, TapCase{"Level88Lid65", 88, "lid", 0.65f},
        TapCase{"Level88Lid80", 88, "lid", 0.80f}, TapCase{"Level88Lid95", 88, "lid", 0.95f},
        TapCase{"Level88Cr50", 88, "cr", 0.50f}, TapCase{"Level88Cr75", 88, "cr", 0.75f},
        TapCase{"Level88Cr85", 88, "cr", 0.85f}, TapCase{"Level88Cr95", 88, "cr", 0.95f},
        TapCase{"Level70Floor10", 70, "floor", 0.10f}, TapCase{"Level70Floor50", 70, "floor", 0.50f},
        TapCase{"Level70Floor90", 70, "floor", 0.90f}, TapCase{"Level70Door15", 70, "door", 0.15f},
        TapCase{"Level70Door25", 70, "door", 0.25f}, TapCase{"Level70Door50", 70, "door", 0.50f},
        TapCase{"Level70Door95", 70, "door", 0.95f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
