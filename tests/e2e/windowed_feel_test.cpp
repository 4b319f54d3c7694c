#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "game/gameplay/game_zone.h"
#include "game/profile/keys_helper.h"
#include "support/program_runner.h"
#include "support/screenshot.h"

using nlohmann::json;
using test_support::Area;
using test_support::CanvasPoint;
using test_support::Colour;
using test_support::Picture;
using test_support::Scene;
using test_support::SceneCamera;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

constexpr const char* kWindow = "540x960";

// What a player sees of the motion of the game, in screenshots of the shipped program read part by
// part: where the level files and the scene put things, and what colour is there.
class WindowedFeelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        shots = std::filesystem::path(TUMBRIX_BINARY_DIR) / "screenshots" / "feel" / test->name();
        std::filesystem::remove_all(shots);
        std::filesystem::create_directories(shots);
        std::filesystem::create_directories(data());
    }

    std::filesystem::path data() const { return dir.path() / "data"; }

    void StoreLevel(int level) const {
        engine::PlayerPrefs::Open(data());
        engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, level);
        engine::ResetProcessState();
    }

    // Runs the script from the home screen into the level stored; its report in `report`.
    void Play(const std::string& script, const std::string& environment = "") {
        WriteFile(dir.path() / "script.txt",
                  "wait-until home\nclick UIHome/Bg\nwait-until gaming\n" + script);
        const auto file = dir.path() / "report.json";
        const auto run = test_support::RunWindowed(kWindow, data(), dir.path() / "script.txt",
                                                   "--report " + file.string(), environment);
        if (run.exitCode == 1 && run.output.find("no window") != std::string::npos)
            GTEST_SKIP() << "no GL context on this machine: " << run.output;
        ASSERT_EQ(run.exitCode, 0) << run.output;
        report = json::parse(test_support::ReadFile(file), nullptr, false);
    }

    // The script action that takes a screenshot of that name.
    std::string Shot(const std::string& name) const {
        return "screenshot " + (shots / name).string() + ".png\n";
    }
    // `count` screenshots named name0, name1... `every` seconds apart; a wait ends on the first frame
    // at or past its time, so a wait shorter than a frame takes one every frame.
    std::string Shots(const std::string& name, int count, double every) const {
        std::string script;
        for (int i = 0; i < count; ++i)
            script += Shot(name + std::to_string(i)) + "wait " + std::to_string(every) + "\n";
        return script;
    }

    Picture Load(const std::string& name) const {
        auto picture = test_support::LoadPicture(shots / (name + ".png"));
        if (!picture) {
            ADD_FAILURE() << "no screenshot " << name;
            return {};
        }
        return std::move(*picture);
    }

    TempDir dir{"tumbrix-feel"};
    std::filesystem::path shots;
    json report;
};

// A grey ball in the cup loses the level: the neck glows red while the greys pour in, only there, and
// the glow is gone when the level is played again.
TEST_F(WindowedFeelTest, AGreyBallLostAtTheNeckFlashesRedThere) {
    // Level 2 opened at its lower pin drops the grey balls into the cup.
    StoreLevel(2);
    Play("wait 0.3\ntap-pin 1\nwait-until end 20\nwait 0.15\n" + Shot("lost") + "wait 0.1\n" +
         Shot("pouring") + "wait-until result 10\nclick UIGameResult/Bg\nwait-until gaming 10\n" +
         "wait 0.5\n" + Shot("again"));
    if (IsSkipped() || HasFailure())
        return;
    EXPECT_EQ(report["levelsLost"], 1) << report.dump();
    const json cup = test_support::LevelFile(2)["cup"];
    const SceneCamera camera(Scene("Game"));
    const double x = cup["x"], width = cup["width"],
                 top = cup["y"].get<double>() + cup["depth"].get<double>();
    // Canvas rectangles given in units from the middle of the cup's mouth, on the cup's front face.
    const auto band = [&](double left, double right, double from, double to) {
        const CanvasPoint low = camera.Project(x + left, top + from, -0.5),
                          high = camera.Project(x + right, top + to, -0.5);
        return Area{low.x, low.y, high.x, high.y};
    };
    const Area neck = band(-0.25 * width, 0.25 * width, -0.45, -0.15);
    const Area above = band(-0.55 * width, 0.55 * width, 0.25, 0.8);
    const Area beside = band(-0.5 * width - 0.7, -0.5 * width - 0.2, -0.55, -0.05);
    for (const char* name : {"lost", "pouring"}) {
        const Picture shot = Load(name);
        EXPECT_GE(shot.Share(neck, Colour::Red), 0.3) << name << ": the neck glows red";
        EXPECT_LE(shot.Share(above, Colour::Reddish), 0.01) << name << ": no red above the cup";
        EXPECT_LE(shot.Share(beside, Colour::Reddish), 0.01) << name << ": nor beside it";
    }
    EXPECT_LE(Load("again").Share(neck, Colour::Red), 0.002) << "the glow is gone in the level played again";
}

// The spike-coloured runs along a line beside a spike's bar on its upper side, `offset` units off the
// bar's middle line: where each run's middle lies, in units along the bar.
std::vector<double> RunsBeside(const Picture& shot, const SceneCamera& camera, const json& spike,
                               double offset) {
    const double ax = spike["from"][0], ay = spike["from"][1], bx = spike["to"][0], by = spike["to"][1];
    const double length = std::hypot(bx - ax, by - ay), dx = (bx - ax) / length, dy = (by - ay) / length;
    // The normal that points up; the camera looks from below the spikes, so their upper edge is not
    // hidden behind the faces under them.
    const double nx = dx >= 0 ? -dy : dy, ny = dx >= 0 ? dx : -dx;
    // Runs a pixel apart are one; a run a pixel long is an edge's stray step.
    constexpr double kStep = 0.004, kPixel = 0.012;
    std::vector<std::pair<double, double>> runs;
    for (double u = -0.1; u <= length + 0.1; u += kStep) {
        // The bar's front face, nearer the camera than its middle.
        const CanvasPoint p = camera.Project(ax + dx * u + nx * offset, ay + dy * u + ny * offset, -0.2);
        if (!shot.Is(p, Colour::Steel))
            continue;
        if (!runs.empty() && u - runs.back().second <= 2 * kPixel)
            runs.back().second = u;
        else
            runs.emplace_back(u, u);
    }
    std::vector<double> middles;
    for (const auto& [from, to] : runs)
        if (to - from >= kPixel)
            middles.push_back((from + to) / 2);
    return middles;
}

// Spikes are a bar with teeth along it: a line just beside the bar crosses tooth and gap again and
// again, a tooth about every 0.14 units, where a plain slab would be one band or none.
TEST_F(WindowedFeelTest, SpikesShowASawToothEdge) {
    // Level 62: two spikes in the open, nothing in front of them at the start.
    StoreLevel(62);
    Play("wait 0.5\n" + Shot("spikes"));
    if (IsSkipped() || HasFailure())
        return;
    const Picture shot = Load("spikes");
    const SceneCamera camera(Scene("Game"));
    const json spikes = test_support::LevelFile(62)["spikes"];
    ASSERT_EQ(spikes.size(), 2u);
    for (const json& spike : spikes) {
        const double length = std::hypot(spike["to"][0].get<double>() - spike["from"][0].get<double>(),
                                         spike["to"][1].get<double>() - spike["from"][1].get<double>());
        const std::string which = spike.dump();
        const auto bar = RunsBeside(shot, camera, spike, 0.0);
        ASSERT_EQ(bar.size(), 1u) << which << ": the bar itself is one band";
        const auto teeth = RunsBeside(shot, camera, spike, 0.08);
        EXPECT_NEAR(static_cast<double>(teeth.size()), length / 0.14, 1.01)
            << which << ": teeth beside the bar";
        for (std::size_t i = 1; i < teeth.size(); ++i)
            EXPECT_NEAR(teeth[i] - teeth[i - 1], 0.14, 0.045) << which << ": tooth " << i;
        EXPECT_TRUE(RunsBeside(shot, camera, spike, 0.16).empty())
            << which << ": teeth no longer than a corner";
    }
}

// The widest run of pixels that are not sky through the canvas column x, over the rows from y0 to y1:
// the drawn width of a ball there, the ball standing free of the walls.
double WidestAcross(const Picture& shot, double x, double y0, double y1) {
    double widest = 0;
    const double pixel = test_support::kCanvasWidth / shot.width;
    for (double y = y0; y <= y1; y += pixel) {
        if (shot.Is({x, y}, Colour::Sky))
            continue;
        double left = x, right = x;
        while (left > 0 && !shot.Is({left - pixel, y}, Colour::Sky))
            left -= pixel;
        while (right < test_support::kCanvasWidth - pixel && !shot.Is({right + pixel, y}, Colour::Sky))
            right += pixel;
        widest = std::max(widest, right - left);
    }
    return widest;
}

// A level made for the pop: a grey ball in a cradle, a coloured ball on a pin above it that drops onto
// it. The cradle is too narrow for two balls side by side and wide enough for one swollen.
constexpr const char* kPopLevel = R"({"level": 1,
 "groups": [{"complete": false, "disperse": false, "scale": 4.0, "x": 0.0, "y": 0.5, "rows": 1, "cols": 1},
            {"complete": true, "disperse": false, "scale": 4.0, "x": 0.0, "y": 1.96, "rows": 1, "cols": 1}],
 "walls": [{"points": [[-0.55, 1.3], [-0.55, 0.2], [0.0, 0.0], [0.55, 0.2], [0.55, 1.3]], "thickness": 0.1}],
 "pins": [{"name": "0", "from": [-0.6, 1.6], "to": [0.6, 1.6], "slide": "right", "thickness": 0.14}],
 "cup": {"x": 0.0, "y": -2.5, "width": 2.0, "depth": 1.0, "neck": 2.0},
 "solution": [{"tap": "0", "at": 0.5}]})";
constexpr double kPopBallDiameter = 0.14 * 4.0;

// A grey ball that turns coloured swells for a moment and settles back to its size.
TEST_F(WindowedFeelTest, ABallTurningColouredPops) {
    const auto content = dir.path() / "content";
    std::filesystem::copy(test_support::Content(), content, std::filesystem::copy_options::recursive);
    WriteFile(content / "levels" / "level_01.json", kPopLevel);
    // The dropped ball lands about 0.55 s after the tap: every frame from a little before to well after.
    constexpr int kFrames = 24;
    Play("wait 0.5\n" + Shot("rest") + "tap-pin 0\nwait 0.42\n" + Shots("pop", kFrames, 0.01) + "wait 1\n" +
             Shot("settled"),
         "TUMBRIX_CONTENT_DIR=" + content.string());
    if (IsSkipped() || HasFailure())
        return;
    const SceneCamera camera(Scene("Game"));
    const double x = camera.Project(0, 0).x;
    // The grey ball's middle at rest: the widest row a little below its top, above where it rests on
    // the cradle.
    const Picture rest = Load("rest");
    const double diameter = kPopBallDiameter * camera.Scale();
    double top = camera.Project(0, 1.2).y;
    while (top > camera.Project(0, 0).y && rest.Is({x, top}, Colour::Sky))
        top -= 1;
    double middle = 0, restWidth = 0;
    for (double y = top - 0.6 * diameter; y < top - 0.3 * diameter; y += 1) {
        if (const double width = WidestAcross(rest, x, y, y); width > restWidth)
            restWidth = width, middle = y;
    }
    EXPECT_NEAR(restWidth, diameter, 0.06 * diameter) << "the grey ball at rest";
    ASSERT_FALSE(rest.Is({x, middle}, Colour::Vivid)) << "the ball is grey before the drop";
    // Rows near its middle only: the dropped ball lies higher, and the swollen ball's lower half crosses
    // the cradle.
    const double near = 0.08 * camera.Scale();
    const auto widthOf = [&](const Picture& shot) {
        return WidestAcross(shot, x, middle - near, middle + near);
    };
    int coloured = -1, widest = -1;
    double peak = 0;
    for (int i = 0; i < kFrames; ++i) {
        const Picture shot = Load("pop" + std::to_string(i));
        if (coloured < 0 && shot.Is({x, middle}, Colour::Vivid))
            coloured = i;
        if (const double width = widthOf(shot); width > peak)
            peak = width, widest = i;
    }
    ASSERT_GE(coloured, 1) << "the ball turns coloured within the frames taken, not before";
    EXPECT_GE(peak, 1.25 * restWidth) << "the ball swells";
    EXPECT_GE(widest, coloured) << "as it turns coloured";
    EXPECT_LE(widest, coloured + 9) << "within the pulse";
    EXPECT_LT(coloured + 12, kFrames) << "the frames taken cover the pulse";
    const Picture settled = Load("settled");
    EXPECT_TRUE(settled.Is({x, middle}, Colour::Vivid)) << "the ball stays coloured";
    EXPECT_NEAR(widthOf(settled), restWidth, 0.03 * restWidth) << "and its size again";
}

// The coin line of a won level counts up to the win's coins, and after an earned video on to the
// multiplied amount; the coin total counts with it.
TEST_F(WindowedFeelTest, TheCoinLineCountsUpToTheWinAndOnAfterAVideo) {
    // An ad key, so that the local ad network fills the rewarded video; a short video.
    WriteFile(data() / "deploy.toml", "[ads]\napp_key = \"1a2b3c4d5\"\n");
    WriteFile(data() / "stand_ins.toml", "[ads]\nrewarded_seconds = 1.0\n");
    // The line shows about 2 s after the win and counts for 0.6 s.
    constexpr int kWin = 16, kVideo = 10;
    Play("play-solution\nwait-until end 30\nwait 1.5\n" + Shots("win", kWin, 0.1) +
         "wait-until result 10\nclick UIGameResult/Win/adbtn\nwait-until ad 10\n"
         "wait-until result 30\n" +
         Shots("video", kVideo, 0.1));
    if (IsSkipped() || HasFailure())
        return;
    EXPECT_EQ(report["isWin"], true) << report.dump();
    // The report's coins: the win's coins times the video's rate, on a fresh player's zero.
    const int coins = report["coins"];
    EXPECT_EQ(coins % GameZone::PASS_LEVEL_AD_MORE_RATE, 0) << coins;
    EXPECT_GE(coins / GameZone::PASS_LEVEL_AD_MORE_RATE, GameZone::PASS_COIN_MIN) << coins;
    EXPECT_LE(coins / GameZone::PASS_LEVEL_AD_MORE_RATE, GameZone::PASS_COIN_MAX) << coins;

    const test_support::Layout game(Scene("Game"));
    const Area line = game.Of("Canvas/UIGameResult/Win/reward");
    const Area total = game.Of("Canvas/UIGameResult/coins/cointotal");
    std::vector<Picture> win, video;
    for (int i = 0; i < kWin; ++i)
        win.push_back(Load("win" + std::to_string(i)));
    for (int i = 0; i < kVideo; ++i)
        video.push_back(Load("video" + std::to_string(i)));
    if (HasFailure())
        return;
    const auto shows = [&](const Picture& p, const Area& a) { return p.Share(a, Colour::White) > 0.03; };
    const auto same = [](const Picture& a, const Picture& b, const Area& where) {
        return a.ChangedShare(b, where) < 0.002;
    };
    // How often the area changes from one shot to the next, from shot `from` on.
    const auto changes = [&](const std::vector<Picture>& shots, std::size_t from, const Area& where) {
        int n = 0;
        for (std::size_t i = from + 1; i < shots.size(); ++i)
            n += same(shots[i - 1], shots[i], where) ? 0 : 1;
        return n;
    };

    const auto first = std::find_if(win.begin(), win.end(), [&](const Picture& p) { return shows(p, line); });
    ASSERT_NE(first, win.end()) << "the coin line shows";
    const std::size_t start = static_cast<std::size_t>(first - win.begin());
    ASSERT_GE(start, 1u) << "the shots start before the line shows";
    const Picture& counted = win.back();
    ASSERT_LE(start + 8, win.size()) << "the shots cover the count";
    EXPECT_GE(changes(win, start, line), 3) << "the line counts through the numbers on its way";
    EXPECT_TRUE(same(win[win.size() - 3], counted, line)) << "and stops";
    EXPECT_LT(win[start].InkWidth(line, Colour::White), counted.InkWidth(line, Colour::White))
        << "from +0 to a number of two digits";
    EXPECT_TRUE(shows(counted, total)) << "the coin total shows";
    EXPECT_GE(changes(win, start, total), 3) << "the total counts with the line";

    // The first shot after the video may still show the ad, whose overlay is taken as a frame starts.
    EXPECT_GE(changes(video, 0, line), 3) << "the line counts on after the video";
    EXPECT_TRUE(same(video[video.size() - 3], video.back(), line)) << "and stops";
    EXPECT_FALSE(same(counted, video.back(), line)) << "at another number";
    EXPECT_LT(counted.InkWidth(line, Colour::White), video.back().InkWidth(line, Colour::White))
        << "with a digit more, as " << coins << " has";
    EXPECT_FALSE(same(counted, video.back(), total)) << "the total takes in the multiplied amount";
    EXPECT_LT(counted.InkWidth(total, Colour::White), video.back().InkWidth(total, Colour::White))
        << "a digit more again";
}

}  // namespace
