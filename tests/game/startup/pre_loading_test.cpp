/*
 * Tests two jobs of the start-up scene: remembering the first launch so that return events go out
 * on later calendar days, and moving the loading bar while the game scene loads. The first group
 * launches at chosen clock times and reads the stored preferences and the sent events. The second
 * registers a scene whose loading the test can hold back, which separates the two conditions for
 * entering the game: a full bar and a finished load. The last test covers the notification
 * pictures, which are written into the data folder on the first frame.
 */
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "game/profile/keys_helper.h"
#include "game/runtime/plexo_utils.h"
#include "startup_fixture.h"

namespace {

using startup_test::StartupTest;
using PreLoadingTest = StartupTest;

// An install time with the codes expected for the second, third and seventh day. A code is year,
// month and day joined without leading zeros, and the install day counts as day one. For 27
// February 2024 the seventh day is six days later, 4 March, because of the leap day, which gives
// 202434.
struct FirstLaunch {
    const char* at;
    const char* two;
    const char* three;
    const char* seven;
};

TEST_F(PreLoadingTest, FirstLaunchStoresTheReturnDayCodesAcrossMonthAndYearEnds) {
    const FirstLaunch cases[] = {
        {"2024-03-10T09:00:00", "2024311", "2024312", "2024316"},
        {"2024-01-31T23:30:00", "202421", "202422", "202426"},
        {"2024-02-27T08:00:00", "2024228", "2024229", "202434"},
        {"2023-12-28T00:05:00", "20231229", "20231230", "202413"},
    };
    for (const FirstLaunch& c : cases) {
        // Empty preferences make every case a first launch again.
        engine::PlayerPrefs::DeleteAll();
        events.clear();
        Launch(c.at);
        EXPECT_EQ(engine::PlayerPrefs::GetString(KeysHelper::PLAYER_CREATE_DAY_TWO), c.two) << c.at;
        EXPECT_EQ(engine::PlayerPrefs::GetString(KeysHelper::PLAYER_CREATE_DAY_THREE), c.three) << c.at;
        EXPECT_EQ(engine::PlayerPrefs::GetString(KeysHelper::PLAYER_CREATE_DAY_SEVEN), c.seven) << c.at;
        EXPECT_EQ(engine::PlayerPrefs::GetString(KeysHelper::PLAYER_CREATE_TIME),
                  std::to_string(PlexoUtils::NowTimeStamp_MillSeconds()));
        EXPECT_TRUE(engine::PlayerPrefs::HasKey(KeysHelper::PLAYER_AD_REVENUE));
        // The fallback of -1 tells a stored zero from a value that was never written.
        EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(KeysHelper::PLAYER_AD_REVENUE, -1.0f), 0.0f);
        EXPECT_TRUE(events.empty()) << "no return event on the first launch itself";
    }
}

TEST_F(PreLoadingTest, LaterLaunchesKeepTheFirstLaunchTime) {
    Launch("2024-03-10T09:00:00");
    const std::string created = engine::PlayerPrefs::GetString(KeysHelper::PLAYER_CREATE_TIME);
    Launch("2024-03-14T10:00:00");
    EXPECT_EQ(engine::PlayerPrefs::GetString(KeysHelper::PLAYER_CREATE_TIME), created);
    EXPECT_EQ(engine::PlayerPrefs::GetString(KeysHelper::PLAYER_CREATE_DAY_TWO), "2024311");
    // The stored text is also loaded into the event data as a number, so later launches report the
    // original creation time.
    EXPECT_EQ(NimboEventCall::Instance().nimboEvent.user_create_ts, std::stoll(created));
}

// An install time, the launches after it, and the events they should send between them.
struct ReturnCase {
    const char* name;
    const char* install;
    std::vector<const char*> launches;
    std::vector<std::string> sent;
};

TEST_F(PreLoadingTest, ReturnEventsGoOutOnceOnTheirCalendarDay) {
    // Sent means once per code. Without separators two dates can share one: 11 January and 1
    // November 2024 both read 2024111, and the test fixes that such a launch counts as day two. 11
    // April gives 2024411, which does not match the stored 2024311.
    const ReturnCase cases[] = {
        {"day two, twice",
         "2024-03-10T09:00:00",
         {"2024-03-11T08:00:00", "2024-03-11T20:00:00"},
         {"app_open_2"}},
        {"day three only", "2024-03-10T09:00:00", {"2024-03-12T08:00:00"}, {"app_open_3"}},
        {"each day once",
         "2024-03-10T09:00:00",
         {"2024-03-11T08:00:00", "2024-03-12T08:00:00", "2024-03-13T08:00:00", "2024-03-16T08:00:00",
          "2024-03-16T09:00:00"},
         {"app_open_2", "app_open_3", "app_open_7"}},
        {"month end", "2024-01-31T09:00:00", {"2024-02-01T08:00:00"}, {"app_open_2"}},
        {"no separators: 10 January's day two reads as 1 November",
         "2024-01-10T09:00:00",
         {"2024-11-01T08:00:00"},
         {"app_open_2"}},
        {"other days send nothing",
         "2024-03-10T09:00:00",
         {"2024-03-14T08:00:00", "2024-04-11T08:00:00"},
         {}},
    };
    for (const ReturnCase& c : cases) {
        engine::PlayerPrefs::DeleteAll();
        Launch(c.install);
        // Drops anything from the install launch. The preferences stay, as the following launches
        // depend on them.
        events.clear();
        for (const char* at : c.launches)
            Launch(at);
        EXPECT_EQ(events, c.sent) << c.name;
    }
}

/// A scene load that stays below 0.9 until the test lets it finish.
class HeldSceneBuilder : public engine::SceneBuilder {
  public:
    explicit HeldSceneBuilder(bool* release) : release_(release) {}
    // Returns true while there is more to do, so the load stays open until the flag is set. The
    // root object is created on the first step only, however often the step runs.
    bool BuildStep(engine::Scene& scene) override {
        if (!built_) {
            engine::engine().CreateGameObject("GameRoot", scene);
            built_ = true;
        }
        return !*release_;
    }
    float Progress() const override { return *release_ ? 1.0f : 0.5f; }

  private:
    // Points to a flag owned by the fixture, which must outlive the load.
    bool* release_;
    bool built_ = false;
};

class LoadingBarTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        // The builder gets the address of sceneReady, so a test can finish the load by setting
        // that member.
        engine::engine().RegisterScene("Game",
                                       [this] { return std::make_unique<HeldSceneBuilder>(&sceneReady); });
        bar = engine::engine().CreateGameObject("Bar")->AddComponent<engine::Image>();
        loading = engine::engine().CreateGameObject("Loading")->AddComponent<PreLoading>();
        // The component finds its bar by the name of the object, so this must match the one
        // created above.
        loading->processPath = "Bar";
    }

    bool InGame() const { return engine::engine().activeScene()->name() == "Game"; }

    bool sceneReady = false;
    engine::Image* bar = nullptr;
    PreLoading* loading = nullptr;
};

TEST_F(LoadingBarTest, BarHoldsAtTheFirstStepPastItsTargetAndFillsOnTheFiftyFirst) {
    StartClockAt("2024-03-10T09:00:00");
    loading->StartProcess();
    loading->SetTargetProcess(0.8f);
    Frames(100);
    // The bar moves 0.02 a step and stops once it is above its target. Step 40 comes to about 0.8,
    // which is not above it, so step 41 follows and the bar rests at 0.82.
    EXPECT_NEAR(loading->nowProcess, 0.82f, 1e-5f) << "the 41st step is the first above 0.8";
    EXPECT_NEAR(bar->fillAmount(), 0.82f, 1e-5f);
    loading->SetTargetProcess(1.0f);
    // Counts on from the 41 steps already made. In exact arithmetic step 50 would reach 1, but
    // repeated float addition leaves it just short, so step 51 fills the bar. The limit of 200
    // ends the loop if the bar never fills.
    int steps = 41;
    while (loading->nowProcess < 1.0f && steps < 200) {
        Frames(1);
        ++steps;
    }
    EXPECT_EQ(steps, 51);
    EXPECT_FALSE(InGame()) << "a full bar waits for the load";
    Frames(30);
    EXPECT_FALSE(InGame());
    // The bar has been full for 30 frames, so the load was the one thing missing, and a few frames
    // now suffice to switch scenes.
    sceneReady = true;
    Frames(3);
    EXPECT_TRUE(InGame());
}

TEST_F(LoadingBarTest, AFinishedLoadWaitsForTheFullBar) {
    StartClockAt("2024-03-10T09:00:00");
    sceneReady = true;
    loading->StartProcess();
    loading->SetTargetProcess(0.8f);
    Frames(60);
    EXPECT_FALSE(InGame()) << "the load is done but the bar is held at 0.82";
    ASSERT_NE(loading->asyncResult, nullptr);
    // A finished load shows 0.9 and not 1 while it waits to be allowed into the scene.
    EXPECT_FLOAT_EQ(loading->asyncResult->progress, 0.9f);
    loading->SetTargetProcess(1.0f);
    // From 0.82 the bar needs ten more steps, so twelve frames fill it and leave room for the
    // switch.
    Frames(12);
    EXPECT_TRUE(InGame());
}

TEST_F(LoadingBarTest, NothingMovesBeforeTheProcessStarts) {
    StartClockAt("2024-03-10T09:00:00");
    // Setting a target is not enough: without StartProcess the bar stays at zero and no scene is
    // entered.
    loading->SetTargetProcess(1.0f);
    Frames(80);
    EXPECT_FLOAT_EQ(loading->nowProcess, 0.0f);
    EXPECT_FALSE(InGame());
}

// A file that cannot be opened gives an empty vector, which the size check in the test then
// catches.
std::vector<char> FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(LoadingBarTest, NotificationPicturesAreWrittenWholeOnceIntoTheDataFolder) {
    StartClockAt("2024-03-10T09:00:00");
    auto* logo = engine::engine().CreateGameObject("Logo")->AddComponent<engine::Image>();
    logo->SetSprite("Sprite/Notification/pushlogo");
    auto* icon = engine::engine().CreateGameObject("Icon")->AddComponent<engine::Image>();
    icon->SetSprite("Sprite/Notification/pushicon");
    // The paths have to be set before the first frame, since that is when the pictures are
    // written.
    loading->logoPath = "Logo";
    loading->iconPath = "Icon";
    Frames(1);
    EXPECT_EQ(GameZone::DEFULT_PUSH_LOGO_PATH, (dataDir / "pushlogo.png").string());
    EXPECT_EQ(GameZone::DEFULT_PUSH_ICON_PATH, (dataDir / "pushicon.png").string());
    for (const char* name : {"pushlogo.png", "pushicon.png"}) {
        const std::vector<char> png = FileBytes(dataDir / name);
        // Makes sure there are enough bytes for the signature check below, where bytes 1 to 3 of a
        // PNG file spell its name.
        ASSERT_GT(png.size(), 8u) << name;
        EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG") << name;
    }
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.0f) << "the first frame empties the bar";

    const auto logoFile = dataDir / "pushlogo.png";
    const std::vector<char> whole = FileBytes(logoFile);
    // Moves the file time back an hour, so a rewrite would show even where file times are coarse.
    const auto written = std::filesystem::last_write_time(logoFile) - std::chrono::hours(1);
    std::filesystem::last_write_time(logoFile, written);
    EXPECT_FALSE(loading->WritePNG(GameZone::DEFULT_PUSH_LOGO_PATH, logo))
        << "a whole picture is not rewritten";
    EXPECT_EQ(std::filesystem::last_write_time(logoFile), written);
    EXPECT_FALSE(loading->WritePNG((dataDir / "none.png").string(), nullptr)) << "no picture, no file";
    EXPECT_FALSE(std::filesystem::exists(dataDir / "none.png"));

    // What a crash or a full disk leaves behind is replaced whole.
    std::vector<char> flipped = whole;
    // Changing one bit in the middle leaves the length as it was, so a check of the size alone
    // would miss it.
    flipped[flipped.size() / 2] ^= 0x20;
    const struct {
        const char* name;
        std::vector<char> bytes;
    } damaged[] = {
        {"empty", {}},
        {"cut short", std::vector<char>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))},
        {"one byte changed", flipped},
        {"not a picture", {'k', 'e', 'p', 't'}},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        // The stream is a temporary and closes at the end of this statement, so the damaged bytes
        // are on disk before WritePNG looks at them.
        std::ofstream(logoFile, std::ios::binary | std::ios::trunc)
            .write(d.bytes.data(), static_cast<std::streamsize>(d.bytes.size()));
        EXPECT_TRUE(loading->WritePNG(GameZone::DEFULT_PUSH_LOGO_PATH, logo));
        EXPECT_EQ(FileBytes(logoFile), whole);
    }
    // No temporary file may be left in the folder after the repeated writes.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

}  // namespace
