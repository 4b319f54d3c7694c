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

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelTest, ::testing::ValuesIn(AllLevelsThreeSeeds()),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level) + "Seed" +
                                    std::to_string(info.param.seed);
                         });

}  // namespace
