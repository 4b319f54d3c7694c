/*
 * Drops bodies built from different collider shapes onto a fixed floor and checks the height at
 * which they come to rest. One parameterized test takes its scale, a function that adds the
 * collider and the expected height from a table, so a new shape needs just a new row there. Two
 * further tests cover a body with no collider and a body whose child colliders sit on different
 * layers. The heights are read from the transform after a fixed number of steps.
 */
#include "physics_fixture.h"

namespace physics_test {
namespace {

// The expected height is 0.05 plus the distance from the body's origin down to the lowest point of
// its scaled shape.
struct ShapeCase {
    const char* name;
    glm::vec3 scale;
    void (*build)(GameObject* body);
    float restingY;  // of the body's origin on a floor whose top is at y = 0.05
};

class ShapeTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeTest, ABodyRestsOnTheFloorAtTheHeightOfItsScaledShape) {
    const ShapeCase& c = GetParam();
    Box("Floor", {0, 0, 0}, {4, 0.1f, 4});
    GameObject* body = Engine::Instance().CreateGameObject("Body");
    body->transform().SetLocalPosition({0, 0.8f, 0});
    // The scale is set before `build` runs, so the collider is added to a transform that is
    // already scaled.
    body->transform().SetLocalScale(c.scale);
    c.build(body);
    // With rotation free, the upright capsule could topple and come to rest at 0.15 instead of
    // 0.35.
    body->AddComponent<Rigidbody>()->constraints(RigidbodyConstraints::FreezeRotation);
    // 75 steps are 1.5 seconds. Even the full 0.75 from the start down to the floor's top takes
    // about 0.39 seconds, which leaves time to settle.
    Step(75);
    EXPECT_NEAR(body->transform().position().y, c.restingY, 0.006f);
}

// A sphere stays a sphere under uneven scale: with {1, 1, 3} its radius becomes 0.1 * 3 = 0.3, so
// it rests at 0.35 although the stretched axis is horizontal.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    ::testing::Values(ShapeCase{"Sphere", glm::vec3(1),
                                [](GameObject* b) { b->AddComponent<SphereCollider>()->radius(0.1f); },
                                0.15f},
                      ShapeCase{"UniformlyScaledSphere", glm::vec3(2),
                                [](GameObject* b) { b->AddComponent<SphereCollider>()->radius(0.1f); },
                                0.25f},
                      ShapeCase{"StretchedSphereTakesItsLargestAxis",
                                {1, 1, 3},
                                [](GameObject* b) { b->AddComponent<SphereCollider>()->radius(0.1f); },
                                0.35f},
                      ShapeCase{"Box", glm::vec3(1),
                                [](GameObject* b) {
                                    b->AddComponent<BoxCollider>()->size({0.4f, 0.2f, 0.4f});
                                },
                                0.15f},
                      ShapeCase{"ScaledBox",
                                {1, 2, 1},
                                [](GameObject* b) {
                                    // The Y scale of 2 makes the box 0.4 high, so its origin rests
                                    // 0.2 above the floor's top.
                                    b->AddComponent<BoxCollider>()->size({0.2f, 0.2f, 0.2f});
                                },
                                0.25f},
                      ShapeCase{"OffCentreBox", glm::vec3(1),
                                [](GameObject* b) {
                                    auto* box = b->AddComponent<BoxCollider>();
                                    box->size({0.2f, 0.2f, 0.2f});
                                    // Raised by half its height, the box has its underside at the
                                    // origin, which therefore lands on the floor's top itself.
                                    box->center({0, 0.1f, 0});
                                },
                                0.05f},
                      ShapeCase{"UprightCapsule", glm::vec3(1),
                                [](GameObject* b) {
                                    auto* capsule = b->AddComponent<CapsuleCollider>();
                                    capsule->radius(0.1f);
                                    // The height includes both round caps: 0.05 + 0.6 / 2 = 0.35.
                                    // Counting just the straight part would give 0.45.
                                    capsule->height(0.6f);
                                },
                                0.35f},
                      ShapeCase{"LyingCapsule", glm::vec3(1),
                                [](GameObject* b) {
                                    auto* capsule = b->AddComponent<CapsuleCollider>();
                                    capsule->radius(0.1f);
                                    capsule->height(0.6f);
                                    // Axis 0 is X, so the capsule lies flat and its radius alone
                                    // holds it up.
                                    capsule->direction(0);
                                },
                                0.15f},
                      ShapeCase{"ConvexHull", glm::vec3(1),
                                [](GameObject* b) {
                                    std::vector<glm::vec3> points;
                                    for (float x : {-0.1f, 0.1f})
                                        for (float y : {-0.1f, 0.1f})
                                            for (float z : {-0.1f, 0.1f})
                                                points.emplace_back(x, y, z);
                                    // The eight corners of a cube of side 0.2 go in without
                                    // triangles, because a hull is made from the points alone.
                                    b->AddComponent<MeshCollider>()->SetMesh(points, {});
                                },
                                0.15f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ABodyWithoutCollidersFallsFreelyThroughEverything) {
    Box("Floor", {0, 0, 0}, {4, 0.1f, 4});
    GameObject* body = Engine::Instance().CreateGameObject("Body");
    body->transform().SetLocalPosition({0, 1, 0});
    body->AddComponent<Rigidbody>();
    Step(50);
    // One second of free fall ends near -3.9, far below the floor. The tolerance covers the error
    // of stepping: adding gravity before each move gives a fall of 5.00 instead of 4.905.
    EXPECT_NEAR(body->transform().position().y, 1 - 0.5f * 9.81f * 1.0f, 0.15f);
}

TEST_F(PhysicsTest, EachColliderOfABodyKeepsItsOwnLayer) {
    Physics::IgnoreLayerCollision(9, 10);
    GameObject* floor = Box("Floor", {0, 0, 0}, {4, 0.1f, 4});
    floor->SetLayer(10);
    GameObject* body = Engine::Instance().CreateGameObject("Body");
    body->transform().SetLocalPosition({0, 1, 0});
    // The one part that meets the floor is 0.3 off centre, so without this the body would tip over
    // it.
    body->AddComponent<Rigidbody>()->constraints(RigidbodyConstraints::FreezeRotation);
    body->AddComponent<Recorder>();
    for (int layer : {8, 9}) {
        GameObject* part = Engine::Instance().CreateGameObject(layer == 8 ? "Small" : "Big");
        part->SetLayer(layer);
        part->transform().SetParent(&body->transform(), false);
        part->transform().SetLocalPosition({layer == 8 ? -0.3f : 0.3f, 0, 0});
        // The big part reaches 0.3 below the body and the small one 0.1. If the floor stopped the
        // big one, the body would rest at 0.35 instead of 0.15.
        part->AddComponent<SphereCollider>()->radius(layer == 8 ? 0.1f : 0.3f);
    }
    Step(75);
    EXPECT_NEAR(body->transform().position().y, 0.15f, 0.006f) << "the big part passes through the floor";
    EXPECT_EQ(Heard(floor).contactColliders, std::vector<std::string>{"Small"});
    EXPECT_EQ(Heard(body).contacts, std::vector<std::string>{"Floor"});
}

}  // namespace
}  // namespace physics_test
