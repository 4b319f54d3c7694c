// A pile of balls (radius 0.07, held in the Z = 0 plane) dropped into a walled box, 600 fixed steps of
// 0.02 s: the physics layer against the same scene written straight on Bullet.
//
// BM_Layer/N            the layer with its default settings (continuous collision against tunnelling)
// BM_LayerUniform/N     the layer as it was before sleep and sweeps were made selective: low sleep
//                       thresholds and no drift check, sweeps stopped by other balls too, 20 solver
//                       iterations on contacts made afresh every step, every step simulated
// BM_LayerSubsteps/N    the layer guarding against tunnelling with 4 substeps instead
// BM_LayerUnguarded/N   the layer with neither guard, to price the two
// BM_RawBullet/N        Bullet alone, tuned as the layer tunes it, but with Bullet's own sweeps (stopped
//                       by any body), sleep (no drift check) and ball contacts (made afresh every step)
// BM_RawBulletDefaults/N  Bullet alone with its defaults (stepSimulation(0.02, 0), nothing tuned)
// BM_LayerOverRaw/N     both piles stepped in turns: raw_us, layer_us and overhead_pct per step
// BM_FastBalls*         64 of the smallest balls thrown at 20 units/s at a wall 0.1 thick, 50 steps,
//                       with each guard against tunnelling (the time is per run of 50 steps)
// BM_LayerBlast         32 all-hits rays of length 2 and one sphere overlap in a settled pile of 161
//
// Counters: step_us is the mean over the 600 steps, awake_us the mean while a ball is awake,
// settled_us the mean once every ball sleeps, sleep_s the game time when the last ball fell asleep
// (12 when the pile never slept); the layer's runs also give overlap_mm, the deepest a ball sank into
// another ball or a wall at any step, and rest_overlap_mm, the deepest after the last step.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reset.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace {

constexpr int kSteps = 600;
constexpr float kDt = engine::Engine::kFixedDeltaTime;
constexpr float kRadius = 0.07f;

/// Where the balls and walls of an N-ball pile go; shared by both implementations.
struct Layout {
    explicit Layout(int count) : count(count), columns(std::max(16, count / 12)) {
        width = static_cast<float>(columns) * 0.16f + 0.06f;
        height = static_cast<float>(count / columns + 1) * 0.16f + 1.0f;
    }
    glm::vec3 Ball(int i) const {
        const int row = i / columns;
        const int column = i % columns;
        return {-width / 2 + 0.1f + static_cast<float>(column) * 0.16f + static_cast<float>(row % 2) * 0.04f,
                0.3f + static_cast<float>(row) * 0.16f, 0.0f};
    }
    struct Wall {
        glm::vec3 center;
        glm::vec3 size;
    };
    std::vector<Wall> Walls() const {
        return {{{0, -0.05f, 0}, {width + 0.2f, 0.1f, 1}},
                {{-width / 2 - 0.05f, height / 2, 0}, {0.1f, height, 1}},
                {{width / 2 + 0.05f, height / 2, 0}, {0.1f, height, 1}}};
    }
    /// The deepest a ball at one of these centres sinks into another ball, the floor or a side wall.
    float DeepestOverlap(std::vector<glm::vec2>& centres) const {
        float deepest = 0.0f;
        for (const glm::vec2& c : centres)
            deepest =
                std::max({deepest, kRadius - c.y, kRadius - (c.x + width / 2), kRadius - (width / 2 - c.x)});
        // Sorted by x, only neighbours closer than a diameter along x can touch.
        std::sort(centres.begin(), centres.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x; });
        for (std::size_t i = 0; i < centres.size(); ++i) {
            for (std::size_t j = i + 1; j < centres.size() && centres[j].x - centres[i].x < 2 * kRadius; ++j)
                deepest = std::max(deepest, 2 * kRadius - glm::length(centres[j] - centres[i]));
        }
        return deepest;
    }
    int count;
    int columns;
    float width;
    float height;
};

/// Step timings of one run, folded into the counters.
struct Timeline {
    double total = 0;
    double awake = 0;
    double settled = 0;
    int awakeSteps = 0;
    int settledSteps = 0;
    int sleptAt = -1;
    float overlap = 0;      // deepest at any step, world units
    float restOverlap = 0;  // deepest after the last step

    /// overlapAfterStep, called outside the timing, gives the deepest overlap of the pile; 0 if unmeasured.
    template <class StepFn, class AwakeFn, class OverlapFn>
    void Run(StepFn step, AwakeFn awakeCount, OverlapFn overlapAfterStep) {
        for (int i = 0; i < kSteps; ++i) {
            const auto start = std::chrono::steady_clock::now();
            step();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            restOverlap = overlapAfterStep();
            overlap = std::max(overlap, restOverlap);
            total += seconds;
            if (awakeCount() == 0) {
                if (sleptAt < 0)
                    sleptAt = i + 1;
                settled += seconds;
                ++settledSteps;
            } else {
                sleptAt = -1;
                awake += seconds;
                ++awakeSteps;
            }
        }
    }
};

struct Totals {
    double step = 0, awake = 0, settled = 0, sleep = 0;
    float overlap = 0, restOverlap = 0;
    int runs = 0;
    void Add(const Timeline& t) {
        step += t.total / kSteps;
        awake += t.awakeSteps ? t.awake / t.awakeSteps : 0;
        settled += t.settledSteps ? t.settled / t.settledSteps : 0;
        sleep += t.sleptAt > 0 ? t.sleptAt * kDt : kSteps * kDt;
        overlap = std::max(overlap, t.overlap);
        restOverlap = std::max(restOverlap, t.restOverlap);
        ++runs;
    }
    void Report(benchmark::State& state, bool overlaps) const {
        const double n = std::max(runs, 1);
        state.counters["step_us"] = step / n * 1e6;
        state.counters["awake_us"] = awake / n * 1e6;
        state.counters["settled_us"] = settled / n * 1e6;
        state.counters["sleep_s"] = sleep / n;
        if (overlaps) {
            state.counters["overlap_mm"] = overlap * 1e3;
            state.counters["rest_overlap_mm"] = restOverlap * 1e3;
        }
    }
};

// ---- the layer ----

std::vector<engine::GameObject*> BuildLayerScene(const Layout& layout) {
    using namespace engine;
    for (const auto& wall : layout.Walls()) {
        GameObject* w = Engine::Instance().CreateGameObject("Wall");
        w->transform().SetLocalPosition(wall.center);
        w->AddComponent<BoxCollider>()->size(wall.size);
    }
    std::vector<GameObject*> balls;
    for (int i = 0; i < layout.count; ++i) {
        GameObject* ball = Engine::Instance().CreateGameObject("Ball");
        ball->transform().SetLocalPosition(layout.Ball(i));
        ball->AddComponent<SphereCollider>()->radius(kRadius);
        ball->AddComponent<Rigidbody>()->constraints(RigidbodyConstraints::FreezePositionZ);
        balls.push_back(ball);
    }
    return balls;
}

void RunLayer(benchmark::State& state, const engine::PhysicsSettings& settings) {
    const Layout layout(static_cast<int>(state.range(0)));
    Totals totals;
    std::vector<glm::vec2> centres;
    for (auto _ : state) {
        engine::ResetProcessState();
        auto world = std::make_unique<engine::PhysicsWorld>(settings);
        const auto balls = BuildLayerScene(layout);
        const auto overlap = [&] {
            centres.clear();
            for (const engine::GameObject* ball : balls)
                centres.emplace_back(ball->transform().position());
            return layout.DeepestOverlap(centres);
        };
        Timeline timeline;
        timeline.Run([&] { world->FixedStep(kDt); }, [&] { return world->awakeBodyCount(); }, overlap);
        state.SetIterationTime(timeline.total);
        totals.Add(timeline);
        engine::ResetProcessState();
    }
    totals.Report(state, true);
}

void BM_Layer(benchmark::State& state) {
    RunLayer(state, {});
}

void BM_LayerUniform(benchmark::State& state) {
    engine::PhysicsSettings settings;
    settings.sleepLinearThreshold = 0.2f;
    settings.sleepAngularThreshold = 2.0f;
    settings.sleepTime = 0.5f;
    settings.sleepDrift = 0.0f;
    settings.continuousMotion = 1.0f;
    settings.continuousClosingSpeed = -std::numeric_limits<float>::infinity();
    settings.solverIterations = 20;
    settings.keepSphereContacts = false;
    settings.skipIdleSteps = false;
    RunLayer(state, settings);
}

void BM_LayerSubsteps(benchmark::State& state) {
    engine::PhysicsSettings settings;
    settings.continuousCollision = false;
    settings.substeps = 4;
    RunLayer(state, settings);
}

void BM_LayerUnguarded(benchmark::State& state) {
    engine::PhysicsSettings settings;
    settings.continuousCollision = false;
    RunLayer(state, settings);
}

void BM_LayerBlast(benchmark::State& state) {
    using namespace engine;
    engine::ResetProcessState();
    auto world = std::make_unique<PhysicsWorld>();
    const Layout layout(161);
    BuildLayerScene(layout);
    for (int i = 0; i < kSteps; ++i)
        world->FixedStep(kDt);
    std::vector<RaycastHit> hits(256);
    std::vector<Collider*> found(256);
    const glm::vec3 bomb{0, 0.8f, 0};
    int total = 0;
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i) {
            const float angle = static_cast<float>(i) * 6.2831853f / 32.0f;
            total += Physics::RaycastNonAlloc({bomb, {std::cos(angle), std::sin(angle), 0}}, hits.data(), 256,
                                              2.0f);
        }
        total += Physics::OverlapSphereNonAlloc(bomb, 0.7f, found.data(), 256);
    }
    benchmark::DoNotOptimize(total);
    state.counters["hits"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
    engine::ResetProcessState();
}

// The smallest ball of the game thrown at 20 units/s at a wall 0.1 thick, 64 at a time, 50 steps:
// what each guard against tunnelling costs where it has work to do. through = balls that got past.
void RunFastBalls(benchmark::State& state, bool continuous, int substeps) {
    using namespace engine;
    PhysicsSettings settings;
    settings.continuousCollision = continuous;
    settings.substeps = substeps;
    double seconds = 0;
    double through = 0;
    for (auto _ : state) {
        engine::ResetProcessState();
        auto world = std::make_unique<PhysicsWorld>(settings);
        GameObject* wall = Engine::Instance().CreateGameObject("Wall");
        wall->transform().SetLocalPosition({1.0f, 0, 0});
        wall->AddComponent<BoxCollider>()->size({0.1f, 20, 1});
        std::vector<GameObject*> balls;
        for (int i = 0; i < 64; ++i) {
            GameObject* ball = Engine::Instance().CreateGameObject("Ball");
            ball->transform().SetLocalPosition(
                {-static_cast<float>(i % 8) * 0.0171f, -8 + static_cast<float>(i) * 0.25f, 0});
            ball->AddComponent<SphereCollider>()->radius(0.056f);
            auto* body = ball->AddComponent<Rigidbody>();
            body->constraints(RigidbodyConstraints::FreezePositionZ);
            body->useGravity(false);
            body->velocity({20, 0, 0});
            balls.push_back(ball);
        }
        double total = 0;
        for (int i = 0; i < 50; ++i) {
            const auto start = std::chrono::steady_clock::now();
            world->FixedStep(kDt);
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        state.SetIterationTime(total);
        seconds += total;
        for (GameObject* ball : balls)
            through += ball->transform().position().x > 1.0f ? 1 : 0;
        engine::ResetProcessState();
    }
    state.counters["step_us"] = seconds / (static_cast<double>(state.iterations()) * 50) * 1e6;
    state.counters["through"] = benchmark::Counter(through, benchmark::Counter::kAvgIterations);
}

void BM_FastBallsContinuous(benchmark::State& state) {
    RunFastBalls(state, true, 1);
}
void BM_FastBallsSubsteps(benchmark::State& state) {
    RunFastBalls(state, false, 4);
}
void BM_FastBallsUnguarded(benchmark::State& state) {
    RunFastBalls(state, false, 1);
}

// ---- Bullet alone ----

btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}
// Bullet's own rule, restored for the untuned runs.
btScalar ProductFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::min(a->getFriction() * b->getFriction(), btScalar(10));
}
btScalar ProductRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return a->getRestitution() * b->getRestitution();
}

btScalar gMargin = 0;

void MarginNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                        const btDispatcherInfo& info) {
    auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!dispatcher.needsCollision(a, b))
        return;
    btCollisionObjectWrapper wrapA(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wrapB(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
    if (!pair.m_algorithm)
        pair.m_algorithm = dispatcher.findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm)
        return;
    btManifoldResult result(&wrapA, &wrapB);
    result.m_closestPointDistanceThreshold = gMargin;
    pair.m_algorithm->processCollision(&wrapA, &wrapB, info, &result);
}

struct RawScene {
    explicit RawScene(bool tuned)
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration), tuned(tuned) {
        const engine::PhysicsSettings s;
        world.setGravity(btVector3(s.gravity.x, s.gravity.y, s.gravity.z));
        if (tuned) {
            gCalculateCombinedFrictionCallback = &AverageFriction;
            gCalculateCombinedRestitutionCallback = &AverageRestitution;
            gDeactivationTime = s.sleepTime;
            gDbvtMargin = s.broadphaseMargin;
            gContactBreakingThreshold = s.contactBreakingThreshold;
            gMargin = s.contactMargin;
            dispatcher.setDispatcherFlags(dispatcher.getDispatcherFlags() &
                                          ~btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD);
            dispatcher.setNearCallback(&MarginNearCallback);
            world.setForceUpdateAllAabbs(false);
            world.getSolverInfo().m_numIterations = s.solverIterations;
        } else {
            gCalculateCombinedFrictionCallback = &ProductFriction;
            gCalculateCombinedRestitutionCallback = &ProductRestitution;
            gDeactivationTime = 2.0f;
            gDbvtMargin = 0.05f;
            gContactBreakingThreshold = 0.02f;
        }
    }
    ~RawScene() {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    void Build(const Layout& layout) {
        const engine::PhysicsSettings s;
        for (const auto& wall : layout.Walls()) {
            const glm::vec3 half = wall.size * 0.5f;
            auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
            if (tuned)
                box->setMargin(std::min(0.01f, 0.5f * std::min({half.x, half.y, half.z})));
            auto body = std::make_unique<btRigidBody>(0.0f, nullptr, box.get());
            body->setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(wall.center.x, wall.center.y, 0)));
            body->setFriction(0.6f);
            world.addRigidBody(body.get());
            shapes.push_back(std::move(box));
            bodies.push_back(std::move(body));
        }
        sphere = std::make_unique<btSphereShape>(kRadius);
        btVector3 inertia;
        sphere->calculateLocalInertia(1.0f, inertia);
        // The layer's angular drag of 0.05/s as Bullet damping.
        const float angularDamping = 1.0f - std::pow(1.0f / (1.0f + 0.05f * kDt), 1.0f / kDt);
        for (int i = 0; i < layout.count; ++i) {
            const glm::vec3 p = layout.Ball(i);
            auto body = std::make_unique<btRigidBody>(1.0f, nullptr, sphere.get(), inertia);
            const btTransform start(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
            body->setWorldTransform(start);
            body->setInterpolationWorldTransform(start);
            body->setFriction(0.6f);
            body->setLinearFactor(btVector3(1, 1, 0));
            body->setDamping(0.0f, angularDamping);
            if (tuned) {
                body->setSleepingThresholds(s.sleepLinearThreshold, s.sleepAngularThreshold);
                body->setCcdMotionThreshold(s.continuousMotion * kRadius);
                body->setCcdSweptSphereRadius(0.9f * kRadius);
            }
            world.addRigidBody(body.get());
            balls.push_back(body.get());
            bodies.push_back(std::move(body));
        }
    }
    void Step() {
        world.stepSimulation(kDt, 0, kDt);
        if (!tuned)
            return;
        const float keep = 1.0f / (1.0f + engine::PhysicsSettings{}.planarSpinDamping * kDt);
        for (btRigidBody* ball : balls) {
            if (!ball->isActive())
                continue;
            const btVector3 w = ball->getAngularVelocity();
            ball->setAngularVelocity(btVector3(w.x() * keep, w.y() * keep, w.z()));
        }
    }
    int Awake() const {
        int awake = 0;
        for (const btRigidBody* ball : balls)
            awake += ball->isActive() ? 1 : 0;
        return awake;
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    bool tuned;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btSphereShape> sphere;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> balls;
};

void RunRaw(benchmark::State& state, bool tuned) {
    const Layout layout(static_cast<int>(state.range(0)));
    Totals totals;
    for (auto _ : state) {
        auto scene = std::make_unique<RawScene>(tuned);
        scene->Build(layout);
        Timeline timeline;
        timeline.Run([&] { scene->Step(); }, [&] { return scene->Awake(); }, [] { return 0.0f; });
        state.SetIterationTime(timeline.total);
        totals.Add(timeline);
    }
    totals.Report(state, false);
}

void BM_RawBullet(benchmark::State& state) {
    RunRaw(state, true);
}
void BM_RawBulletDefaults(benchmark::State& state) {
    RunRaw(state, false);
}

// Both piles side by side, stepped in turns, so that a busy machine slows both alike: the fairest
// measure of what the layer adds. The two part once the layer's sweeps and sleep differ from Bullet's.
void BM_LayerOverRaw(benchmark::State& state) {
    const Layout layout(static_cast<int>(state.range(0)));
    double raw = 0;
    double layer = 0;
    for (auto _ : state) {
        engine::ResetProcessState();
        auto world = std::make_unique<engine::PhysicsWorld>();
        BuildLayerScene(layout);
        auto scene = std::make_unique<RawScene>(true);
        scene->Build(layout);
        double rawRun = 0;
        double layerRun = 0;
        for (int i = 0; i < kSteps; ++i) {
            auto start = std::chrono::steady_clock::now();
            world->FixedStep(kDt);
            auto end = std::chrono::steady_clock::now();
            layerRun += std::chrono::duration<double>(end - start).count();
            start = std::chrono::steady_clock::now();
            scene->Step();
            end = std::chrono::steady_clock::now();
            rawRun += std::chrono::duration<double>(end - start).count();
        }
        state.SetIterationTime(layerRun + rawRun);
        raw += rawRun;
        layer += layerRun;
        scene.reset();
        engine::ResetProcessState();
    }
    const double steps = static_cast<double>(state.iterations()) * kSteps;
    state.counters["raw_us"] = raw / steps * 1e6;
    state.counters["layer_us"] = layer / steps * 1e6;
    state.counters["overhead_pct"] = (layer / raw - 1.0) * 100.0;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(161)->Arg(500)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_RawBullet)->Apply(Sizes);
BENCHMARK(BM_Layer)->Apply(Sizes);
BENCHMARK(BM_LayerUniform)->Apply(Sizes);
BENCHMARK(BM_LayerSubsteps)->Apply(Sizes);
BENCHMARK(BM_LayerUnguarded)->Apply(Sizes);
BENCHMARK(BM_RawBulletDefaults)->Apply(Sizes);
BENCHMARK(BM_LayerOverRaw)->Apply(Sizes);
BENCHMARK(BM_FastBallsContinuous)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastBallsSubsteps)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastBallsUnguarded)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerBlast)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
