/*
 * Checks the Game and Launch scene files against what the code looks up in them. SetUp installs a
 * loader over the content folder, Build then turns a scene's JSON into an in-memory scene, and At
 * resolves object paths inside it. Three tests inspect built scenes without running a frame: the
 * objects and wiring of Game, the startup objects of Launch, and the translations of the terms in
 * both. The last test goes through the engine instead, loading Launch by name, running frames
 * until Game is active and then clicking through the home and settings screens.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/audio_content.h"
#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/camera.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register_components.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_content.h"
#include "engine/tween/tween_content.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/localization.h"
#include "engine/ui/object_path.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_content.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/gameplay_components.h"
#include "game/gameplay/sensors.h"
#include "game/runtime/runtime_components.h"
#include "game/screens/game_screens.h"
#include "game/screens/screen_components.h"
#include "game/screens/ui_app_stars.h"
#include "game/screens/ui_game_result.h"
#include "game/screens/ui_gaming.h"
#include "game/screens/ui_home.h"
#include "game/screens/ui_net_error.h"
#include "game/screens/ui_setting.h"
#include "game/sdk/kochava_configuration.h"
#include "game/sdk/sdk_test.h"
#include "game/startup/game_content.h"
#include "game/startup/startup_components.h"
#include "startup_fixture.h"
#include "support/error_text.h"

namespace {

using startup_test::StartupTest;

// The two scene files, built but never activated, as the screens and the launch see them.
class SceneContentTest : public StartupTest {
  protected:
    // The base SetUp resets the process state, so it has to run before the tags and the loader are
    // installed here. A failed assertion ends SetUp at once, and gtest then skips the test body.
    void SetUp() override {
        StartupTest::SetUp();
        const auto tags =
            engine::content::LoadTagsAndLayers(Content() / "ProjectSettings" / "TagsAndLayers.json");
        ASSERT_TRUE(tags) << test_support::ErrorText(tags);
        auto loader = engine::content::Resources::MakeFileLoader(Content());
        // Files may come from either the content folder or the generated content root;
        // SpriteExists looks in the same two places.
        loader->AddRoot(engine::content::DefaultGeneratedContentRoot());
        RegisterGameContent(*loader);
        engine::content::Resources::SetLoader(loader);
    }

    static std::filesystem::path Content() { return std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content"; }

    // Returns a scene even when the file can't be read: the failure is recorded with EXPECT, since
    // gtest's ASSERT macros can't be used in a function that returns a value, and the caller gets
    // a scene with nothing built into it. Lookups in it then yield null.
    std::unique_ptr<engine::Scene> Build(const std::string& name) {
        std::string error;
        auto builderRead = engine::content::MakeSceneBuilder(Content() / "Scenes" / (name + ".json"));
        EXPECT_TRUE(builderRead) << test_support::ErrorText(builderRead);
        auto builder = builderRead ? std::move(builderRead).value() : nullptr;
        auto scene = std::make_unique<engine::Scene>(name);
        if (builder) {
            // BuildStep does one portion of the work and returns false when there is nothing left,
            // so this loop finishes the whole scene before it is returned.
            while (builder->BuildStep(*scene)) {
            }
        }
        return scene;
    }

    // Splits the path at its first slash: "Canvas/UIHome" looks for a root named "Canvas" and
    // passes "UIHome" to that root's Find. A path without a slash names the root itself. Gives
    // null when nothing matches.
    static engine::GameObject* At(const engine::Scene& scene, std::string_view path) {
        const std::size_t slash = path.find('/');
        for (engine::GameObject* root : scene.GetRootGameObjects()) {
            if (root->name() != path.substr(0, slash))
                continue;
            if (slash == std::string_view::npos)
                return root;
            // When the rest of the path isn't found, the loop goes on, so a later root of the same
            // name still gets its chance.
            if (engine::Transform* t = root->transform().Find(path.substr(slash + 1)))
                return &t->gameObject();
        }
        return nullptr;
    }

    static bool SpriteExists(const std::string& sprite) {
        return std::filesystem::exists(Content() / (sprite + ".png")) ||
               std::filesystem::exists(engine::content::DefaultGeneratedContentRoot() / (sprite + ".png"));
    }

    /// Every term a Text of the scene shows.
    static void CollectTerms(const engine::Scene& scene, std::set<std::string>& terms) {
        for (engine::GameObject* root : scene.GetRootGameObjects()) {
            for (engine::Text* text : root->GetComponentsInChildren<engine::Text>(true)) {
                // Texts without a term are left out; otherwise the empty string would enter the
                // set and be looked up as a term.
                if (!text->term().empty())
                    terms.insert(text->term());
            }
        }
    }

    // Paths are relative to root. Exactly one listener is required: zero means that Init didn't
    // bind the button, and two would run its action twice for a tap. Call it after the screen's
    // Init. A missing button ends only this helper, so the calling test carries on with its next
    // check.
    static void ExpectWired(engine::GameObject* root, std::initializer_list<const char*> buttons) {
        for (const char* path : buttons) {
            engine::Transform* t = root->transform().Find(path);
            engine::Button* button = t ? t->gameObject().GetComponent<engine::Button>() : nullptr;
            ASSERT_TRUE(button) << root->name() << "/" << path;
            EXPECT_EQ(button->onClick.listenerCount(), 1u) << root->name() << "/" << path;
        }
    }
};

// Works from the scene's loose objects to its screens. The first half needs only the built scene,
// while the wiring checks at the end depend on the Init calls made in between.
TEST_F(SceneContentTest, GameSceneHoldsEveryObjectTheSessionAndTheScreensLookUp) {
    auto scene = Build("Game");
    engine::GameObject* managerObject = At(*scene, "GameManager");
    ASSERT_TRUE(managerObject);
    auto* manager = managerObject->GetComponent<GameManager>();
    ASSERT_TRUE(manager);
    // Compares addresses, so the controller must point at the very object GameScreens() returns,
    // not at an equal copy.
    EXPECT_EQ(manager->screens, &GameScreens()) << "startup wires the game's screens into the controller";
    // The fixed count catches an entry missing from the map, which the loop below could not notice
    // because it visits only the entries that exist. Change it together with the scene's reference
    // list.
    EXPECT_EQ(manager->referencePaths.size(), 10u);
    for (const auto& [field, path] : manager->referencePaths)
        EXPECT_TRUE(At(*scene, path)) << field << " " << path;

    engine::GameObject* camera = At(*scene, "Main Camera");
    ASSERT_TRUE(camera && camera->GetComponent<engine::Camera>());
    EXPECT_EQ(camera->tag(), "MainCamera");
    EXPECT_LT(camera->transform().position().z, 0.0f);
    for (const char* name : {"Pools", "SphereParent"})
        EXPECT_TRUE(At(*scene, name)) << name;
    engine::GameObject* floor = At(*scene, "SphereEnd");
    ASSERT_TRUE(floor);
    EXPECT_TRUE(floor->GetComponent<SphereEndCollision>());
    ASSERT_TRUE(floor->GetComponent<engine::Collider>());
    EXPECT_TRUE(floor->GetComponent<engine::Collider>()->isTrigger());
    EXPECT_LT(floor->transform().position().y, -3.2f) << "below the play area";
    EXPECT_GE(At(*scene, "FireWork")->GetComponentsInChildren<engine::ParticleSystem>(true).size(), 1u);
    EXPECT_TRUE(At(*scene, "NoCompleteDropSmoke")->GetComponent<engine::ParticleSystem>());
    for (const char* holder : {"EmojisPool/win", "EmojisPool/lose"}) {
        const auto images = At(*scene, holder)->GetComponentsInChildren<engine::Image>(true);
        // Each result needs a choice of at least three pictures, and each picture's file must
        // exist, so a renamed sprite fails here with its name.
        EXPECT_GE(images.size(), 3u) << holder;
        for (engine::Image* image : images)
            EXPECT_TRUE(SpriteExists(image->sprite())) << image->sprite();
    }

    engine::GameObject* home = At(*scene, "Canvas/UIHome");
    engine::GameObject* setting = At(*scene, "Canvas/UISetting");
    engine::GameObject* gaming = At(*scene, "Canvas/UIGaming");
    engine::GameObject* result = At(*scene, "Canvas/UIGameResult");
    engine::GameObject* stars = At(*scene, "Canvas/UIAppStars");
    engine::GameObject* netError = At(*scene, "Canvas/UINetError");
    engine::GameObject* saveError = At(*scene, "Canvas/UISaveError");
    for (engine::GameObject* root : {home, setting, gaming, result, stars, netError, saveError})
        ASSERT_TRUE(root);
    EXPECT_TRUE(home->activeSelf());
    // Home is the one screen of these seven that may be active in the file; another one left
    // active would already be showing before the code opens it.
    for (engine::GameObject* hidden : {setting, gaming, result, stars, netError, saveError}) {
        EXPECT_FALSE(hidden->activeSelf()) << hidden->name() << " starts hidden";
    }
    EXPECT_EQ(saveError->transform().parent()->children().back(), &saveError->transform())
        << "drawn over every screen";
    const auto strip = saveError->GetComponentsInChildren<engine::Graphic>(true);
    EXPECT_EQ(strip.size(), 2u) << "the strip and its text";
    for (engine::Graphic* graphic : strip) {
        EXPECT_FALSE(graphic->raycastTarget()) << graphic->gameObject().name() << " would take taps";
    }

    // The screens are singletons, and Init attaches them to the objects of this scene. The
    // listeners and the fields read below are its results, so these calls come first and the scene
    // must stay alive until the last check.
    UIHome::Instance().Init(home);
    UISetting::Instance().Init(setting);
    UIGaming::Instance().Init(gaming);
    UIGameResult::Instance().Init(result);
    UIAppStars::Instance().Init(stars);
    UINetError::Instance().Init(netError);
    ExpectWired(home, {"Bg", "TopLeft/settingsbtn", "TopRight/appstarsbtn"});
    ExpectWired(setting, {"TopLeft/back", "Top/soundbtn", "Top/vibrationbtn", "Top/appstarbtn"});
    EXPECT_TRUE(UISetting::Instance().soundSwitch.onObj && UISetting::Instance().soundSwitch.offObj);
    EXPECT_TRUE(UISetting::Instance().vibrationSwitch.onObj && UISetting::Instance().vibrationSwitch.offObj);
    EXPECT_TRUE(UIGaming::Instance().levelShow);
    ExpectWired(stars, {"rate", "later", "nothanks"});
    ExpectWired(netError, {"ok"});

    const UIGameResult& screen = UIGameResult::Instance();
    EXPECT_TRUE(screen.thisBtn);
    EXPECT_TRUE(screen.expressionEmojisImg);
    EXPECT_TRUE(screen.encourageWordTweener && screen.resultStateTweener && screen.pageTipTweener);
    // The word starts 90 units below its resting place: an end y of 200 requires a start y of 110.
    // The comparison is exact, so both positions must be derived without rounding differences.
    EXPECT_EQ(screen.encourageWordPosStart.y, screen.encourageWordPosEnd.y - 90.0f);
    EXPECT_TRUE(screen.uiWin.thisObj && screen.uiLose.thisObj);
    EXPECT_TRUE(screen.uiWin.resultBaseRewardShow && screen.uiWin.adMoreRewardShow);
    // The button is searched for by name at any depth and only then tested for lying under the win
    // panel. It can therefore move within that panel without breaking the test, but not out of it.
    engine::Transform* adbtn = nullptr;
    for (engine::Button* b : result->GetComponentsInChildren<engine::Button>(true)) {
        if (b->gameObject().name() == "adbtn")
            adbtn = &b->transform();
    }
    ASSERT_TRUE(adbtn);
    EXPECT_TRUE(adbtn->IsChildOf(screen.uiWin.thisObj->transform()));
    for (engine::Text* text : result->GetComponentsInChildren<engine::Text>(true)) {
        EXPECT_FALSE(text->raycastTarget()) << text->gameObject().name() << " would swallow the continue tap";
    }
}

// Building the scene is enough for these checks: no frame runs, yet the scheduler must already
// have left the scene.
TEST_F(SceneContentTest, LaunchSceneKeepsTheSchedulerAndFindsItsPictures) {
    auto scene = Build("Launch");
    // Looked up through the engine rather than with At, because the object is expected outside the
    // scene that was just built.
    engine::GameObject* scheduler = engine::engine().FindRoot("Scheduler");
    ASSERT_TRUE(scheduler && scheduler->GetComponent<CoroutineUtils>());
    EXPECT_NE(scheduler->scene(), scene.get()) << "moved to the scene that survives the switch";
    engine::GameObject* attribution = At(*scene, "KochavaConfiguration");
    ASSERT_TRUE(attribution && attribution->GetComponent<OverSeasSDK::KochavaConfiguration>());
    engine::GameObject* launcher = At(*scene, "Launcher");
    ASSERT_TRUE(launcher && launcher->GetComponent<Launcher>());
    // Gathers loading screens from the whole scene, wherever they hang. The size is asserted
    // before element 0 is used, as the paths checked below come from that one component.
    std::vector<PreLoading*> loadings;
    for (engine::GameObject* root : scene->GetRootGameObjects()) {
        for (PreLoading* l : root->GetComponentsInChildren<PreLoading>(true))
            loadings.push_back(l);
    }
    ASSERT_EQ(loadings.size(), 1u) << "exactly one loading screen";
    // The component stores its pictures as paths from the scene's root. Each must lead to an Image
    // whose sprite file exists.
    for (const std::string& path : {loadings[0]->logoPath, loadings[0]->iconPath, loadings[0]->processPath}) {
        engine::GameObject* object = At(*scene, path);
        ASSERT_TRUE(object && object->GetComponent<engine::Image>()) << path;
        EXPECT_TRUE(SpriteExists(object->GetComponent<engine::Image>()->sprite())) << path;
    }
    EXPECT_EQ(At(*scene, loadings[0]->processPath)->GetComponent<engine::Image>()->type(),
              engine::Image::Type::Filled);
}

// Collects terms from three sources, namely the fixed list, the win and lose word lists, and the
// Texts of both scenes, and then looks up each term in each language. With six languages, "retry"
// alone means six lookups.
TEST_F(SceneContentTest, EveryTermTheScreensShowIsTranslatedInEveryLanguage) {
    ASSERT_TRUE(engine::Localization::Load());
    // The table is parsed again from its file so that the test can list the languages and query
    // each one directly, independent of the currently selected language.
    std::ifstream in(Content() / "Localization" / "Terms.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto tableRead = engine::LocalizationTable::Parse(text.str(), "Terms.json");
    ASSERT_TRUE(tableRead) << test_support::ErrorText(tableRead);
    auto table = std::move(tableRead).value();
    EXPECT_GE(table->languages().size(), 6u);

    // These terms are checked whether or not a Text in a scene carries them. The set drops
    // duplicates, so a term that also appears in a scene is tested once.
    std::set<std::string> terms = {"levelshow", "levelwin", "levellose", "taptoplay", "retry"};
    terms.insert(UIGameResult::WIN_Words.begin(), UIGameResult::WIN_Words.end());
    terms.insert(UIGameResult::LOSE_Words.begin(), UIGameResult::LOSE_Words.end());
    // The built scene is a temporary that dies at the end of this statement; that is enough
    // because the set keeps its own copies of the strings.
    CollectTerms(*Build("Game"), terms);
    CollectTerms(*Build("Launch"), terms);
    for (const std::string& term : terms) {
        for (const std::string& language : table->languages()) {
            // A null result means the term has no entry for the language, an empty one that the
            // entry has no text. Both fail.
            const std::string* found = table->Find(term, language);
            EXPECT_TRUE(found && !found->empty()) << term << " in " << language;
        }
    }
}

// Runs the startup as the engine does, from loading Launch to the first level, and then taps its
// way into play. The steps build on each other, so their order matters.
TEST_F(SceneContentTest, LaunchSwitchesToTheGameSceneWithHomeShownOverABuiltLevel) {
    // Both names are registered before the first load, because the launch code later asks for the
    // second scene by name.
    for (const char* name : {"Launch", "Game"}) {
        engine::content::RegisterSceneFile(name, Content() / "Scenes" / (std::string(name) + ".json"));
    }
    // The world lives on this function's stack and the engine gets only a pointer to it, which is
    // why the pointer is cleared at the end of the test.
    engine::PhysicsWorld physics;
    engine::engine().SetPhysics(&physics);
    engine::Input::Install();
    ASSERT_TRUE(engine::Localization::Load());
    StartClockAt("2024-03-10T09:00:00");
    ASSERT_TRUE(engine::engine().LoadScene("Launch"));
    // Waits at most 240 frames of 1/60 second, which is four simulated seconds, and stops as soon
    // as the scene has changed. If the switch never comes, the check below fails instead of the
    // test hanging.
    for (int frame = 0; frame < 240 && engine::engine().activeScene()->name() != "Game"; ++frame)
        Frames(1);
    EXPECT_EQ(engine::engine().activeScene()->name(), "Game");
    EXPECT_TRUE(ScreenSettings::portrait && ScreenSettings::neverSleep && !ScreenSettings::multiTouchEnabled);
    EXPECT_EQ(ScreenSettings::targetFrameRate, 60);
    EXPECT_TRUE(engine::engine().FindRoot("Scheduler")) << "the scheduler survives the switch";
    EXPECT_TRUE(engine::engine().FindRoot("Launcher")) << "so does the launch component";
    EXPECT_TRUE(engine::engine().FindRoot("KochavaConfiguration")) << "and the attribution component";
    // The fixture empties this folder before each test, so the file must have been written during
    // this launch.
    EXPECT_TRUE(std::filesystem::exists(dataDir / "pushlogo.png"));
    // Gives the new scene some frames to start its components before their state is read.
    Frames(10);
    ASSERT_TRUE(GameManager::Instance());
    EXPECT_TRUE(UIHome::Instance().thisObj && UIHome::Instance().thisObj->activeInHierarchy());
    EXPECT_TRUE(GameManager::RayPinsPause) << "pin taps wait for the home tap";
    EXPECT_EQ(GameManager::Instance()->gameState, GameState::Gaming);

    // Opens the settings, goes back, and only then taps the home background, which starts play.
    // Each widget is looked up just before its click, and the frames after it let the screen
    // change take effect for the next one. These paths begin at the screen, without the "Canvas"
    // that At needs.
    for (const char* path : {"UIHome/TopLeft/settingsbtn", "UISetting/TopLeft/back", "UIHome/Bg"}) {
        engine::GameObject* widget = engine::FindObjectByPath(path);
        ASSERT_TRUE(widget) << path;
        const auto clicked = engine::EventSystem::Click(*widget);
        ASSERT_TRUE(clicked) << path << ": " << test_support::ErrorText(clicked);
        Frames(3);
    }
    EXPECT_FALSE(GameManager::RayPinsPause);
    EXPECT_FALSE(UIHome::Instance().thisObj->activeSelf());
    EXPECT_TRUE(UIGaming::Instance().thisObj->activeSelf());
    EXPECT_EQ(UIGaming::Instance().levelShow->text(), "Level 1");
    // Detaches the world before it is destroyed on return, so that the engine isn't left with a
    // dangling pointer.
    engine::engine().SetPhysics(nullptr);
}

}  // namespace
