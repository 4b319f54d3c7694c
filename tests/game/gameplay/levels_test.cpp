/*
 * Plays the shipped levels to their end and checks whether they are won or lost. The parameterised
 * test runs the stored solution of a level under several seeds, while two further tests look at
 * level 10, where the bomb has to go before the colour. A test sets the game up, waits for the
 * Gaming state and clears RayPinsPause, without which taps on pins are ignored.
 */
#include "gameplay_fixture.h"

namespace {

struct SolutionCase {
    int level;
    std::uint64_t seed;
};

class ShippedLevelTest : public GameplayTest, public ::testing::WithParamInterface<SolutionCase> {};

TEST_P(ShippedLevelTest, StoredSolutionWins) {
    SetUpGame(Shipped(), GetParam().level, GetParam().seed);
    UntilGaming();
    GameManager::RayPinsPause = false;
    PlaySolution(30.0);
    EXPECT_EQ(manager->gameState, GameState::End);
    EXPECT_TRUE(manager->isWin) << "in box " << manager->SphereInBoxCount << " of "
                                << manager->PassLevelSphereCount << ", lost " << manager->SphereEndCount;
}

std::vector<SolutionCase> AllLevelsThreeSeeds() {
    std::vector<SolutionCase> cases;
    for (int level = 1; level <= 10; ++level) {
        for (std::uint64_t seed : {1u, 7u, 4242u})
            cases.push_back({level, seed});
    }
    return cases;
}

// Test names must be unique and made of letters and digits, so level 10 with seed 7 becomes
// Level10Seed7.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelTest, ::testing::ValuesIn(AllLevelsThreeSeeds()),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level) + "Seed" +
                                    std::to_string(info.param.seed);
                         });

}  // namespace

namespace {

using BombLevelTest = GameplayTest;

TEST_F(BombLevelTest, LevelTensBombMustGoFirstAndBreaksTheNeck) {
    SetUpGame(Shipped(), 10);
    UntilGaming();
    GameManager::RayPinsPause = false;
    engine::Transform* box = manager->levelBoxObj.get() ? &manager->levelBoxObj->transform() : nullptr;
    ASSERT_NE(box, nullptr);
    PlaySolution(30.0);
    EXPECT_TRUE(manager->isWin);
    EXPECT_FALSE(box->Find("Neck")->gameObject().activeSelf());
    EXPECT_TRUE(box->Find("AfterBomb")->gameObject().activeSelf());
}

TEST_F(BombLevelTest, LevelTenIsLostWhenTheColourGoesBeforeTheBomb) {
    SetUpGame(Shipped(), 10);
    UntilGaming();
    GameManager::RayPinsPause = false;
    TapPin("top");
    // Runs for at most 360 frames, six seconds at 60 a second, and stops early once the game
    // leaves Gaming.
    for (int i = 0; i < 6 * 60 && manager->gameState == GameState::Gaming; ++i)
        Frames(1);
    EXPECT_EQ(manager->gameState, GameState::End);
    EXPECT_FALSE(manager->isWin);
}

}  // namespace
