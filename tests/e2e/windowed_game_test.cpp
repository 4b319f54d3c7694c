/*
 * Runs the game from a script, then judges its screenshots by how much of a chosen area shows a
 * given colour. Each test builds the script text, passes it to Play, and gives Check a table of
 * areas and expected shares. Areas are in canvas units with y growing upward. They come from the
 * scene files through Layout or are fixed numbers for the ad overlay, so one table serves both
 * window sizes. Pictures go to a folder named after the window size, and the script and the game's
 * data go to the test's temporary folder. A test must stop before Check if Play skipped or failed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/program_runner.h"
#include "support/screenshot.h"

using nlohmann::json;
using test_support::Area;
using test_support::Colour;
using test_support::Content;
using test_support::kCanvasWidth;
using test_support::Layout;
using test_support::Scene;
using test_support::SceneCamera;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

// The part of level 1 where its balls rest on its pin, through the game scene's camera.
Area LevelOneBalls() {
    // Kept as a named local because pin below is a reference into it.
    const json level = test_support::LevelFile(1);
    const json& pin = level["pins"][0];
    const SceneCamera camera(Scene("Game"));
    const double pinY = pin["from"][1];
    // The area is inset 0.2 from both ends of the pin and spans 0.12 to 0.3 above it, which leaves
    // out the pin's own line and the gaps at its ends. A pin from x -1 to 1 at y 2 gives the
    // corners (-0.8, 2.12) and (0.8, 2.3) before projection. This relies on the pin being level,
    // since only the height of its "from" end is read, and on "from" lying to the left of "to".
    const auto low = camera.Project(pin["from"][0].get<double>() + 0.2, pinY + 0.12);
    const auto high = camera.Project(pin["to"][0].get<double>() - 0.2, pinY + 0.3);
    return {low.x, low.y, high.x, high.y};
}

// The local ad network's overlay, drawn by the engine rather than a scene: the close button in
// the top-right corner, the time left and the warning under it, the ad with its progress bar.
constexpr Area kAdClose{926, 1766, 1034, 1874};
// Its y range lies above that of the warning below, 1775 to 1865 against 1655 to 1745, because y
// counts up from the bottom of the canvas.
constexpr Area kAdTimeLeft{40, 1775, 560, 1865};
constexpr Area kAdForfeit{40, 1655, 860, 1745};
constexpr Area kAdCountdown{90, 860, 990, 1120};
constexpr Area kAdProgress{190, 720, 890, 760};

// One row of a test's table: in picture `shot`, the share of `area` showing `colour` must lie
// between atLeast and atMost. Rows are filled in by position, so the order of the fields matters.
struct Expectation {
    const char* shot;
    const char* what;
    Area area;
    Colour colour;
    double atLeast;       // share of the area in that colour
    // The default can't fail, as a share never exceeds 1, so rows that only ask for presence leave
    // it out. Rows for absence set atLeast to 0 and use a small limit such as 0.01, which
    // tolerates a few stray pixels.
    double atMost = 1.0;  // 0 for a part that must be gone
};

// Loads the picture afresh for each row, so rows may come in any order. A picture that can't be
// loaded ends the whole check, while a wrong share is only recorded and the remaining rows still
// run.
void Check(const std::filesystem::path& shots, const std::vector<Expectation>& expectations) {
    for (const Expectation& e : expectations) {
        const auto picture = test_support::LoadPicture(shots / e.shot);
        ASSERT_TRUE(picture) << e.shot;
        // The cast prevents integer division, which would turn 960 / 540 into 1 instead of about
        // 1.78. A picture of another shape would not match areas laid out for a 9:16 canvas.
        EXPECT_NEAR(static_cast<double>(picture->height) / picture->width, 16.0 / 9.0, 0.02) << e.shot;
        const double share = picture->Share(e.area, e.colour);
        EXPECT_GE(share, e.atLeast) << e.shot << ": " << e.what << " (" << test_support::Name(e.colour)
                                    << ")";
        EXPECT_LE(share, e.atMost) << e.shot << ": " << e.what << " (" << test_support::Name(e.colour) << ")";
    }
}

// Builds one complete script line. The newline is included so that callers can put the next
// command straight after it.
std::string Shot(const std::filesystem::path& shots, const char* name) {
    return "screenshot " + (shots / name).string() + "\n";
}

// The game in a window on the offscreen driver at a window size, its screenshots checked part by
// part against where the scenes put them.
class WindowedGameTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // A folder for each window size keeps the second run from overwriting the first one's
        // pictures. Both tests share that folder, so their picture names must differ.
        shots = std::filesystem::path(TUMBRIX_BINARY_DIR) / "screenshots" / GetParam();
        std::filesystem::create_directories(shots);
        std::filesystem::create_directories(dir.path() / "data");
        // An ad key, so that the local ad network fills the rewarded video.
        WriteFile(dir.path() / "data" / "deploy.toml", "[ads]\napp_key = \"1a2b3c4d5\"\n");
    }

    // Writes the script, runs the game with it and turns the outcome into a skip, a fatal failure
    // or a pass. The skip and the assertion return from this helper only, not from the test that
    // called it, so every caller has to look at IsSkipped() and HasFatalFailure() before going on.
    void Play(const std::string& script, const std::string& environment = "") {
        WriteFile(dir.path() / "script.txt", script);
        const auto run = test_support::RunWindowed(GetParam(), dir.path() / "data", dir.path() / "script.txt",
                                                   "", environment);
        // Both conditions are needed: exit code 1 without the "no window" text is a real failure
        // and falls through to the assertion below.
        if (run.exitCode == 1 && run.output.find("no window") != std::string::npos)
            GTEST_SKIP() << "no GL context on this machine: " << run.output;
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    // Each test gets its own fixture object and so its own folder, which keeps data saved by one
    // run out of the next.
    TempDir dir{"tumbrix-windowed"};
    std::filesystem::path shots;
};

// A single run visits loading, home, settings, level 1, win, ad, level 2 and loss in that order,
// and each click relies on the screen reached just before it. The loading picture has to come
// before the first wait-until, while that screen is still up.
TEST_P(WindowedGameTest, PlaysAWinAndALossThroughEveryScreen) {
    const auto s = [&](const char* name) { return Shot(shots, name); };
    // Level 2 is lost by opening its lower pin first: the grey balls drop into the cup.
    Play("wait 0.3\n" + s("loading.png") + "wait-until home\nwait 1\n" + s("home.png") +
         "click UIHome/TopLeft/settingsbtn\nwait 0.6\n" + s("settings.png") +
         "click UISetting/TopLeft/back\nwait-until home\n"
         "click UIHome/Bg\nwait-until gaming\nwait 0.5\n" +
         s("level1.png") + "play-solution\nwait-until result 30\n" + s("win.png") +
         "click UIGameResult/Win/adbtn\nwait-until ad 10\nwait 1\n" + s("rewarded-ad.png") +
         "wait-until result 30\nclick UIGameResult/Bg\nwait-until gaming 20\n"
         "tap-pin 1\nwait-until result 20\n" +
         s("lose.png"));
    // Without this, a run that was skipped or failed would go on to judge pictures it may never
    // have taken.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The loading screen belongs to the Launch scene and the other screens to Game. Layout paths
    // start at "Canvas/", while the script's click targets leave that part out.
    const Layout launch(Scene("Launch")), game(Scene("Game"));
    const auto l = [&](const char* path) { return launch.Of(path); };
    const auto g = [&](const char* path) { return game.Of(path); };
    // As y grows upward, this is the strip along the bottom of the canvas, 200 units high. It is
    // used where the backdrop should be dark.
    const Area sky{0, 0, kCanvasWidth, 200};
    // Small marks such as text and icons need only low shares, since most of their box is
    // background. The round close button is checked through its top-left 16 by 16 corner, x 926 to
    // 942 and y 1858 to 1874, which may be at most 5% white; a square button would fill it.
    Check(
        shots,
        {
            {"loading.png", "loading bar frame", l("Canvas/loadingframe"), Colour::White, 0.15},
            {"loading.png", "loading text", l("Canvas/loadingtext"), Colour::White, 0.01},
            {"loading.png", "logo", l("Canvas/logo"), Colour::Vivid, 0.08},
            {"loading.png", "dark backdrop", sky, Colour::Dark, 0.95},
            {"home.png", "settings button", g("Canvas/UIHome/TopLeft/settingsbtn"), Colour::Blue, 0.3},
            {"home.png", "settings icon", g("Canvas/UIHome/TopLeft/settingsbtn/icon"), Colour::White, 0.2},
            {"home.png", "store button", g("Canvas/UIHome/TopRight/appstarsbtn"), Colour::Blue, 0.3},
            {"home.png", "store icon", g("Canvas/UIHome/TopRight/appstarsbtn/icon"), Colour::Gold, 0.2},
            {"home.png", "logo", g("Canvas/UIHome/logo"), Colour::Vivid, 0.08},
            {"home.png", "start prompt", g("Canvas/UIHome/starttext"), Colour::Navy, 0.02},
            {"home.png", "level behind", LevelOneBalls(), Colour::Vivid, 0.5},
            {"settings.png", "back button", g("Canvas/UISetting/TopLeft/back"), Colour::Blue, 0.3},
            {"settings.png", "back icon", g("Canvas/UISetting/TopLeft/back/icon"), Colour::White, 0.1},
            {"settings.png", "sound switch", g("Canvas/UISetting/Top/soundbtn"), Colour::Blue, 0.4},
            {"settings.png", "sound on", g("Canvas/UISetting/Top/soundbtn/onicon"), Colour::White, 0.08},
            {"settings.png", "vibration switch", g("Canvas/UISetting/Top/vibrationbtn"), Colour::Blue, 0.4},
            {"settings.png", "vibration on", g("Canvas/UISetting/Top/vibrationbtn/onicon"), Colour::White,
             0.06},
            {"settings.png", "store button", g("Canvas/UISetting/Top/appstarbtn"), Colour::Gold, 0.4},
            {"settings.png", "store icon", g("Canvas/UISetting/Top/appstarbtn/icon"), Colour::White, 0.12},
            {"settings.png", "store label", g("Canvas/UISetting/Top/appstarbtn/title"), Colour::White, 0.03},
            {"level1.png", "balls on the pin", LevelOneBalls(), Colour::Vivid, 0.5},
            {"level1.png", "home button", g("Canvas/UIGaming/TopLeft/backbtn"), Colour::Blue, 0.3},
            {"level1.png", "home icon", g("Canvas/UIGaming/TopLeft/backbtn/icon"), Colour::White, 0.15},
            {"level1.png", "restart button", g("Canvas/UIGaming/TopRight/resetbtn"), Colour::Blue, 0.3},
            {"level1.png", "restart icon", g("Canvas/UIGaming/TopRight/resetbtn/icon"), Colour::White, 0.15},
            {"level1.png", "level label", g("Canvas/UIGaming/TopCenter/levelshow"), Colour::White, 0.04},
            {"win.png", "happy emoji", g("Canvas/UIGameResult/expression/emojis"), Colour::Gold, 0.2},
            {"win.png", "encouragement", g("Canvas/UIGameResult/encourageword"), Colour::White, 0.1},
            {"win.png", "result line", g("Canvas/UIGameResult/resultstate"), Colour::White, 0.06},
            {"win.png", "coin", g("Canvas/UIGameResult/Win/coin"), Colour::Gold, 0.25},
            {"win.png", "coins earned", g("Canvas/UIGameResult/Win/reward"), Colour::White, 0.045},
            {"win.png", "video button", g("Canvas/UIGameResult/Win/adbtn"), Colour::Green, 0.4},
            {"win.png", "video icon", g("Canvas/UIGameResult/Win/adbtn/video"), Colour::White, 0.17},
            {"win.png", "bonus", g("Canvas/UIGameResult/Win/adbtn/adreward"), Colour::White, 0.03},
            {"win.png", "bonus coin", g("Canvas/UIGameResult/Win/adbtn/coin"), Colour::Gold, 0.25},
            {"win.png", "tip", g("Canvas/UIGameResult/pagetip"), Colour::White, 0.02},
            {"rewarded-ad.png", "ad backdrop", sky, Colour::Dark, 0.95},
            {"rewarded-ad.png", "close button", kAdClose, Colour::White, 0.45},
            {"rewarded-ad.png",
             "round close button",
             {kAdClose.x0, kAdClose.y1 - 16, kAdClose.x0 + 16, kAdClose.y1},
             Colour::White,
             0,
             0.05},
            {"rewarded-ad.png", "countdown", kAdCountdown, Colour::White, 0.012},
            {"rewarded-ad.png", "time left", kAdTimeLeft, Colour::White, 0.02},
            {"rewarded-ad.png", "forfeit warning", kAdForfeit, Colour::Gold, 0.035},
            {"rewarded-ad.png", "progress", kAdProgress, Colour::Green, 0.08},
            {"lose.png", "sad emoji", g("Canvas/UIGameResult/expression/emojis"), Colour::Gold, 0.25},
            {"lose.png", "encouragement", g("Canvas/UIGameResult/encourageword"), Colour::White, 0.08},
            {"lose.png", "result line", g("Canvas/UIGameResult/resultstate"), Colour::White, 0.045},
            {"lose.png", "tip", g("Canvas/UIGameResult/pagetip"), Colour::White, 0.02},
            {"lose.png", "no video button", g("Canvas/UIGameResult/Win/adbtn"), Colour::Green, 0, 0.01},
            {"lose.png", "no coin", g("Canvas/UIGameResult/Win/coin"), Colour::Gold, 0, 0.01},
        });
}

// No flow of the game opens the two dialogs, so a copy of the content starts with both shown.
TEST_P(WindowedGameTest, ShowsTheNetworkErrorAndTheRatingPromptUntilClosed) {
    // The edit below is made in a copy, so the content that other tests use stays as it is.
    const auto content = dir.path() / "content";
    std::filesystem::copy(Content(), content, std::filesystem::copy_options::recursive);
    json scene = Scene("Game");
    // The loops go by reference, as the flags have to change inside `scene` itself. A name that
    // doesn't match is passed over silently, and the missing dialog then shows up only in the run
    // or its pictures.
    for (json& o : scene["objects"])
        if (o["name"] == "Canvas")
            for (json& screen : o["children"])
                if (screen["name"] == "UIAppStars" || screen["name"] == "UINetError")
                    screen["active"] = true;
    WriteFile(content / "Scenes" / "Game.json", scene.dump());
    const auto s = [&](const char* name) { return Shot(shots, name); };
    // Both dialogs are active from the start, so the order of clicks matters: the network error is
    // closed first, and only then is the rating prompt photographed. The environment setting
    // points the game at the edited copy.
    Play("wait-until home\nwait 0.5\n" + s("net-error.png") + "click UINetError/ok\nwait 0.5\n" +
             s("rating.png") + "click UIAppStars/later\nwait 0.5\n" + s("dialogs-closed.png"),
         "TUMBRIX_CONTENT_DIR=" + content.string());
    if (IsSkipped() || HasFatalFailure())
        return;
    // Read from the unedited scene, which is fine because the copy differs only in its active
    // flags, not in any position.
    const Layout game(Scene("Game"));
    const auto g = [&](const char* path) { return game.Of(path); };
    // The last two rows belong together: a blank picture would also have no navy panel, so the
    // gold store icon proves that the home screen is really there.
    Check(shots,
          {
              {"net-error.png", "panel", g("Canvas/UINetError/panel"), Colour::Navy, 0.3},
              {"net-error.png", "title", g("Canvas/UINetError/title"), Colour::White, 0.07},
              {"net-error.png", "message", g("Canvas/UINetError/body"), Colour::White, 0.02},
              {"net-error.png", "ok button", g("Canvas/UINetError/ok"), Colour::Blue, 0.4},
              {"net-error.png", "ok label", g("Canvas/UINetError/ok/label"), Colour::White, 0.005},
              {"rating.png", "panel", g("Canvas/UIAppStars/panel"), Colour::Navy, 0.3},
              {"rating.png", "title", g("Canvas/UIAppStars/title"), Colour::White, 0.1},
              {"rating.png", "rate button", g("Canvas/UIAppStars/rate"), Colour::Green, 0.4},
              {"rating.png", "later button", g("Canvas/UIAppStars/later"), Colour::Blue, 0.4},
              {"rating.png", "no-thanks button", g("Canvas/UIAppStars/nothanks"), Colour::Slate, 0.3},
              {"rating.png", "no-thanks label", g("Canvas/UIAppStars/nothanks/label"), Colour::White, 0.016},
              {"dialogs-closed.png", "no panel", g("Canvas/UIAppStars/panel"), Colour::Navy, 0, 0.02},
              {"dialogs-closed.png", "home again", g("Canvas/UIHome/TopRight/appstarsbtn/icon"), Colour::Gold,
               0.2},
          });
}

// The generated names, such as Window540x960, contain only letters and digits, as GoogleTest
// requires of parameter names.
INSTANTIATE_TEST_SUITE_P(WindowSizes, WindowedGameTest, ::testing::Values("540x960", "1080x1920"),
                         [](const auto& info) { return "Window" + std::string(info.param); });

}  // namespace
