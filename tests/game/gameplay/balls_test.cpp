/*
 * Follows balls through a running level: colour spreading by contact, counting at the neck, loss
 * of grey or blown-out balls, splitting on spikes and reuse after a reset. Each test builds a
 * scene with SetUpGame, waits for Gaming, then either lets frames run or calls a trigger or
 * collision handler directly, which gives an exact number of contacts that real physics would not.
 * Results are read from the ball's own flags and from the counters on GameManager.
 */
#include "game/gameplay/bomb_collision.h"
#include "gameplay_fixture.h"

namespace {

using BallsTest = GameplayTest;

TEST_F(BallsTest, ColourSpreadsThroughATouchingPile) {
    SetUpGame(Fixtures(), 5);
    UntilGaming();
    auto balls = Balls();
    ASSERT_EQ(balls.size(), 25u);
    // Ball 0 is left out of the check for grey; the loop after the wait starts at 0 and wants all
    // 25 coloured.
    for (std::size_t i = 1; i < balls.size(); ++i)
        ASSERT_FALSE(balls[i]->IsComplete());
    Frames(120);
    for (std::size_t i = 0; i < balls.size(); ++i)
        EXPECT_TRUE(balls[i]->IsComplete()) << i;
}

TEST_F(BallsTest, AColouredBallEnteringTheNeckTwiceIsCountedOnce) {
    SetUpGame(Shipped(), 1);
    UntilGaming();
    auto* neck = manager->levelBoxObj->GetComponentsInChildren<BoxNeckCollision>(true).front();
    SphereCtrls* ball = Balls()[0];
    // The handler is called by hand with no frame in between, so the second entry meets the ball
    // in the state the first one left.
    neck->OnTriggerEnter(*ball->selfCollider);
    neck->OnTriggerEnter(*ball->selfCollider);
    EXPECT_EQ(manager->SphereInBoxCount, 1);
    EXPECT_TRUE(ball->isInBox);
}

class FastBallTest : public GameplayTest, public ::testing::WithParamInterface<float> {};

TEST_P(FastBallTest, ASmallBallFallingFastThroughTheNeckIsCounted) {
    SetUpGame(Shipped(), 1);
    UntilGaming();
    SphereCtrls* ball = Balls()[0];
    const engine::Transform& box = manager->levelBoxObj->transform();
    // The speed of a ball dropped from the top of the screen, at the smallest scale; where it starts
    // sets where its fixed steps fall against the neck.
    ball->transform().SetLocalScale(glm::vec3(0.8f));
    ball->transform().SetPosition(box.position() + glm::vec3(0.0f, 2.0f + GetParam(), 0.0f));
    // Set after the position, so the ball starts from the chosen height already at full speed and
    // needs no long fall to reach it.
    ball->selfRigidbody->velocity({0.0f, -12.0f, 0.0f});
    Frames(30);
    EXPECT_TRUE(ball->isInBox);
    EXPECT_EQ(manager->SphereInBoxCount, 1);
}

// At 12 units a second a ball moves 0.2 units in a 1/60 s frame. The heights cover that distance
// in steps of 0.04, so the neck is met at different points within a step and a ball that tunnels
// through at one of them is noticed.
INSTANTIATE_TEST_SUITE_P(StartHeights, FastBallTest,
                         ::testing::Values(0.0f, 0.04f, 0.08f, 0.12f, 0.16f, 0.2f));

TEST_F(BallsTest, AGreyBallInTheNeckVanishesAndASecondOneDoesNotRestartTheSmoke) {
    SetUpGame(Shipped(), 2);
    UntilGaming();
    auto* neck = manager->levelBoxObj->GetComponentsInChildren<BoxNeckCollision>(true).front();
    auto balls = Balls();
    // Level 2 has 48 coloured balls, 16 rows of 3, followed by a grey group of the same size, so
    // indices 60 and 61 are grey.
    neck->OnTriggerEnter(*balls[60]->selfCollider);
    EXPECT_FALSE(balls[60]->gameObject().activeSelf());
    EXPECT_TRUE(manager->noCompleteDropSmoke->activeSelf());
    Frames(60);
    // Taken one second in, when the timer has already run down a little; a restart by the second
    // ball would show as a larger value.
    const float left = manager->TIME_NoCompleteDropSmokeShowingLeft;
    neck->OnTriggerEnter(*balls[61]->selfCollider);
    // Exact equality holds since no frame runs between the two reads.
    EXPECT_EQ(manager->TIME_NoCompleteDropSmokeShowingLeft, left);
    EXPECT_EQ(manager->SphereEndCount, 2);
    Frames(125);
    EXPECT_FALSE(manager->noCompleteDropSmoke->activeSelf());
}

TEST_F(BallsTest, ABlownOutBallPassesThroughWallsOneFrameLater) {
    SetUpGame(Shipped(), 1);
    UntilGaming();
    Frames(30);
    SphereCtrls* ball = Balls()[40];
    ASSERT_TRUE(ball->IsComplete());
    ball->SetOutBeenAffectedByBomb({0.0f, -1.0f, 0.0f}, 1.0f);
    EXPECT_EQ(ball->state, SphereState::Failure);
    EXPECT_FALSE(ball->isFreezePosZ);
    // The collider is still solid right after the call; the switch to a trigger comes with the
    // next frame, and both sides of that order are checked.
    EXPECT_FALSE(ball->selfCollider->isTrigger());
    Frames(1);
    EXPECT_TRUE(ball->selfCollider->isTrigger());
    // It falls through the pin and the cup and is lost at the floor sensor.
    for (int i = 0; i < 360 && manager->gameState == GameState::Gaming; ++i)
        Frames(1);
    // This is the one ball the test blows out, and losing it is enough to end the level as lost.
    EXPECT_TRUE(ball->isEnd);
    EXPECT_EQ(manager->gameState, GameState::End);
    EXPECT_FALSE(manager->isWin);
}

}  // namespace

namespace {

TEST_F(BallsTest, LeavingTheStructureReleasesBallsAndBombsFromThePlane) {
    SetUpGame(Fixtures(), 3);
    UntilGaming();
    // The sensor needs no collider of its own here because its handler is called directly.
    engine::GameObject* holder = engine::engine().CreateGameObject("Out");
    auto* out = holder->AddComponent<StructureOutCollision>();
    SphereCtrls* ball = Balls()[0];
    out->OnTriggerEnter(*ball->selfCollider);
    EXPECT_FALSE(ball->isFreezePosZ);
    EXPECT_EQ(ball->selfRigidbody->constraints(), engine::RigidbodyConstraints::None);
    auto* bomb = manager->levelObj->transform().Find("Bomb0")->gameObject().GetComponent<BombCollision>();
    out->OnTriggerEnter(*bomb->gameObject().GetComponent<engine::SphereCollider>());
    EXPECT_FALSE(bomb->isFreezePosZ);
    // Leaving the structure doesn't light the bomb, yet its blast type is already stored as
    // SphereCast, so a later explosion will use it.
    EXPECT_FALSE(bomb->isBombing);
    EXPECT_EQ(manager->bombingAndExplorerType.at(bomb->gameObject().id()), BombExplorerType::SphereCast);
}

}  // namespace

namespace {

TEST_F(BallsTest, BallsTakenBackWhileFallingStartTheNextLevelAtRest) {
    SetUpGame(Shipped(), 1);
    UntilGaming();
    GameManager::RayPinsPause = false;
    TapPin("0");
    Frames(40);
    float fastest = 0.0f;
    for (SphereCtrls* ball : Balls())
        fastest = std::max(fastest, glm::length(ball->selfRigidbody->velocity()));
    // Guards the test itself: if the balls had not been falling before the reset, the check for
    // rest afterwards would prove nothing.
    ASSERT_GT(fastest, 2.0f);
    manager->GameReset(false);
    for (int i = 0; i < 60 && manager->gameState != GameState::Gaming; ++i)
        Frames(1);
    ASSERT_EQ(manager->gameState, GameState::Gaming);
    // The limit is 0.5 and not 0 because balls may pick up a little speed in the first steps of
    // the new level.
    for (SphereCtrls* ball : Balls())
        EXPECT_LT(glm::length(ball->selfRigidbody->velocity()), 0.5f);
    // Level 1 holds 16 rows of 3 balls, so 48 shows that no ball of the previous run is left in
    // the list or entered twice.
    EXPECT_EQ(manager->usingSpheres.size(), 48u);
}

}  // namespace

namespace {

TEST_F(BallsTest, TwoSpikeContactsInOneStepSplitOnceAndTwoNeckEntriesOfAGreyBallLoseOne) {
    SetUpGame(Fixtures(), 1);
    UntilGaming();
    SphereCtrls* big = Balls()[0];
    engine::GameObject* spike = &manager->levelObj->transform().Find("Spike0")->gameObject();
    // Just gameObject is filled in; the other fields keep their defaults.
    engine::Collision touch;
    touch.gameObject = spike;
    big->OnCollisionEnter(touch);
    big->OnCollisionEnter(touch);
    // A second split would raise both numbers. The list has 6 entries while the total is 5, so the
    // two can't be used in place of each other after a split.
    EXPECT_EQ(manager->usingSpheres.size(), 6u);
    EXPECT_EQ(manager->SphereTotalCount, 5);

    // Building a new scene resets the engine, so big and spike from the first half must not be
    // used from here on.
    SetUpGame(Shipped(), 2);
    UntilGaming();
    auto* neck = manager->levelBoxObj->GetComponentsInChildren<BoxNeckCollision>(true).front();
    SphereCtrls* grey = Balls()[60];
    neck->OnTriggerEnter(*grey->selfCollider);
    // The first entry has already hidden the ball and counted it as ended; the second must leave
    // the count at 1.
    neck->OnTriggerEnter(*grey->selfCollider);
    EXPECT_EQ(manager->SphereEndCount, 1);
}

}  // namespace
