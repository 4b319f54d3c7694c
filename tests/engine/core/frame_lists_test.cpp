/*
 * Pins down who takes part in a frame and in which order, above all when the engine's lists change
 * while a pass is going through them. Components, hooks and routines log into strings; the fixture
 * runs a single frame and hands back what was logged, and the tests compare whole sequences.
 * Starts come before updates, and both follow the order in which the components were created, not
 * the order in which they were enabled.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"

using engine::Engine;
using engine::GameObject;

namespace {

// Logs Start and Update under its tag; its Start may run an action.
class Step : public engine::ComponentOf<Step> {
  public:
    Step(std::vector<std::string>* journal, std::string tag, std::function<void()> onStart = {})
        : journal_(journal), tag_(std::move(tag)), onStart_(std::move(onStart)) {}
    void Start() override {
        // Logged before the action, so anything the action causes comes later in the journal.
        journal_->push_back(tag_ + ":Start");
        if (onStart_)
            onStart_();
    }
    void Update() override { journal_->push_back(tag_ + ":Update"); }

  private:
    std::vector<std::string>* journal_;
    std::string tag_;
    std::function<void()> onStart_;
};

class FrameListsTest : public ::testing::Test {
  protected:
    void SetUp() override { Engine::ResetForTests(); }
    void TearDown() override { Engine::ResetForTests(); }
    Engine& e() { return Engine::Instance(); }
    // Clears the journal first, so the result holds one frame only and drops what was logged
    // between frames.
    std::vector<std::string> Frame() {
        journal.clear();
        e().RunFrame(1.0f / 60.0f);
        return journal;
    }
    // The object is switched off before it gets any component, so a component added later has not
    // been active yet.
    GameObject* Inactive(const char* name) {
        GameObject* go = e().CreateGameObject(name);
        go->SetActive(false);
        return go;
    }
    std::vector<std::string> journal;
    using Log = std::vector<std::string>;
};

TEST_F(FrameListsTest, StartsRunInCreationOrderWhateverOrderTheyWereEnabledIn) {
    GameObject* a = Inactive("a");
    GameObject* b = Inactive("b");
    a->AddComponent<Step>(&journal, "a");
    b->AddComponent<Step>(&journal, "b");
    EXPECT_EQ(Frame(), Log{});
    // Enabled in the reverse of creation order, to show that this order leaves no trace in the
    // frame.
    b->SetActive(true);
    a->SetActive(true);
    EXPECT_EQ(Frame(), (Log{"a:Start", "b:Start", "a:Update", "b:Update"}));
}

TEST_F(FrameListsTest, AStartEnablingALaterComponentStartsItInTheSamePassAnEarlierOneTheNextFrame) {
    GameObject* early = Inactive("early");
    early->AddComponent<Step>(&journal, "early");
    GameObject* late = nullptr;
    // The lambda reads "late" by reference. The pointer is still null here and is filled in before
    // the frame that runs the Start.
    e().CreateGameObject("opener")->AddComponent<Step>(&journal, "opener", [&] {
        late->SetActive(true);
        early->SetActive(true);
    });
    late = Inactive("late");
    late->AddComponent<Step>(&journal, "late");
    EXPECT_EQ(Frame(), (Log{"opener:Start", "late:Start", "opener:Update", "late:Update"}))
        << "a component made before the pass starts in it when its turn is still to come";
    // In the first frame the pass had already gone by "early", so it got neither Start nor Update.
    // Now it starts, and as the oldest component it also updates first.
    EXPECT_EQ(Frame(), (Log{"early:Start", "early:Update", "opener:Update", "late:Update"}));
}

TEST_F(FrameListsTest, ADisabledComponentStartsOnlyOnceEnabledAgain) {
    GameObject* go = e().CreateGameObject("go");
    auto* step = go->AddComponent<Step>(&journal, "s");
    step->SetEnabled(false);
    EXPECT_EQ(Frame(), Log{});
    EXPECT_EQ(Frame(), Log{});
    // Switching on, off and on again may queue the component more than once, but it still has to
    // start a single time.
    step->SetEnabled(true);
    step->SetEnabled(false);
    step->SetEnabled(true);
    EXPECT_EQ(Frame(), (Log{"s:Start", "s:Update"})) << "enabled twice, started once";
}

TEST_F(FrameListsTest, ATemplateTreeTakesPartOnlyOnceMovedIntoAScene) {
    GameObject* tpl = e().CreateTemplateObject("tpl");
    tpl->AddComponent<Step>(&journal, "t");
    EXPECT_EQ(Frame(), Log{});
    GameObject* holder = e().CreateGameObject("holder");
    // Moving the template under a scene object is enough to bring it into the frame; no copy is
    // made.
    tpl->transform().SetParent(&holder->transform(), false);
    EXPECT_EQ(Frame(), (Log{"t:Start", "t:Update"}));
    GameObject* shelf = e().CreateTemplateObject("shelf");
    tpl->transform().SetParent(&shelf->transform(), false);
    EXPECT_EQ(Frame(), Log{}) << "back among the templates it is out of the frame again";
    e().Destroy(tpl);
    EXPECT_EQ(Frame(), Log{});
    // The shelf lost its only child in the frame before, so the copy carries no Step and logs
    // nothing.
    e().Instantiate(*shelf);
    EXPECT_EQ(Frame(), Log{});
}

TEST_F(FrameListsTest, DestroysBetweenOthersKeepTheRestInCreationOrder) {
    std::vector<GameObject*> objects;
    for (const char* name : {"0", "1", "2", "3"}) {
        objects.push_back(e().CreateGameObject(name));
        objects.back()->AddComponent<Step>(&journal, name);
    }
    Frame();
    e().Destroy(objects[1]);
    // This frame carries out the destroy, so "4" is created after a place has become free. It must
    // still come last.
    Frame();
    e().CreateGameObject("4")->AddComponent<Step>(&journal, "4");
    // Destroys the component and keeps its object. The removal waits for the end of the frame, yet
    // "0" no longer updates in that frame.
    e().Destroy(objects[0]->GetComponent<Step>());
    EXPECT_EQ(Frame(), (Log{"4:Start", "2:Update", "3:Update", "4:Update"}));
    EXPECT_EQ(Frame(), (Log{"2:Update", "3:Update", "4:Update"}));
}

TEST_F(FrameListsTest, AHookAddedByARunningHookRunsInTheSamePass) {
    std::vector<std::string> calls;
    const std::string big(64, 'x');  // a capture too large to sit inside the function object
    e().AddHook(engine::FramePhase::Tween, [&, big] {
        calls.push_back("outer");
        // True only on the first call, so the 40 hooks are added once. The list grows while this
        // very hook is running, and the hook keeps using its captured text after each addition, so
        // its function object has to stay valid.
        if (calls.size() == 1) {
            for (int i = 0; i < 40; ++i)
                e().AddHook(engine::FramePhase::Tween, [&calls, big] { calls.push_back(big.substr(0, 1)); });
        }
    });
    Frame();
    // The outer hook and its 40 additions make 41 calls within one frame.
    EXPECT_EQ(calls.size(), 41u);
    EXPECT_EQ(calls.front(), "outer");
    EXPECT_EQ(calls.back(), "x");
}

// Waits of both kinds, the first of each pass reserving room in the engine's lists for many more
// routines as it resumes, the way a level builds itself from a delayed step: the waits behind it in
// the same pass still resume, each once, in order.
class Waits : public engine::ComponentOf<Waits> {
  public:
    explicit Waits(std::vector<std::string>* journal) : journal_(journal) {}
    // Routines are started in index order, which is also the order in which they must resume.
    void Begin(int n, bool timed) {
        for (int i = 0; i < n; ++i)
            StartCoroutine(Wait(i, timed));
    }

  private:
    engine::Routine Wait(int i, bool timed) {
        if (timed)
            co_await engine::WaitForSeconds{0.01f};
        else
            co_await engine::WaitForEndOfFrame{};
        // Asks for room beyond the routines running now, so the lists may have to move while the
        // rest of the pass is still waiting.
        if (i == 0)
            Engine::Instance().ReserveRoutines(Engine::Instance().runningRoutines() + 4096);
        journal_->push_back((timed ? "timed " : "frame ") + std::to_string(i));
    }
    std::vector<std::string>* journal_;
};

TEST_F(FrameListsTest, ARoutineReservingRoomAsItResumesLeavesTheOthersOfItsPassToResume) {
    for (const bool timed : {false, true}) {
        auto* waits = e().CreateGameObject("waits")->AddComponent<Waits>(&journal);
        waits->Begin(8, timed);
        Log resumed = Frame();
        // A timed wait may fall due one frame later than a per-frame one, so an empty first frame
        // is followed by a second. Per-frame waits get no such allowance.
        if (timed && resumed.empty())
            resumed = Frame();
        const std::string kind = timed ? "timed " : "frame ";
        Log expected;
        for (int i = 0; i < 8; ++i)
            expected.push_back(kind + std::to_string(i));
        EXPECT_EQ(resumed, expected) << kind;
        // Finished routines must leave the count, which also lets the timed round start with none
        // running.
        EXPECT_EQ(e().runningRoutines(), 0u);
    }
}

}  // namespace
