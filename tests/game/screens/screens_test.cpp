/*
 * Drives the game's screens through their buttons and checks which screen shows, what is stored,
 * which sounds play and which links open. The fixture builds bare object trees with the names and
 * paths the screens look up, then hands each tree to its screen singleton. A test taps a button by
 * path, and the screens switch each other on and off while the recording fakes note the side
 * effects. The sound switches must be loaded before the settings screen is initialised, because it
 * takes its state from them.
 */
#include <algorithm>

#include "engine/ui/button.h"
#include "engine/ui/localization.h"
#include "engine/ui/pointer.h"
#include "engine/ui/text.h"
#include "game/profile/keys_helper.h"
#include "game/runtime/plexo_assets.h"
#include "game/screens/my_button.h"
#include "screens_fixture.h"
#include "support/error_text.h"

namespace {

using screens_test::ScreensTest;

// A failed ASSERT leaves only this helper. The caller goes on, with the previous table still in
// place.
void UseTable(const std::string& json) {
    std::string error;
    auto tableRead = engine::LocalizationTable::Parse(json, "test.json");
    ASSERT_TRUE(tableRead) << test_support::ErrorText(tableRead);
    auto table = std::move(tableRead).value();
    engine::Localization::SetTable(table);
}

class ScreenFlowTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // Register loads the stored sound and vibration flags, so it comes before UISetting's
        // Init. With nothing stored, both start on.
        SoundManager::GetInstance().Register(&stage->transform());
        // The one term the tests need: the level label is made from this word and the level
        // number.
        UseTable(R"({"languages": ["en"], "terms": {"levelshow": {"en": "Level"}}})");
        home = BuildHome();
        setting = BuildSetting();
        gaming = BuildGaming();
        stars = BuildDialog("UIAppStars", {"rate", "later", "nothanks"});
        netError = BuildDialog("UINetError", {"ok"});
        UIHome::Instance().Init(home);
        UISetting::Instance().Init(setting);
        UIGaming::Instance().Init(gaming);
        UIAppStars::Instance().Init(stars);
        UINetError::Instance().Init(netError);
    }

    // Home is the one screen built active. The object names and the nesting are what the paths
    // used in Tap, such as TopLeft/settingsbtn, rely on; renaming one here breaks the lookup.
    engine::GameObject* BuildHome() {
        engine::GameObject* root = Child(nullptr, "UIHome");
        ChildWith<engine::Button>(root, "Bg");
        ChildWith<MyButton>(Child(root, "TopLeft"), "settingsbtn");
        ChildWith<MyButton>(Child(root, "TopRight"), "appstarsbtn");
        Child(root, "starttext");
        return root;
    }

    // Both icons start active, so seeing just one of them after Init shows that the screen has
    // applied the switch's state.
    engine::GameObject* BuildSwitch(engine::GameObject* parent, const std::string& name) {
        engine::GameObject* button = Child(parent, name);
        button->AddComponent<MyButton>();
        Child(button, "officon");
        Child(button, "onicon");
        return button;
    }

    engine::GameObject* BuildSetting() {
        // Built inactive, like the HUD and the dialogs, so these screens appear only when code
        // shows them.
        engine::GameObject* root = Child(nullptr, "UISetting", false);
        ChildWith<MyButton>(Child(root, "TopLeft"), "back");
        engine::GameObject* top = Child(root, "Top");
        BuildSwitch(top, "soundbtn");
        BuildSwitch(top, "vibrationbtn");
        ChildWith<MyButton>(top, "appstarbtn");
        return root;
    }

    engine::GameObject* BuildGaming() {
        engine::GameObject* root = Child(nullptr, "UIGaming", false);
        ChildWith<MyButton>(root, "resetbtn");
        ChildWith<engine::Text>(root, "levelshow");
        ChildWith<MyButton>(root, "backbtn");
        return root;
    }

    // The buttons go under a child named panel, so a test reaches them with a path such as
    // panel/ok.
    engine::GameObject* BuildDialog(const std::string& name, std::initializer_list<const char*> buttons) {
        engine::GameObject* root = Child(nullptr, name, false);
        engine::GameObject* panel = Child(root, "panel");
        for (const char* button : buttons)
            ChildWith<MyButton>(panel, button);
        return root;
    }

    // Gives null both for a path that isn't there and for an object without a button. Looking up
    // the engine's button type finds the game's own buttons as well as plain ones.
    static engine::Button* ButtonAt(engine::GameObject* root, std::string_view path) {
        engine::Transform* t = root->transform().Find(path);
        return t ? t->gameObject().GetComponent<engine::Button>() : nullptr;
    }

    /// A press and a release over the same button, as the event system routes them.
    static void Tap(engine::GameObject* root, std::string_view path) {
        engine::Button* button = ButtonAt(root, path);
        // Stops the helper before a null button is used. Only Tap returns, so the calling test
        // carries on after the failure.
        ASSERT_TRUE(button) << path;
        engine::PointerEventData data;
        // The order matters: the game's buttons play their click on the press, while the handler
        // runs on the last call. A handler that changes the sound flag therefore acts after the
        // click sound was decided.
        button->OnPointerDown(data);
        button->OnPointerUp(data);
        button->OnPointerClick(data);
    }

    static bool Shown(engine::GameObject* go) { return go->activeSelf(); }

    engine::GameObject* home = nullptr;
    engine::GameObject* setting = nullptr;
    engine::GameObject* gaming = nullptr;
    engine::GameObject* stars = nullptr;
    engine::GameObject* netError = nullptr;
};

TEST_F(ScreenFlowTest, HomeTapStartsPlayWithTheLevelLabel) {
    UserInfo::GetInstance().Level(7);
    // Set by hand so that the check below proves the tap cleared it, rather than finding it clear
    // from the start.
    GameManager::RayPinsPause = true;
    Tap(home, "Bg");
    EXPECT_FALSE(GameManager::RayPinsPause);
    EXPECT_FALSE(Shown(home));
    EXPECT_TRUE(Shown(gaming));
    EXPECT_EQ(gaming->transform().Find("levelshow")->gameObject().GetComponent<engine::Text>()->text(),
              "Level 7");
    EXPECT_EQ(audio->volumes.size(), 1u) << "the full-screen tap clicks from its handler";
}

TEST_F(ScreenFlowTest, StartPromptBobsAndPulsesForEver) {
    engine::Transform& prompt = home->transform().Find("starttext")->gameObject().transform();
    float lowest = 0.0f;
    float largest = 1.0f;
    // 300 frames at 60 per second are five seconds, long enough to catch a loop that stops early.
    for (int frame = 0; frame < 60 * 5; ++frame) {
        Frames(1);
        // The extremes start from the resting values, 0 and 1, so they move only if the prompt
        // does. Sampling once a frame can miss the exact turning point, hence the tolerances
        // below.
        lowest = std::min(lowest, prompt.localPosition().y);
        largest = std::max(largest, prompt.localScale().x);
    }
    EXPECT_NEAR(lowest, -60.0f, 0.5f);
    EXPECT_NEAR(largest, 1.1f, 0.005f);
    EXPECT_GT(engine::tween::ActiveTweens(), 1) << "still looping after five seconds";
}

TEST_F(ScreenFlowTest, InitLeavesEveryScreenAsItsSceneObjectSetIt) {
    EXPECT_TRUE(Shown(home));
    // All four were built inactive and must stay so, which shows that Init itself opens no screen.
    for (engine::GameObject* hidden : {setting, gaming, stars, netError})
        EXPECT_FALSE(Shown(hidden)) << hidden->name();
    EXPECT_TRUE(UIGaming::Instance().canResetLevel);
}

TEST_F(ScreenFlowTest, HudBackPausesPinTapsAndHomeTapContinues) {
    // Play has to be started first: this tap clears the pause flag and shows the HUD, so the back
    // tap has something to undo.
    Tap(home, "Bg");
    Tap(gaming, "backbtn");
    EXPECT_TRUE(GameManager::RayPinsPause);
    EXPECT_TRUE(Shown(home));
    EXPECT_FALSE(Shown(gaming));
    Tap(home, "Bg");
    EXPECT_FALSE(GameManager::RayPinsPause);
    EXPECT_TRUE(Shown(gaming));
}

TEST_F(ScreenFlowTest, SettingsOpenAndCloseOverHome) {
    Tap(home, "TopLeft/settingsbtn");
    EXPECT_TRUE(Shown(setting));
    EXPECT_FALSE(Shown(home));
    Tap(setting, "TopLeft/back");
    EXPECT_FALSE(Shown(setting));
    EXPECT_TRUE(Shown(home));
}

// Runs three ways of starting a level from the same awkward position, with the settings open and
// home hidden behind them. Each must leave the HUD as the only one of the three screens showing.
TEST_F(ScreenFlowTest, StartingALevelClosesTheScreensOpenedFromHome) {
    // The player went home and into the settings in the moment before a result screen opened.
    const struct {
        const char* how;
        // A plain function pointer is enough because the lambdas capture nothing; they reach the
        // screens through their singletons.
        void (*start)();
    } starts[] = {
        {"continue after a win", [] { UIGameResult::Instance().GoGame(true); }},
        {"continue after a loss", [] { UIGameResult::Instance().GoGame(false); }},
        {"home tap", [] { UIHome::Instance().ClickStart(); }},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.how);
        // Puts the screens back for each round, since the round before ended with the HUD showing
        // and home hidden.
        UIGaming::Instance().Visible(false);
        UIHome::Instance().Show();
        Tap(home, "TopLeft/settingsbtn");
        // Guards the setup: if the settings never opened, finding them closed afterwards would
        // prove nothing.
        ASSERT_TRUE(Shown(setting));
        s.start();
        EXPECT_FALSE(Shown(setting));
        EXPECT_FALSE(Shown(home));
        EXPECT_TRUE(Shown(gaming));
    }
}

TEST_F(ScreenFlowTest, StoreButtonsOpenTheStorePageAndDialogsClose) {
    GameZone::APP_STORE_URL = "https://store.example/store/apps/details?id=com.example.tumbrix";
    Tap(home, "TopRight/appstarsbtn");
    UISetting::Instance().Show();
    Tap(setting, "Top/appstarbtn");
    UIAppStars::Instance().Show();
    Tap(stars, "panel/rate");
    EXPECT_FALSE(Shown(stars));
    // One link each from the home button, the settings button and the rate button makes three
    // equal entries.
    EXPECT_EQ(opened, std::vector<std::string>(3, GameZone::APP_STORE_URL));
    for (const char* close : {"later", "nothanks"}) {
        // Shown again in each round, because the previous button closed the dialog.
        UIAppStars::Instance().Show();
        EXPECT_TRUE(Shown(stars));
        Tap(stars, std::string("panel/") + close);
        EXPECT_FALSE(Shown(stars)) << close;
    }
    UINetError::Instance().Show();
    Tap(netError, "panel/ok");
    EXPECT_FALSE(Shown(netError));
    EXPECT_EQ(opened.size(), 3u) << "only rate opens the store";
}

TEST_F(ScreenFlowTest, SwitchesOpenOnWithNothingStored) {
    for (const char* name : {"Top/soundbtn", "Top/vibrationbtn"}) {
        engine::Transform* sw = setting->transform().Find(name);
        EXPECT_TRUE(sw->Find("onicon")->gameObject().activeSelf()) << name;
        EXPECT_FALSE(sw->Find("officon")->gameObject().activeSelf()) << name;
    }
}

// `key` refers to the string in KeysHelper instead of copying it. `flag` is a function so that the
// running value is read at each check, not once when the table is built.
struct SwitchCase {
    const char* path;
    const std::string& key;
    bool (*flag)();
};

TEST_F(ScreenFlowTest, SwitchesWriteTheirKeyAtOnceAndChangeTheRunningGame) {
    const SwitchCase cases[] = {
        {"Top/soundbtn", KeysHelper::KEY_SoundEnable, [] { return SoundManager::SoundEnable; }},
        {"Top/vibrationbtn", KeysHelper::KEY_VibrateEnable, [] { return SoundManager::VibrateEnable; }},
    };
    UISetting::Instance().Show();
    for (const SwitchCase& c : cases) {
        engine::Transform* sw = setting->transform().Find(c.path);
        Tap(setting, c.path);
        // The default of -1 separates a stored 0 from a key that was never written, which 0 as the
        // default would hide.
        EXPECT_EQ(engine::PlayerPrefs::GetInt(c.key, -1), 0) << c.path;
        EXPECT_FALSE(c.flag()) << c.path;
        EXPECT_TRUE(sw->Find("officon")->gameObject().activeSelf());
        EXPECT_FALSE(sw->Find("onicon")->gameObject().activeSelf());
        // A second tap must undo the first, so it also shows that the switch toggles and doesn't
        // merely turn off.
        Tap(setting, c.path);
        EXPECT_EQ(engine::PlayerPrefs::GetInt(c.key, -1), 1) << c.path;
        EXPECT_TRUE(c.flag()) << c.path;
        EXPECT_FALSE(sw->Find("officon")->gameObject().activeSelf());
    }
}

// Follows the sound count through five taps. The first press clicks while sound is still on,
// giving 1, and then its handler turns sound off. The back and settings presses add nothing. The
// next press comes while sound is still off, so it is silent too, and its handler turns sound on.
// The last press clicks, giving 2.
TEST_F(ScreenFlowTest, TurningSoundOffStillClicksAndTurningItOnIsSilent) {
    UISetting::Instance().Show();
    Tap(setting, "Top/soundbtn");
    EXPECT_EQ(audio->volumes.size(), 1u) << "the click plays on touch-down, before the switch changes";
    Tap(setting, "TopLeft/back");
    EXPECT_EQ(audio->volumes.size(), 1u) << "every later click is silent";
    Tap(home, "TopLeft/settingsbtn");
    Tap(setting, "Top/soundbtn");
    EXPECT_EQ(audio->volumes.size(), 1u) << "the press that turns sound on is silent";
    Tap(setting, "TopLeft/back");
    EXPECT_EQ(audio->volumes.size(), 2u);
}

TEST_F(ScreenFlowTest, SwitchesStartFromTheLoadedFlags) {
    // Three steps in a fixed order: the key is stored, Register loads it into the flag, and Init
    // sets the switch from the flag. Storing the key after Register would leave the switch on.
    engine::PlayerPrefs::SetInt(KeysHelper::KEY_SoundEnable, 0);
    SoundManager::GetInstance().Register(&stage->transform());
    // The singleton was already bound to the fixture's tree in SetUp, so it is reset before it
    // takes a fresh one.
    UISetting::ResetForTests();
    engine::GameObject* other = BuildSetting();
    UISetting::Instance().Init(other);
    EXPECT_FALSE(UISetting::Instance().soundSwitch.isOn);
    EXPECT_TRUE(UISetting::Instance().vibrationSwitch.isOn);
    EXPECT_TRUE(other->transform().Find("Top/soundbtn/officon")->gameObject().activeSelf());
}

TEST_F(ScreenFlowTest, PressSlidingOffClicksAndShrinksButRunsNoHandler) {
    engine::Button* settings = ButtonAt(home, "TopLeft/settingsbtn");
    engine::PointerEventData data;
    settings->OnPointerDown(data);
    // Leaves out the click call, as when the finger slides off before lifting.
    settings->OnPointerUp(data);
    EXPECT_EQ(audio->volumes.size(), 1u);
    EXPECT_FALSE(Shown(setting)) << "no release over the button, no click";
    engine::Transform& t = settings->transform();
    float smallest = 1.0f;
    int framesToSmallest = 0;
    // 0.1 s down and 0.1 s back take about 12 frames, so 20 leave room for the scale to settle at
    // 1.
    for (int frame = 1; frame <= 20; ++frame) {
        Frames(1);
        // The strict comparison keeps the first frame that reached the smallest size, so frames
        // that hold the same size don't move the result.
        if (t.localScale().x < smallest) {
            smallest = t.localScale().x;
            framesToSmallest = frame;
        }
    }
    EXPECT_NEAR(smallest, 0.85f, 1e-4f);
    EXPECT_NEAR(framesToSmallest, 6, 1) << "shrunk over 0.1 s";
    EXPECT_FLOAT_EQ(t.localScale().x, 1.0f) << "and back after another 0.1 s";
}

}  // namespace

namespace {

TEST_F(ScreenFlowTest, RestartIsInertBetweenTheEndingAndTheResultScreen) {
    auto* manager = Child(nullptr, "GameManager")->AddComponent<GameManager>();
    // Attaching the component is what makes it the current manager. Without that, the reset tap
    // would have no game state to leave alone.
    ASSERT_EQ(GameManager::Instance(), manager);
    // Nobody wired this controller to the screens, so the fixture's HUD stays as it was set up.
    manager->gameState = GameState::End;
    // Puts the HUD in the condition it has while an ending plays: resetting is off and the state
    // is End. The state must survive the tap, although the button still reacts to the press.
    UIGaming::Instance().CanReset(false);
    Tap(gaming, "resetbtn");
    EXPECT_EQ(manager->gameState, GameState::End) << "no rebuild while the ending plays out";
    EXPECT_EQ(audio->volumes.size(), 1u) << "the press still clicks";
}

}  // namespace
