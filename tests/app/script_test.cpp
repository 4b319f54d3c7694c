#include "app/script.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/engine.h"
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
        "screenshot out/home.png\n",
        "run.txt");
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.actions.size(), 8u);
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
}

TEST(ScriptParseTest, BadLinesAreNamedByFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c :
         {Case{"wait\n", "s.txt:1: wait needs seconds"}, Case{"wait -1\n", "s.txt:1: wait needs seconds"},
          Case{"\nwait-until sleep\n", "s.txt:2: wait-until needs one of"},
          Case{"wait-until home soon\n", "s.txt:1: the time-out"}, Case{"click\n", "s.txt:1: click needs"},
          Case{"tap 540\n", "s.txt:1: tap needs x and y"},
          Case{"tap 2000 100\n", "s.txt:1: tap point outside"},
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
        EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
        EXPECT_TRUE(parsed.actions.empty());
    }
}

class FakeHost : public ScriptHost {
  public:
    bool InState(std::string_view state) const override { return states.count(std::string(state)) > 0; }
    bool Click(std::string_view path, std::string& error) override {
        auto it = widgets.find(std::string(path));
        if (it == widgets.end()) {
            error = "no widget at " + std::string(path);
            return false;
        }
        engine::ScriptedInput::Tap(it->second);
        return true;
    }
    std::optional<glm::vec2> PinPoint(std::string_view pin) const override {
        if (auto it = pins.find(std::string(pin)); it != pins.end())
            return it->second;
        return std::nullopt;
    }
    std::optional<std::pair<std::vector<SolutionTap>, double>> Solution() const override {
        if (!levelStart)
            return std::nullopt;
        return std::make_pair(solution, *levelStart);
    }
    bool Screenshot(const std::filesystem::path&, std::string& error) override {
        error = "no window";
        return false;
    }
    std::set<std::string> states;
    std::map<std::string, glm::vec2> widgets, pins;
    std::vector<SolutionTap> solution;
    std::optional<double> levelStart;
};

class ScriptRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::ResetForTests();
        engine::Input::ResetForTests();
        engine::Input::Install();
    }
    void TearDown() override {
        engine::Input::ResetForTests();
        engine::Engine::ResetForTests();
    }
    // Runs frames of 0.25 s, stepping the runner in each; records the frames with a press.
    void Run(ScriptRunner& runner, int frames) {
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
    EXPECT_GE(presses[1].first - presses[0].first, 1.0);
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
        SetUp();
        auto parsed = ParseScript(c.script, "s.txt");
        ScriptRunner runner(parsed.actions, "s.txt", host);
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
    host.levelStart = engine::Engine::Instance().time();
    const double start = *host.levelStart;
    Run(runner, 40);
    EXPECT_TRUE(runner.finished()) << runner.error();
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].second, glm::vec2(100, 100));
    EXPECT_NEAR(presses[0].first - start, 0.75, 0.26) << "applied in the frame after it was due";
    EXPECT_NEAR(presses[1].first - start, 2.25, 0.26);
}

}  // namespace
