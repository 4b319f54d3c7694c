/*
 * Checks how bodies respond to constraints, forces, drag, sleep, kinematic movement and changes
 * made through their transforms. Each test builds a scene, lets the world step, and then reads the
 * results from the transforms, which the world writes after moving a body. Movement by hand is
 * done by setting a transform before a step, so that the step picks it up. Tests of sleeping
 * bodies first assert that the bodies really are asleep, since the later checks would mean little
 * otherwise. Expected numbers rely on a fixed step of 0.02 seconds.
 */
#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using RigidbodyTest = PhysicsTest;

TEST_F(RigidbodyTest, AFrozenZPositionStaysAtZeroUnderAForceWithAZPartAndLeavesThePlaneOnceReleased) {
    Box("Floor", {0, 0, 0}, {6, 0.1f, 2});
    // The floor's top is at 0.05 and the radius is 0.07, so the ball starts exactly at rest
    // height.
    GameObject* ball = Ball("Ball", {0, 0.12f, 0});
    Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
    for (int i = 0; i < 25; ++i) {
        // The force is added anew before each step because it acts over one step only.
        Body(ball).AddForce({1, 0, 3});
        Step();
        // Compared exactly: a frozen axis may not drift at all, even with three times as much
        // force along Z as along X.
        ASSERT_EQ(ball->transform().position().z, 0.0f) << "step " << i;
    }
    EXPECT_GT(ball->transform().position().x, 0.05f);
    EXPECT_EQ(Body(ball).velocity().z, 0.0f);

    Body(ball).constraints(RigidbodyConstraints::None);
    for (int i = 0; i < 10; ++i) {
        Body(ball).AddForce({0, 0, 3});
        Step();
    }
    EXPECT_GT(ball->transform().position().z, 0.01f);
}

TEST_F(RigidbodyTest, FrozenAxesOfRotationAndPositionHoldUnderGravityAndContacts) {
    Box("Ramp", {0, 0, 0}, {6, 0.1f, 2})->transform().SetLocalEulerAngles({0, 0, -20});
    GameObject* rolling = Ball("Rolling", {0, 0.2f, 0});
    GameObject* sliding = Ball("Sliding", {1, 0.6f, 0});
    // Starts well above the ramp, so only the constraint can hold it up against gravity.
    GameObject* hanging = Ball("Hanging", {-1, 2, 0});
    Body(sliding).constraints(RigidbodyConstraints::FreezeRotation);
    Body(hanging).constraints(RigidbodyConstraints::FreezePositionY);
    Step(40);
    // The free ball shows that the ramp really does cause spin; without this, the zero spin of the
    // frozen one would prove nothing.
    EXPECT_GT(glm::length(Body(rolling).angularVelocity()), 1.0f);
    EXPECT_EQ(Body(sliding).angularVelocity(), glm::vec3(0.0f));
    EXPECT_EQ(sliding->transform().rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(hanging->transform().position().y, 2.0f);
}

// A mode and the speed it must give. With mass 2, force 10 and a 0.02 step, Force gives 10 / 2 *
// 0.02 = 0.1, Acceleration ignores the mass and gives 0.2, Impulse ignores the step and gives 5,
// and VelocityChange ignores both and gives 10.
struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedSpeed;  // after one step, mass 2, force 10 along X
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<std::tuple<ForceCase, int>> {
  protected:
    PhysicsSettings Settings() const override {
        PhysicsSettings s;
        // The same cases run with different substep counts, and the final speed must not depend on
        // them.
        s.substeps = std::get<1>(GetParam());
        return s;
    }
};

TEST_P(ForceModeTest, ChangesTheVelocityByItsAmountOverOneStep) {
    const ForceCase& c = std::get<0>(GetParam());
    GameObject* ball = Ball("Ball", {0, 1, 0});
    Body(ball).mass(2);
    Body(ball).useGravity(false);
    Body(ball).angularDrag(0);
    Body(ball).AddForce({10, 0, 0}, c.mode);
    Step();
    EXPECT_NEAR(Body(ball).velocity().x, c.expectedSpeed, 1e-4f);
    Step();
    EXPECT_NEAR(Body(ball).velocity().x, c.expectedSpeed, 1e-4f) << "a force acts over one step only";
    // A force builds the velocity up over the passes of its step; an impulse has it from the start.
    const float n = static_cast<float>(std::get<1>(GetParam()));
    const bool gradual = c.mode == ForceMode::Force || c.mode == ForceMode::Acceleration;
    // The mean speed of the first step as a share of the final speed. With 4 passes the ball moves
    // at 0.25, 0.5, 0.75 and 1 of it, on average 0.625, which is (4 + 1) / 8. A single pass gives
    // 1, the same as an impulse.
    const float firstStep = gradual ? (n + 1) / (2 * n) : 1.0f;
    // The second step runs at full speed, hence the 1 in the sum. For Force with 4 passes the
    // distance is 0.1 * 1.625 * 0.02 = 0.00325.
    EXPECT_NEAR(ball->transform().position().x, c.expectedSpeed * (1 + firstStep) * Engine::kFixedDeltaTime,
                1e-5f);
}

// Combine pairs each mode with each substep count, and the generator puts both in the name, as in
// Force_Substeps4, to keep the names distinct.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Combine(::testing::Values(ForceCase{"Force", ForceMode::Force, 0.1f},
                                         ForceCase{"Acceleration", ForceMode::Acceleration, 0.2f},
                                         ForceCase{"Impulse", ForceMode::Impulse, 5.0f},
                                         ForceCase{"VelocityChange", ForceMode::VelocityChange, 10.0f}),
                       ::testing::Values(1, 4)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_Substeps" +
               std::to_string(std::get<1>(info.param));
    });

TEST_F(RigidbodyTest, DragSlowsByOneOverOnePlusDragTimesTheStep) {
    GameObject* ball = Ball("Ball", {0, 1, 0});
    Body(ball).useGravity(false);
    Body(ball).drag(5);
    Body(ball).velocity({1, 0, 0});
    Step(10);
    // Each step divides the speed by 1 + 5 * 0.02 = 1.1, so ten steps leave 1 / 1.1^10, about
    // 0.386.
    EXPECT_NEAR(Body(ball).velocity().x, std::pow(1.0f / (1.0f + 5 * Engine::kFixedDeltaTime), 10.0f), 1e-4f);
}

struct WakeCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture anything; all they need
    // must come through the ball.
    void (*wake)(GameObject* ball);
};

// A world with nothing awake skips its steps, so each of these must get through to the body.
class SleepTest : public PhysicsTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(SleepTest, ASleepingBodyStaysPutUntilSomethingWakesIt) {
    Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    // Five steps are enough to pick up speed but not to reach the floor, so while asleep the ball
    // is held by sleep alone, and its speed has to be cleared.
    Step(5);
    Body(ball).Sleep();
    const glm::vec3 held = ball->transform().position();
    Step(30);
    EXPECT_TRUE(Body(ball).IsSleeping());
    EXPECT_EQ(ball->transform().position(), held) << "asleep in mid-air";
    EXPECT_EQ(Body(ball).velocity(), glm::vec3(0.0f));

    GetParam().wake(ball);
    // Kept short, yet the ball must already be lower, so the wake-up has to take effect almost at
    // once.
    Step(3);
    EXPECT_FALSE(Body(ball).IsSleeping());
    EXPECT_LT(ball->transform().position().y, held.y);
}

INSTANTIATE_TEST_SUITE_P(
    Wakers, SleepTest,
    ::testing::Values(WakeCase{"WakeUp", [](GameObject* b) { b->GetComponent<Rigidbody>()->WakeUp(); }},
                      WakeCase{"AddForce",
                               [](GameObject* b) {
                                   b->GetComponent<Rigidbody>()->AddForce({0, -1, 0}, ForceMode::Impulse);
                               }},
                      WakeCase{"Force",
                               [](GameObject* b) {
                                   b->GetComponent<Rigidbody>()->AddForce({0, -50, 0});
                               }},
                      WakeCase{"Velocity",
                               [](GameObject* b) {
                                   // Sideways only, so the drop that the test looks for must come
                                   // from gravity acting again on the woken body.
                                   b->GetComponent<Rigidbody>()->velocity({0.5f, 0, 0});
                               }},
                      WakeCase{"ABallLandingOnIt",
                               [](GameObject* b) {
                                   GameObject* other = Engine::Instance().CreateGameObject("Other");
                                   // Centres 0.15 apart with radii of 0.07 leave a gap of 0.01. At
                                   // 1 unit/s the new ball covers 0.02 in a step, so it touches
                                   // the sleeper on the first one.
                                   other->transform().SetLocalPosition(b->transform().position() +
                                                                       glm::vec3(0, 0.15f, 0));
                                   other->AddComponent<SphereCollider>()->radius(0.07f);
                                   other->AddComponent<Rigidbody>()->velocity({0, -1, 0});
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidbodyTest, SleepRequestedWhileInactiveHoldsOnceActiveAgain) {
    GameObject* ball = Ball("Ball", {0, 1, 0});
    ball->SetActive(false);
    // The request is made while the object is inactive and must survive reactivation; the exact
    // height afterwards shows that not even one step of gravity got through.
    Body(ball).Sleep();
    ball->SetActive(true);
    Step(10);
    EXPECT_TRUE(Body(ball).IsSleeping());
    EXPECT_EQ(ball->transform().position().y, 1.0f);
}

// The parameter chooses whether the pin has a kinematic Rigidbody or is just a static collider
// whose transform is moved.
class PinTest : public PhysicsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PinTest, APinSlidingOutFromUnderASleepingPileLetsThePileFall) {
    const bool kinematicBody = GetParam();
    // The walls' inner faces are at -0.5 and 0.5, flush with the ends of the pin, so together they
    // form a closed bin until the pin moves.
    Box("Left", {-0.55f, 0.5f, 0}, {0.1f, 3, 1});
    Box("Right", {0.55f, 0.5f, 0}, {0.1f, 3, 1});
    GameObject* pin = Box("Pin", {0, 0, 0}, {1.0f, 0.08f, 1});
    if (kinematicBody)
        pin->AddComponent<Rigidbody>()->isKinematic(true);
    std::vector<GameObject*> pile;
    for (int i = 0; i < 24; ++i) {
        // Four rows of six, 0.16 apart against a diameter of 0.14, so no two balls overlap at the
        // start. Ball 7, for example, is in column 1 of row 1, at x -0.24 and y 0.31.
        GameObject* ball = Ball("P" + std::to_string(i), {-0.4f + 0.16f * static_cast<float>(i % 6),
                                                          0.15f + 0.16f * static_cast<float>(i / 6), 0});
        Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
        pile.push_back(ball);
    }
    Step(150);
    for (GameObject* ball : pile)
        ASSERT_TRUE(Body(ball).IsSleeping()) << ball->name();
    // A ball resting on the pin has its centre at 0.04 + 0.07 = 0.11, so anything above 0.1 is
    // still held up.
    for (GameObject* ball : pile)
        ASSERT_GT(ball->transform().position().y, 0.1f);

    // The slide a tapped pin makes: 10 units/s along its own X.
    for (int i = 0; i < 25; ++i) {
        // Moves 0.2 per step, 5 units over the loop, which takes the pin's trailing end to x 4.5,
        // far clear of the bin.
        pin->transform().SetLocalPosition(pin->transform().localPosition() +
                                          glm::vec3(10 * Engine::kFixedDeltaTime, 0, 0));
        Step();
    }
    Step(50);
    for (GameObject* ball : pile)
        EXPECT_LT(ball->transform().position().y, -1.0f) << ball->name();
    EXPECT_NEAR(pin->transform().position().x, 5.0f, 1e-4f) << "the transform leads, the pin follows";
}

TEST_F(RigidbodyTest, ABallAsleepAtTheTrailingEndOfAFastPinFallsWhenItSlides) {
    GameObject* pin = Box("Pin", {0, 0, 0}, {1.0f, 0.14f, 1});
    Box("Wall", {0.57f, 0.5f, 0}, {0.14f, 1.2f, 1});
    // Sits in the corner, its right side against the wall's face at 0.5 and its rest height 0.07 +
    // 0.07 = 0.14.
    GameObject* ball = Ball("Ball", {0.43f, 0.15f, 0});
    Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
    Step(100);
    ASSERT_TRUE(Body(ball).IsSleeping());
    // One fixed step of a 10 units/s slide already clears the ball: no contact with the moving pin is ever
    // found.
    for (int i = 0; i < 10; ++i) {
        // The first move brings the pin's right end from 0.5 to 0.3, while the ball reaches left
        // only to 0.36. Its support is gone before any touch, so the ball must be woken by the
        // pin's departure itself.
        pin->transform().SetLocalPosition(pin->transform().localPosition() -
                                          glm::vec3(10 * Engine::kFixedDeltaTime, 0, 0));
        Step();
    }
    Step(30);
    EXPECT_LT(ball->transform().position().y, -0.5f);
}

INSTANTIATE_TEST_SUITE_P(Pins, PinTest, ::testing::Values(true, false), [](const auto& info) {
    return info.param ? "KinematicBody" : "MovedStaticCollider";
});

TEST_F(RigidbodyTest, AKinematicBodyPushesTheBodiesItMovesInto) {
    Box("Floor", {0, 0, 0}, {8, 0.1f, 1});
    GameObject* pusher = Box("Pusher", {-1, 0.2f, 0}, {0.1f, 0.3f, 1});
    pusher->AddComponent<Rigidbody>()->isKinematic(true);
    GameObject* ball = Ball("Ball", {-0.5f, 0.12f, 0});
    // Lets the ball settle on the floor before the push, so that Floor is the first contact it
    // records.
    Step(20);
    for (int i = 0; i < 50; ++i) {
        // 0.04 per step is 2 units/s; over 50 steps the pusher goes from x -1 to 1, through the
        // ball's starting place.
        pusher->transform().SetLocalPosition(pusher->transform().localPosition() + glm::vec3(0.04f, 0, 0));
        Step();
    }
    // Touching centres are 0.05 + 0.07 = 0.12 apart, so 0.1 allows for slight overlap while still
    // requiring the ball to be ahead.
    EXPECT_GT(ball->transform().position().x, pusher->transform().position().x + 0.1f);
    EXPECT_EQ(Heard(ball).contacts.front(), "Floor");
    EXPECT_NE(std::find(Heard(ball).contacts.begin(), Heard(ball).contacts.end(), "Pusher"),
              Heard(ball).contacts.end());
}

TEST_F(RigidbodyTest, SwitchingKinematicAtRunTimeHandsTheBodyToTheTransformAndBack) {
    GameObject* ball = Ball("Ball", {0, 2, 0});
    Body(ball).isKinematic(true);
    Step(20);
    EXPECT_EQ(ball->transform().position().y, 2.0f) << "a kinematic body ignores gravity";
    ball->transform().SetLocalPosition({1, 3, 0});
    Step();
    // One unit covered in a single step of 0.02 seconds reads as 50 units/s.
    EXPECT_NEAR(Body(ball).velocity().x, 1.0f / Engine::kFixedDeltaTime, 1e-2f) << "its move is its velocity";
    // A step without movement before the switch; x staying at 1 in the end shows that none of
    // those 50 units/s is carried into the dynamic state.
    Step();
    Body(ball).isKinematic(false);
    Step(10);
    EXPECT_LT(ball->transform().position().y, 3.0f - 0.1f);
    EXPECT_NEAR(ball->transform().position().x, 1.0f, 1e-4f);
}

TEST_F(RigidbodyTest, MovingATransformTeleportsADynamicBody) {
    GameObject* ball = Ball("Ball", {0, 5, 0});
    Body(ball).useGravity(false);
    Body(ball).velocity({1, 0, 0});
    Step(5);
    ball->transform().SetPosition({3, 3, 0});
    Step();
    // The step starts from the new place and adds one step of the old velocity, 0.02. The jump
    // itself is not turned into speed, unlike the move of a kinematic body.
    EXPECT_NEAR(ball->transform().position().x, 3.0f + Engine::kFixedDeltaTime, 1e-4f);
    EXPECT_NEAR(ball->transform().position().y, 3.0f, 1e-5f);
    EXPECT_NEAR(Body(ball).velocity().x, 1.0f, 1e-5f) << "a teleport keeps the velocity";
}

TEST_F(RigidbodyTest, ABodyUnderAMovedParentWritesItsWorldPlacementBack) {
    Box("Floor", {0, 0, 0}, {8, 0.1f, 1});
    GameObject* parent = Engine::Instance().CreateGameObject("Parent");
    parent->transform().SetLocalPosition({2, 1, 0});
    parent->transform().SetLocalScale(glm::vec3(2.0f));
    GameObject* ball = Ball("Ball", {0, 0, 0});
    // False keeps the local position of zero, so the ball jumps to the parent's place at (2, 1, 0)
    // and takes on its scale of 2.
    ball->transform().SetParent(&parent->transform(), false);
    Step(100);
    EXPECT_NEAR(ball->transform().position().x, 2.0f, 1e-3f);
    EXPECT_NEAR(ball->transform().position().y, 0.05f + 0.14f, 3e-3f) << "the radius scales with the parent";
    // The world height is turned back into the parent's space before it is written: rest height
    // 0.05 + 0.14 = 0.19, less the parent's 1, divided by the scale of 2, is -0.405.
    EXPECT_NEAR(ball->transform().localPosition().y, (0.19f - 1.0f) / 2.0f, 2e-3f);
}

TEST_F(RigidbodyTest, InstantiateCopiesTheSettingsOfBodiesAndColliders) {
    GameObject* original = Ball("Ball", {0, 1, 0});
    Body(original).mass(3);
    Body(original).constraints(RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationX);
    original->GetComponent<SphereCollider>()->isTrigger(true);
    original->GetComponent<SphereCollider>()->material({0.2f, 0.3f, 0.4f});
    GameObject* copy = Engine::Instance().Instantiate(*original);
    EXPECT_EQ(Body(copy).mass(), 3.0f);
    EXPECT_EQ(Body(copy).constraints(),
              RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationX);
    auto* collider = copy->GetComponent<SphereCollider>();
    EXPECT_TRUE(collider->isTrigger());
    EXPECT_EQ(collider->radius(), 0.07f);
    EXPECT_EQ(collider->material().bounciness, 0.4f);
    // The copied collider must belong to the copy's own body; a link carried over from the
    // original would pass the checks above but fail here.
    EXPECT_EQ(collider->attachedRigidbody(), &Body(copy));
}

}  // namespace
}  // namespace physics_test
