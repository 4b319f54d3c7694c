/*
 * Checks which widget a press reaches and when press and release together make a click. Tests
 * queue scripted input or install a pointer backend, run frames, and read click counters, pressed
 * states or EventSystem queries. A Tap takes two frames, one for the press and one for the
 * release, and the click comes with the release. The fixture's two overlapping buttons give points
 * over one, both or neither, and two small components record what user code sees during a frame.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

using engine::Button;
using engine::GameObject;
using engine::ScriptedInput;

namespace {

// A game-side button with press feedback, extending the pointer-down hook.
class FeedbackButton : public engine::ComponentOf<FeedbackButton, Button> {
  public:
    // The base call comes first so that isPressed() already reflects this press when it is
    // recorded. Leaving it out would take away the button's own press handling.
    void OnPointerDown(engine::PointerEventData& eventData) override {
        Button::OnPointerDown(eventData);
        ++downs;
        pressedAtDown = isPressed();
    }
    int downs = 0;
    bool pressedAtDown = false;
};

class RoutingTest : public UiTest {
  protected:
    // Two overlapping 300x300 buttons: "A" at the centre and "B", added later, 100 to the right.
    void SetUp() override {
        UiTest::SetUp();
        // Cleared here because some tests call SetUp again for each case, within the same fixture
        // object.
        clicksA = clicksB = 0;
        a = ButtonWidget(canvas, "A", {0, 0}, {300, 300}, &clicksA);
        b = ButtonWidget(canvas, "B", {100, 0}, {300, 300}, &clicksB);
    }
    // A spans x 390..690 and B spans 490..790, both with y 810..1110. So x = 440 is over A alone,
    // and x = 600 is over both.
    static constexpr glm::vec2 kOnlyA{440, 960};
    static constexpr glm::vec2 kBoth{600, 960};
    static constexpr glm::vec2 kNothing{100, 100};
    Button* a = nullptr;
    Button* b = nullptr;
    int clicksA = 0;
    int clicksB = 0;
};

TEST_F(RoutingTest, APressGoesToTheTopMostEnabledWidgetUnderIt) {
    struct Case {
        const char* what;
        void (*change)(Button& b);
        int expectA, expectB;
    };
    // What blocks a press is the graphic, not the button. Hiding B or taking its image out of
    // raycasting lets A click; switching off just the button, or its interactability, leaves the
    // image in the way and nobody clicks.
    const Case cases[] = {
        {"the later sibling is on top", [](Button&) {}, 0, 1},
        {"a graphic that is no raycast target lets the press through",
         [](Button& b) { b.gameObject().GetComponent<engine::Image>()->SetRaycastTarget(false); }, 1, 0},
        {"a hidden widget takes nothing", [](Button& b) { b.gameObject().SetActive(false); }, 1, 0},
        {"a disabled graphic takes nothing",
         [](Button& b) { b.gameObject().GetComponent<engine::Image>()->SetEnabled(false); }, 1, 0},
        {"a disabled button's graphic still blocks the press", [](Button& b) { b.SetEnabled(false); }, 0, 0},
        {"a button that is not interactable does not click", [](Button& b) { b.SetInteractable(false); }, 0,
         0},
    };
    for (const Case& c : cases) {
        // Builds a fresh pair of buttons, since the change made for one case would otherwise spill
        // into the next.
        SetUp();
        c.change(*b);
        Tap(kBoth);
        EXPECT_EQ(clicksA, c.expectA) << c.what;
        EXPECT_EQ(clicksB, c.expectB) << c.what;
        TearDown();
    }
}

TEST_F(RoutingTest, DeeperChildrenAreOnTopAndPassThePressToTheirButton) {
    // The label has no RectTransform and so fills A, which puts its text on top of A's own image
    // at kOnlyA.
    GameObject* label = engine::engine().CreateGameObject("label");
    label->transform().SetParent(&a->gameObject().transform(), false);
    label->AddComponent<engine::Text>()->SetText("A");
    Tap(kOnlyA);
    EXPECT_EQ(clicksA, 1) << "the press on the label bubbles up to its button";

    // The tail's centre is at x = 640 - 220 = 420, so it spans 370..470. That is outside B but
    // covers the point at 440, where A would otherwise take the press.
    GameObject* tail = Widget(&b->gameObject(), "tail", {-220, 0}, {100, 100});
    Tap({440, 960});
    EXPECT_EQ(clicksB, 1) << "a child drawn outside its button still takes presses for it";
    EXPECT_EQ(clicksA, 1);

    tail->SetActive(false);
    // "under" spans x 590..690 and so contains kBoth, but it is a child of A. Since B comes after
    // A, all of B lies above A's children.
    GameObject* under = Widget(&a->gameObject(), "under", {100, 0}, {100, 100});
    Tap(kBoth);
    EXPECT_EQ(clicksB, 2) << "a later sibling covers the earlier one's children";
    EXPECT_EQ(engine::EventSystem::Raycast(kBoth), &b->gameObject());
    EXPECT_EQ(engine::EventSystem::GetEventHandler(under), &a->gameObject());
    EXPECT_EQ(engine::EventSystem::Raycast(kNothing), nullptr);
}

TEST_F(RoutingTest, AClickNeedsTheReleaseOverTheButtonThatTookThePress) {
    struct Case {
        const char* what;
        glm::vec2 press, release;
        int expectA, expectB;
    };
    // The last release point, (400, 1000), is still within A and left of B. A release elsewhere
    // gives the click to neither the pressed button nor the one under the pointer.
    const Case cases[] = {
        {"released over the same button", kOnlyA, kOnlyA, 1, 0},
        {"slid off onto another button", kOnlyA, kBoth, 0, 0},
        {"slid off onto nothing", kOnlyA, kNothing, 0, 0},
        {"pressed on nothing, released on a button", kNothing, kOnlyA, 0, 0},
        {"slid within the same button", kOnlyA, {400, 1000}, 1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        ScriptedInput::Press(c.press);
        ScriptedInput::Release(c.release);
        // Press and release were queued together but are delivered one per frame, so this frame
        // holds the press alone.
        Frame();
        EXPECT_EQ(clicksA, 0) << c.what << ": nothing clicks on the press";
        Frame();
        EXPECT_EQ(clicksA, c.expectA) << c.what;
        EXPECT_EQ(clicksB, c.expectB) << c.what;
        TearDown();
    }
}

TEST_F(RoutingTest, ThePointerDownHookRunsOnEveryPressWhetherOrNotItBecomesAClick) {
    auto* feedback = Widget(canvas, "C", {0, -500}, {200, 200})->AddComponent<FeedbackButton>();
    int clicks = 0;
    feedback->onClick.AddListener([&] { ++clicks; });
    const glm::vec2 onC{540, 460};

    ScriptedInput::Press(onC);
    Frame();
    EXPECT_EQ(feedback->downs, 1);
    EXPECT_TRUE(feedback->pressedAtDown && feedback->isPressed()) << "the toolkit's own handling ran first";
    ScriptedInput::Release(kNothing);
    Frame();
    EXPECT_FALSE(feedback->isPressed());
    EXPECT_EQ(clicks, 0) << "slid off: the hook ran, the click did not";

    // While not interactable the button refuses the pressed state, yet the override is still
    // called, so feedback code has to check the state itself.
    feedback->SetInteractable(false);
    Tap(onC);
    EXPECT_EQ(feedback->downs, 2) << "the hook also runs while not interactable";
    EXPECT_FALSE(feedback->pressedAtDown);
    EXPECT_EQ(clicks, 0);

    feedback->SetInteractable(true);
    Tap(onC);
    EXPECT_EQ(clicks, 1);

    GameObject* copy = engine::engine().Instantiate(feedback->gameObject(), &canvas->transform());
    auto* copied = copy->GetComponent<FeedbackButton>();
    ASSERT_NE(copied, nullptr) << "a clone keeps the subclass";
    EXPECT_EQ(copied->onClick.listenerCount(), 0u) << "listeners are wiring and stay with the original";
    // Read after cloning because the copy may start with the original's count; the test cares
    // about the increase alone.
    const int copiedDowns = copied->downs;
    Tap(onC);
    EXPECT_EQ(copied->downs, copiedDowns + 1) << "the copy, drawn later, is on top";
    // The three presses came before the clone existed: one slid off, one while not interactable,
    // one that clicked. The copy lies exactly over the original and has no listener, so `clicks`
    // stays at 1 too.
    EXPECT_EQ(feedback->downs, 3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(RoutingTest, AButtonThatIsHiddenOrDestroyedDuringThePressDoesNotClick) {
    ScriptedInput::Press(kBoth);
    Frame();
    EXPECT_TRUE(b->isPressed());
    // Hiding the button drops its pressed state at once, without waiting for the release. The
    // release then lands over A, which did not take the press and so must not click.
    b->gameObject().SetActive(false);
    EXPECT_FALSE(b->isPressed());
    ScriptedInput::Release(kBoth);
    Frame();
    EXPECT_EQ(clicksA + clicksB, 0);

    ScriptedInput::Press(kOnlyA);
    Frame();
    // `a` dangles once the next frame has run, so from there on the test looks at the counter
    // alone.
    engine::engine().Destroy(&a->gameObject());
    Frame();  // the destroy runs at the end of this frame
    ScriptedInput::Release(kOnlyA);
    Frame();
    EXPECT_EQ(clicksA, 0);
}

TEST_F(RoutingTest, CanvasesWithAHigherSortingOrderAreOnTop) {
    GameObject* dialog = engine::engine().CreateGameObject("Dialog");
    // The dialog covers both buttons, so the sorting order alone decides who gets the tap. The
    // main canvas lies between -1 and 5.
    dialog->AddComponent<engine::Canvas>()->SetSortingOrder(-1);
    int clicksD = 0;
    ButtonWidget(dialog, "D", {0, 0}, {1000, 1000}, &clicksD);
    Tap(kBoth);
    EXPECT_EQ(clicksD, 0) << "below the main canvas";
    EXPECT_EQ(clicksB, 1);
    dialog->GetComponent<engine::Canvas>()->SetSortingOrder(5);
    Tap(kBoth);
    EXPECT_EQ(clicksD, 1);
    EXPECT_EQ(clicksB, 1);
}

// Records, in each frame's Update, whether the UI took a press of that frame.
class PressWatcher : public engine::ComponentOf<PressWatcher> {
  public:
    // Update runs after the UI has handled the frame's input, so the answer already covers a press
    // that arrived in this frame.
    void Update() override { seen.push_back(engine::EventSystem::PressOverUI()); }
    std::vector<bool> seen;
};

TEST_F(RoutingTest, LaterCodeInTheFrameLearnsThatAPressLandedOnTheUI) {
    PressWatcher* watcher = engine::engine().CreateGameObject("watcher")->AddComponent<PressWatcher>();
    // Centred at (540, 360), the panel blocks game code from the press even though no button
    // reacts. The label at (540, 1560) is drawn as well, but lets the press through to the game.
    Widget(canvas, "Panel", {0, -600}, {400, 200});  // an image without a button
    GameObject* label = Widget(canvas, "Label", {0, 600}, {400, 200});
    label->GetComponent<engine::Image>()->SetRaycastTarget(false);
    const struct {
        const char* what;
        glm::vec2 at;
        bool overUi;
    } cases[] = {
        {"a button", kOnlyA, true},
        {"an image that takes no clicks", {540, 360}, true},
        {"a graphic that is no raycast target", {540, 1560}, false},
        {"nothing", kNothing, false},
    };
    for (const auto& c : cases) {
        watcher->seen.clear();
        Tap(c.at);
        // One entry for each of the tap's two frames; a release does not count as a press over the
        // UI.
        ASSERT_EQ(watcher->seen.size(), 2u);
        EXPECT_EQ(watcher->seen[0], c.overUi) << c.what << ", in the frame of the press";
        EXPECT_FALSE(watcher->seen[1]) << c.what << ", in the frame of the release";
    }

    // A click quicker than a frame that closes its own button still counts as a press on the UI.
    a->onClick.AddListener([this] { a->gameObject().SetActive(false); });
    watcher->seen.clear();
    ScriptedInput::TapInOneFrame(kOnlyA);
    Frame();
    // One click from the first case above and one from this tap. By the time Update runs the
    // button is already hidden, so the answer must be remembered from the press and not worked out
    // again.
    EXPECT_EQ(clicksA, 2);
    EXPECT_FALSE(a->gameObject().activeSelf());
    ASSERT_EQ(watcher->seen.size(), 1u);
    EXPECT_TRUE(watcher->seen[0]);
}

TEST_F(RoutingTest, ThePlatformPointerIsLetterboxedOntoTheCanvas) {
    // Hands one window event to the input phase per frame.
    class Window : public engine::PointerBackend {
      public:
        // One event per call spreads the press and the release over two frames, as with a slow
        // tap.
        void Poll(std::vector<engine::RawPointerEvent>& out) override {
            if (!queue.empty())
                out.push_back(queue.front());
            if (!queue.empty())
                queue.erase(queue.begin());
        }
        std::vector<engine::RawPointerEvent> queue;
    };
    auto window = std::make_shared<Window>();
    engine::Input::SetBackend(window);
    const engine::Letterbox box{{1920, 1080}};
    engine::Input::SetLetterbox(box);
    // The window is landscape and the canvas portrait, so window pixels and canvas units differ.
    // The backend reports pixels, and the input phase has to undo this mapping for the press to
    // land on A.
    const glm::vec2 pixel = box.CanvasToWindow(kOnlyA);
    using Kind = engine::PointerEvent::Kind;
    window->queue = {{0, Kind::Down, pixel}, {0, Kind::Up, pixel}};
    Frame();
    Frame();
    EXPECT_EQ(clicksA, 1);
}

}  // namespace
