/*
 * Builds a small but complete game scene in code, so gameplay tests can run the real GameManager
 * against level files of their choice without loading a scene. SetUpGame resets the engine,
 * registers assets and components, creates the objects that the manager looks up by path, loads
 * the level table and activates the manager last. Tests then move time on with Frames, UntilGaming
 * or PlaySolution, act through TapPin or direct handler calls, and read results from manager,
 * Balls and posted. That order matters, as each step relies on the ones before it.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_content.h"
#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register_components.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/render_content.h"
#include "engine/services/services.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_content.h"
#include "engine/ui/ui_content.h"
#include "game/backend/http_client.h"
#include "game/backend/nimbo_event_call.h"
#include "game/gameplay/bomb_explorer_manager.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/game_zone.h"
#include "game/gameplay/gameplay_components.h"
#include "game/gameplay/level_builder.h"
#include "game/gameplay/sensors.h"
#include "game/gameplay/sphere_ctrls.h"
#include "game/profile/user_info.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/pool_utils.h"
#include "game/runtime/resources_utils.h"
#include "game/runtime/runtime_components.h"
#include "game/runtime/sound_manager.h"
#include "game/screens/game_screens.h"
#include "game/screens/ui_app_stars.h"
#include "game/screens/ui_game_result.h"
#include "game/screens/ui_gaming.h"
#include "game/screens/ui_home.h"
#include "game/screens/ui_net_error.h"
#include "game/screens/ui_setting.h"
#include "game/startup/game_content.h"
#include "support/error_text.h"

/// A game scene built in code around the real GameManager: camera, pools, ball parent, floor sensor,
/// empty screen roots, a physics world, and the level folder of the test's choice.
class GameplayTest : public ::testing::Test {
  protected:
    // The step of every frame run here, so counts turn into time: 30 frames are half a second.
    static constexpr float kDt = 1.0f / 60.0f;

    // Clears what the singletons and the engine keep between tests, as they live as long as the
    // process.
    static void ResetAll() { engine::ResetProcessState(); }

    /// Levels come from `folder` (content/levels unless a fixture folder is given).
    void SetUpGame(const std::filesystem::path& folder, int storedLevel, std::uint64_t seed = 1) {
        // Runs first so that a test can call SetUpGame twice; pointers to objects of the earlier
        // scene are invalid afterwards.
        ResetAll();
        // Has to come before GameZone::Init, which fills the level table.
        LevelBuilder::SetLevelsFolder(folder);
        const std::filesystem::path content = std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content";
        const auto tags =
            engine::content::LoadTagsAndLayers(content / "ProjectSettings" / "TagsAndLayers.json");
        // A failed ASSERT leaves just this helper, not the test that called it, so the test body
        // still goes on.
        ASSERT_TRUE(tags) << test_support::ErrorText(tags);
        auto loader = engine::content::Resources::MakeFileLoader(content);
        engine::RegisterRenderAssets(*loader);
        engine::RegisterUiAssets(*loader);
        engine::RegisterAudioAssets(*loader);
        engine::content::Resources::SetLoader(loader);
        // Errors are collected instead of being raised; the check after Init shows the first one
        // if no level was loaded.
        engine::content::Resources::SetErrorHandler(
            [this](const std::string& m) { contentErrors.push_back(m); });
        // Component types are registered before any object is created, as the templates built from
        // level files need them.
        engine::RegisterPhysicsComponents();
        engine::RegisterRenderComponents();
        engine::RegisterUiComponents();
        engine::RegisterTweenComponents();
        RegisterRuntimeComponents();
        RegisterGameplayComponents(GameScreens());
        // With the same seed and the same fixed step a run repeats, which tests with exact frame
        // counts depend on.
        engine::engine().random().Seed(seed);
        // The fixture owns the world and the engine gets a plain pointer. Assigning a new one
        // destroys the world of an earlier call, which ResetAll has let go of by then.
        world = std::make_unique<engine::PhysicsWorld>();
        engine::engine().SetPhysics(world.get());
        engine::Input::Install();
        // The observer captures this fixture, so it must not stay installed after the test;
        // TearDown resets the process state.
        HTTPClient::SetEventPostObserver([this](const std::string& json) { posted.push_back(json); });
        // Stored before the manager exists, so that the manager starts on this level.
        UserInfo::GetInstance().Level(storedLevel);

        auto& e = engine::engine();
        e.CreateGameObject("Scheduler")->AddComponent<CoroutineUtils>();
        engine::GameObject* camera = e.CreateGameObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->transform().SetLocalPosition({0.0f, 0.7f, -10.0f});
        auto* cam = camera->AddComponent<engine::Camera>();
        cam->orthographic(true);
        cam->orthographicSize(4.8f);
        e.CreateGameObject("Pools");
        e.CreateGameObject("SphereParent");
        engine::GameObject* end = e.CreateGameObject("SphereEnd");
        end->transform().SetLocalPosition({0.0f, -4.5f, 0.0f});
        auto* floor = end->AddComponent<engine::BoxCollider>();
        // 40 units wide and deep, so balls that leave the plane of play still meet it on the way
        // down.
        floor->size({40.0f, 1.0f, 40.0f});
        // A trigger reports contacts without holding anything up, so a ball passes through it and
        // is counted as ended.
        floor->isTrigger(true);
        end->AddComponent<SphereEndCollision>();
        engine::GameObject* canvas = e.CreateGameObject("Canvas");
        // These names are used again in referencePaths below and have to match them.
        for (const char* name :
             {"UIHome", "UISetting", "UIGaming", "UIGameResult", "UIAppStars", "UINetError"}) {
            e.CreateGameObject(name)->transform().SetParent(&canvas->transform(), false);
        }
        e.CreateGameObject("Emojis");
        e.CreateGameObject("Firework");
        // Starts hidden, since the smoke is shown when a grey ball is lost.
        e.CreateGameObject("GreySmoke")->SetActive(false);

        GameZone::Init({});
        // Gives the loading ten frames to finish before the size of the level table is checked.
        Frames(10);
        ASSERT_GT(GameZone::CONFIG_LEVLE_MAX, 0) << (contentErrors.empty() ? "" : contentErrors.front());

        engine::GameObject* holder = e.CreateGameObject("GameManager");
        // Kept inactive while the component is added, so its start-up code doesn't run before
        // screens and referencePaths are set. Switching the object on at the end starts the game.
        holder->SetActive(false);
        manager = holder->AddComponent<GameManager>();
        manager->screens = &GameScreens();
        // Each pair links a reference name of the manager to the path of a scene object, with a
        // slash between parent and child.
        manager->referencePaths = {{"EmojisPoolObj", "Emojis"},
                                   {"UIHomeObj", "Canvas/UIHome"},
                                   {"UISettingObj", "Canvas/UISetting"},
                                   {"UIGameingObj", "Canvas/UIGaming"},
                                   {"UIGameResultObj", "Canvas/UIGameResult"},
                                   {"UIAppStarsObj", "Canvas/UIAppStars"},
                                   {"UINetErrorObj", "Canvas/UINetError"},
                                   {"fireWorkEffect", "Firework"},
                                   {"noCompleteDropSmoke", "GreySmoke"}};
        holder->SetActive(true);
    }

    void TearDown() override {
        // The engine lets go of its objects before the world they live in is destroyed; the other
        // order would leave bodies pointing at a dead world.
        ResetAll();
        world.reset();
    }

    static std::filesystem::path Fixtures() {
        return std::filesystem::path(TUMBRIX_SOURCE_DIR) / "tests" / "game" / "gameplay" / "fixtures";
    }
    static std::filesystem::path Shipped() {
        return std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content" / "levels";
    }
    /// Number of level files shipped: the table and the templates follow it.
    static int ShippedLevels() {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Shipped())) {
            const std::string name = entry.path().filename().string();
            // Adds 1 for a name that starts with "level_" and ends in .json; other files in the
            // folder add 0.
            count += name.rfind("level_", 0) == 0 && entry.path().extension() == ".json";
        }
        return count;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::engine().RunFrame(kDt);
    }
    /// Runs frames until the level is in Gaming (at most a second).
    void UntilGaming() {
        // Returns as soon as the state is reached, so the number of frames spent differs from
        // level to level.
        for (int i = 0; i < 60 && manager->gameState != GameState::Gaming; ++i)
            Frames(1);
        ASSERT_EQ(manager->gameState, GameState::Gaming);
    }
    /// Taps the pin of this name through its tap target, like a player's tap.
    void TapPin(const std::string& name) {
        engine::Transform* pin = manager->levelObj->transform().Find(name);
        ASSERT_NE(pin, nullptr) << name;
        engine::Transform* tap = pin->Find("Tap");
        ASSERT_NE(tap, nullptr);
        // The point is worked out from where the pin is now, so a tap on a moving pin is right
        // just for this moment. At least one frame has to run afterwards for the game to see it.
        const glm::vec3 screen = engine::Camera::main()->WorldToScreenPoint(tap->position());
        engine::ScriptedInput::Tap({screen.x, screen.y});
    }
    /// Plays the level's stored solution from now (the level must be in Gaming) for `seconds` of game time.
    void PlaySolution(double seconds) {
        // The steps must be in order of time, because the loop looks at just the next one.
        const auto& steps = GameZone::GetSolution(manager->nowLevelShowing);
        // Times in the solution count from this call and not from the start of the level.
        const double start = engine::engine().time();
        std::size_t next = 0;
        while (engine::engine().time() - start < seconds) {
            // At most one tap is given per frame. A step at 0.5 is tapped in the first pass with
            // 0.5 s or more gone; a second step due at the same time waits for the next frame.
            if (next < steps.size() && engine::engine().time() - start >= steps[next].at)
                TapPin(steps[next++].pin);
            Frames(1);
            // Stops early once the game is over and all taps are used; an end that comes sooner
            // leaves the loop running until the time is up.
            if (manager->gameState == GameState::End && next == steps.size())
                break;
        }
    }
    std::vector<SphereCtrls*> Balls() const {
        std::vector<SphereCtrls*> out;
        // Entries whose ball is gone are skipped, so an index into the result counts living balls
        // in list order and may shift after one is removed.
        for (const auto& ball : manager->usingSpheres) {
            if (ball)
                out.push_back(ball.get());
        }
        return out;
    }
    std::vector<std::string> PostedTypes() const {
        std::vector<std::string> types;
        for (const std::string& json : posted) {
            // Searches for the key as compact JSON writes it, with no space after the colon.
            const auto key = json.find("\"event_type\":\"");
            if (key == std::string::npos)
                continue;
            // 14 is the length of the searched text, so begin is the first character of the value:
            // "event_type":"session" gives session, cut at the next quote.
            const auto begin = key + 14;
            types.push_back(json.substr(begin, json.find('"', begin) - begin));
        }
        return types;
    }

    std::unique_ptr<engine::PhysicsWorld> world;
    // Not owned; the component belongs to its scene object and is gone after ResetAll.
    GameManager* manager = nullptr;
    std::vector<std::string> contentErrors;
    // Holds the JSON of posted events in the order they were sent.
    std::vector<std::string> posted;
};
