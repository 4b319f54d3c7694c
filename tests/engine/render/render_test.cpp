/*
 * Runs the render components inside a real engine, without drawing anything. Content files are
 * written to a test folder and loaded through the registered asset and component kinds, and game
 * time moves on only when a test runs frames. The tests follow materials from file to shared or
 * private copy, particle systems through play, loop and hiding, and the counts a NullRenderer
 * takes in each frame. Engine, loader and renderer are process-wide state, so the fixture resets
 * them around every test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_content.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "support/content_folder.h"
#include "support/error_text.h"

using engine::Engine;
using engine::GameObject;
using engine::Material;
using engine::MeshRenderer;
using engine::ParticleSystem;
namespace content = engine::content;

namespace {

// Frame counts follow from this step: 2.5 s of game time is 150 steps after the first frame.
constexpr float kFrame = 1.0f / 60.0f;

class RenderTest : public ::testing::Test, protected test_support::ContentFolder {
  protected:
    // The reset comes first so that the component and asset kinds are registered into a fresh
    // process state, and the folder is served only once its loader knows the render assets.
    void SetUp() override {
        engine::ResetProcessState();
        engine::RegisterRenderComponents();
        engine::RegisterRenderAssets(*loader);
        Serve();
    }
    void TearDown() override { engine::ResetProcessState(); }
    // Runs frames until `seconds` of game time have passed since the first frame.
    static void RunUntil(double seconds) {
        // The first frame sits at time 0, so the frameCount test makes RunUntil(0.0) run exactly
        // one frame on a new engine and none later. The 1e-9 absorbs rounding in the summed steps,
        // which could otherwise cost one frame too many. The time is absolute, so a call with a
        // time already reached does nothing.
        while (engine::engine().frameCount() == 0 || engine::engine().time() + 1e-9 < seconds) {
            engine::engine().RunFrame(kFrame);
        }
    }
};

TEST_F(RenderTest, MaterialFilesAreReadOnceAndShared) {
    Write("Material/Ball.json", R"({"color": [0.2, 0.4, 0.6], "texture": "Ball", "shading": "Unlit"})");
    auto ball = content::Resources::Load<Material>("Material/Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->color(), glm::vec4(0.2f, 0.4f, 0.6f, 1.0f)) << "alpha defaults to 1";
    EXPECT_EQ(ball->mainTexture(), "Ball");
    EXPECT_EQ(ball->shading(), engine::Shading::Unlit);
    EXPECT_EQ(ball->path(), "Material/Ball");
    // Pointers are compared here, not contents: a second load must hand back the same object, or a
    // change made through one user would not reach the others.
    EXPECT_EQ(content::Resources::Load<Material>("Material/Ball"), ball);
    EXPECT_EQ(content::Resources::Load<Material>("Material/None"), nullptr);

    struct Case {
        const char* text;
        const char* error;
    };
    // Parse gets the text directly, so the name passed in is only the prefix of the message. The
    // two huge numbers fail at different stages: 1e300 fits a double and is refused by the 0 to 1
    // range of the colour, while 1e999 fits no double and is reported for its own element, at
    // column 15 where the number starts.
    const Case cases[] = {
        {R"({"color": [1, 1]})", "M.json: $.color: expected [r, g, b] or [r, g, b, a], each 0 to 1"},
        {R"({"color": "red"})", "M.json: $.color: expected [r, g, b] or [r, g, b, a], each 0 to 1"},
        {R"({"shading": "Glossy"})", "M.json: $.shading: expected one of \"Lit\" \"Unlit\""},
        {R"({"texture": 3})", "M.json: $.texture: expected a picture name"},
        {R"({"colour": [1, 1, 1]})", "M.json: $.colour: expected one of color, texture, shading"},
        {R"({"color": [1, 1, 2]})", "M.json: $.color: expected [r, g, b] or [r, g, b, a], each 0 to 1"},
        {R"({"color": [1, 1, 1e300]})", "M.json: $.color: expected [r, g, b] or [r, g, b, a], each 0 to 1"},
        {"{",
         "M.json: $: expected valid JSON (line 1, column 2: syntax error while parsing object key - "
         "unexpected end of input; expected string literal)"},
        {R"({"color": [1, 1e999, 1]})",
         "M.json: $.color[1]: expected a number within the range of a double, not 1e999 (line 1, column 15)"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto loaded = Material::Parse(c.text, "M.json");
        EXPECT_FALSE(loaded) << c.text;
        error = test_support::ErrorText(loaded);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(RenderTest, ARendererMakesItsOwnCopyOnlyWhenAskedAndClonesShareUntilThen) {
    auto shared = std::make_shared<Material>();
    GameObject* bomb = engine::engine().CreateGameObject("bomb");
    auto* renderer = bomb->AddComponent<MeshRenderer>();
    // The same material fills both slots, so different pointers later can only come from copying
    // slot by slot.
    renderer->SetSharedMaterials({shared, shared});
    GameObject* copy = engine::engine().Instantiate(*bomb);
    auto* copied = copy->GetComponent<MeshRenderer>();

    // Asking for materials() swaps the renderer's slots over to private copies. From here on its
    // shared list holds own[0] and own[1], which is what a later clone picks up.
    const auto own = renderer->materials();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NE(own[0], shared);
    EXPECT_NE(own[0], own[1]) << "one copy per slot";
    EXPECT_EQ(renderer->material(), own[0]) << "made once";
    own[0]->SetColor({1, 0, 0, 1});
    EXPECT_EQ(shared->color(), glm::vec4(1.0f));
    EXPECT_EQ(copied->sharedMaterial(), shared) << "the clone was made before the copy";

    // This clone is made after the copy, so it starts from own[0] and not from the material first
    // set. It must still copy on its own request, or colouring the clone would colour the bomb.
    GameObject* later = engine::engine().Instantiate(*bomb);
    auto* laterRenderer = later->GetComponent<MeshRenderer>();
    EXPECT_EQ(laterRenderer->sharedMaterial(), own[0]) << "a clone shares the original's own copy";
    EXPECT_NE(laterRenderer->material(), own[0]) << "and makes its own when asked";

    renderer->SetSharedMaterial(shared);
    EXPECT_EQ(renderer->sharedMaterial(), shared);
    EXPECT_NE(renderer->material(), shared) << "setting a material shares it again";
    // A renderer with no materials has nothing to copy and answers null.
    EXPECT_EQ(MeshRenderer().material(), nullptr);
}

TEST_F(RenderTest, AParticleSystemTracksItsPlayInGameTime) {
    // The particle system sits on a child, so the tests below depend on the parent's active state
    // reaching down to it.
    GameObject* fireworks = engine::engine().CreateGameObject("fireWorkEffect");
    fireworks->SetActive(false);
    GameObject* burst = engine::engine().CreateGameObject("burst");
    burst->transform().SetParent(&fireworks->transform(), false);
    auto* p = burst->AddComponent<ParticleSystem>();
    engine::ParticleSettings s;
    s.duration = 1.0f;
    s.startLifetime = 0.5f;
    s.playOnAwake = false;
    p->SetSettings(s);

    p->Play();
    EXPECT_FALSE(p->isPlaying()) << "nothing plays on a hidden object";
    // Runs the first frame, so that the Play below starts at game time 0 and the later times can
    // be read as seconds of play.
    RunUntil(0.0);
    fireworks->SetActive(true);
    p->Play();
    EXPECT_TRUE(p->isPlaying());
    RunUntil(0.5);
    EXPECT_NEAR(p->time(), 0.5f, 1e-4f);
    p->Play();
    EXPECT_NEAR(p->time(), 0.5f, 1e-4f) << "Play while playing goes on";
    // Emission ends at 1.0 s, but a particle born just before that lives another 0.5 s. At 1.25 s
    // the system therefore no longer emits and still counts as playing, and at 1.5 s it is done.
    RunUntil(1.25);
    EXPECT_FALSE(p->isEmitting());
    EXPECT_TRUE(p->isPlaying()) << "the last particles still live";
    RunUntil(1.5);
    EXPECT_FALSE(p->isPlaying());
    p->Play();
    EXPECT_TRUE(p->isEmitting()) << "a finished system starts over";
    p->Stop();
    EXPECT_FALSE(p->isPlaying());

    s.loop = true;
    s.playOnAwake = true;
    p->SetSettings(s);
    // Play on awake is triggered by becoming active, so the object has to be hidden and shown
    // again for the new settings to start the system.
    fireworks->SetActive(false);
    fireworks->SetActive(true);
    EXPECT_TRUE(p->isPlaying()) << "plays on awake when shown";
    // The loop started at 1.5 s, so 8.25 s have passed: eight full cycles of 1 s and 0.25 s of the
    // ninth, which is what time() reports.
    RunUntil(9.75);
    EXPECT_TRUE(p->isEmitting());
    EXPECT_NEAR(p->time(), 0.25f, 1e-3f);
    fireworks->SetActive(false);
    EXPECT_FALSE(p->isPlaying()) << "hiding stops it";
}

TEST_F(RenderTest, TheNullRendererRunsInTheRenderPhaseAndCountsWhatIsVisible) {
    auto renderer = std::make_shared<engine::NullRenderer>();
    engine::SetRenderer(renderer);
    GameObject* ball = engine::engine().CreateGameObject("ball");
    auto* mesh = ball->AddComponent<MeshRenderer>();
    engine::engine().CreateGameObject("hand0")->AddComponent<engine::SpriteRenderer>();
    GameObject* canvas = engine::engine().CreateGameObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    // Canvas and Image share one object, yet one graphic is counted: the canvas itself is not a
    // graphic.
    canvas->AddComponent<engine::Image>();
    engine::engine().CreateGameObject("smoke")->AddComponent<ParticleSystem>();
    RunUntil(0.0);
    EXPECT_EQ(renderer->frames(), 1u);
    EXPECT_EQ(renderer->lastFrame().meshes, 1);
    EXPECT_EQ(renderer->lastFrame().sprites, 1);
    EXPECT_EQ(renderer->lastFrame().graphics, 1);
    EXPECT_EQ(renderer->lastFrame().particleSystems, 1);
    mesh->SetEnabled(false);
    RunUntil(0.5);
    EXPECT_EQ(renderer->lastFrame().meshes, 0) << "enabled is the visible flag";
    EXPECT_EQ(renderer->lastFrame().particleSystems, 1) << "still in its 1 s cycle and 1 s lifetime";
    engine::engine().Destroy(ball);
    // With the default 1 s cycle and 1 s lifetime the smoke is over at 2.0 s, so 2.5 s lies
    // clearly past its end.
    RunUntil(2.5);
    EXPECT_EQ(renderer->lastFrame().particleSystems, 0);
    // One first frame at time 0 plus 2.5 x 60 steps.
    EXPECT_EQ(renderer->frames(), 151u);
    EXPECT_EQ(engine::CurrentRenderer(), renderer.get());
}

TEST_F(RenderTest, ContentFilesPlaceRenderersAndParticleSystems) {
    Write("Material/Sphere0.json", R"({"color": [1, 0, 0, 1]})");
    Write("Material/Smoke.json", R"({"shading": "Unlit"})");
    // The prefab holds one component of each kind plus the variants that matter: a mesh chosen by
    // kind on the root, one chosen by meshName on Pin, and one material path used for two slots.
    const auto file = Write("Bomb.json", R"({"name": "Bomb", "components": [
        {"type": "MeshRenderer", "mesh": "Sphere", "materials": ["Material/Sphere0", "Material/Sphere0"]}],
      "children": [
        {"name": "Pin", "components": [{"type": "MeshRenderer", "meshName": "Pin", "enabled": false}]},
        {"name": "hand0", "components": [{"type": "SpriteRenderer", "sprite": "Hand", "size": [0.6, 0.6]}]},
        {"name": "Smoke", "components": [{"type": "ParticleSystem", "duration": 0.8, "loop": false,
          "playOnAwake": true, "startLifetime": 1.2, "startSpeed": 2, "startSize": 0.3,
          "startColor": [0.5, 0.5, 0.5, 0.8], "rateOverTime": 0, "burstCount": 20, "gravityModifier": -0.1,
          "material": "Material/Smoke"}]}
      ]})");
    std::string error;
    auto bombRead = content::LoadPrefabFile(file);
    ASSERT_TRUE(bombRead) << test_support::ErrorText(bombRead);
    // The result is only unpacked after the ASSERT above, because a failed read holds an error and
    // no object.
    GameObject* bomb = std::move(bombRead).value();
    auto* mesh = bomb->GetComponent<MeshRenderer>();
    EXPECT_EQ(mesh->mesh(), engine::MeshKind::Sphere);
    ASSERT_EQ(mesh->sharedMaterials().size(), 2u);
    // Both slots name one path and must end up with one object, as the loader shares materials.
    EXPECT_EQ(mesh->sharedMaterials()[0], mesh->sharedMaterials()[1]);
    EXPECT_EQ(mesh->sharedMaterial()->color(), glm::vec4(1, 0, 0, 1));
    auto* pin = bomb->transform().Find("Pin")->gameObject().GetComponent<MeshRenderer>();
    // Giving meshName instead of mesh sets the kind to Named, and the name is then kept beside it.
    EXPECT_EQ(pin->mesh(), engine::MeshKind::Named);
    EXPECT_EQ(pin->meshName(), "Pin");
    EXPECT_FALSE(pin->enabled());
    auto* hand = bomb->transform().Find("hand0")->gameObject().GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(hand->sprite(), "Hand");
    EXPECT_EQ(hand->size(), glm::vec2(0.6f));
    const auto& smoke =
        bomb->transform().Find("Smoke")->gameObject().GetComponent<ParticleSystem>()->settings();
    EXPECT_EQ(smoke.duration, 0.8f);
    EXPECT_EQ(smoke.burstCount, 20);
    EXPECT_EQ(smoke.startColor, glm::vec4(0.5f, 0.5f, 0.5f, 0.8f));
    EXPECT_EQ(smoke.gravityModifier, -0.1f);
    EXPECT_EQ(smoke.material->shading(), engine::Shading::Unlit);

    // The loaded prefab is the template; Instantiate makes the copy that lives in the scene, and
    // only there is playOnAwake checked.
    GameObject* puff = engine::engine().Instantiate(*bomb);
    auto* puffSmoke = puff->transform().Find("Smoke")->gameObject().GetComponent<ParticleSystem>();
    EXPECT_TRUE(puffSmoke->isPlaying()) << "a clone in the scene plays on awake";

    struct Case {
        const char* component;
        const char* error;
    };
    // Each entry is the component part alone and the loop wraps it in a minimal prefab. Only part
    // of the message is compared, since the text may hold more around it; the mesh entry, for
    // example, gives just the start of the list of kinds. Box is a valid kind, so that case
    // reaches the material check.
    const Case cases[] = {
        {R"({"type": "MeshRenderer", "mesh": "Cube"})", "mesh: expected one of \"Sphere\""},
        {R"({"type": "MeshRenderer"})", "mesh: expected either mesh or meshName"},
        {R"({"type": "MeshRenderer", "mesh": "Box", "material": "Material/Gone"})",
         "material: expected the path of a Material (\"Material/Gone\" has none)"},
        {R"({"type": "SpriteRenderer"})", "sprite: expected"},
        {R"({"type": "ParticleSystem", "duration": -1})",
         "duration: expected a duration of 0 or more seconds"},
        {R"({"type": "ParticleSystem", "looping": true})",
         "looping: expected a known property of ParticleSystem"},
    };
    for (const Case& c : cases) {
        // Every round overwrites the same file, so the expected errors also need the prefab to be
        // read afresh each time.
        const auto bad =
            Write("Bad.json", std::string(R"({"name": "w", "components": [)") + c.component + "]}");
        const auto loaded = content::LoadPrefabFile(bad);
        EXPECT_FALSE(loaded) << c.component;
        error = test_support::ErrorText(loaded);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
