/*
 * Runs whole scenes through the physics world and checks what a game would notice: repeatable
 * piles, sleep, rolling, fast balls, layers, triggers, and components read from content files.
 * Scenes are built from engine objects, advanced by a fixed number of steps, then judged by
 * transforms and by the names that recorders heard. Tests that compare runs reset the process
 * state and replace `world` before building the next scene, so nothing carries over from the run
 * before. Where the result could depend on how steps line up with a hit, the scene is repeated
 * from several start offsets.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/content/object_file.h"
#include "engine/core/reset.h"
#include "engine/physics/register_components.h"
#include "physics_fixture.h"
#include "support/error_text.h"
#include "support/temp_dir.h"

namespace physics_test {
namespace {

using WorldTest = PhysicsTest;

/// Balls of radius 0.07 held in the Z = 0 plane, dropped in rows into a walled box as a level's cup
/// is filled; `columns` balls per row.
std::vector<GameObject*> DropPile(int count, int columns) {
    // The width leaves room for the shifted rows: in an odd row the last ball's centre is 0.08
    // from the right wall, a clearance of 0.01 beyond its radius. `columns` must be positive, as
    // it is a divisor below.
    const float width = static_cast<float>(columns) * 0.16f + 0.06f;
    // One row more than the whole rows, for a last one that is not full, plus 1.0 of free wall.
    // 200 balls in 17 columns give 12 rows and a height of 2.92.
    const float height = static_cast<float>(count / columns + 1) * 0.16f + 1.0f;
    auto wall = [](const char* name, glm::vec3 at, glm::vec3 size) {
        GameObject* w = Engine::Instance().CreateGameObject(name);
        w->transform().SetLocalPosition(at);
        w->AddComponent<BoxCollider>()->size(size);
    };
    // The floor's top is at y = 0, which `DeepestOverlap` relies on. The extra 0.2 of width
    // carries it under both walls.
    wall("Floor", {0, -0.05f, 0}, {width + 0.2f, 0.1f, 1});
    wall("Left", {-width / 2 - 0.05f, height / 2, 0}, {0.1f, height, 1});
    wall("Right", {width / 2 + 0.05f, height / 2, 0}, {0.1f, height, 1});
    std::vector<GameObject*> balls;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        GameObject* ball = Engine::Instance().CreateGameObject("Ball" + std::to_string(i));
        // Balls start 0.16 apart, more than their diameter of 0.14, so none overlap at the start.
        // Odd rows are shifted by 0.04 so that balls do not stack in exact columns.
        ball->transform().SetLocalPosition(
            {-width / 2 + 0.1f + static_cast<float>(column) * 0.16f + static_cast<float>(row % 2) * 0.04f,
             0.3f + static_cast<float>(row) * 0.16f, 0});
        ball->AddComponent<SphereCollider>()->radius(0.07f);
        // Freezing Z keeps the pile flat; the box has no front or back wall to hold the balls.
        ball->AddComponent<Rigidbody>()->constraints(RigidbodyConstraints::FreezePositionZ);
        balls.push_back(ball);
    }
    return balls;
}

TEST_F(WorldTest, TwoRunsOfAPileGiveTheSamePositionsBitForBit) {
    std::vector<float> runs[2];
    for (auto& run : runs) {
        // Both runs must start from the same engine state, since leftovers from the first could
        // change the order in which bodies are handled and with it the rounding.
        engine::ResetProcessState();
        world = std::make_unique<PhysicsWorld>();
        const auto balls = DropPile(200, 17);
        Step(150);
        for (GameObject* ball : balls) {
            const glm::vec3 p = ball->transform().position();
            const glm::quat q = ball->transform().rotation();
            // Seven floats for each ball, in creation order, so that the same index means the same
            // ball in both runs.
            run.insert(run.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
    }
    // Checked first, because the comparison below reads as many bytes from the second run as the
    // first one holds.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // Comparing bytes allows no tolerance: a difference in the last bit of one float fails the
    // test.
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

// Positions and rotations of the balls, in order, as floats.
std::vector<float> Placements(const std::vector<GameObject*>& balls) {
    std::vector<float> out;
    for (const GameObject* ball : balls) {
        const glm::vec3 p = ball->transform().position();
        const glm::quat q = ball->transform().rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
    }
    return out;
}

// The game plays level after level in one world: each level's walls and balls arrive, play and go,
// while the scene's own colliders stay.
TEST_F(WorldTest, APileDroppedAfterOtherPilesLandsBitForBitAsInAFreshWorld) {
    // Plays one level and returns where its balls ended. The placements are copied out before the
    // objects are destroyed, since the ball pointers are of no use afterwards.
    const auto play = [this](int count, int columns, int steps) {
        const auto balls = DropPile(count, columns);
        Step(steps);
        const auto placements = Placements(balls);
        for (GameObject* object : Engine::Instance().AllObjects()) {
            if (object->name() != "Below")
                Engine::Instance().Destroy(object);
        }
        // A frame of zero length follows the removals, so that the engine gets a frame to process
        // them without adding play time.
        Engine::Instance().RunFrame(0.0f);
        return placements;
    };
    std::vector<float> runs[2];
    for (int run = 0; run < 2; ++run) {
        engine::ResetProcessState();
        world = std::make_unique<PhysicsWorld>();
        // Stands for the scene's own colliders. It is a trigger whose top is at y = -2.5, well
        // below the pile's floor, so it stays in the world without touching a ball.
        Box("Below", {0, -3, 0}, {20, 1, 1}, true);
        Step(10);
        // The second run has taken 10 + 150 + 37 + 3 = 200 steps before the compared pile is
        // dropped, the first just 10. Neither the step count nor bodies that came and went may
        // influence the result.
        if (run == 1) {
            play(200, 17, 150);
            play(40, 4, 37);
            Step(3);
        }
        runs[run] = play(120, 9, 100);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

// Measures the time between the pile coming to rest and its last body falling asleep, then wakes
// the balls to see whether they had really come to rest.
TEST_F(WorldTest, ASettledPileSleepsWithinTwoSecondsAndNoBallIsFrozenOutOfPlace) {
    const auto balls = DropPile(161, 16);
    int settledAt = -1;
    int asleepAt = -1;
    for (int step = 1; step <= 400 && asleepAt < 0; ++step) {
        Step();
        float fastest = 0.0f;
        for (GameObject* ball : balls)
            fastest = std::max(fastest, glm::length(Body(ball).velocity()));
        // Settled: nothing visibly moves any more (a tenth of a radius per step).
        if (settledAt < 0 && fastest < 0.35f && step > 10)
            settledAt = step;
        // A later burst of speed cancels the settled mark, so the time is counted from the last
        // time the pile calmed down. The wait for step 10 above skips the start, when the balls
        // have hardly begun to fall.
        if (fastest >= 0.35f)
            settledAt = -1;
        if (world->awakeBodyCount() == 0)
            asleepAt = step;
    }
    ASSERT_GT(asleepAt, 0) << "the pile never slept";
    ASSERT_GT(settledAt, 0);
    // Two seconds are 100 steps: a pile settled at step 120 has to be asleep by step 220.
    EXPECT_LE(static_cast<float>(asleepAt - settledAt) * Engine::kFixedDeltaTime, 2.0f);

    // Woken, balls that slept where they could not rest would move away.
    std::vector<glm::vec3> slept;
    // Positions are taken before waking, because the movement is measured against them.
    for (GameObject* ball : balls)
        slept.push_back(ball->transform().position());
    for (GameObject* ball : balls)
        Body(ball).WakeUp();
    Step(50);
    float moved = 0.0f;
    for (std::size_t i = 0; i < balls.size(); ++i) {
        moved = std::max(moved, glm::length(balls[i]->transform().position() - slept[i]));
    }
    // Over one second awake, no ball may drift by 0.02, well under a third of its radius.
    EXPECT_LT(moved, 0.02f);
}

// The deepest a ball of radius 0.07 sinks into another one or into the floor below y = 0.
float DeepestOverlap(const std::vector<GameObject*>& balls) {
    float deepest = 0.0f;
    for (std::size_t i = 0; i < balls.size(); ++i) {
        const glm::vec3 a = balls[i]->transform().position();
        // A centre lower than one radius above y = 0 means the ball is in the floor; at y = 0.065
        // it has sunk 0.005.
        deepest = std::max(deepest, 0.07f - a.y);
        // Starting at i + 1 visits each pair once. Balls apart give a negative depth, which never
        // beats the starting 0. Overlap with the walls is not measured.
        for (std::size_t j = i + 1; j < balls.size(); ++j)
            deepest = std::max(deepest, 0.14f - glm::distance(a, balls[j]->transform().position()));
    }
    return deepest;
}

TEST_F(WorldTest, APileRestsShallowerOnKeptBallContactsThanOnTwentyIterationsOfFreshOnes) {
    // Each call builds the same pile in a new world, so the two depths differ through the settings
    // alone.
    const auto restingDepth = [this](const PhysicsSettings& settings) {
        engine::ResetProcessState();
        world = std::make_unique<PhysicsWorld>(settings);
        const auto balls = DropPile(161, 16);
        Step(150);
        return DeepestOverlap(balls);
    };
    PhysicsSettings fresh;
    // The rival setup drops kept contacts and gets 20 solver iterations; the default settings have
    // to beat it all the same.
    fresh.keepSphereContacts = false;
    fresh.solverIterations = 20;
    const float kept = restingDepth({});
    EXPECT_LT(kept, restingDepth(fresh));
    EXPECT_LT(kept, 0.008f) << "a tenth of a radius";
}

class SlopeTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(SlopeTest, ABallLeftAtRestOnASlopeRollsDownInsteadOfFallingAsleep) {
    const float degrees = GetParam();
    GameObject* slope = Box("Slope", {0, 0, 0}, {20, 0.1f, 1});
    // Turning by a negative angle about Z lowers the +X end, so downhill is towards +X in both
    // slope tests.
    slope->transform().SetLocalEulerAngles({0, 0, -degrees});
    const float angle = glm::radians(degrees);
    // Resting on the surface, at rest.
    const glm::vec3 normal{std::sin(angle), std::cos(angle), 0};
    // The slope turns about its own centre, so its surface lies 0.05 from the origin along the
    // normal. One radius more puts the ball exactly in touch with it.
    GameObject* ball = Ball("Ball", normal * (0.05f + 0.07f));
    Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
    for (int i = 0; i < 75; ++i) {
        Step();
        // Checked after each step, since a ball asleep for a while could still pass the distance
        // check at the end.
        ASSERT_FALSE(Body(ball).IsSleeping())
            << "asleep on a " << degrees << " degree slope after " << i << " steps";
    }
    // Rolling without slipping: a = 5/7 g sin(angle).
    const float expected = 0.5f * (5.0f / 7.0f) * 9.81f * std::sin(angle) * 1.5f * 1.5f * std::cos(angle);
    // The cosine turns distance along the slope into distance along X, and 1.5 is the time of 75
    // steps. At 3 degrees about 0.41 is expected, so the ball has to pass 0.33.
    EXPECT_GT(ball->transform().position().x, 0.8f * expected);
}

TEST_P(SlopeTest, ABallRolledUpASlopeTurnsBackInsteadOfFallingAsleepWhereItStops) {
    const float degrees = GetParam();
    GameObject* slope = Box("Slope", {0, 0, 0}, {20, 0.1f, 1});
    slope->transform().SetLocalEulerAngles({0, 0, -degrees});
    const float angle = glm::radians(degrees);
    const glm::vec3 normal{std::sin(angle), std::cos(angle), 0};
    const glm::vec3 uphill{-std::cos(angle), std::sin(angle), 0};
    GameObject* ball = Ball("Ball", normal * (0.05f + 0.07f));
    Rigidbody& body = Body(ball);
    body.constraints(RigidbodyConstraints::FreezePositionZ);
    // Rolling: the spin that goes with the speed, so that the ball neither slips nor skids.
    const float speed = 0.4f;
    body.velocity(uphill * speed);
    // Positive spin about Z moves the ball's lowest point towards +X, which cancels the motion
    // towards -X there. The rate is 0.4 / 0.07, about 5.7 radians per second.
    body.angularVelocity({0, 0, speed / 0.07f});
    // Up, to a stop where it is slow for a while, and back down past where it started.
    const float turn = speed / ((5.0f / 7.0f) * 9.81f * std::sin(angle));
    // The way up takes one `turn`, the way back another, and the third carries the ball past its
    // start. At 3 degrees `turn` is about 1.09 seconds, which gives 163 + 30 = 193 steps.
    const int steps = static_cast<int>(3.0f * turn / Engine::kFixedDeltaTime) + 30;
    for (int i = 0; i < steps; ++i) {
        Step();
        ASSERT_FALSE(body.IsSleeping())
            << "asleep on a " << degrees << " degree slope after " << i << " steps";
    }
    EXPECT_GT(ball->transform().position().x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Angles, SlopeTest, ::testing::Values(3.0f, 10.0f, 40.0f), [](const auto& info) {
    return std::to_string(static_cast<int>(info.param)) + "Degrees";
});

TEST_F(WorldTest, ABallLeftJustOverTheEdgeOfAWallCapRollsOffInsteadOfFallingAsleepThere) {
    Box("Floor", {0, -0.05f, 0}, {4, 0.1f, 1});
    Box("Wall", {0, 0.5f, 0}, {0.1f, 1, 1});
    // At rest on the cap's corner, its centre a little beyond it: it tips over slowly at first.
    const float lean = std::asin(0.1f);
    GameObject* ball =
        Ball("Ball", glm::vec3(0.05f, 1, 0) + 0.07f * glm::vec3(std::sin(lean), std::cos(lean), 0));
    Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
    Step(100);
    // On the cap the centre is near 1.07, on the floor at 0.07, so 0.2 separates the two outcomes
    // clearly.
    EXPECT_LT(ball->transform().position().y, 0.2f) << "still on the cap";
}

// Sweeps guard against walls; a ball swept against the ball it falls with would be held back by it.
TEST_F(WorldTest, FastBallsFallingTogetherKeepTheirGap) {
    // The upper one first: Bullet moves bodies in that order, so its sweep meets the lower one not yet moved.
    GameObject* upper = Ball("Upper", {0, 0.16f, 0});
    GameObject* lower = Ball("Lower", {0, 0, 0});
    for (GameObject* ball : {upper, lower}) {
        Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
        // At 8 units per second a step covers 0.16, but the gap between the surfaces is 0.02. A
        // sweep that stopped at the lower ball's old place would cut the upper one's step short.
        Body(ball).velocity({0, -8, 0});
    }
    Step(10);
    const float gap = upper->transform().position().y - lower->transform().position().y;
    EXPECT_NEAR(gap, 0.16f, 1.0e-4f);
}

// A ball thrown at a resting one stops where they meet, at any speed and wherever its steps fall, instead
// of passing into it for a step and being pushed out afterwards.
class ThrownAtABallTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(ThrownAtABallTest, StopsAtItsSurfaceInsteadOfSinkingIntoIt) {
    const float speed = GetParam();
    float deepest = 0.0f;
    // Eight start heights, 0.011 apart, change how much of a step is left when the balls meet. The
    // deepest overlap of all eight counts.
    for (int phase = 0; phase < 8; ++phase) {
        engine::ResetProcessState();
        world = std::make_unique<PhysicsWorld>(Settings());
        Box("Floor", {0, -0.05f, 0}, {4, 0.1f, 1});
        GameObject* resting = Ball("Resting", {0, 0.07f, 0});
        GameObject* thrown = Ball("Thrown", {0, 0.6f + 0.011f * static_cast<float>(phase), 0});
        for (GameObject* ball : {resting, thrown})
            Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
        // Without gravity the ball arrives at exactly the speed under test.
        Body(thrown).useGravity(false);
        Body(thrown).velocity({0, -speed, 0});
        for (int i = 0; i < 50; ++i) {
            Step();
            const float gap = glm::distance(thrown->transform().position(), resting->transform().position());
            // The centres are 0.14 apart when the surfaces touch. At 12 units per second and phase
            // 0, the second step would end 0.09 deep if nothing stopped it.
            deepest = std::max(deepest, 0.14f - gap);
        }
    }
    EXPECT_LT(deepest, 0.005f) << "thrown at " << speed << " units/s";
}

INSTANTIATE_TEST_SUITE_P(Speeds, ThrownAtABallTest, ::testing::Values(2.0f, 3.0f, 6.0f, 12.0f),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param)) + "UnitsPerSecond";
                         });

struct TunnelCase {
    const char* name;
    bool continuousCollision;
    int substeps;
    // False marks the setup with neither protection, where at least one ball has to get through.
    // It proves that the scene is hard enough for the other two cases to mean something.
    bool holds;
};

class TunnelTest : public PhysicsTest, public ::testing::WithParamInterface<TunnelCase> {
  protected:
    // Hands the case's two protections to the world, which the test rebuilds from these settings
    // for each phase.
    PhysicsSettings Settings() const override {
        PhysicsSettings s;
        s.continuousCollision = GetParam().continuousCollision;
        s.substeps = GetParam().substeps;
        return s;
    }
};

TEST_P(TunnelTest, TheSmallestBallDroppedOrThrownAtAThinWallStaysOnItsSide) {
    const TunnelCase& c = GetParam();
    int through = 0;
    // Several start phases: a ball can pass or not depending on where its steps fall.
    for (int phase = 0; phase < 8; ++phase) {
        engine::ResetProcessState();
        world = std::make_unique<PhysicsWorld>(Settings());
        const float offset = 0.013f * static_cast<float>(phase);
        Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
        Box("Wall", {3, 1, 0}, {0.1f, 4, 1});
        // From this height the ball reaches the floor at about 12.4 units per second, or 0.25 a
        // step. It touches the 0.1 thick floor over just 0.1 + 2 * 0.056 = 0.212 of its path, so a
        // step can jump it.
        GameObject* dropped = Ball("Dropped", {0, 8 + offset, 0}, 0.056f);
        GameObject* thrown = Ball("Thrown", {1 - offset, 1, 0}, 0.056f);
        Body(thrown).useGravity(false);
        // 20 units per second are 0.4 a step, again more than the 0.212 within which ball and wall
        // touch. Four substeps cut this to 0.1, which cannot skip the wall.
        Body(thrown).velocity({20, 0, 0});
        for (GameObject* ball : {dropped, thrown})
            Body(ball).constraints(RigidbodyConstraints::FreezePositionZ);
        Step(100);
        // A centre beyond the middle of the floor or wall counts as through. Two balls in eight
        // phases allow 16 at most.
        through += dropped->transform().position().y < 0 ? 1 : 0;
        through += thrown->transform().position().x > 3 ? 1 : 0;
    }
    if (c.holds) {
        EXPECT_EQ(through, 0);
    } else {
        EXPECT_GT(through, 0) << "the case is meant to show the fault";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, TunnelTest,
                         ::testing::Values(TunnelCase{"ContinuousCollision", true, 1, true},
                                           TunnelCase{"FourSubsteps", false, 4, true},
                                           TunnelCase{"Neither", false, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTest, IgnoredLayerPairsNeitherCollideNorTrigger) {
    Physics::IgnoreLayerCollision(8, 9);
    // The pair is set as (8, 9) and asked for as (9, 8): the order of the layers does not matter.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
    GameObject* shelf = Box("Shelf", {0, 0, 0}, {4, 0.1f, 1});
    shelf->SetLayer(9);
    GameObject* sensor = Box("Sensor", {0, -0.5f, 0}, {4, 0.3f, 1}, true);
    sensor->SetLayer(9);
    Box("Floor", {0, -1, 0}, {4, 0.1f, 1});
    GameObject* ball = Ball("Ball", {0, 0.3f, 0});
    ball->SetLayer(8);
    Step(100);
    EXPECT_EQ(Heard(ball).contacts, std::vector<std::string>{"Floor"});
    EXPECT_TRUE(Heard(ball).triggers.empty());
    // The ball fell past the shelf and the sensor to the lower floor, whose top is at -0.95.
    EXPECT_NEAR(ball->transform().position().y, -1 + 0.05f + 0.07f, 0.01f);

    Physics::IgnoreLayerCollision(8, 9, false);  // restored: the ball now meets the shelf from below
    Body(ball).velocity({0, 6, 0});
    // The ball has to rise 0.76 to touch the shelf. In 0.24 seconds it could climb about 1.16, so
    // 12 steps are enough.
    Step(12);  // up through the sensor to the shelf's underside, not yet back down
    EXPECT_EQ(Heard(ball).triggers, std::vector<std::string>{"Sensor"});
    // The earlier floor contact is still in this list, so the shelf is searched for instead of
    // comparing the whole list.
    const auto& contacts = Heard(ball).contacts;
    EXPECT_NE(std::find(contacts.begin(), contacts.end(), "Shelf"), contacts.end());
}

TEST_F(WorldTest, ALayerChangedAtRunTimeTakesEffectAtTheNextStep) {
    Physics::IgnoreLayerCollision(12, 13);
    GameObject* floor = Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    GameObject* ball = Ball("Ball", {0, 0.2f, 0});
    ball->SetLayer(12);
    Step(50);
    ASSERT_NEAR(ball->transform().position().y, 0.12f, 0.01f);
    // The ball has rested for a while and may be asleep, so the change has to reach a pair already
    // in contact and set the ball falling.
    floor->SetLayer(13);
    Step(30);
    EXPECT_LT(ball->transform().position().y, -0.5f);
}

TEST_F(WorldTest, ATriggerChildOfASolidBodyReportsWhileTheBodyStillCollides) {
    Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    GameObject* sensor = Box("Sensor", {0, 0.6f, 0}, {4, 0.05f, 1}, true);
    GameObject* bomb = Ball("Bomb", {0, 1, 0}, 0.07f);
    GameObject* halo = Engine::Instance().CreateGameObject("Halo");
    halo->transform().SetParent(&bomb->transform(), false);
    auto* haloCollider = halo->AddComponent<SphereCollider>();
    haloCollider->radius(0.2f);
    // Made a trigger before the first step, as a solid halo would hold the bomb 0.2 above the
    // floor.
    haloCollider->isTrigger(true);
    halo->AddComponent<Recorder>();
    Step(100);
    // At rest the bomb's centre is 0.07 above the floor's top, so the halo of 0.2 reaches into the
    // floor. That is why the floor appears among its triggers below.
    EXPECT_NEAR(bomb->transform().position().y, 0.05f + 0.07f, 0.01f) << "the solid part rests on the floor";
    // The wider halo enters first; it also meets the floor it never touches as a solid.
    EXPECT_EQ(Heard(sensor).triggers, (std::vector<std::string>{"Halo", "Bomb"}));
    EXPECT_EQ(Heard(halo).triggers, (std::vector<std::string>{"Sensor", "Floor"}));
    // The halo has no body of its own, so its collider belongs to the one on its parent.
    EXPECT_EQ(haloCollider->attachedRigidbody(), &Body(bomb));
}

TEST_F(WorldTest, SwitchingATriggerAtRunTimeLetsABallFallThroughWhatItRestedOn) {
    GameObject* floor = Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    GameObject* ball = Ball("Ball", {0, 0.2f, 0});
    Step(50);
    ASSERT_NEAR(ball->transform().position().y, 0.12f, 0.01f);
    ball->GetComponent<SphereCollider>()->isTrigger(true);
    Step(50);
    EXPECT_LT(ball->transform().position().y, -1.0f);
    // The floor is solid, yet it hears a trigger event, because one trigger in the pair is enough.
    EXPECT_EQ(Heard(floor).triggers, std::vector<std::string>{"Ball"});
}

TEST_F(WorldTest, AWorldCreatedAfterTheObjectsTakesThemIn) {
    // With no world present, the objects below are created first, and the new world has to pick
    // them up when it is made.
    world.reset();
    GameObject* floor = Box("Floor", {0, 0, 0}, {4, 0.1f, 1});
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    world = std::make_unique<PhysicsWorld>();
    // The engine is given a plain pointer, so it has to be pointed at the new world before frames
    // run.
    Engine::Instance().SetPhysics(world.get());
    for (int frame = 0; frame < 60; ++frame)
        Engine::Instance().RunFrame(1.0f / 60.0f);
    EXPECT_EQ(Heard(floor).contacts, std::vector<std::string>{"Ball"});
    EXPECT_NEAR(ball->transform().position().y, 0.12f, 0.01f);
    EXPECT_EQ(PhysicsWorld::current(), world.get());
}

TEST_F(WorldTest, ContentFilesPlaceBodiesAndCollidersByName) {
    // Comes before loading, so that the type names in the file can be turned into components.
    RegisterPhysicsComponents();
    const test_support::TempDir dir("tumbrix-physics");
    const auto file = dir.path() / "Ball.json";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(file) << R"({"name": "Ball", "components": [
        {"type": "SphereCollider", "radius": 0.14, "center": [0, 0.1, 0], "isTrigger": true,
         "friction": 0.2, "bounciness": 0.5},
        {"type": "Rigidbody", "mass": 2, "drag": 0.5, "isKinematic": true,
         "constraints": ["FreezePositionZ", "FreezeRotationX"]},
        {"type": "CapsuleCollider", "radius": 0.1, "height": 0.5, "direction": "X"},
        {"type": "MeshCollider", "convex": false, "points": [0, 0, 0, 1, 0, 0, 0, 1, 0], "triangles": [0, 1, 2]}]})";
    std::string error;
    auto ballRead = content::LoadPrefabFile(file);
    ASSERT_TRUE(ballRead) << test_support::ErrorText(ballRead);
    GameObject* ball = std::move(ballRead).value();
    auto* sphere = ball->GetComponent<SphereCollider>();
    EXPECT_EQ(sphere->radius(), 0.14f);
    EXPECT_EQ(sphere->center(), glm::vec3(0, 0.1f, 0));
    EXPECT_TRUE(sphere->isTrigger());
    EXPECT_EQ(sphere->material().dynamicFriction, 0.2f);
    // The single "friction" value sets both the dynamic and the static friction.
    EXPECT_EQ(sphere->material().staticFriction, 0.2f);
    EXPECT_EQ(sphere->material().bounciness, 0.5f);
    const Rigidbody& body = Body(ball);
    EXPECT_EQ(body.mass(), 2.0f);
    EXPECT_EQ(body.drag(), 0.5f);
    EXPECT_TRUE(body.isKinematic());
    // Names in the list are combined into one set of flags.
    EXPECT_EQ(body.constraints(),
              RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationX);
    EXPECT_EQ(ball->GetComponent<CapsuleCollider>()->direction(), 0);
    EXPECT_EQ(ball->GetComponent<MeshCollider>()->triangles().size(), 3u);

    struct Bad {
        const char* component;
        const char* key;
    };
    // An unknown constraint, an unknown axis, four numbers that do not make up whole points, and
    // index 3 where just point 0 exists. Each message has to name the key at fault.
    for (const Bad& bad :
         {Bad{R"({"type": "Rigidbody", "constraints": ["FreezeZ"]})", "constraints"},
          Bad{R"({"type": "CapsuleCollider", "direction": "W"})", "direction"},
          Bad{R"({"type": "MeshCollider", "points": [0, 0, 0, 1]})", "points"},
          Bad{R"({"type": "MeshCollider", "points": [0, 0, 0], "triangles": [0, 0, 3]})", "triangles"}}) {
        std::ofstream(file) << R"({"name": "Ball", "components": [)" << bad.component << "]}";
        const auto loaded = content::LoadPrefabFile(file);
        EXPECT_FALSE(loaded) << bad.component;
        error = test_support::ErrorText(loaded);
        EXPECT_NE(error.find(bad.key), std::string::npos) << error;
    }
}

TEST_F(WorldTest, StaticMeshesHoldBallsAsHullsAndAsSurfaces) {
    for (bool hull : {true, false}) {
        engine::ResetProcessState();
        world = std::make_unique<PhysicsWorld>();
        GameObject* cup = Engine::Instance().CreateGameObject("Cup");
        auto* mesh = cup->AddComponent<MeshCollider>();
        // The same slab is tried in both forms: as a hull it is built from its corners, otherwise
        // from the triangles.
        mesh->convex(hull);
        // A slab 2 wide and 0.2 thick, as two triangles on top for the surface form.
        mesh->SetMesh({{-1, -0.1f, -1},
                       {1, -0.1f, -1},
                       {1, -0.1f, 1},
                       {-1, -0.1f, 1},
                       {-1, 0.1f, -1},
                       {1, 0.1f, -1},
                       {1, 0.1f, 1},
                       {-1, 0.1f, 1}},
                      {4, 6, 5, 4, 7, 6});
        // Off centre at x = 0.3, the ball lands within one triangle and not on the diagonal that
        // the two share.
        GameObject* ball = Ball("Ball", {0.3f, 0.5f, 0});
        Step(60);
        EXPECT_NEAR(ball->transform().position().y, 0.1f + 0.07f, 0.015f) << (hull ? "hull" : "surface");
        EXPECT_EQ(Heard(ball).contacts, std::vector<std::string>{"Cup"});
    }
}

}  // namespace
}  // namespace physics_test
