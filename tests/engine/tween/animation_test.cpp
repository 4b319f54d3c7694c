/*
 * Tests tweens running in real scenes: colour tweens on materials, and TweenAnimation components
 * configured from JSON. Scene files are written to a test content folder, loaded by the engine and
 * advanced by fixed frames. Frame counts are picked to stop partway through a tween or just past
 * its end, where exact comparison with the target is possible. The last test checks that faulty
 * component properties make a prefab load fail with a message naming the property.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_content.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_animation.h"
#include "engine/tween/tween_content.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_content.h"
#include "support/content_folder.h"
#include "support/error_text.h"

using engine::Engine;
using engine::GameObject;
using engine::TweenAnimation;
namespace content = engine::content;
namespace tween = engine::tween;

namespace {

constexpr float kAnimationFrame = 1.0f / 60.0f;

class AnimationTest : public ::testing::Test, protected test_support::ContentFolder {
  protected:
    void SetUp() override {
        // The reset comes first so that the registrations below land in fresh state. They must
        // precede any load, because scene files refer to component types by name.
        engine::ResetProcessState();
        engine::RegisterUiComponents();
        engine::RegisterRenderComponents();
        engine::RegisterTweenComponents();
        engine::RegisterRenderAssets(*loader);
        Serve();
    }
    void TearDown() override { engine::ResetProcessState(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine::engine().RunFrame(kAnimationFrame);
    }
};

TEST_F(AnimationTest, AColourTweenOfASharedMaterialReachesEveryUserButNotOwnCopies) {
    Write("Material/Sphere/0.json", R"({"color": [1, 1, 1], "shading": "Lit"})");
    content::RegisterSceneFile("Game", Write("Game.json", R"({"objects": [
      {"name": "a", "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": "Material/Sphere/0"}]},
      {"name": "b", "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": "Material/Sphere/0"}]},
      {"name": "bomb", "components": [{"type": "MeshRenderer", "mesh": "Sphere", "material": "Material/Sphere/0"}]}
    ]})"));
    ASSERT_TRUE(engine::engine().LoadScene("Game"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    auto* a = engine::engine().FindRoot("a")->GetComponent<engine::MeshRenderer>();
    auto* b = engine::engine().FindRoot("b")->GetComponent<engine::MeshRenderer>();
    auto* bomb = engine::engine().FindRoot("bomb")->GetComponent<engine::MeshRenderer>();
    // Compared before anything asks for own copies: at this point a and b must hold the very same
    // material object.
    ASSERT_EQ(a->sharedMaterial(), b->sharedMaterial()) << "one path, one material";
    EXPECT_EQ(a->sharedMaterial(), content::Resources::Load<engine::Material>("Material/Sphere/0"));

    const glm::vec4 red{1, 0.4f, 0.4f, 1};
    // materials() gives the bomb copies of its own, so the tween colours those. a and b are not
    // asked for copies and stay on the shared material.
    for (const auto& own : bomb->materials())
        tween::Color(own, red, 0.5f);
    // 31 frames last about 0.517 s, one frame beyond the 0.5 s tween, so the colour can be
    // compared exactly with its target.
    Frames(31);
    EXPECT_EQ(bomb->material()->color(), red) << "the bomb's own copy turned red";
    EXPECT_EQ(a->sharedMaterial()->color(), glm::vec4(1.0f)) << "the shared one did not";

    const glm::vec4 green{0, 1, 0, 1};
    // Linear easing makes the midpoint predictable: after 15 frames, 0.25 s of 0.5 s, red has gone
    // from 1 to about 0.5. The tolerance allows for a frame's worth of drift.
    tween::Color(a->sharedMaterial(), green, 0.5f).SetEase(tween::Ease::Linear);
    Frames(15);
    EXPECT_NEAR(b->sharedMaterial()->color().r, 0.5f, 0.02f) << "half-way for every user";
    Frames(16);
    EXPECT_EQ(a->sharedMaterial()->color(), green);
    EXPECT_EQ(b->sharedMaterial()->color(), green);
    // The bomb keeps its red, which shows that its copy is cut off from the shared material in
    // both directions.
    EXPECT_EQ(bomb->material()->color(), red);
}

TEST_F(AnimationTest, AConfiguredAnimationRestartsFromItsBeginningAndTellsItsListeners) {
    content::RegisterSceneFile("Game", Write("Game.json", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "resultstate", "scale": 1,
         "components": [{"type": "Text", "text": "Level complete"},
                        {"type": "TweenAnimation", "property": "Scale", "from": [0, 0, 0], "to": [1, 1, 1],
                         "duration": 0.5, "ease": "OutBack"}]},
        {"name": "pagetip", "components": [{"type": "Text"},
                        {"type": "TweenAnimation", "property": "Fade", "from": 0, "to": 1, "duration": 0.25}]}
      ]}
    ]})"));
    ASSERT_TRUE(engine::engine().LoadScene("Game"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    GameObject* canvas = engine::engine().FindRoot("Canvas");
    auto* result = canvas->transform().Find("resultstate")->gameObject().GetComponent<TweenAnimation>();
    auto* tip = canvas->transform().Find("pagetip")->gameObject().GetComponent<TweenAnimation>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->ease(), tween::Ease::OutBack);

    int first = 0, second = 0;
    result->onComplete.AddListener([&] { ++first; });
    result->Restart();
    EXPECT_EQ(result->transform().localScale(), glm::vec3(0.0f)) << "put at its start at once";
    // 20 frames are about 0.333 s, two thirds of the way. In the usual OutBack curve the scale is
    // then near 1.09, above its final value of 1.
    Frames(20);
    EXPECT_GT(result->transform().localScale().x, 1.0f) << "OutBack overshoots on the way";
    result->Restart();
    EXPECT_EQ(result->transform().localScale(), glm::vec3(0.0f)) << "restarted from the beginning";
    // The listener is swapped while the second play is running. Completion is reported to whoever
    // is registered when the play ends, so first stays 0 and second becomes 1.
    result->onComplete.RemoveAllListeners();
    result->onComplete.AddListener([&] { ++second; });
    // 40 frames are about 0.667 s, counted from the restart, and so outlast the full 0.5 s. One
    // completion also shows that the interrupted play does not report separately.
    Frames(40);
    EXPECT_EQ(first, 0) << "the restarted play did not complete for the removed listener";
    EXPECT_EQ(second, 1);
    EXPECT_EQ(result->transform().localScale(), glm::vec3(1.0f));
    EXPECT_FALSE(result->isPlaying());

    auto* text = tip->gameObject().GetComponent<engine::Text>();
    tip->gameObject().SetActive(false);
    tip->Restart();  // played while hidden, then shown, as a result screen does
    tip->gameObject().SetActive(true);
    // The alpha is already at the start value before a frame has run, so Restart must take effect
    // on an inactive object as well.
    EXPECT_EQ(text->color().a, 0.0f);
    // 16 frames are about 0.267 s, just past the fade's 0.25 s.
    Frames(16);
    EXPECT_EQ(text->color().a, 1.0f);
    EXPECT_EQ(glm::vec3(text->color()), glm::vec3(1.0f)) << "a fade leaves the tint alone";

    GameObject* copy = engine::engine().Instantiate(result->gameObject(), &canvas->transform());
    auto* copied = copy->GetComponent<TweenAnimation>();
    // Instantiate copies the configured values such as the duration, but not the listener added at
    // run time. Otherwise completing the copy would also call back into the original's listener.
    EXPECT_EQ(copied->onComplete.listenerCount(), 0u);
    EXPECT_EQ(copied->duration(), 0.5f);
}

TEST_F(AnimationTest, BadAnimationPropertiesStopTheLoad) {
    struct Case {
        const char* component;
        const char* error;
    };
    // Each component has one fault: an unknown property name, a missing target, an unknown ease, a
    // negative duration and an unknown key. The last shows that a stray key is refused and not
    // silently ignored.
    const Case cases[] = {
        {R"({"type": "TweenAnimation", "property": "Rotate", "to": 1})", "property: expected one of"},
        {R"({"type": "TweenAnimation", "property": "Scale"})", "to: expected [x, y, z]"},
        {R"({"type": "TweenAnimation", "property": "Fade", "to": 1, "ease": "Bouncy"})",
         "ease: expected an ease"},
        {R"({"type": "TweenAnimation", "property": "LocalMoveX", "to": 1, "duration": -1})",
         "duration: expected"},
        {R"({"type": "TweenAnimation", "property": "Fade", "to": 1, "loops": 2})", "loops: expected a known"},
    };
    for (const Case& c : cases) {
        std::string error;
        // The same file is rewritten for every case, so each load must read the current text from
        // disk.
        const auto file =
            Write("Bad.json", std::string(R"({"name": "w", "components": [)") + c.component + "]}");
        const auto loaded = content::LoadPrefabFile(file);
        EXPECT_FALSE(loaded) << c.component;
        error = test_support::ErrorText(loaded);
        // A substring search leaves room for the surrounding text of the message, while the
        // expected part begins with the name of the faulty property.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
