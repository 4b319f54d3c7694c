/*
 * Follows a game session from set-up through play to the result, and the loading of levels at
 * start-up. Several tests call SphereGoInBox and SphereEnd directly instead of letting balls fall,
 * so the outcome depends on the counters and not on physics. Delays are checked by stepping
 * frames, at 60 a second, to just before and just after the expected moment. The start-up tests
 * call GameZone::ResetForTests before running Init again, and then watch the static level tables
 * fill as frames pass.
 */
#include <algorithm>
#include <fstream>
#include <set>

#include "engine/ui/image.h"
#include "gameplay_fixture.h"

namespace {

using SessionTest = GameplayTest;

TEST_F(SessionTest, EntersGamingTwoSchedulerFramesAfterTheLevelIsSet) {
    SetUpGame(Shipped(), 1);
    Frames(1);  // first frame: the level is set behind the home screen
    EXPECT_EQ(manager->gameState, GameState::Ready);
    EXPECT_TRUE(GameManager::RayPinsPause);
    UntilGaming();
    // All 48 balls are needed to win, and a single lost one is enough to lose.
    EXPECT_EQ(manager->SphereTotalCount, 48);
    EXPECT_EQ(manager->PassLevelSphereCount, 48);
    EXPECT_EQ(manager->LoseFailureSphereCount, 1);
    const auto balls = Balls();
    ASSERT_EQ(balls.size(), 48u);
    // The lowest row is spread by a tenth of the spacing at both ends.
    EXPECT_NEAR(balls[32]->transform().localPosition().x, -1.064f, 1e-4f);
    // Indices 32 to 47 are 16 balls with 15 gaps. At a spacing of 0.14 the ends of a centred row
    // lie at 1.05 on either side, and a tenth of the spacing, 0.014, moves them out to 1.064.
    EXPECT_NEAR(balls[47]->transform().localPosition().x, 1.064f, 1e-4f);
}

TEST_F(SessionTest, WinsExactlyAtTheLastColouredBallAndOpensTheResultOneSecondLater) {
    SetUpGame(Shipped(), 1);
    UntilGaming();
    // One ball short of the 48 needed, the game must still be running.
    for (int i = 0; i < 47; ++i)
        manager->SphereGoInBox(true);
    EXPECT_EQ(manager->gameState, GameState::Gaming);
    manager->SphereGoInBox(true);
    EXPECT_EQ(manager->gameState, GameState::End);
    EXPECT_TRUE(manager->isWin);
    EXPECT_TRUE(GameManager::RayPinsPause);
    EXPECT_FALSE(UIGaming::Instance().canResetLevel);
    // Balls still entering after the ending change the counters, not the result or the delay.
    const float delay = manager->UIResultShowDowning;
    manager->SphereGoInBox(false);
    manager->SphereEnd(true);
    EXPECT_TRUE(manager->isWin);
    EXPECT_EQ(manager->UIResultShowDowning, delay);
    // 54 frames are 0.9 seconds and the 8 below bring the total to 62, just over one second, so
    // the result has to open between the two checks. The stored level is still 1 before that and
    // becomes 2 by the time the result shows, so the win itself does not raise it at once.
    Frames(54);
    EXPECT_FALSE(manager->UIResultShowing);
    EXPECT_EQ(UserInfo::GetInstance().Level(), 1);
    Frames(8);
    EXPECT_TRUE(manager->UIResultShowing);
    EXPECT_TRUE(UIGaming::Instance().canResetLevel);
    EXPECT_EQ(UserInfo::GetInstance().Level(), 2);
}

struct LossCase {
    const char* name;
    bool greyInCup;
};

class LossTest : public GameplayTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LossTest, OneLostBallLosesAtOnceAndTheResultOpensHalfASecondLater) {
    SetUpGame(Shipped(), 1);
    UntilGaming();
    if (GetParam().greyInCup) {
        manager->SphereGoInBox(false);
        EXPECT_TRUE(manager->noCompleteDropSmokeShowing);
    } else {
        // The ball is counted in the cup first and then lost, so the loss must also take it off
        // the count, from 1 back to 0.
        manager->SphereGoInBox(true);
        manager->SphereEnd(true);
        EXPECT_EQ(manager->SphereInBoxCount, 0);
    }
    EXPECT_EQ(manager->gameState, GameState::End);
    EXPECT_FALSE(manager->isWin);
    // 25 frames are about 0.42 seconds and 33 are 0.55, which puts the half-second delay between
    // the checks. A loss leaves the stored level at 1.
    Frames(25);
    EXPECT_FALSE(manager->UIResultShowing);
    Frames(8);
    EXPECT_TRUE(manager->UIResultShowing);
    EXPECT_EQ(UserInfo::GetInstance().Level(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, LossTest,
                         ::testing::Values(LossCase{"GreyBallInTheCup", true},
                                           LossCase{"CountedBallToTheFloor", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EventCase {
    int storedLevel;
    const char* expected;  // nullptr: no such event
};

class CompleteEventTest : public GameplayTest, public ::testing::WithParamInterface<EventCase> {};

// The event carries the stored level, not the number of the level played: a stored 120 lies past
// the last built-in level and still reports complete_120. Counting by prefix as well as looking
// for the exact name shows that no second completion event was posted.
TEST_P(CompleteEventTest, EveryTenthStoredLevelReportsItsWin) {
    SetUpGame(Shipped(), GetParam().storedLevel);
    UntilGaming();
    const int total = manager->PassLevelSphereCount;
    for (int i = 0; i < total; ++i)
        manager->SphereGoInBox(true);
    ASSERT_TRUE(manager->isWin);
    const auto types = PostedTypes();
    const auto complete = std::count_if(types.begin(), types.end(),
                                        [](const std::string& t) { return t.rfind("complete_", 0) == 0; });
    if (GetParam().expected) {
        EXPECT_EQ(complete, 1);
        EXPECT_NE(std::find(types.begin(), types.end(), GetParam().expected), types.end());
    } else {
        EXPECT_EQ(complete, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, CompleteEventTest,
                         ::testing::Values(EventCase{5, nullptr}, EventCase{10, "complete_10"},
                                           EventCase{20, "complete_20"}, EventCase{120, "complete_120"}),
                         [](const auto& info) { return "Stored" + std::to_string(info.param.storedLevel); });

TEST_F(SessionTest, PastTheLastLevelARandomBuiltInLevelIsPlayedAndALossReplaysIt) {
    SetUpGame(Shipped(), 95);
    UntilGaming();
    std::vector<int> seen{manager->nowLevelShowing};
    // Each GameReset(true) moves on and draws a level again, so with the first one 13 draws are
    // collected. More than two different values among them show that the choice varies.
    for (int round = 0; round < 12; ++round) {
        manager->GameReset(true);
        UntilGaming();
        seen.push_back(manager->nowLevelShowing);
    }
    for (int level : seen) {
        EXPECT_GE(level, 1);
        EXPECT_LE(level, GameZone::CONFIG_LEVLE_MAX);
    }
    EXPECT_GT(std::set<int>(seen.begin(), seen.end()).size(), 2u);
    const int played = manager->nowLevelShowing;
    // The grey ball loses the round, and GameReset(false) must then bring back the same level
    // rather than draw a new one.
    manager->SphereGoInBox(false);
    manager->GameReset(false);
    UntilGaming();
    EXPECT_EQ(manager->nowLevelShowing, played);
}

TEST_F(SessionTest, ASplitRaisesTheTotalAndTheWinThresholdByThree) {
    SetUpGame(Fixtures(), 1);
    UntilGaming();
    EXPECT_EQ(manager->SphereTotalCount, 2);
    // Stops on the first frame in which the list grows, so the children are looked at before they
    // can move far. The limit is 120 frames, two seconds.
    for (int i = 0; i < 120 && manager->usingSpheres.size() == 2; ++i)
        Frames(1);  // the big ball drops onto the spike
    // The big ball leaves the count and four children join it: 2 - 1 + 4 = 5, for the total and
    // for the win threshold alike.
    EXPECT_EQ(manager->SphereTotalCount, 5);
    EXPECT_EQ(manager->PassLevelSphereCount, 5);
    const auto balls = Balls();
    // The split ball stays in the list, ended and inactive, so the two starting balls and four
    // children make six entries, with the children at indices 2 to 5.
    ASSERT_EQ(balls.size(), 6u);
    EXPECT_TRUE(balls[0]->isEnd);
    EXPECT_FALSE(balls[0]->gameObject().activeSelf());
    const glm::vec3 split = balls[0]->transform().localPosition();
    const glm::vec2 offsets[] = {{-0.04f, 0.04f}, {0.04f, 0.04f}, {-0.04f, -0.04f}, {0.04f, -0.04f}};
    for (std::size_t k = 0; k < 4; ++k) {
        SphereCtrls* child = balls[2 + k];
        EXPECT_TRUE(child->IsComplete());
        EXPECT_FALSE(child->canSplit);
        EXPECT_EQ(child->transform().localScale(), glm::vec3(1.0f));
        // Spawned at its offset during the step of the split; at most a step of motion since.
        EXPECT_NEAR(child->transform().localPosition().x, split.x + offsets[k].x, 0.03f) << k;
        EXPECT_NEAR(child->transform().localPosition().y, split.y + offsets[k].y, 0.03f) << k;
    }
}

TEST_F(SessionTest, ResetReturnsEveryBallToThePoolAndHidesTheGreySmoke) {
    SetUpGame(Shipped(), 2);
    UntilGaming();
    // A grey ball in the cup starts the smoke, so that the reset has something to hide.
    manager->SphereGoInBox(false);
    ASSERT_TRUE(manager->noCompleteDropSmokeShowing);
    manager->GameReset(false);
    // The list is empty straight after the reset, before a frame has run. The 96 balls of level 2
    // are there again once Gaming is reached.
    EXPECT_TRUE(manager->usingSpheres.empty());
    EXPECT_FALSE(manager->noCompleteDropSmokeShowing);
    EXPECT_FALSE(manager->noCompleteDropSmoke->activeSelf());
    UntilGaming();
    EXPECT_EQ(manager->SphereEndCount, 0);
    EXPECT_EQ(manager->usingSpheres.size(), 96u);
}

TEST_F(SessionTest, NoLevelIsWonWithoutATapIn30Seconds) {
    for (int level = 1; level <= 10; ++level) {
        SetUpGame(Shipped(), level);
        UntilGaming();
        GameManager::RayPinsPause = false;
        // 1800 frames with taps enabled but none made. The game must be neither won nor lost, and
        // the cup must stay empty.
        Frames(30 * 60);
        EXPECT_EQ(manager->gameState, GameState::Gaming) << "level " << level;
        EXPECT_EQ(manager->SphereInBoxCount, 0) << "level " << level;
        ResetAll();
    }
}

TEST_F(SessionTest, TappingTheWrongPinFirstInLevelTwoLoses) {
    SetUpGame(Shipped(), 2);
    UntilGaming();
    GameManager::RayPinsPause = false;
    TapPin("1");
    Frames(6 * 60);
    EXPECT_EQ(manager->gameState, GameState::End);
    EXPECT_FALSE(manager->isWin);
}

}  // namespace

namespace {

TEST_F(SessionTest, AReferencePathThatFindsNothingIsAContentError) {
    SetUpGame(Shipped(), 1);
    engine::GameObject* holder = engine::engine().CreateGameObject("Second");
    // The holder is inactive while the component is added, which leaves time to set
    // referencePaths. Activating it triggers the lookup, and clearing the errors just before means
    // that the one counted comes from there.
    holder->SetActive(false);
    auto* second = holder->AddComponent<GameManager>();
    second->referencePaths = {{"UIHomeObj", "Canvas/NoSuchScreen"}};
    contentErrors.clear();
    holder->SetActive(true);
    ASSERT_EQ(contentErrors.size(), 1u);
    EXPECT_NE(contentErrors[0].find("UIHomeObj"), std::string::npos);
    EXPECT_NE(contentErrors[0].find("Canvas/NoSuchScreen"), std::string::npos);
}

TEST_F(SessionTest, ABrokenLevelFileIsReportedWhenTheTableIsRead) {
    const auto dir = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "gameplay" / "broken";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Well-formed JSON whose cup has an x but no y, so the error has to name both the file and the
    // path $.cup.y.
    std::ofstream(dir / "level_01.json") << R"({"level": 1, "groups": [], "cup": {"x": 0}, "solution": []})";
    ResetAll();
    LevelBuilder::SetLevelsFolder(dir);
    engine::content::Resources::SetErrorHandler([this](const std::string& m) { contentErrors.push_back(m); });
    // Asking for level 1 makes the table load. The broken level comes back without sphere configs,
    // and the fault is reported once.
    EXPECT_TRUE(GameZone::GetConfig(1).SphereConfigs.empty());
    ASSERT_EQ(contentErrors.size(), 1u);
    EXPECT_NE(contentErrors[0].find("level_01.json"), std::string::npos);
    EXPECT_NE(contentErrors[0].find("$.cup.y"), std::string::npos) << contentErrors[0];
}

}  // namespace

namespace {

TEST_F(SessionTest, EmojisComeFromTheirOwnHolders) {
    SetUpGame(Shipped(), 1);
    auto& e = engine::engine();
    engine::GameObject* pool = e.CreateGameObject("Pool");
    // Creates the holder on first use and finds it again afterwards, so both happy pictures end up
    // under the same win object.
    auto add = [&](const char* parent, const char* sprite) {
        engine::Transform* holder = pool->transform().Find(parent);
        if (!holder) {
            engine::GameObject* go = e.CreateGameObject(parent);
            go->transform().SetParent(&pool->transform(), false);
            holder = &go->transform();
        }
        engine::GameObject* picture = e.CreateGameObject(sprite);
        picture->transform().SetParent(holder, false);
        picture->AddComponent<engine::Image>()->SetSprite(sprite);
    };
    add("win", "Sprite/Emoji/happy0");
    add("win", "Sprite/Emoji/happy1");
    add("lose", "Sprite/Emoji/sad0");
    GameZone::InitEmojis(pool);
    EXPECT_EQ(GameZone::happyEmojisPool,
              (std::vector<std::string>{"Sprite/Emoji/happy0", "Sprite/Emoji/happy1"}));
    // Repeated draws give a mix-up between the holders many chances to show. The lose holder has
    // one picture, so its answer is exact.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(GameZone::GetEmojis(true).rfind("Sprite/Emoji/happy", 0), 0u);
        EXPECT_EQ(GameZone::GetEmojis(false), "Sprite/Emoji/sad0");
    }
}

TEST_F(SessionTest, StartUpFinishesAfterEightEndOfFrameWaits) {
    SetUpGame(Shipped(), 1);
    GameZone::ResetForTests();
    int doneAt = -1;
    int frame = 0;
    // The callback captures frame by reference, so doneAt records which frame was running when
    // start-up finished. The loop counts from 1 and runs past 8, so both an early and a late
    // finish would show.
    GameZone::Init([&] { doneAt = frame; });
    EXPECT_EQ(doneAt, -1);
    for (frame = 1; frame <= 10; ++frame)
        Frames(1);
    EXPECT_EQ(doneAt, 8);
    EXPECT_EQ(GameZone::CONFIG_LEVLE_MAX, ShippedLevels());
    EXPECT_EQ(GameZone::LAYER_Sphere, 9);
    EXPECT_EQ(GameZone::LENGTH_SphereCompleteMaterials, 5);
    ASSERT_NE(GameZone::Material_SphereCommon, nullptr);
}

// The level folder is read beside the frames from Init on; its first use waits for that read, so the
// templates, a read error and a change of folder come out as if the step had read it itself.
TEST_F(SessionTest, StartUpReadsTheLevelFolderAheadAndTheFirstStepWaitsForIt) {
    const auto gap = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "gameplay" / "ahead-gap";
    std::filesystem::remove_all(gap);
    std::filesystem::create_directories(gap);
    // Levels 1 and 3 without a level 2 make a folder with a gap. The whole folder is then expected
    // to count as having no levels, with one error naming level_2.
    std::filesystem::copy_file(Fixtures() / "level_01.json", gap / "level_01.json");
    std::filesystem::copy_file(Fixtures() / "level_03.json", gap / "level_03.json");
    const auto fixtures = LevelBuilder::ReadFolder(Fixtures());
    ASSERT_TRUE(fixtures);
    const int fixtureLevels = static_cast<int>(fixtures->size());

    struct Case {
        const char* name;
        std::filesystem::path readAhead;
        std::filesystem::path folderAtFirstStep;
        int levels;
        const char* error;
    };
    const Case cases[] = {
        {"shipped", Shipped(), Shipped(), ShippedLevels(), nullptr},
        {"gap", gap, gap, 0, "level_2"},
        {"folder changed while reading", gap, Fixtures(), fixtureLevels, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpGame(Fixtures(), 1);
        LevelBuilder::SetLevelsFolder(c.readAhead);
        GameZone::ResetForTests();
        contentErrors.clear();
        bool done = false;
        GameZone::Init([&] { done = true; });
        // Switching folders after Init has started its read means that the result for the old
        // folder must be dropped, along with its error about the gap, and the levels of the new
        // folder used.
        if (c.folderAtFirstStep != c.readAhead)
            LevelBuilder::SetLevelsFolder(c.folderAtFirstStep);
        EXPECT_TRUE(contentErrors.empty()) << "reported by the read beside the frames";
        Frames(2);
        if (c.error) {
            ASSERT_EQ(contentErrors.size(), 1u);
            EXPECT_NE(contentErrors.front().find(c.error), std::string::npos) << contentErrors.front();
        } else {
            EXPECT_TRUE(contentErrors.empty()) << contentErrors.front();
        }
        EXPECT_EQ(GameZone::CONFIG_LEVLE_MAX, c.levels);
        // Both tables hold one entry more than there are levels, so even the rejected folder
        // leaves a size of 1.
        EXPECT_EQ(GameZone::levelsPrefabsConfig.size(), static_cast<std::size_t>(c.levels) + 1);
        EXPECT_EQ(GameLevels::levelConfigs.size(), static_cast<std::size_t>(c.levels) + 1);
        // Together with the two frames above this makes ten, enough for the eight waits of
        // start-up.
        Frames(8);
        EXPECT_TRUE(done);
    }
}

}  // namespace
