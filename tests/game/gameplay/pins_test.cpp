/*
 * Checks how taps become sliding pins and how the hint hands follow them. An accepted tap adds the
 * pin to pinsTrans, with its remaining movement at the same index in pinsCanMove, and later frames
 * move it. RayPinsPause blocks new taps, and so does a UI image lying over the pin. The tests
 * therefore clear the flag after reaching Gaming, tap, step a few frames and then look at those
 * lists, the pin's position or the hands.
 */
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "gameplay_fixture.h"

namespace {

class PinsTest : public GameplayTest {
  protected:
    /// A screen over the whole level: a canvas with one full-screen image.
    engine::GameObject* OpenScreen() {
        engine::GameObject* screen = engine::engine().CreateGameObject("Screen");
        screen->AddComponent<engine::Canvas>();
        engine::GameObject* bg = engine::engine().CreateGameObject("Bg");
        bg->transform().SetParent(&screen->transform(), false);
        bg->AddComponent<engine::Image>();
        return screen;
    }
    // Needs a screen built by OpenScreen, because the child found by name is dereferenced at once.
    static engine::GameObject* Bg(engine::GameObject* screen) {
        return &screen->transform().Find("Bg")->gameObject();
    }
    // Projects the pin's Tap child through the main camera and drops the depth, which gives the
    // screen point a scripted tap needs.
    glm::vec2 PinPoint(const std::string& name) const {
        const engine::Transform* tap = manager->levelObj->transform().Find(name)->Find("Tap");
        const glm::vec3 screen = engine::Camera::main()->WorldToScreenPoint(tap->position());
        return {screen.x, screen.y};
    }
};

// Compares names among the direct children alone, so an object of the same name deeper in the
// level is not picked up. Returns nullptr when there is no match.
engine::GameObject* Direct(GameManager& manager, const std::string& name) {
    for (auto* child : manager.levelObj->transform().children()) {
        if (child->gameObject().name() == name)
            return &child->gameObject();
    }
    return nullptr;
}

TEST_F(PinsTest, ATappedPinSlidesAlongItsOwnXForFiveSecondsFromTheNextFrame) {
    SetUpGame(Shipped(), 2);
    UntilGaming();
    GameManager::RayPinsPause = false;
    engine::Transform* pin = manager->levelObj->transform().Find("1");  // slides left
    const glm::vec3 start = pin->position();
    TapPin("1");
    Frames(1);  // the press is handled after this frame's slide step
    ASSERT_EQ(manager->pinsTrans.size(), 1u);
    EXPECT_EQ(pin->position(), start);
    Frames(1);
    // The pin slides at 10 units a second, so one frame moves it 10 / 60, about 0.167 units.
    EXPECT_NEAR(pin->position().x, start.x - 10.0f / 60.0f, 1e-4f);
    Frames(6 * 60);
    // Five seconds at 10 units a second make 50 units. The tolerance is one frame's step, since
    // the slide can end only on a frame.
    EXPECT_NEAR(pin->position().x, start.x - 50.0f, 10.0f / 60.0f + 1e-3f);
    EXPECT_NEAR(pin->position().y, start.y, 1e-4f);
    TapPin("1");
    Frames(2);
    // Tapping a pin that has already slid adds no second entry.
    EXPECT_EQ(manager->pinsTrans.size(), 1u);
}

TEST_F(PinsTest, TapsArePausedButSlidingPinsFinish) {
    SetUpGame(Shipped(), 2);
    UntilGaming();
    GameManager::RayPinsPause = false;
    TapPin("0");
    Frames(3);
    GameManager::RayPinsPause = true;
    TapPin("1");
    Frames(3);
    // The tap on pin 1 came while taps were paused, so pin 0 is still the single entry, and its
    // remaining movement keeps falling.
    ASSERT_EQ(manager->pinsTrans.size(), 1u);
    const float before = manager->pinsCanMove[0];
    Frames(2);
    EXPECT_LT(manager->pinsCanMove[0], before);
}

TEST_F(PinsTest, ATapOffEveryPinChangesNothing) {
    SetUpGame(Shipped(), 1);
    UntilGaming();
    GameManager::RayPinsPause = false;
    engine::ScriptedInput::Tap({20.0f, 20.0f});
    Frames(3);
    EXPECT_TRUE(manager->pinsTrans.empty());
    EXPECT_TRUE(Direct(*manager, "hand0")->activeSelf());
}

TEST_F(PinsTest, ATapOnAnOpenScreenNeverReachesThePinUnderIt) {
    SetUpGame(Shipped(), 2);
    UntilGaming();
    GameManager::RayPinsPause = false;
    engine::GameObject* screen = OpenScreen();
    Frames(1);
    TapPin("0");
    Frames(3);
    EXPECT_TRUE(manager->pinsTrans.empty()) << "the screen took the tap";
    Bg(screen)->GetComponent<engine::Image>()->SetRaycastTarget(false);
    TapPin("0");
    Frames(3);
    EXPECT_EQ(manager->pinsTrans.size(), 1u) << "a picture that takes no presses lets the tap through";
}

TEST_F(PinsTest, TheTapThatClosesAScreenAndStartsPlayDoesNotAlsoPullThePinUnderIt) {
    SetUpGame(Shipped(), 2);
    UntilGaming();
    GameManager::RayPinsPause = true;
    // Like the home screen: its click starts play and closes it.
    engine::GameObject* screen = OpenScreen();
    Bg(screen)->AddComponent<engine::Button>()->onClick.AddListener([screen] {
        GameManager::RayPinsPause = false;
        screen->SetActive(false);
    });
    Frames(1);
    // A click quicker than a frame: press, click and close all come before the game's update.
    engine::ScriptedInput::TapInOneFrame(PinPoint("0"));
    Frames(3);
    EXPECT_FALSE(screen->activeSelf());
    EXPECT_FALSE(GameManager::RayPinsPause);
    // The pause flag is already cleared when the game updates, so it cannot be what holds the pin
    // back here: the tap has to count as taken by the screen, even though that screen is now
    // closed.
    EXPECT_TRUE(manager->pinsTrans.empty());
    engine::ScriptedInput::TapInOneFrame(PinPoint("0"));
    Frames(3);
    EXPECT_EQ(manager->pinsTrans.size(), 1u) << "the next tap plays";
}

TEST_F(PinsTest, LevelTwoHandsGuideTheOrderZeroThenOne) {
    SetUpGame(Shipped(), 2);
    UntilGaming();
    GameManager::RayPinsPause = false;
    EXPECT_TRUE(Direct(*manager, "hand0")->activeSelf());
    EXPECT_FALSE(Direct(*manager, "hand1")->activeSelf());
    TapPin("0");
    Frames(3);
    EXPECT_FALSE(Direct(*manager, "hand0")->activeSelf());
    EXPECT_TRUE(Direct(*manager, "hand1")->activeSelf());
    const float x = Direct(*manager, "hand1")->transform().localPosition().x;
    Frames(30);
    EXPECT_NE(Direct(*manager, "hand1")->transform().localPosition().x, x);  // the hint moves
    TapPin("1");
    Frames(3);
    EXPECT_FALSE(Direct(*manager, "hand1")->activeSelf());
}

TEST_F(PinsTest, LevelOneHandIsHiddenByTheTapAndMovesUntilThen) {
    SetUpGame(Shipped(), 1);
    UntilGaming();
    GameManager::RayPinsPause = false;
    engine::GameObject* hand = Direct(*manager, "hand0");
    const float x = hand->transform().localPosition().x;
    Frames(30);
    EXPECT_LT(hand->transform().localPosition().x, x);  // sliding towards 0.8
    TapPin("0");
    Frames(2);
    EXPECT_FALSE(hand->activeSelf());
}

TEST_F(PinsTest, LevelTwoTappingOneFirstHidesBothHands) {
    SetUpGame(Shipped(), 2);
    UntilGaming();
    GameManager::RayPinsPause = false;
    TapPin("1");
    Frames(3);
    EXPECT_FALSE(Direct(*manager, "hand0")->activeSelf());
    EXPECT_FALSE(Direct(*manager, "hand1")->activeSelf());
    // In the right order the tap on pin 0 brings up hand1. Here pin 1 is already gone, so the same
    // tap must leave hand1 hidden.
    TapPin("0");
    Frames(3);
    EXPECT_FALSE(Direct(*manager, "hand1")->activeSelf());
}

}  // namespace
