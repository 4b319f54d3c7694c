/*
 * Checks which contact and trigger events a physics step delivers, to which objects and in what
 * order. Tests place boxes and balls with the fixture's helpers, advance the world with Step or
 * the engine's frame loop, and compare the names that Heard has gathered for each object. Those
 * lists grow over the whole test, so a repeated name means that the pair was reported again. Two
 * small components, Hider and Spreader, change objects from inside a handler, to cover events that
 * affect later ones.
 */
#include <algorithm>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using EventsTest = PhysicsTest;

TEST_F(EventsTest, ContactBeginsOncePerTouchingPairAndAgainAfterThePairMetAgain) {
    GameObject* floor = Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    Step(150);  // lands and rests for a couple of seconds
    EXPECT_EQ(Heard(ball).contacts, std::vector<std::string>{"Floor"});
    EXPECT_EQ(Heard(floor).contacts, std::vector<std::string>{"Ball"});

    // The hop parts the pair, so the landing counts as a new contact and adds a second entry. The
    // long rest before it added none.
    Body(ball).velocity({0, 2, 0});  // hops off and lands again
    Step(150);
    EXPECT_EQ(Heard(ball).contacts, (std::vector<std::string>{"Floor", "Floor"}));
    EXPECT_EQ(Heard(floor).contacts, (std::vector<std::string>{"Ball", "Ball"}));
}

TEST_F(EventsTest, ARestingPileReportsNoFreshContacts) {
    Box("Floor", {0, 0, 0}, {1.2f, 0.1f, 1});
    Box("Left", {-0.6f, 1, 0}, {0.1f, 2, 1});
    Box("Right", {0.6f, 1, 0}, {0.1f, 2, 1});
    std::vector<GameObject*> balls;
    for (int i = 0; i < 40; ++i) {
        // Rows of seven, 0.15 apart: ball 39 goes in column 4 of row 5, at x 0.15 and y 0.95.
        GameObject* ball = Ball("B" + std::to_string(i), {-0.45f + 0.15f * static_cast<float>(i % 7),
                                                          0.2f + 0.15f * static_cast<float>(i / 7), 0});
        // Keeps the balls in one plane, as the box has no front or back wall.
        Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
        balls.push_back(ball);
    }
    Step(200);
    std::size_t before = 0;
    for (GameObject* b : balls)
        before += Heard(b).contacts.size();
    // The lists are never cleared, so equal sums before and after mean that these 200 steps began
    // no contact at all.
    Step(200);
    std::size_t after = 0;
    for (GameObject* b : balls)
        after += Heard(b).contacts.size();
    // Guards against an empty pass: with few or no contacts the comparison below would prove
    // nothing.
    EXPECT_GT(before, 40u);
    EXPECT_EQ(after, before) << "jitter in a resting pile must not begin contacts again";
}

// One combination of trigger flags, activity and body, with whether the pair should be reported.
// When it is, both sides must hear it exactly once.
struct TriggerCase {
    const char* name;
    bool ballIsTrigger;
    bool sensorIsTrigger;
    bool sensorActive;
    bool ballHasBody;
    bool reported;
};

class TriggerEnterTest : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerEnterTest, ReportsOnlyWhenATriggerMeetsAColliderAndOneSideHasABody) {
    const TriggerCase& c = GetParam();
    GameObject* sensor = Box("Sensor", {0, 0, 0}, {2, 0.3f, 1}, c.sensorIsTrigger);
    sensor->SetActive(c.sensorActive);
    GameObject* ball = Ball("Ball", {0, 0.6f, 0});
    ball->GetComponent<SphereCollider>()->isTrigger(c.ballIsTrigger);
    if (!c.ballHasBody) {
        // Without a body the ball does not fall, so it is put inside the sensor by hand. The frame
        // of zero length lets the engine act on the destruction without moving anything.
        Engine::Instance().Destroy(&Body(ball));
        Engine::Instance().RunFrame(0.0f);
        ball->transform().SetLocalPosition({0, 0.1f, 0});  // moved into the sensor
    }
    Step(60);
    const std::vector<std::string> expectBall =
        c.reported ? std::vector<std::string>{"Sensor"} : std::vector<std::string>{};
    const std::vector<std::string> expectSensor =
        c.reported ? std::vector<std::string>{"Ball"} : std::vector<std::string>{};
    EXPECT_EQ(Heard(ball).triggers, expectBall);
    EXPECT_EQ(Heard(sensor).triggers, expectSensor);
    EXPECT_TRUE(Heard(ball).contacts.empty());
    if (c.reported && c.ballHasBody) {
        // The ball starts at 0.6 and the box reaches down to -0.15, so it gets below -0.5 only by
        // falling right through.
        EXPECT_LT(ball->transform().position().y, -0.5f) << "a trigger pushes nothing";
    }
}

// GoogleTest builds the test names from the last argument, so each case name must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerEnterTest,
    ::testing::Values(TriggerCase{"DynamicBallIntoStaticTrigger", false, true, true, true, true},
                      TriggerCase{"TriggerBallIntoTrigger", true, true, true, true, true},
                      TriggerCase{"TriggerBallThroughSolid", true, false, true, true, true},
                      TriggerCase{"InactiveSensor", false, true, false, true, false},
                      TriggerCase{"NoRigidBodyOnEitherSide", true, true, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventsTest, NothingIsReportedForAnInactiveObject) {
    GameObject* sensor = Box("Sensor", {0, 0, 0}, {2, 0.3f, 1}, true);
    // The sensor spans -0.15 to 0.15 in height, so the ball is inside it from the start and only
    // its being inactive keeps it unreported.
    GameObject* ball = Ball("Ball", {0, 0.1f, 0});
    ball->SetActive(false);
    Step(10);
    EXPECT_TRUE(Heard(sensor).triggers.empty());
    ball->SetActive(true);  // enabled inside the sensor: its present overlap is new
    Step(1);
    EXPECT_EQ(Heard(sensor).triggers, std::vector<std::string>{"Ball"});
}

// Hides whatever enters it, as the floor sensor does with lost balls.
class Hider : public ComponentOf<Hider> {
  public:
    void OnTriggerEnter(Collider& other) override { other.gameObject().SetActive(false); }
};

TEST_F(EventsTest, AnObjectDeactivatedByAHandlerHearsNothingMoreOfThatStep) {
    GameObject* sensor = Box("Sensor", {0, 0, 0}, {2, 0.3f, 1}, true);
    // The sensor's handlers run first and switch the ball off, so the ball's half of the same
    // event must be dropped although the overlap was already found.
    sensor->AddComponent<Hider>();
    GameObject* ball = Ball("Ball", {0, 0.3f, 0});
    Step(30);
    EXPECT_EQ(Heard(sensor).triggers, std::vector<std::string>{"Ball"});
    EXPECT_FALSE(ball->activeSelf());
    EXPECT_TRUE(Heard(ball).triggers.empty()) << "the sensor's side came first and hid the ball";
}

TEST_F(EventsTest, DisablingAndEnablingAColliderReportsItsPresentContactsAgain) {
    GameObject* floor = Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    GameObject* ball = Ball("Ball", {0, 0.2f, 0});
    Step(100);
    ASSERT_EQ(Heard(floor).contacts.size(), 1u);
    // The ball has to be asleep, so that the new reports come from the collider being enabled and
    // not from movement.
    ASSERT_TRUE(Body(ball).IsSleeping());
    auto* collider = ball->GetComponent<SphereCollider>();
    // There is no step between the two calls, yet the pair must still count as newly met.
    collider->SetEnabled(false);
    collider->SetEnabled(true);
    Step(1);
    EXPECT_EQ(Heard(floor).contacts, (std::vector<std::string>{"Ball", "Ball"}));
    EXPECT_EQ(Heard(ball).contacts, (std::vector<std::string>{"Floor", "Floor"}));
    Step(50);
    EXPECT_EQ(Heard(floor).contacts.size(), 2u);
}

TEST_F(EventsTest, ASensorEnabledAroundASleepingBallReportsIt) {
    Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    GameObject* ball = Ball("Ball", {0, 0.2f, 0});
    // Spans 0.05 to 0.35 in height, from the floor's top upwards, so the ball at rest lies inside
    // it. It stays off until the ball sleeps.
    GameObject* sensor = Box("Sensor", {0, 0.2f, 0}, {1, 0.3f, 1}, true);
    sensor->SetActive(false);
    Step(100);
    ASSERT_TRUE(Body(ball).IsSleeping());
    sensor->SetActive(true);
    Step(1);
    EXPECT_EQ(Heard(sensor).triggers, std::vector<std::string>{"Ball"});
    EXPECT_EQ(Heard(ball).triggers, std::vector<std::string>{"Sensor"});
}

// Passes a mark on to every ball it touches, re-reporting its own contacts as a coloured ball does.
class Spreader : public ComponentOf<Spreader> {
  public:
    bool marked = false;
    // Switching the collider off and on makes its present contacts begin again, and this time
    // OnCollisionEnter finds the ball marked and passes the mark on. Setting marked first ends the
    // exchange: when a neighbour calls back, Mark returns at once.
    void Mark() {
        if (marked)
            return;
        marked = true;
        auto* collider = gameObject().GetComponent<Collider>();
        collider->SetEnabled(false);
        collider->SetEnabled(true);
    }
    void OnCollisionEnter(const Collision& c) override {
        // Contacts made while the balls were settling pass nothing on.
        if (!marked)
            return;
        if (auto* other = c.gameObject->GetComponent<Spreader>())
            other->Mark();
    }
};

TEST_F(EventsTest, AMarkSpreadsThroughASleepingColumnByReReportedContacts) {
    Box("Floor", {0, 0, 0}, {1, 0.1f, 1});
    // The walls' inner faces are at -0.07 and 0.07, which leaves a channel 0.14 wide and keeps the
    // balls in one column.
    Box("Left", {-0.09f, 1, 0}, {0.04f, 2, 1});
    Box("Right", {0.09f, 1, 0}, {0.04f, 2, 1});
    std::vector<Spreader*> column;
    for (int i = 0; i < 6; ++i) {
        GameObject* ball = Ball("C" + std::to_string(i), {0, 0.13f + 0.15f * static_cast<float>(i), 0});
        Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
        column.push_back(ball->AddComponent<Spreader>());
    }
    Step(200);
    // With every ball asleep, no contact begins through movement, so the mark can travel only by
    // contacts reported again.
    for (Spreader* s : column)
        ASSERT_TRUE(Body(&s->gameObject()).IsSleeping());
    column.back()->Mark();  // the top ball, resting on the others
    // The mark has five links to pass, from the top ball to the lowest.
    Step(30);
    for (Spreader* s : column)
        EXPECT_TRUE(s->marked) << s->gameObject().name();
}

TEST_F(EventsTest, AChildColliderReportsToItsObjectAndToTheBodyObject) {
    GameObject* floor = Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    GameObject* bomb = Engine::Instance().CreateGameObject("Bomb");
    bomb->transform().SetLocalPosition({0, 0.4f, 0});
    // The body sits on the parent and the collider on the child, with a recorder on each, so the
    // test can tell which object hears what.
    bomb->AddComponent<Rigidbody>();
    bomb->AddComponent<Recorder>();
    GameObject* shell = Engine::Instance().CreateGameObject("Shell");
    shell->transform().SetParent(&bomb->transform(), false);
    shell->transform().SetLocalPosition({0, 0.02f, 0});
    shell->AddComponent<SphereCollider>()->radius(0.1f);
    shell->AddComponent<Recorder>();
    Step(60);
    EXPECT_EQ(shell->GetComponent<Collider>()->attachedRigidbody(), &Body(bomb));
    EXPECT_EQ(Heard(shell).contacts, std::vector<std::string>{"Floor"});
    EXPECT_EQ(Heard(bomb).contacts, std::vector<std::string>{"Floor"});
    EXPECT_EQ(Heard(floor).contacts, std::vector<std::string>{"Bomb"})
        << "the other side is the body's object";
    // The collider is named separately, so the floor can still tell which part of the body touched
    // it.
    EXPECT_EQ(Heard(floor).contactColliders, std::vector<std::string>{"Shell"});
    // Half the floor's thickness plus the sphere's radius.
    EXPECT_NEAR(shell->transform().position().y, 0.05f + 0.1f, 0.01f);
}

TEST_F(EventsTest, EventsOfAStepArriveThroughTheFrameLoopInTheOrderCollidersEnteredTheWorld) {
    GameObject* floor = Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    // Created first and dropped from the same height as "Early", so both land together and only
    // the order of delivery can differ. By creation order alone the floor would hear "Late" first.
    Ball("Late", {0.5f, 0.3f, 0});
    Ball("Early", {-0.5f, 0.3f, 0});
    GameObject* late = Engine::Instance().FindRoot("Late");
    // Re-entering the world makes "Late" the newest collider.
    late->SetActive(false);
    late->SetActive(true);
    // One second of whole engine frames instead of Step, so the events pass through the regular
    // loop.
    for (int frame = 0; frame < 60; ++frame)
        Engine::Instance().RunFrame(1.0f / 60.0f);
    EXPECT_EQ(Heard(floor).contacts, (std::vector<std::string>{"Early", "Late"}));
}

}  // namespace
}  // namespace physics_test
