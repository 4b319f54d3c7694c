/*
 * Looks up UI objects by the tail of their hierarchy path and clicks them as a scripted tap would.
 * The fixture builds one visible and one hidden panel, each with a "Bg" button, so that a short
 * path can be ambiguous. EventSystem::Click first checks that a real tap at the widget's centre
 * would reach it; it then queues a press and a release, which the next two frames deliver. If the
 * check fails, it returns the reason and queues nothing.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/object_path.h"
#include "support/error_text.h"
#include "ui_fixture.h"

using engine::FindObjectByPath;
using engine::FindObjectsByPath;
using engine::GameObject;

namespace {

// Why a click on `widget` was refused; empty when it was queued.
std::string ClickError(engine::GameObject& widget) {
    return test_support::ErrorText(engine::EventSystem::Click(widget));
}

class PathTest : public UiTest {
  protected:
    // Canvas/UIHome/Bg (a full-screen button), Canvas/UIHome/TopLeft/settingsbtn, and a hidden
    // Canvas/UIGameResult/Bg.
    void SetUp() override {
        // TopLeft and settingsbtn share a centre at (540 - 400, 960 + 800) = (140, 1760), on top
        // of the full-screen Bg. The result panel is hidden once its button exists, so that button
        // is inactive through its parent and not by its own flag.
        UiTest::SetUp();
        home = Widget(canvas, "UIHome", {0, 0}, {1080, 1920});
        bg = ButtonWidget(home, "Bg", {0, 0}, {1080, 1920}, &bgClicks);
        GameObject* topLeft = Widget(home, "TopLeft", {-400, 800}, {200, 200});
        settings = ButtonWidget(topLeft, "settingsbtn", {0, 0}, {100, 100}, &settingsClicks);
        result = Widget(canvas, "UIGameResult", {0, 0}, {1080, 1920});
        ButtonWidget(result, "Bg", {0, 0}, {1080, 1920}, &resultClicks);
        result->SetActive(false);
    }
    GameObject* home = nullptr;
    GameObject* result = nullptr;
    engine::Button* bg = nullptr;
    engine::Button* settings = nullptr;
    int bgClicks = 0, settingsClicks = 0, resultClicks = 0;
};

TEST_F(PathTest, APathMatchesWholeNamesAtTheEndOfTheFullPath) {
    EXPECT_EQ(engine::ObjectPath(settings->gameObject()), "Canvas/UIHome/TopLeft/settingsbtn");
    struct Case {
        const char* path;
        bool includeInactive;
        std::size_t count;
    };
    // A path has to match whole names without gaps, counted from the end. "Home/Bg" fails because
    // the name is UIHome, "UIHome/settingsbtn" because it leaves out TopLeft, and
    // "Other/Canvas/UIHome/Bg" because it is longer than the real path. The hidden Bg is counted
    // when inactive objects are asked for.
    const Case cases[] = {
        {"UIHome/Bg", false, 1},
        {"Canvas/UIHome/Bg", false, 1},
        {"Bg", false, 1},
        {"Bg", true, 2},
        {"Home/Bg", false, 0},
        {"TopLeft/settingsbtn", false, 1},
        {"UIHome/settingsbtn", false, 0},
        {"UIGameResult/Bg", false, 0},
        {"UIGameResult/Bg", true, 1},
        {"Other/Canvas/UIHome/Bg", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindObjectsByPath(c.path, c.includeInactive).size(), c.count) << c.path;
    }
    EXPECT_EQ(FindObjectByPath("Bg"), &bg->gameObject()) << "the active one";
    // With both panels shown the name matches twice, and the one earlier in the hierarchy comes
    // first.
    result->SetActive(true);
    EXPECT_EQ(FindObjectsByPath("Bg").front(), &bg->gameObject()) << "hierarchy order";
}

TEST_F(PathTest, ClickingAPathPressesAndReleasesTheWidgetAsATapWould) {
    ASSERT_EQ(ClickError(*FindObjectByPath("TopLeft/settingsbtn")), "");
    Frame();
    EXPECT_EQ(settingsClicks, 0) << "the press comes first";
    Frame();
    EXPECT_EQ(settingsClicks, 1);
    EXPECT_EQ(bgClicks, 0) << "only the widget on top at that point";

    // The centre of Bg is (540, 960), well away from the settings button, so nothing covers it
    // there.
    ASSERT_EQ(ClickError(bg->gameObject()), "");
    Frame();
    Frame();
    EXPECT_EQ(bgClicks, 1);
}

TEST_F(PathTest, AClickThatATapCouldNotDeliverIsRefusedWithTheReason) {
    // The second argument includes inactive objects; without it the list would be empty and
    // front() invalid.
    GameObject* hiddenBg = FindObjectsByPath("UIGameResult/Bg", true).front();
    std::string error = ClickError(*hiddenBg);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error, "Canvas/UIGameResult/Bg is not shown");

    error = ClickError(*home);
    EXPECT_FALSE(error.empty()) << "a panel without a button";
    EXPECT_EQ(error, "Canvas/UIHome takes no presses (no enabled button or handler on it or above it)");

    // Added last with the same centre as the settings button, so it is drawn over it and takes the
    // press.
    GameObject* cover = Widget(canvas, "Cover", {-400, 800}, {300, 300});
    error = ClickError(settings->gameObject());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error, "Canvas/UIHome/TopLeft/settingsbtn is covered at its centre by Canvas/Cover");

    cover->SetActive(false);
    // The button's own image and that of TopLeft both stop taking presses, so the next graphic
    // below the point is Bg. With TopLeft's image left on, the message would name TopLeft.
    settings->gameObject().GetComponent<engine::Image>()->SetRaycastTarget(false);
    settings->gameObject().transform().parent()->gameObject().GetComponent<engine::Image>()->SetRaycastTarget(
        false);
    error = ClickError(settings->gameObject());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error, "Canvas/UIHome/TopLeft/settingsbtn is covered at its centre by Canvas/UIHome/Bg");

    // Moves the settings centre from x = 140 to -860. The off-screen reason must win over the
    // covered one.
    home->transform().SetLocalPosition({-1000, 0, 0});
    error = ClickError(settings->gameObject());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error, "Canvas/UIHome/TopLeft/settingsbtn has its centre off the screen");

    GameObject* loose = engine::engine().CreateGameObject("loose");
    loose->AddComponent<engine::Button>();
    error = ClickError(*loose);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error, "loose is not on a canvas");
    // Refused clicks must not leave half a tap in the queue, where it would disturb later frames.
    EXPECT_EQ(engine::ScriptedInput::pending(), 0u) << "nothing was queued";
}

}  // namespace
