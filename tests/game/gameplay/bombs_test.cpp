/*
 * Checks how bombs go off and what a blast does: which balls it reaches, how it lights other
 * bombs, how it breaks the neck, and how a reset or the floor sensor stops it. A bomb that is lit
 * is entered in the manager's bombingGoIsInBox and bombingAndExplorerType, waits about half a
 * second, explodes, and leaves the maps. The tests step through that wait in counted frames of
 * 1/60 s, so a change of the delay moves most of the numbers here.
 */
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/gameplay/bomb_collision.h"
#include "gameplay_fixture.h"

namespace {

using BombsTest = GameplayTest;

// Looks the bomb up by name in the present level and gives null if there is none, so the result
// has to be fetched again after a reset.
BombCollision* Bomb(GameManager& manager, const std::string& name) {
    engine::Transform* t = manager.levelObj->transform().Find(name);
    return t ? t->gameObject().GetComponent<BombCollision>() : nullptr;
}

// Counts the smokes now visible; null and hidden entries of UsingGos don't count, so the result
// can be lower than the size of the list.
int SmokeShown() {
    int shown = 0;
    for (const auto& go : BombExplorerManager::GetInstance().UsingGos)
        shown += go && go->activeSelf();
    return shown;
}

TEST_F(BombsTest, APinShieldsTheBallBeyondIt) {
    SetUpGame(Fixtures(), 2);
    UntilGaming();
    Frames(30);
    auto balls = Balls();
    ASSERT_EQ(balls.size(), 2u);
    // Takes the height of the first ball once it has come to rest, so the level ray along x meets
    // both balls.
    const glm::vec3 centre(0.0f, balls[0]->transform().position().y, 0.0f);
    BombExplorerManager::GetInstance().OneDirectionExplore(centre, {1.0f, 0.0f, 0.0f});
    // The three hits fit the near ball, the pin and the far ball. The far one is thus found by the
    // ray, and what shields it is how the hits are handled.
    EXPECT_EQ(BombExplorerManager::raycastHitsLength, 3);
    EXPECT_EQ(balls[0]->state, SphereState::Failure);
    EXPECT_TRUE(balls[0]->beenAffectedByBomb);
    EXPECT_EQ(balls[1]->state, SphereState::Common);
    EXPECT_FALSE(balls[1]->beenAffectedByBomb);
    Frames(2);                                               // one fixed step at least
    EXPECT_GT(balls[1]->selfRigidbody->velocity().x, 0.0f);  // pushed, not blown out
    EXPECT_TRUE(balls[1]->isFreezePosZ);
}

TEST_F(BombsTest, ABombLooksAsBigAsItCollides) {
    SetUpGame(Fixtures(), 4);
    UntilGaming();
    BombCollision* bomb = Bomb(*GameManager::Instance(), "Bomb0");
    ASSERT_NE(bomb, nullptr);
    const auto* sphere = bomb->gameObject().GetComponent<engine::SphereCollider>();
    const float shown = bomb->transform().lossyScale().x * 0.5f;  // the unit sphere mesh
    // The collider radius is local and has to be scaled: a scale of 0.3 with a radius of 0.5 gives
    // 0.15, the same as half the drawn width.
    EXPECT_NEAR(sphere->radius() * bomb->transform().lossyScale().x, 0.15f, 1e-5f) << "the default radius";
    EXPECT_NEAR(shown, 0.15f, 1e-5f);
}

TEST_F(BombsTest, ABlastSetsOffTheNextBombHalfASecondLater) {
    SetUpGame(Fixtures(), 3);
    UntilGaming();
    Frames(20);
    BombCollision* first = Bomb(*manager, "Bomb0");
    BombCollision* second = Bomb(*manager, "Bomb1");
    ASSERT_TRUE(first && second);
    first->BombBomb(BombExplorerType::Raycast);
    EXPECT_EQ(manager->bombingGoIsInBox.size(), 1u);
    // 28 frames are 0.47 s, just short of the delay; the 4 after them bring it to 0.53 s, just
    // past it.
    Frames(28);
    EXPECT_TRUE(first->gameObject().activeSelf());
    Frames(4);
    EXPECT_FALSE(first->gameObject().activeSelf());
    // The second bomb is lit by the first blast and not together with it, so its own half second
    // starts here.
    EXPECT_TRUE(second->isBombing);
    EXPECT_EQ(SmokeShown(), 1);
    // 58 frames after the start the second bomb is still there and after 64 it is gone, which
    // places its blast about a second after the first was lit.
    Frames(26);
    EXPECT_TRUE(second->gameObject().activeSelf());
    Frames(6);
    EXPECT_FALSE(second->gameObject().activeSelf());
    EXPECT_EQ(SmokeShown(), 2);
    // Both containers must be empty once the chain is over, or a finished bomb would still count
    // as about to explode.
    EXPECT_TRUE(manager->bombingGoIsInBox.empty());
    EXPECT_TRUE(manager->bombingAndExplorerType.empty());
    Frames(200);
    EXPECT_EQ(SmokeShown(), 0);
    EXPECT_TRUE(BombExplorerManager::GetInstance().UsingGos.empty());
}

TEST_F(BombsTest, ABombInTheNeckBlastsAsASphereAndBreaksTheNeck) {
    SetUpGame(Fixtures(), 4);
    UntilGaming();
    GameManager::RayPinsPause = false;
    BombCollision* bomb = Bomb(*manager, "Bomb0");
    TapPin("0");
    engine::Transform* box = manager->levelBoxObj->transform().Find("Neck")->parent();
    bool sawSphereCast = false;
    for (int i = 0; i < 180 && bomb->gameObject().activeSelf(); ++i) {
        Frames(1);
        // Looked up in every frame because the entry is removed once the bomb has exploded, so a
        // single look at the end would miss it.
        auto it = manager->bombingAndExplorerType.find(bomb->gameObject().id());
        if (it != manager->bombingAndExplorerType.end())
            sawSphereCast |= it->second == BombExplorerType::SphereCast;
    }
    EXPECT_TRUE(sawSphereCast);
    EXPECT_FALSE(bomb->gameObject().activeSelf());
    EXPECT_FALSE(box->Find("Neck")->gameObject().activeSelf());
    EXPECT_TRUE(box->Find("AfterBomb")->gameObject().activeSelf());
    int blown = 0;
    for (SphereCtrls* ball : Balls())
        blown += ball->state == SphereState::Failure;
    // A lower bound, since the exact number depends on where the balls have come to rest around
    // the neck.
    EXPECT_GE(blown, 4);
}

TEST_F(BombsTest, TypeOnlyChangesFromRaycastToSphereCast) {
    SetUpGame(Fixtures(), 3);
    UntilGaming();
    engine::GameObject* bomb = &Bomb(*manager, "Bomb0")->gameObject();
    manager->BombGoAndType(bomb, BombExplorerType::Raycast);
    manager->BombGoAndType(bomb, BombExplorerType::SphereCast);
    // The last call must not undo the second: once a bomb is marked for a sphere blast, a ray
    // blast can't take it back.
    manager->BombGoAndType(bomb, BombExplorerType::Raycast);
    EXPECT_EQ(manager->bombingAndExplorerType.at(bomb->id()), BombExplorerType::SphereCast);
}

TEST_F(BombsTest, NoBombOfAnOldLevelExplodesAfterAReset) {
    SetUpGame(Fixtures(), 3);
    UntilGaming();
    Bomb(*manager, "Bomb0")->BombBomb(BombExplorerType::Raycast);
    // Ten frames are well inside the half-second delay, so the reset falls while the bomb is lit
    // and waiting.
    Frames(10);
    manager->GameReset(false);
    EXPECT_TRUE(manager->bombingGoIsInBox.empty());
    UntilGaming();
    // A full second, twice the delay, so a blast left over from the old level would have shown by
    // now.
    Frames(60);
    EXPECT_EQ(SmokeShown(), 0);
    EXPECT_TRUE(BombExplorerManager::GetInstance().UsingGos.empty());
    EXPECT_TRUE(Bomb(*manager, "Bomb0")->gameObject().activeSelf());
    EXPECT_FALSE(Bomb(*manager, "Bomb0")->isBombing);
}

TEST_F(BombsTest, ABombOnTheFloorSensorIsHiddenWithoutExploding) {
    SetUpGame(Fixtures(), 3);
    UntilGaming();
    BombCollision* bomb = Bomb(*manager, "Bomb0");
    engine::GameObject* floor = engine::engine().FindRoot("SphereEnd");
    // Calls the sensor directly, so the bomb needn't fall all the way down first.
    floor->GetComponent<SphereEndCollision>()->OnTriggerEnter(
        *bomb->gameObject().GetComponent<engine::SphereCollider>());
    EXPECT_FALSE(bomb->gameObject().activeSelf());
    EXPECT_FALSE(bomb->isBombing);
}

}  // namespace
