/*
 * Plays one level in the real game scene, feeding it planned taps frame by frame, and reports how
 * it ended. Play wipes the process-wide state, installs content, physics and input, loads the
 * scene, waits for the Gaming state, and then taps at the planned times; TapPin turns a pin's name
 * into a screen position. The engine, the input and the resource loader are shared by the whole
 * process, so plays must run one after another, and the set-up has to be finished before
 * LoadGameScene.
 */
#include "tools/levels/player.h"

#include <memory>

#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/reset.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "game/backend/http_client.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/game_zone.h"
#include "game/gameplay/level_builder.h"
#include "game/gameplay/sphere_ctrls.h"
#include "game/profile/user_info.h"
#include "game/runtime/coroutine_utils.h"
#include "game/screens/ui_home.h"
#include "game/startup/game_content.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A person's tap lands a few frames off the planned moment; a solution must survive that.
constexpr float kTapJitter = 0.1f;
// The level is built behind the home screen, so its balls may have settled for a while before play starts.
constexpr float kLongestHomeWait = 2.0f;
constexpr std::size_t kStuckShown = 4;

void ResetAll() {
    engine::ResetProcessState();
}

void Frames(int count) {
    for (int i = 0; i < count; ++i)
        engine::engine().RunFrame(kFrame);
}

// The shipped game scene, after the start-up the launch scene does before it loads it.
GameManager* LoadGameScene() {
    auto& e = engine::engine();
    engine::GameObject* scheduler = e.CreateGameObject("Scheduler");
    scheduler->AddComponent<CoroutineUtils>();
    e.DontDestroyOnLoad(scheduler);
    GameZone::Init({});
    Frames(10);
    if (GameZone::CONFIG_LEVLE_MAX <= 0 || !e.LoadScene("Game"))
        return nullptr;
    return GameManager::Instance();
}

// A press on the pin as drawn: its bar's front face, `along` of its length from its -X end.
bool TapPin(GameManager& manager, const std::string& name, float along) {
    if (!manager.levelObj)
        return false;
    engine::Transform* pin = manager.levelObj->transform().Find(name);
    engine::Transform* body = pin ? pin->Find("Body") : nullptr;
    if (!body)
        return false;
    // In the body's own unit box, so along 0, 0.5 and 1 become X -0.5, 0 and 0.5, and Z -0.5 is
    // the face towards the camera.
    const glm::vec3 face = body->TransformPoint({along - 0.5f, 0.0f, -0.5f});
    const glm::vec3 screen = engine::Camera::main()->WorldToScreenPoint(face);
    engine::ScriptedInput::Tap({screen.x, screen.y});
    return true;
}

}  // namespace

HeadlessPlayer::HeadlessPlayer(std::filesystem::path folder) : folder_(std::move(folder)) {}

HeadlessPlayer::~HeadlessPlayer() {
    ResetAll();
    LevelBuilder::SetLevelsFolder({});
}

// An empty result with error set means the level could not be played; a lost or unfinished game is
// still a result. taps must be in time order, and seconds counts from the last tap. along may be
// shorter than taps; the remaining taps go to the pin's middle.
std::optional<PlayResult> HeadlessPlayer::Play(int level, const std::vector<SolutionStep>& taps,
                                               std::uint64_t seed, double seconds, std::string& error,
                                               const std::vector<float>& along) {
    ResetAll();
    LevelBuilder::SetLevelsFolder(folder_);
    const std::filesystem::path content = engine::content::DefaultContentRoot();
    if (const auto tags =
            engine::content::LoadTagsAndLayers(content / "ProjectSettings" / "TagsAndLayers.json");
        !tags) {
        error = tags.error().Text();
        return std::nullopt;
    }
    auto loader = engine::content::Resources::MakeFileLoader(content);
    loader->AddRoot(engine::content::DefaultGeneratedContentRoot());
    RegisterGameContent(*loader);
    engine::content::Resources::SetLoader(loader);
    std::string contentError;
    // Keeps only the first message. The handler refers to a local, so it must not be called after
    // Play returns.
    engine::content::Resources::SetErrorHandler([&contentError](const std::string& m) {
        if (contentError.empty())
            contentError = m;
    });
    engine::content::RegisterSceneFile("Game", content / "Scenes" / "Game.json");
    engine::engine().random().Seed(seed);
    auto world = std::make_unique<engine::PhysicsWorld>();
    engine::engine().SetPhysics(world.get());
    engine::Input::Install();
    HTTPClient::SetEventPostObserver([](const std::string&) {});
    UserInfo::GetInstance().Level(level);

    GameManager* manager = LoadGameScene();
    if (!manager || level > GameZone::CONFIG_LEVLE_MAX) {
        error =
            !contentError.empty() ? contentError : "level " + std::to_string(level) + " is not in the folder";
        ResetAll();
        return std::nullopt;
    }
    for (int i = 0; i < 60 && manager->gameState != GameState::Gaming; ++i)
        Frames(1);
    if (manager->gameState != GameState::Gaming) {
        error = "level " + std::to_string(level) + " never reached Gaming";
        ResetAll();
        return std::nullopt;
    }
    // A generator of its own, so the person's delays draw nothing from the engine's sequence; the
    // same seed still gives the same delays.
    engine::Random person(seed);
    Frames(static_cast<int>(person.Range(0.0f, kLongestHomeWait) / kFrame));
    UIHome::Instance().ClickStart();
    std::vector<SolutionStep> planned = taps;
    // Delays only, by up to 0.1 s. Two close taps may swap times, but the loop goes by list order,
    // so the later entry waits for the earlier.
    for (SolutionStep& tap : planned)
        tap.at += person.Range(0.0f, kTapJitter);
    const double start = engine::engine().time();
    const double until = (planned.empty() ? 0.0 : planned.back().at) + seconds;
    std::size_t next = 0;
    PlayResult result;
    while (engine::engine().time() - start < until) {
        // Each tap gets a frame of its own, so two taps due at the same moment do not share one
        // frame's input.
        while (next < planned.size() && engine::engine().time() - start >= planned[next].at) {
            if (!TapPin(*manager, planned[next].pin, next < along.size() ? along[next] : 0.5f)) {
                error = "level " + std::to_string(level) + " has no pin \"" + planned[next].pin + "\" to tap";
                ResetAll();
                return std::nullopt;
            }
            ++next;
            Frames(1);
        }
        Frames(1);
        if (manager->gameState == GameState::End) {
            result.ended = true;
            break;
        }
    }
    result.won = result.ended && manager->isWin;
    result.seconds = engine::engine().time() - start;
    result.inBox = manager->SphereInBoxCount;
    result.lost = manager->SphereEndCount;
    result.needed = manager->PassLevelSphereCount;
    for (const auto& ball : manager->usingSpheres) {
        if (ball && ball->beenAffectedByBomb && ball->state == SphereState::Failure)
            ++result.blownOut;
        // Positions are listed only when the time ran out before the game ended, and only for
        // balls neither in the box nor finished.
        if (ball && !result.ended && !ball->isInBox && !ball->isEnd && result.stuckAt.size() < kStuckShown) {
            const glm::vec3 at = ball->gameObject().transform().position();
            result.stuckAt.emplace_back(at.x, at.y);
        }
    }
    for (const engine::Transform* pin : manager->pinsTrans)
        result.pulled.push_back(pin->gameObject().name());
    // The results are read out first, as manager must not be used after this reset. The engine was
    // handed a bare pointer to world, so the reset comes before world is destroyed.
    ResetAll();
    world.reset();
    return result;
}
