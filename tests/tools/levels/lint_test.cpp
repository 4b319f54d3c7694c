/*
 * Tests the level linter by spoiling a small valid level and looking for the expected fault text.
 * A JSON document goes through a temporary file and LevelBuilder::Read before LintLevel sees it,
 * so the linter gets a level in the form the reader produces. Faults about taps on pins are also
 * tested directly on hand-built pin shapes, without a file or a level. Tests match fragments of
 * messages, so rewording a fault can break them.
 */
#include "tools/levels/lint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/error_text.h"

namespace {

using nlohmann::json;

// One small level: a 4 x 2 group over a pin, a wide cup below.
json Base() {
    // Every call parses a new document, so a case can change its copy freely without affecting
    // another.
    return json::parse(R"({
      "level": 11,
      "groups": [{"complete": true, "scale": 1.0, "x": -0.21, "y": 2.0, "rows": 4, "cols": 2}],
      "walls": [{"points": [[-0.6, 2.4], [-0.6, 1.0]], "thickness": 0.1}],
      "pins": [{"name": "0", "from": [-0.6, 1.5], "to": [0.6, 1.5], "slide": "right"}],
      "cup": {"x": 0.0, "y": -2.0, "width": 2.0, "depth": 1.0, "neck": 2.0},
      "solution": [{"tap": "0", "at": 0.5}]
    })");
}

std::vector<std::string> Lint(const json& doc) {
    // One file per test case: CTest runs the cases side by side.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised test names contain a slash, which would be taken for a folder in the path; the
    // hash turns the name into a plain number.
    const auto file =
        std::filesystem::temp_directory_path() /
        ("tumbrix_lint_" + std::to_string(std::hash<std::string>{}(std::string(test->name()))) + ".json");
    // The temporary stream is closed at the end of this statement, so the text is fully on disk
    // before it is read back.
    std::ofstream(file) << doc.dump();
    auto level = LevelBuilder::Read(file);
    // Removed before the result is checked, so a level that fails to read leaves no file behind.
    std::filesystem::remove(file);
    EXPECT_TRUE(level) << test_support::ErrorText(level);
    // A level that can't be read gives one made-up problem instead of an empty list, which a
    // caller would take for a clean level.
    return level ? LintLevel(*level) : std::vector<std::string>{"unread"};
}

// True when at least one problem contains the text; other problems in the list don't matter.
bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    for (const std::string& p : problems) {
        if (p.find(text) != std::string::npos)
            return true;
    }
    return false;
}

TEST(LintLevel, ACleanLevelHasNoFaults) {
    const auto problems = Lint(Base());
    // The message is evaluated only when the expectation fails, and then the list has a first
    // entry.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// The spoil function edits the base document in place, and `fault` is a fragment of the message it
// should provoke.
struct FaultCase {
    const char* name;
    void (*spoil)(json&);
    const char* fault;
};

class LintFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LintFaults, AreReported) {
    json doc = Base();
    GetParam().spoil(doc);
    const auto problems = Lint(doc);
    // Here the list may be empty on failure, so calling front() needs the check before it.
    EXPECT_TRUE(Mentions(problems, GetParam().fault)) << (problems.empty() ? "clean" : problems.front());
}

// Cases move values just far enough from the base level: BallInWall shifts the group from x =
// -0.21 to -0.64, onto the wall at -0.6, and BallOnPin lowers it from 2.0 to 1.6, just above the
// pin at 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LintFaults,
    ::testing::Values(
        FaultCase{"BallInWall", [](json& d) { d["groups"][0]["x"] = -0.64; }, "spawns inside wall"},
        FaultCase{"BallOnPin", [](json& d) { d["groups"][0]["y"] = 1.6; }, "spawns inside pin \"0\""},
        FaultCase{"GroupsOverlap",
                  [](json& d) {
                      // The second group is a copy of the first, moved 0.06 to the right.
                      d["groups"].push_back(d["groups"][0]);
                      d["groups"][1]["x"] = -0.15;
                  },
                  "overlap"},
        FaultCase{"CupTooSmall",
                  [](json& d) {
                      // 8 x 6 = 48 balls replace the base level's 8, over a cup cut from 2.0 wide
                      // and 1.0 deep to 0.6 and 0.3. The walls go, so the wider group has none to
                      // run into.
                      d["groups"][0]["rows"] = 8;
                      d["groups"][0]["cols"] = 6;
                      d["groups"][0]["y"] = 2.4;
                      d["groups"][0]["x"] = -0.5;
                      d["walls"] = json::array();
                      d["cup"]["width"] = 0.6;
                      d["cup"]["neck"] = 0.6;
                      d["cup"]["depth"] = 0.3;
                  },
                  "the cup holds"},
        FaultCase{"SplitChildrenCount",
                  [](json& d) {
                      // Just two big balls are spawned, but they are marked as splitting, and the
                      // cup is shrunk to 0.5 wide and 0.3 deep.
                      d["groups"] = json::parse(R"([{"complete": true, "split": true, "scale": 3.5, "x": 0.0,
                                                     "y": 2.0, "rows": 2, "cols": 1}])");
                      d["cup"]["width"] = 0.5;
                      d["cup"]["neck"] = 0.5;
                      d["cup"]["depth"] = 0.3;
                  },
                  "the cup holds"},
        FaultCase{"PinUnderPin",
                  [](json& d) {
                      // The new pin lies 0.04 below pin "0". At 0.1 below, as in the separate test
                      // further down, it does have a target of its own.
                      d["pins"].push_back(json::parse(
                          R"({"name": "1", "from": [-0.5, 1.46], "to": [0.5, 1.46], "slide": "left"})"));
                  },
                  "no tap target of its own"},
        FaultCase{"PinOutOfView",
                  [](json& d) {
                      d["pins"].push_back(json::parse(
                          R"({"name": "1", "from": [2.4, -4.5], "to": [3.4, -4.5], "slide": "left"})"));
                  },
                  "unreachable"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lower pin lies in the upper one's tap target; a tap on either drawn pin still pulls that pin.
TEST(LintLevel, APinInAnotherPinsTapTargetIsPulledByTapsOnIt) {
    json doc = Base();
    doc["pins"].push_back(
        json::parse(R"({"name": "1", "from": [-0.5, 1.4], "to": [0.5, 1.4], "slide": "left"})"));
    const auto problems = Lint(doc);
    EXPECT_FALSE(Mentions(problems, "tap target of its own")) << problems.front();
    EXPECT_FALSE(Mentions(problems, "a tap on")) << problems.front();
}

// Fixes the direction along x and the bar at 1.0 long, so cases differ only in name, position and
// tap target.
PinShape Pin(const std::string& name, glm::vec2 middle, glm::vec3 tap) {
    return {name, middle, {1.0f, 0.0f}, {1.0f, 0.12f, 0.4f}, tap};
}

struct TapFaultCase {
    const char* name;
    std::vector<PinShape> pins;
    const char* fault;
};

class PinTapFaultCases : public ::testing::TestWithParam<TapFaultCase> {};

TEST_P(PinTapFaultCases, AreReported) {
    // Calls the tap check on its own, so no other lint rule can add a problem to the list.
    const auto problems = PinTapFaults(GetParam().pins);
    EXPECT_TRUE(Mentions(problems, GetParam().fault)) << (problems.empty() ? "clean" : problems.front());
}

// A 0.6 target on a 1.0 bar leaves roughly (1.0 - 0.6) / 1.0 = 40 % uncovered. The expected text
// holds the reported 39 %, so a change in how that share is measured or rounded shows up here.
INSTANTIATE_TEST_SUITE_P(
    Cases, PinTapFaultCases,
    ::testing::Values(
        // Taps on the drawn ends miss a target shorter than the bar.
        TapFaultCase{"TargetShorterThanItsBar",
                     {Pin("0", {0.0f, 1.5f}, {0.6f, 0.4f, 0.4f})},
                     "a tap on pin \"0\" pulls no pin on 39 %"},
        // Only the middle of "1" has a target of its own; around it taps reach the big target of "0" alone.
        TapFaultCase{
            "TargetOverAnotherPin",
            {Pin("0", {0.0f, 1.8f}, {3.0f, 2.0f, 0.4f}), Pin("1", {0.0f, 1.5f}, {0.05f, 0.05f, 0.4f})},
            "a tap on pin \"1\" pulls pin \"0\" on"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
