/*
 * Exercises the object model through the engine singleton: lifetimes and handles, activation and
 * hook order, transforms, templates, fixed steps and scene loading, with the random generator and
 * the clock at the end. A probe component writes each hook call into a journal as "tag:hook", and
 * the tests compare whole sequences, clearing the journal where earlier calls don't matter. Some
 * effects are immediate and others wait for the frame, destruction among them, so many tests check
 * the state both before and after running one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"

using engine::Engine;
using engine::GameObject;
using engine::Handle;

namespace {

// Records its hook calls into a shared journal.
class Probe : public engine::ComponentOf<Probe> {
  public:
    // The journal is borrowed, so it must outlive the probe and any copy that Instantiate makes of
    // it.
    explicit Probe(std::vector<std::string>* journal, std::string tag = "p")
        : journal_(journal), tag_(std::move(tag)) {}
    void Awake() override { Log("Awake"); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void OnEnable() override { Log("OnEnable"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    int value = 0;

  private:
    void Log(const char* hook) { journal_->push_back(tag_ + ":" + hook); }
    std::vector<std::string>* journal_;
    std::string tag_;
};

// An empty second type, for checking that finding or removing one component leaves another alone.
class Other : public engine::ComponentOf<Other> {};

class ObjectModelTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetProcessState(); }
    // Resets while the fixture's journal still exists, so a probe whose hooks run during the reset
    // has somewhere to write.
    void TearDown() override { engine::ResetProcessState(); }
    Engine& e() { return Engine::Instance(); }
    void Frame() { e().RunFrame(1.0f / 60.0f); }
    std::vector<std::string> journal;
};

TEST_F(ObjectModelTest, StaleHandlesTestFalseAndNeverResurrect) {
    GameObject* go = e().CreateGameObject("ball");
    Probe* probe = go->AddComponent<Probe>(&journal);
    // The handles are taken before the destroy; unlike the raw pointers, they can be tested after
    // the object is gone.
    Handle<GameObject> object(go);
    Handle<Probe> component(probe);
    e().Destroy(go);
    EXPECT_TRUE(object) << "destroy is deferred to the end of the frame";
    EXPECT_TRUE(go->IsMarkedForDestroy());
    Frame();
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);
    EXPECT_EQ(object.get(), nullptr);
    // New objects reuse the freed slots with a new generation.
    for (int i = 0; i < 4; ++i)
        e().CreateGameObject("new")->AddComponent<Other>();
    // A handle that knew only its slot would now point to one of the new objects. The generation
    // stored with it no longer matches, so it stays false.
    EXPECT_FALSE(object);
    EXPECT_FALSE(component);
}

TEST_F(ObjectModelTest, DereferencingAStaleHandleStopsTheProgram) {
    GameObject* go = e().CreateGameObject("ball");
    Handle<GameObject> object(go);
    e().Destroy(go);
    Frame();
    // The statement runs in a child process, so the abort does not end the test run. The empty
    // pattern accepts whatever is printed, and both ways of dereferencing are checked.
    EXPECT_EXIT((void)object->name(), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT((void)*object, testing::KilledBySignal(SIGABRT), "");
}

TEST_F(ObjectModelTest, DeferredDestroyTakesChildrenAndRunsHooksAtFrameEnd) {
    GameObject* parent = e().CreateGameObject("parent");
    GameObject* child = e().CreateGameObject("child");
    child->transform().SetParent(&parent->transform());
    child->AddComponent<Probe>(&journal, "child");
    Handle<GameObject> childHandle(child);
    // Gets Start and the first Update out of the way, so the journal can be cleared and then shows
    // only the destruction.
    Frame();
    journal.clear();
    e().Destroy(parent);
    // The mark reaches the child at once, while its hooks wait for the frame.
    EXPECT_TRUE(child->IsMarkedForDestroy());
    EXPECT_TRUE(journal.empty());
    Frame();
    // There is no "child:Update" in the list: a marked object is left out of the updates of the
    // frame that destroys it.
    EXPECT_EQ(journal, (std::vector<std::string>{"child:OnDisable", "child:OnDestroy"}));
    EXPECT_FALSE(childHandle);
}

TEST_F(ObjectModelTest, DestroyedComponentLeavesItsObject) {
    GameObject* go = e().CreateGameObject("go");
    Handle<Probe> probe(go->AddComponent<Probe>(&journal));
    go->AddComponent<Other>();
    e().Destroy(probe.get());
    Frame();
    EXPECT_FALSE(probe);
    // The object can still be queried and no longer returns the destroyed probe, while its other
    // component stays.
    EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
    EXPECT_NE(go->GetComponent<Other>(), nullptr);
}

TEST_F(ObjectModelTest, ActiveInHierarchyFollowsEveryAncestor) {
    GameObject* a = e().CreateGameObject("a");
    GameObject* b = e().CreateGameObject("b");
    GameObject* c = e().CreateGameObject("c");
    b->transform().SetParent(&a->transform());
    c->transform().SetParent(&b->transform());
    c->AddComponent<Probe>(&journal, "c");
    // Drops what adding the probe logged, so the lists below start with the first change of state.
    journal.clear();

    a->SetActive(false);
    EXPECT_TRUE(c->activeSelf());
    EXPECT_FALSE(c->activeInHierarchy());
    EXPECT_EQ(journal, std::vector<std::string>{"c:OnDisable"});
    // The object "c" is already inactive through "a", so switching off "b" changes nothing for it
    // and calls no hook.
    b->SetActive(false);
    a->SetActive(true);
    EXPECT_FALSE(c->activeInHierarchy()) << "b is still off";
    b->SetActive(true);
    EXPECT_TRUE(c->activeInHierarchy());
    // Four switches give just two entries, because hooks follow the combined state of all
    // ancestors and not each single switch.
    EXPECT_EQ(journal, (std::vector<std::string>{"c:OnDisable", "c:OnEnable"}));

    // Re-parenting under an inactive object deactivates.
    GameObject* off = e().CreateGameObject("off");
    off->SetActive(false);
    c->transform().SetParent(&off->transform());
    EXPECT_FALSE(c->activeInHierarchy());
}

TEST_F(ObjectModelTest, AwakeWaitsForFirstActivationAndStartPrecedesUpdate) {
    GameObject* go = e().CreateGameObject("go");
    go->SetActive(false);
    go->AddComponent<Probe>(&journal);
    Frame();
    EXPECT_TRUE(journal.empty()) << "inactive objects take no part";
    go->SetActive(true);
    // Both hooks have run before any frame, directly from SetActive.
    EXPECT_EQ(journal, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
    Frame();
    Frame();
    // The first of the two frames runs Start and then Update; the second runs Update alone.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"p:Awake", "p:OnEnable", "p:Start", "p:Update", "p:Update"}));
}

TEST_F(ObjectModelTest, UpdatesRunInCreationOrder) {
    GameObject* first = e().CreateGameObject("first");
    GameObject* second = e().CreateGameObject("second");
    // The object "second" gets its component first. Updates follow the creation order of the
    // components, not of their objects.
    second->AddComponent<Probe>(&journal, "2");
    first->AddComponent<Probe>(&journal, "1");
    Frame();
    journal.clear();
    Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"2:Update", "1:Update"}));
}

TEST_F(ObjectModelTest, ReparentKeepsWorldPlacementOrLocal) {
    GameObject* parent = e().CreateGameObject("parent");
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalScale(glm::vec3(2.0f));
    GameObject* kept = e().CreateGameObject("kept");
    kept->transform().SetLocalPosition({1, 2, 3});
    // Keeping the world placement means recomputing the local one. With the parent at x = 10 and
    // scale 2, world x = 1 becomes (1 - 10) / 2 = -4.5, and a local scale of 0.5 keeps the world
    // scale at 1.
    kept->transform().SetParent(&parent->transform(), true);
    EXPECT_NEAR(kept->transform().position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(kept->transform().localPosition().x, -4.5f, 1e-5f);
    EXPECT_NEAR(kept->transform().lossyScale().x, 1.0f, 1e-5f);

    GameObject* local = e().CreateGameObject("local");
    local->transform().SetLocalPosition({1, 2, 3});
    local->transform().SetParent(&parent->transform(), false);
    EXPECT_EQ(local->transform().localPosition(), glm::vec3(1, 2, 3));
    // Here the local values stay and the world placement changes: 10 + 2 * 1 = 12.
    EXPECT_NEAR(local->transform().position().x, 12.0f, 1e-5f);
}

TEST_F(ObjectModelTest, ChangeStampGrowsWithAncestorMoves) {
    GameObject* parent = e().CreateGameObject("parent");
    GameObject* child = e().CreateGameObject("child");
    child->transform().SetParent(&parent->transform());
    // Only the parent is moved after this, so the child's stamp has to reflect changes higher up
    // the tree.
    const auto before = child->transform().changeStamp();
    parent->transform().SetLocalPosition({0, 1, 0});
    EXPECT_GT(child->transform().changeStamp(), before);
}

TEST_F(ObjectModelTest, FindsChildrenByNameAndPathAndComponentsDepthFirst) {
    GameObject* root = e().CreateGameObject("root");
    // Gives each object a probe with its own name, and parents it with its local values unchanged.
    auto add = [&](const char* name, GameObject* parent) {
        GameObject* go = e().CreateGameObject(name);
        go->transform().SetParent(&parent->transform(), false);
        go->AddComponent<Probe>(&journal, name);
        return go;
    };
    root->AddComponent<Probe>(&journal, "root");
    GameObject* a = add("a", root);
    GameObject* a1 = add("a1", a);
    GameObject* b = add("b", root);
    EXPECT_EQ(&root->transform().Find("a")->gameObject(), a);
    EXPECT_EQ(&root->transform().Find("a/a1")->gameObject(), a1);
    EXPECT_EQ(root->transform().Find("a1"), nullptr) << "a bare name matches direct children only";
    EXPECT_EQ(root->transform().Find("a/missing"), nullptr);

    std::vector<std::string> order;
    for (Probe* p : root->GetComponentsInChildren<Probe>())
        order.push_back(p->gameObject().name());
    // A parent comes before its children and a whole branch before the next sibling, so a1
    // precedes b although it lies deeper.
    EXPECT_EQ(order, (std::vector<std::string>{"root", "a", "a1", "b"}));
    b->SetActive(false);
    // Inactive objects are skipped unless asked for: 3 without b, 4 with it.
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 3u);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 4u);
}

TEST_F(ObjectModelTest, TemplatesStayInactiveAndInstantiateCopiesDeep) {
    GameObject* tpl = e().CreateTemplateObject("Sphere");
    tpl->SetTag("Sphere");
    tpl->SetLayer(9);
    // The value is set after construction, so finding 7 on the copy shows that the component's
    // state was copied and not just built anew.
    tpl->AddComponent<Probe>(&journal, "tpl")->value = 7;
    GameObject* child = e().CreateTemplateObject("Ray");
    child->transform().SetParent(&tpl->transform(), false);
    child->transform().SetLocalPosition({0, 1, 0});
    Frame();
    EXPECT_FALSE(tpl->activeInHierarchy());
    // A frame has passed without a single hook on the template, so every entry logged later comes
    // from the copy.
    EXPECT_TRUE(journal.empty());

    GameObject* copy = e().Instantiate(*tpl);
    EXPECT_NE(copy, tpl);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->tag(), "Sphere");
    EXPECT_EQ(copy->layer(), 9);
    ASSERT_NE(copy->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Probe>()->value, 7);
    EXPECT_NE(copy->GetComponent<Probe>(), tpl->GetComponent<Probe>());
    ASSERT_NE(copy->transform().Find("Ray"), nullptr);
    EXPECT_EQ(copy->transform().Find("Ray")->localPosition(), glm::vec3(0, 1, 0));
    // The copy wakes within Instantiate, without a frame, and it carries the template's tag in its
    // own log.
    EXPECT_EQ(journal, (std::vector<std::string>{"tpl:Awake", "tpl:OnEnable"}));
}

class CountingStepper : public engine::FixedStepper {
  public:
    void FixedStep(float dt) override {
        ++steps;
        last = dt;
    }
    int steps = 0;
    float last = 0.0f;
};

TEST_F(ObjectModelTest, FixedStepsComeFromAnAccumulatorWithACap) {
    CountingStepper stepper;
    // The engine keeps a plain pointer to this local object, so it is detached again before the
    // test ends.
    e().SetPhysics(&stepper);
    // A frame of 1/60 s is shorter than a step of 0.02 s, so some frames run no step and the
    // remainder is carried over. After one second the total must be 50.
    for (int i = 0; i < 60; ++i)
        e().RunFrame(1.0f / 60.0f);
    EXPECT_EQ(stepper.steps, 50) << "one second of frames is fifty 0.02 s steps";
    EXPECT_FLOAT_EQ(stepper.last, 0.02f);
    stepper.steps = 0;
    e().SetMaxFixedStepsPerFrame(3);
    // One second would need 50 steps, but the cap allows 3 in a single frame.
    e().RunFrame(1.0f);
    EXPECT_EQ(stepper.steps, 3);
    e().SetPhysics(nullptr);
}

TEST_F(ObjectModelTest, AHookRemovingItselfLetsTheNextOneRun) {
    std::vector<std::string> calls;
    // Declared ahead of the hook because the id is known only after AddHook returns, and the
    // lambda reads it by reference when it runs.
    int first = 0;
    first = e().AddHook(engine::FramePhase::Scheduler, [&] {
        calls.push_back("first");
        e().RemoveHook(first);
    });
    e().AddHook(engine::FramePhase::Scheduler, [&] { calls.push_back("second"); });
    Frame();
    Frame();
    // The removal happens in the middle of the pass, and "second" must not be skipped as the list
    // closes up.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(ObjectModelTest, GameTimeStartsAtZeroAndAdvancesByFrameDuration) {
    e().RunFrame(0.25f);
    // time() gives the time at which the latest frame began, so the first frame reads 0 and the
    // third 0.25 + 0.25. These durations are exact in binary, so plain equality works.
    EXPECT_EQ(e().time(), 0.0);
    e().RunFrame(0.25f);
    e().RunFrame(0.25f);
    EXPECT_EQ(e().time(), 0.5);
    EXPECT_EQ(e().frameCount(), 3u);
}

class StaticBuilder : public engine::SceneBuilder {
  public:
    explicit StaticBuilder(int objects) : total_(objects) {}
    // Creates one object per call and returns true while more are to come. With 4 objects it
    // returns true three times and false on the fourth call.
    bool BuildStep(engine::Scene& scene) override {
        Engine::Instance().CreateGameObject("obj" + std::to_string(built_++), scene);
        return built_ < total_;
    }
    float Progress() const override { return static_cast<float>(built_) / static_cast<float>(total_); }

  private:
    int total_;
    int built_ = 0;
};

TEST_F(ObjectModelTest, AsyncSceneLoadHoldsActivationAndKeepsSurvivors) {
    GameObject* keeper = e().CreateGameObject("Scheduler");
    e().DontDestroyOnLoad(keeper);
    Handle<GameObject> old(e().CreateGameObject("LaunchOnly"));
    // Registers a factory, because a builder counts its progress and is used up by one load.
    e().RegisterScene("Game", [] { return std::make_unique<StaticBuilder>(4); });

    auto op = e().LoadSceneAsync("Game");
    ASSERT_TRUE(op);
    // Set before the first frame; otherwise the scene would become active as soon as it is built.
    op->allowSceneActivation = false;
    std::vector<float> progress;
    // Eight frames are more than the four build steps need, so the later ones show the load
    // waiting while it is held.
    for (int i = 0; i < 8; ++i) {
        Frame();
        progress.push_back(op->progress);
    }
    // The first frame does one of four steps. Building fills the first 0.9 of the progress, and
    // the rest comes with activation.
    EXPECT_FLOAT_EQ(progress.front(), 0.9f * 0.25f);
    EXPECT_FLOAT_EQ(progress.back(), 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(e().FindRoot("obj0"), nullptr) << "a held scene is not active";
    EXPECT_TRUE(old);

    op->allowSceneActivation = true;
    Frame();
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    // Activation destroys the objects of the scene before, except the one marked to survive.
    EXPECT_FALSE(old);
    EXPECT_NE(e().FindRoot("Scheduler"), nullptr);
    ASSERT_NE(e().FindRoot("obj3"), nullptr);
    EXPECT_TRUE(e().FindRoot("obj3")->activeInHierarchy());
}

TEST(RandomTest, SeededSequencesRepeatAndStayInRange) {
    engine::Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const int x = a.Range(-3, 4);
        EXPECT_EQ(x, b.Range(-3, 4));
        EXPECT_GE(x, -3);
        EXPECT_LT(x, 4);
        const float f = a.Range(0.5f, 2.0f);
        // Both generators must make the same calls in the same order, as each draw moves the
        // sequence on.
        EXPECT_EQ(f, b.Range(0.5f, 2.0f));
        EXPECT_GE(f, 0.5f);
        // The upper bound is allowed for floats, while for integers it is excluded, so Range(-3,
        // 4) gives at most 3.
        EXPECT_LE(f, 2.0f);
        differs |= c.Range(0, 1000) != x;
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5) << "an empty range gives its minimum";
}

TEST(ClockTest, StartTimeAdvancesWithGameTime) {
    engine::Clock clock;
    const auto start = engine::Clock::ParseLocal("2024-03-10T09:00:00");
    ASSERT_TRUE(start);
    // Ties the start to game time 0, so 90 seconds of game time read as 09:01:30.
    clock.SetStart(*start, 0.0);
    clock.SetGameTime(90.0);
    const std::tm local = clock.LocalNow();
    EXPECT_EQ(local.tm_hour, 9);
    EXPECT_EQ(local.tm_min, 1);
    EXPECT_EQ(local.tm_sec, 30);
    // 2023-02-29 is refused because 2023 is no leap year; the same day in 2024 is accepted further
    // down. A missing time of day or a trailing "Z" is refused too.
    for (const char* bad : {"2024-03-10", "2024-13-10T09:00:00", "2024-03-10T09:00:00Z", "tomorrow",
                            // past the clock's range, or days and hours that do not exist
                            "2262-04-12T00:00:00", "2200-01-01T00:00:00", "9999-12-31T23:59:59",
                            "1969-12-31T12:00:00", "2024-02-30T09:00:00", "2023-02-29T09:00:00",
                            "2024-04-31T09:00:00", "2024-03-10T-1:00:00", "2024-03-10T09:-5:00"}) {
        EXPECT_FALSE(engine::Clock::ParseLocal(bad)) << bad;
    }
    for (const char* edge : {"1970-01-02T00:00:00", "2199-12-31T23:59:59", "2024-02-29T09:00:00"}) {
        const auto from = engine::Clock::ParseLocal(edge);
        ASSERT_TRUE(from) << edge;
        // Thirty years of game time on, the clock still reads later, not wrapped.
        clock.SetStart(*from, 0.0);
        clock.SetGameTime(30.0 * 365 * 24 * 3600);
        // The bound is a year less than the time added, so rounding cannot matter but a wrap
        // would. From the end of 2199 the clock reaches late 2229, still before 2262, where a
        // signed 64-bit count of nanoseconds since 1970 runs out.
        EXPECT_GT(clock.Now(), *from + std::chrono::hours(24 * 365 * 29)) << edge;
    }
}

}  // namespace
