/*
 * Checks raycasts, sphere overlaps and the rays a camera builds from screen points, against scenes
 * whose answers can be worked out by hand. Most scenes are small spheres placed along the X axis,
 * so an expected hit distance is the sphere's centre minus its radius. Queries run straight after
 * the objects are created, without a simulation step in between. Result arrays belong to the
 * caller, and only the first entries, up to the returned count, are read. The camera tests first
 * compare the projection with the ray, then pin both to known angles and offsets.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/reset.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using QueriesTest = PhysicsTest;

/// A static sphere on a layer.
GameObject* Marker(const std::string& name, glm::vec3 position, int layer, float radius = 0.2f,
                   bool trigger = false) {
    // A marker gets neither a Rigidbody nor a Recorder, so the fixture's Body and Heard must not
    // be used on it.
    GameObject* marker = Engine::Instance().CreateGameObject(name);
    marker->SetLayer(layer);
    marker->transform().SetLocalPosition(position);
    auto* sphere = marker->AddComponent<SphereCollider>();
    sphere->radius(radius);
    sphere->isTrigger(trigger);
    return marker;
}

// Reads exactly count entries, so count must be the query's return value and not the array's
// capacity.
std::vector<std::string> Names(const RaycastHit* hits, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(hits[i].collider->gameObject().name());
    return names;
}

// One ray query and the object names it must return, nearest first. The name becomes the suffix of
// the generated test, so it has to be unique within the suite and made of characters a test name
// allows.
struct AllHitsCase {
    const char* name;
    int capacity;
    float maxDistance;
    std::uint32_t mask;
    std::vector<std::string> expected;
};

class AllHitsTest : public PhysicsTest, public ::testing::WithParamInterface<AllHitsCase> {};

TEST_P(AllHitsTest, HitsComeNearestFirstWithinCapacityLengthAndMask) {
    const AllHitsCase& c = GetParam();
    // Entered in a scrambled order: the result order must come from the distances.
    Marker("C", {3, 0, 0}, 8);
    Marker("A", {1, 0, 0}, 8);
    Marker("D", {4, 0, 0}, 8);
    Marker("B", {2, 0, 0}, 9);
    // Spans y 0.8 to 1.2, so a ray along the X axis passes below it in each case.
    Marker("Off", {2, 1, 0}, 8);
    RaycastHit hits[8];
    const int count =
        Physics::RaycastNonAlloc({{0, 0, 0}, {1, 0, 0}}, hits, c.capacity, c.maxDistance, c.mask);
    // Stops the test on a mismatch, because the loop below uses count to index the hits.
    ASSERT_EQ(count, static_cast<int>(c.expected.size()));
    EXPECT_EQ(Names(hits, count), c.expected);
    for (int i = 0; i < count; ++i) {
        const float center = hits[i].collider->transform().position().x;
        // The hit lies on the near surface: A has its centre at 1 and radius 0.2, so distance and
        // point.x are both 0.8, and the normal faces back along the ray.
        EXPECT_NEAR(hits[i].distance, center - 0.2f, 1e-4f);
        EXPECT_NEAR(hits[i].point.x, center - 0.2f, 1e-4f);
        EXPECT_NEAR(hits[i].normal.x, -1.0f, 1e-3f);
    }
}

// The surfaces lie at 0.8, 1.8, 2.8 and 3.8. A length of 2.5 therefore keeps A and B only, since C
// starts at 2.8. With a capacity of 2, C is entered first yet must give way to A and B, so filling
// the array in entry order would fail. The mask 1u << 8 drops B, the one sphere on the line that
// sits on layer 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllHitsTest,
    ::testing::Values(
        AllHitsCase{"Everything", 8, Physics::Infinity, Physics::AllLayers, {"A", "B", "C", "D"}},
        AllHitsCase{"CapacityKeepsTheNearest", 2, Physics::Infinity, Physics::AllLayers, {"A", "B"}},
        AllHitsCase{"NoCapacity", 0, Physics::Infinity, Physics::AllLayers, {}},
        AllHitsCase{"MaskLeavesLayer9Out", 8, Physics::Infinity, 1u << 8, {"A", "C", "D"}},
        AllHitsCase{"LengthStopsShort", 8, 2.5f, Physics::AllLayers, {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueriesTest, ClosestHitIsTheNearestOnTheMaskWithinTheLength) {
    Marker("Near", {1, 0, 0}, 8);
    Marker("Far", {3, 0, 0}, 9);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {2, 0, 0}}, hit));  // the direction need not be unit length
    EXPECT_EQ(hit.collider->gameObject().name(), "Near");
    // Distance is in world units, not in multiples of the direction: the direction has length 2,
    // yet the result is 1 - 0.2 = 0.8.
    EXPECT_NEAR(hit.distance, 0.8f, 1e-4f);
    // Near is still in the way but not on layer 9, so the ray must pass through it.
    ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {1, 0, 0}}, hit, 200.0f, 1u << 9));
    EXPECT_EQ(hit.collider->gameObject().name(), "Far");
    // Near's surface is at 0.8, just beyond this length; the next ray points away from both
    // spheres.
    EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {1, 0, 0}}, hit, 0.7f));
    EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {-1, 0, 0}}, hit));
}

TEST_F(QueriesTest, ARayStartingInsideAColliderDoesNotHitIt) {
    // Radius 0.25 around the origin encloses the ray's start, so only Ball, with its surface at
    // 0.8, may be reported, and the exit through Bomb's far side does not count.
    Marker("Bomb", {0, 0, 0}, 8, 0.25f);
    Marker("Ball", {1, 0, 0}, 8);
    RaycastHit hits[4];
    const int count = Physics::RaycastNonAlloc({{0, 0, 0}, {1, 0, 0}}, hits, 4, 2.0f);
    EXPECT_EQ(Names(hits, count), std::vector<std::string>{"Ball"});
}

TEST_F(QueriesTest, AHitsObjectIsTheRigidBodysObjectWhenTheColliderBelongsToOne) {
    for (bool withBody : {true, false}) {
        GameObject* pin = Engine::Instance().CreateGameObject(withBody ? "BodyPin" : "StaticPin");
        // The two pins stand 2 apart and each target is only 0.25 wide to either side, so the pin
        // of the first pass cannot catch the ray of the second.
        pin->transform().SetLocalPosition({withBody ? 1.0f : -1.0f, 0, 0});
        if (withBody)
            pin->AddComponent<Rigidbody>()->isKinematic(true);
        GameObject* target = Engine::Instance().CreateGameObject("Target");
        // False keeps the target's local placement, which is zero, so the box is centred on its
        // pin.
        target->transform().SetParent(&pin->transform(), false);
        target->AddComponent<BoxCollider>()->size({0.5f, 0.5f, 0.5f});
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({{pin->transform().position().x, 0, -5}, {0, 0, 1}}, hit, 10.0f));
        EXPECT_EQ(&hit.collider->gameObject(), target);
        // With a body, the hit names the body's object while the collider still names the child.
        // Without one, both name the child and rigidbody is null.
        EXPECT_EQ(hit.gameObject, withBody ? pin : target);
        EXPECT_EQ(hit.rigidbody, withBody ? pin->GetComponent<Rigidbody>() : nullptr);
        EXPECT_EQ(hit.transform(), &hit.gameObject->transform());
        // The ray starts at z -5 and the box's near face is at -0.25, which leaves 4.75.
        EXPECT_NEAR(hit.distance, 4.75f, 1e-3f);
    }
}

// In the Ignore and Collide cases the global switch is set to the opposite of what the query asks,
// so they pass only if the explicit choice wins. UseGlobal is run with the switch both ways.
struct TriggerQueryCase {
    const char* name;
    QueryTriggerInteraction interaction;
    bool globalHitsTriggers;
    bool hitsTrigger;
};

class TriggerQueryTest : public PhysicsTest, public ::testing::WithParamInterface<TriggerQueryCase> {};

TEST_P(TriggerQueryTest, TriggersAreHitOrLeftOutAsTheQueryAsks) {
    const TriggerQueryCase& c = GetParam();
    Physics::queriesHitTriggers(c.globalHitsTriggers);
    Marker("Sensor", {1, 0, 0}, 8, 0.2f, true);
    Marker("Wall", {2, 0, 0}, 8);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {1, 0, 0}}, hit, 10.0f, Physics::AllLayers, c.interaction));
    // Sensor stands in front of Wall on the same line, so the closest hit tells whether triggers
    // took part.
    EXPECT_EQ(hit.collider->gameObject().name(), c.hitsTrigger ? "Sensor" : "Wall");
    // The query sphere covers x 0.9 to 2.1. It touches Sensor, which ends at 1.2, and Wall, which
    // begins at 1.8, so the count drops from 2 to 1 exactly when the trigger is left out.
    Collider* found[4];
    const int count =
        Physics::OverlapSphereNonAlloc({1.5f, 0, 0}, 0.6f, found, 4, Physics::AllLayers, c.interaction);
    EXPECT_EQ(count, c.hitsTrigger ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerQueryTest,
    ::testing::Values(TriggerQueryCase{"Ignore", QueryTriggerInteraction::Ignore, true, false},
                      TriggerQueryCase{"Collide", QueryTriggerInteraction::Collide, false, true},
                      TriggerQueryCase{"GlobalOn", QueryTriggerInteraction::UseGlobal, true, true},
                      TriggerQueryCase{"GlobalOff", QueryTriggerInteraction::UseGlobal, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueriesTest, SphereOverlapFindsTheCollidersItTouchesOnTheMask) {
    Marker("Inside", {0.3f, 0, 0}, 8, 0.1f);
    Marker("Straddling", {0, 0.75f, 0}, 8, 0.1f);  // its edge is 0.05 inside
    Marker("Outside", {0.85f, 0, 0}, 8, 0.1f);     // its edge is 0.05 outside
    Marker("OtherLayer", {0, -0.3f, 0}, 9, 0.1f);
    GameObject* body = Ball("Body", {-0.3f, 0, 0});
    Body(body).useGravity(false);
    Collider* found[8];
    // The mask joins the markers' layer 8 with layer 0, where Body is found although Ball sets no
    // layer. OtherLayer is within reach but on layer 9.
    int count = Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.7f, found, 8, 1u << 8 | 1u << 0);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(found[i]->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Inside", "Straddling", "Body"}))
        << "in the order they entered";

    // With all layers allowed, four colliders touch the sphere, but the result is 2: the count
    // says how many were written, not how many were found.
    count = Physics::OverlapSphereNonAlloc({0, 0, 0}, 0.7f, found, 2, Physics::AllLayers);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(found[0]->gameObject().name(), "Inside");
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({5, 5, 0}, 0.7f, found, 8), 0);
}

TEST_F(QueriesTest, QueriesSeeCollidersChangedSinceTheLastStepAndNotDestroyedOnes) {
    GameObject* marker = Marker("M", {1, 0, 0}, 8);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({{0, 0, 0}, {1, 0, 0}}, hit));
    // A changed radius counts at once, with no step or sync: the surface moves from 0.8 to 1 - 0.5
    // = 0.5.
    marker->GetComponent<SphereCollider>()->radius(0.5f);
    ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {1, 0, 0}}, hit));
    EXPECT_NEAR(hit.distance, 0.5f, 1e-4f);
    marker->transform().SetLocalPosition({2, 0, 0});
    ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {1, 0, 0}}, hit));
    EXPECT_NEAR(hit.distance, 0.5f, 1e-4f) << "placements follow at the next step";
    // Only after this call does the query see the move to x 2, giving 2 - 0.5 = 1.5 in place of
    // the old 0.5.
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({{0, 0, 0}, {1, 0, 0}}, hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    Engine::Instance().Destroy(marker);
    // A frame of zero length runs after Destroy and before the last ray, without adding any time.
    Engine::Instance().RunFrame(0.0f);
    EXPECT_FALSE(Physics::Raycast({{0, 0, 0}, {1, 0, 0}}, hit));
}

// ---- the camera's ray ----

class CameraRayTest : public PhysicsTest {
  protected:
    // The camera stands at z -10 and y 0.7, looking along +Z, so objects at z 0 are 10 units deep
    // and heights on screen are relative to 0.7.
    Camera* MakeCamera(bool orthographic) {
        GameObject* object = Engine::Instance().CreateGameObject("Main Camera");
        object->SetTag("MainCamera");
        object->transform().SetLocalPosition({0, 0.7f, -10});
        auto* camera = object->AddComponent<Camera>();
        camera->orthographic(orthographic);
        camera->fieldOfView(60);
        camera->orthographicSize(4.0f);
        return camera;
    }
};

TEST_F(CameraRayTest, AScreenPointsRayHitsTheObjectDrawnAtThatPoint) {
    for (bool orthographic : {false, true}) {
        engine::ResetProcessState();
        world = std::make_unique<PhysicsWorld>();
        Camera* camera = MakeCamera(orthographic);
        GameObject* pin = Marker("Pin", {1.2f, 2.5f, 0}, 8, 0.1f);
        // Mirrors the pin in X, so a ray with its horizontal direction flipped would hit the wrong
        // object.
        Marker("Decoy", {-1.2f, 2.5f, 0}, 8, 0.1f);

        // Where the pin is drawn, by the camera's own projection.
        const glm::vec4 clip =
            camera->projectionMatrix() * camera->worldToCameraMatrix() * glm::vec4(1.2f, 2.5f, 0, 1);
        // Dividing by w gives -1 to 1 across the view, which is then mapped onto 1080 by 1920
        // pixels. In the orthographic pass the half height is 4 and the half width 2.25: x is 1.2
        // / 2.25 = 0.533, so pixel 828, and y is (2.5 - 0.7) / 4 = 0.45, so pixel 1392.
        const glm::vec2 pixel{(clip.x / clip.w + 1) * 0.5f * 1080, (clip.y / clip.w + 1) * 0.5f * 1920};
        const glm::vec3 screen = camera->WorldToScreenPoint({1.2f, 2.5f, 0});
        EXPECT_NEAR(screen.x, pixel.x, 0.05f);
        EXPECT_NEAR(screen.y, pixel.y, 0.05f);
        // The third component is the depth in world units from the camera, here from z -10 to 0.
        EXPECT_NEAR(screen.z, 10.0f, 1e-4f);

        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(camera->ScreenPointToRay(pixel), hit, 200.0f, 1u << 8)) << orthographic;
        EXPECT_EQ(hit.gameObject, pin);
        // Sixty pixels to the side are 0.25 units at the pin's depth in the orthographic view and
        // about 0.36 in the perspective one, both more than the pin's radius of 0.1.
        EXPECT_FALSE(
            Physics::Raycast(camera->ScreenPointToRay(pixel + glm::vec2(60, 0)), hit, 200.0f, 1u << 8));
    }
}

TEST_F(CameraRayTest, ScreenPointsMapToTheViewByKnownAnswers) {
    Camera* camera = MakeCamera(false);
    // The centre pixel looks straight ahead; the top edge 30 degrees up.
    Ray centre = camera->ScreenPointToRay({540, 960});
    EXPECT_NEAR(centre.direction.z, 1.0f, 1e-6f);
    // The ray starts 0.3 in front of the camera, not at the camera's own position.
    EXPECT_NEAR(centre.origin.z, -10.0f + 0.3f, 1e-5f);
    Ray top = camera->ScreenPointToRay({540, 1920});
    EXPECT_NEAR(std::atan2(top.direction.y, top.direction.z), glm::radians(30.0f), 1e-5f);
    // Right edge: tan(half horizontal angle) = tan(30) * 1080 / 1920.
    Ray right = camera->ScreenPointToRay({1080, 960});
    EXPECT_NEAR(right.direction.x / right.direction.z, std::tan(glm::radians(30.0f)) * 0.5625f, 1e-5f);

    camera->orthographic(true);
    Ray corner = camera->ScreenPointToRay({0, 0});
    // The lower left corner is half the view's width and height away from the camera: x is -2.25
    // and y is 0.7 - 4 = -3.3. Orthographic rays differ in origin only, so the direction is
    // compared exactly.
    EXPECT_NEAR(corner.origin.x, -4.0f * 0.5625f, 1e-5f);
    EXPECT_NEAR(corner.origin.y, 0.7f - 4.0f, 1e-5f);
    EXPECT_EQ(corner.direction, glm::vec3(0, 0, 1));
}

TEST_F(CameraRayTest, MainIsTheFirstActiveCameraTaggedMainCamera) {
    GameObject* other = Engine::Instance().CreateGameObject("Other");
    other->AddComponent<Camera>();
    // A camera without the tag is not picked, even when it is the only one.
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = MakeCamera(false);
    Camera* second = MakeCamera(false);
    EXPECT_EQ(Camera::main(), first);
    // Deactivating the object is enough to pass the role on to the next tagged camera.
    first->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), second);
    engine::ResetProcessState();
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace physics_test
