/*
 * Checks where RectTransforms end up on the reference canvas, which is 1080 by 1920 with its
 * origin at the bottom left and y pointing up. Tests build objects under the fixture's canvas, set
 * anchors, pivot, size, position and scale, and compare the result of CanvasRect with corners
 * worked out by hand. CanvasRect gives an empty optional for an object that is not on a canvas.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/ui/rect_transform.h"
#include "ui_fixture.h"

using engine::CanvasRect;
using engine::GameObject;
using engine::Rect;
using engine::RectTransform;

namespace {

// The ASSERT leaves this helper before an empty optional is read, but the calling test goes on.
// `what` names the case in the output, since a failure is reported at these lines and not at the
// call.
void ExpectRect(const std::optional<Rect>& actual, Rect expected, const char* what) {
    ASSERT_TRUE(actual.has_value()) << what;
    EXPECT_NEAR(actual->min.x, expected.min.x, 1e-3f) << what;
    EXPECT_NEAR(actual->min.y, expected.min.y, 1e-3f) << what;
    EXPECT_NEAR(actual->max.x, expected.max.x, 1e-3f) << what;
    EXPECT_NEAR(actual->max.y, expected.max.y, 1e-3f) << what;
}

using LayoutTest = UiTest;

TEST_F(LayoutTest, AnchorsPivotSizeAndPositionPlaceARectOnTheCanvas) {
    struct Case {
        const char* what;
        glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, position;
        Rect expected;
    };
    // The pivot point sits at the anchor plus the position, and the size spreads around it. For
    // the bottom-right case the anchor is (1080, 0), so the pivot is at (1020, 60) and half of 100
    // each way gives (970, 10) to (1070, 110). With stretched anchors sizeDelta is added to the
    // anchored span: 1080 - 40 = 1040 wide, a margin of 20 on either side.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {{440, 910}, {640, 1010}}},
        {"moved from the centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {200, 100},
         {100, -60},
         {{540, 850}, {740, 950}}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {100, 50}, {20, -30}, {{20, 1840}, {120, 1890}}},
        {"bottom-right, centre pivot",
         {1, 0},
         {1, 0},
         {0.5f, 0.5f},
         {100, 100},
         {-60, 60},
         {{970, 10}, {1070, 110}}},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-40, -40},
         {0, 0},
         {{20, 20}, {1060, 1900}}},
        {"a bar along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 200}, {0, 0}, {{0, 1720}, {1080, 1920}}},
    };
    for (const Case& c : cases) {
        GameObject* o = engine::engine().CreateGameObject(c.what);
        o->transform().SetParent(&canvas->transform(), false);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.position);
        ExpectRect(CanvasRect(*o), c.expected, c.what);
        // Holds in each case whatever the anchors and pivot are: the position is the offset from
        // the anchor, not a place on the canvas.
        EXPECT_EQ(glm::vec2(o->transform().localPosition()), c.position)
            << "the anchored position is the local one";
    }
}

TEST_F(LayoutTest, ChildrenLayOutInsideTheirParentWithItsScale) {
    // The panel's centre is at (540 + 100, 960) = (640, 960). Its 400 units doubled are 800, so it
    // reaches 400 each way.
    GameObject* panel = Widget(canvas, "panel", {100, 0}, {400, 400});
    panel->transform().SetLocalScale(glm::vec3(2.0f));
    ExpectRect(CanvasRect(*panel), {{240, 560}, {1040, 1360}}, "the scaled panel");

    GameObject* badge = Widget(panel, "badge", {0, 0}, {50, 50});
    auto* rt = badge->GetComponent<RectTransform>();
    // Anchor and pivot both sit at the middle of the right edge, so the badge ends at the panel's
    // x of 1040. Its 50 units are doubled by the parent's scale, which puts its left side at 940.
    rt->SetAnchorMin({1, 0.5f});
    rt->SetAnchorMax({1, 0.5f});
    rt->SetPivot({1, 0.5f});
    ExpectRect(CanvasRect(*badge), {{940, 910}, {1040, 1010}},
               "a child on the right edge, scaled with its parent");
    EXPECT_EQ(rt->rect().size(), glm::vec2(50, 50)) << "its own rect is unscaled";

    GameObject* plain = engine::engine().CreateGameObject("plain");
    plain->transform().SetParent(&panel->transform(), false);
    ExpectRect(CanvasRect(*plain), {{240, 560}, {1040, 1360}},
               "an object without a RectTransform fills its parent");

    GameObject* shrunk = Widget(canvas, "shrunk", {0, 0}, {200, 100});
    // Half of 200 by 100 is 100 by 50, spread around the unmoved pivot at (540, 960).
    shrunk->transform().SetLocalScale(glm::vec3(0.5f));
    ExpectRect(CanvasRect(*shrunk), {{490, 935}, {590, 985}}, "scale shrinks around the pivot");
}

TEST_F(LayoutTest, TheCanvasIsTheWholeReferenceCanvasAndNothingOutsideIsLaidOut) {
    canvas->transform().SetLocalPosition({500, 500, 0});
    ExpectRect(CanvasRect(*canvas), {{0, 0}, {1080, 1920}}, "the canvas ignores its own transform");
    // Without a canvas above it there is nothing to lay out against, so the object's own rect has
    // zero size as well.
    GameObject* loose = engine::engine().CreateGameObject("loose");
    EXPECT_FALSE(CanvasRect(*loose).has_value());
    EXPECT_EQ(loose->AddComponent<RectTransform>()->rect().size(), glm::vec2(0.0f));
}

}  // namespace
