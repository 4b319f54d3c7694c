/*
 * Checks the text scripts that drive the game, first as parsed text and then as running actions.
 * Parsed actions go to a runner, whose steps queue scripted taps; the next engine frame turns
 * those into pointer events, which the tests read back. A fake host answers the runner's questions
 * about states, widgets, pins and solutions from plain members that each test fills in. The engine
 * and its input are process-wide, so the fixture resets them around each test. Most runner tests
 * advance game time in quarter-second frames, while the background test runs no frames and
 * measures wall time.
 */
#include "app/script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/input/input.h"

namespace {

TEST(ScriptParseTest, ReadsEveryVerbAndSkipsComments) {
    const auto parsed = ParseScript(
        "# a whole-game run\n"
        "wait 1.5\n"
        "wait-until home\n"
        "wait-until result 12   # with a time-out\n"
        "\n"
        "click UIHome/Bg\n"
        "tap-pin 0\n"
        "tap 540 1200\n"
        "play-solution\n"
        "screenshot out/home.png\n"
        "tap-pin 1 one-frame\n"
        "tap 20 30 one-frame\n",
        "run.txt");
    ASSERT_EQ(parsed.error, "");
    // Fatal on purpose: the checks below index up to actions[9], which would read past the end of
    // a shorter list. The comment line and the blank line yield no action.
    ASSERT_EQ(parsed.actions.size(), 10u);
    using V = ScriptAction::Verb;
    EXPECT_EQ(parsed.actions[0].verb, V::Wait);
    EXPECT_EQ(parsed.actions[0].seconds, 1.5);
    EXPECT_EQ(parsed.actions[1].seconds, 30.0) << "the default time-out";
    EXPECT_EQ(parsed.actions[2].argument, "result");
    EXPECT_EQ(parsed.actions[2].seconds, 12.0);
    EXPECT_EQ(parsed.actions[2].line, 4);
    EXPECT_EQ(parsed.actions[3].argument, "UIHome/Bg");
    EXPECT_EQ(parsed.actions[4].argument, "0");
    EXPECT_EQ(parsed.actions[5].point, glm::vec2(540, 1200));
    EXPECT_EQ(parsed.actions[6].verb, V::PlaySolution);
    EXPECT_EQ(parsed.actions[7].argument, "out/home.png");
    EXPECT_FALSE(parsed.actions[4].oneFrame);
    EXPECT_FALSE(parsed.actions[5].oneFrame);
    EXPECT_EQ(parsed.actions[8].argument, "1");
    EXPECT_TRUE(parsed.actions[8].oneFrame);
    EXPECT_EQ(parsed.actions[9].point, glm::vec2(20, 30));
    EXPECT_TRUE(parsed.actions[9].oneFrame);
}

TEST(ScriptParseTest, BadLinesAreNamedByFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each expected error is only the start of the message, so the wording after it can change
    // without breaking the case.
    for (const Case& c :
         {Case{"wait\n", "s.txt:1: wait needs seconds"}, Case{"wait -1\n", "s.txt:1: wait needs seconds"},
          Case{"\nwait-until sleep\n", "s.txt:2: wait-until needs one of"},
          Case{"wait-until home soon\n", "s.txt:1: the time-out"}, Case{"click\n", "s.txt:1: click needs"},
          Case{"tap 540\n", "s.txt:1: tap needs x and y"},
          Case{"tap 2000 100\n", "s.txt:1: tap point outside"},
          Case{"background\n", "s.txt:1: background needs seconds"},
          Case{"background -2\n", "s.txt:1: background needs seconds"},
          Case{"tap 540 100 twice\n", "s.txt:1: tap needs x and y"},
          Case{"tap-pin 0 slowly\n", "s.txt:1: tap-pin needs a pin name"},
          Case{"wait 1\njump\n", "s.txt:2: unknown action 'jump'"},
          // Numbers that parse but never end a wait, a time-out or name a point.
          Case{"wait nan\n", "s.txt:1: wait needs seconds"},
          Case{"wait inf\n", "s.txt:1: wait needs seconds"},
          Case{"wait -inf\n", "s.txt:1: wait needs seconds"},
          Case{"wait 1e400\n", "s.txt:1: wait needs seconds"},
          Case{"wait-until result nan\n", "s.txt:1: the time-out"},
          Case{"wait-until result inf\n", "s.txt:1: the time-out"},
          Case{"tap nan 100\n", "s.txt:1: tap needs x and y"},
          Case{"tap 100 inf\n", "s.txt:1: tap needs x and y"}}) {
        const auto parsed = ParseScript(c.text, "s.txt");
        // rfind with position 0 can match only at the very start, so a result of 0 means the
        // message begins with the expected text; otherwise it is npos.
        EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
        // One bad line discards the whole script: "wait 1" before the unknown "jump" is valid, yet
        // no action is returned.
        EXPECT_TRUE(parsed.actions.empty());
    }
}

// Stands in for the game. Its public members are the script's world, and a test may change them
// between steps.
class FakeHost : public ScriptHost {
  public:
    bool InState(std::string_view state) const override { return states.count(std::string(state)) > 0; }
    bool Click(std::string_view path, std::string& error) override {
        auto it = widgets.find(std::string(path));
        if (it == widgets.end()) {
            error = "no widget at " + std::string(path);
            return false;
        }
        // The tap is only queued here; its press shows up in the pointer events of a later frame.
        engine::ScriptedInput::Tap(it->second);
        return true;
    }
    std::optional<glm::vec2> PinPoint(std::string_view pin) const override {
        if (auto it = pins.find(std::string(pin)); it != pins.end())
            return it->second;
        return std::nullopt;
    }
    std::optional<std::pair<std::vector<SolutionTap>, double>> Solution() const override {
        // An empty levelStart means no level is in play, whatever the solution holds, and so keeps
        // play-solution waiting.
        if (!levelStart)
            return std::nullopt;
        return std::make_pair(solution, *levelStart);
    }
    bool Screenshot(const std::filesystem::path&, std::string& error) override {
        error = "no window";
        return false;
    }
    // Like a window's events, a change asked for takes effect at the next Settle.
    void Background(bool background) override {
        // Keeps every request in order, so a test can tell one request from a repeated one.
        asked.push_back(background);
        change = background;
    }
    bool InBackground() const override { return away; }
    void Settle() {
        if (change)
            away = *change;
        change.reset();
    }
    std::vector<bool> asked;
    // Three states: empty when nothing is pending, true for a pending move to the background,
    // false for a pending return.
    std::optional<bool> change;
    bool away = false;
    std::set<std::string> states;
    std::map<std::string, glm::vec2> widgets, pins;
    std::vector<SolutionTap> solution;
    std::optional<double> levelStart;
};

class ScriptRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before Install, so that input is installed on the fresh state and not
        // wiped with the old one.
        engine::ResetProcessState();
        engine::Input::Install();
    }
    void TearDown() override { engine::ResetProcessState(); }
    // Runs frames of 0.25 s, stepping the runner in each; records the frames with a press.
    void Run(ScriptRunner& runner, int frames) {
        // The frame runs before the step, so a tap queued by a step is recorded one frame later.
        // Calling this again with the same runner carries on where it stopped.
        for (int i = 0; i < frames && !runner.finished() && !runner.failed(); ++i) {
            auto& e = engine::Engine::Instance();
            e.RunFrame(0.25f);
            for (const auto& ev : engine::Input::pointerEvents()) {
                if (ev.kind == engine::PointerEvent::Kind::Down)
                    presses.push_back({e.time(), ev.position});
            }
            runner.Step(e.time());
        }
    }
    std::vector<std::pair<double, glm::vec2>> presses;
    FakeHost host;
};

TEST_F(ScriptRunnerTest, ClicksWaitsAndStates) {
    host.widgets["UIHome/Bg"] = {540, 960};
    host.states.insert("home");
    auto parsed = ParseScript("wait-until home\nclick UIHome/Bg\nwait 1\ntap 10 20\n", "s.txt");
    ScriptRunner runner(parsed.actions, "s.txt", host);
    Run(runner, 40);
    EXPECT_TRUE(runner.finished()) << runner.error();
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].second, glm::vec2(540, 960));
    EXPECT_EQ(presses[1].second, glm::vec2(10, 20));
    // The wait separates the two presses by at least its full second, which is four frames of 0.25
    // s.
    EXPECT_GE(presses[1].first - presses[0].first, 1.0);
}

TEST_F(ScriptRunnerTest, OneFrameTapsPressAndReleaseInTheSameFrame) {
    host.pins["0"] = {300, 400};
    auto parsed = ParseScript("tap-pin 0 one-frame\ntap 10 20 one-frame\ntap 30 40\n", "s.txt");
    ScriptRunner runner(parsed.actions, "s.txt", host);
    std::vector<std::size_t> eventsPerFrame;
    for (int i = 0; i < 10 && !runner.finished(); ++i) {
        engine::Engine::Instance().RunFrame(0.25f);
        // Frames without events are left out, so the list shows how events are grouped, not how
        // far apart the taps are.
        if (!engine::Input::pointerEvents().empty())
            eventsPerFrame.push_back(engine::Input::pointerEvents().size());
        runner.Step(engine::Engine::Instance().time());
    }
    EXPECT_TRUE(runner.finished()) << runner.error();
    // Each one-frame tap gives its press and release together, hence 2 and 2; the ordinary tap
    // spreads them over two frames, hence 1 and 1.
    EXPECT_EQ(eventsPerFrame, (std::vector<std::size_t>{2, 2, 1, 1}));
}

TEST_F(ScriptRunnerTest, FailuresNameTheLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    for (const Case& c : {Case{"wait 0\nclick UIHome/Nope\n", "s.txt:2: no widget at UIHome/Nope"},
                          Case{"tap-pin 7\n", "s.txt:1: no pin 7"},
                          Case{"wait-until result 2\n", "s.txt:1: timed out after 2 s waiting for result"},
                          Case{"screenshot a.png\n", "s.txt:1: no window"}}) {
        // Starts each case with fresh engine and input state, since the fixture does this only
        // once per test.
        SetUp();
        auto parsed = ParseScript(c.script, "s.txt");
        ScriptRunner runner(parsed.actions, "s.txt", host);
        // Forty frames are 10 s of game time, well past the 2 s time-out of the wait-until case.
        Run(runner, 40);
        EXPECT_TRUE(runner.failed()) << c.script;
        EXPECT_EQ(runner.error().rfind(c.error, 0), 0u) << runner.error();
    }
}

TEST_F(ScriptRunnerTest, SolutionTapsAreTimedFromTheLevelStart) {
    host.pins = {{"0", {100, 100}}, {"1", {200, 200}}};
    host.solution = {{"0", 0.5}, {"1", 2.0}};
    auto parsed = ParseScript("play-solution\n", "s.txt");
    ScriptRunner runner(parsed.actions, "s.txt", host);
    Run(runner, 4);
    EXPECT_TRUE(presses.empty()) << "no level in play yet";
    // Set between two runs of the same runner, so the solution's times count from here and not
    // from when the action began.
    host.levelStart = engine::Engine::Instance().time();
    const double start = *host.levelStart;
    Run(runner, 40);
    EXPECT_TRUE(runner.finished()) << runner.error();
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].second, glm::vec2(100, 100));
    // Due at 0.5 s, the tap is queued by that frame's step and pressed in the next, at 0.75 s. The
    // tolerance is just over one frame.
    EXPECT_NEAR(presses[0].first - start, 0.75, 0.26) << "applied in the frame after it was due";
    EXPECT_NEAR(presses[1].first - start, 2.25, 0.26);
}

TEST_F(ScriptRunnerTest, BackgroundStaysAwayForItsWallSecondsAndEndsOnceTheAppIsBack) {
    auto parsed = ParseScript("background 0.2\ntap 10 20\n", "s.txt");
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.actions[0].verb, ScriptAction::Verb::Background);
    ScriptRunner runner(parsed.actions, "s.txt", host);
    // Taken before the first step, so the time measured here is never shorter than the time the
    // runner has been away.
    const auto start = std::chrono::steady_clock::now();
    // The 3 s limit on this ends the loop if the runner never comes back.
    const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
    // Game time stands still while away: the runner is stepped at one game time throughout.
    while (engine::ScriptedInput::pending() == 0 && !runner.failed() && elapsed() < std::chrono::seconds(3)) {
        runner.Step(0.0);
        // A pending value of false is the request to return. It must be looked at before Settle,
        // which clears it.
        if (host.change && !*host.change) {
            EXPECT_GE(elapsed(), std::chrono::milliseconds(200)) << "asked back before its time";
        }
        host.Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(runner.failed()) << runner.error();
    EXPECT_EQ(host.asked, (std::vector<bool>{true, false}));
    EXPECT_FALSE(host.away);
    // The press and release of an ordinary tap; both are still queued because no frame runs here
    // to consume them.
    EXPECT_EQ(engine::ScriptedInput::pending(), 2u) << "the next action's tap, queued once back";
}

}  // namespace
