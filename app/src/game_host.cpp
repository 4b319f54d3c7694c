/*
 * Answers a script's questions about the running game and collects what happens in it for a JSON
 * summary. Posted events and started sounds arrive through two observers set in the constructor;
 * level starts, endings, pins and balls are found by comparing the game's state and counters with
 * the values kept from the last Observe call. Observe therefore has to run after a frame, and the
 * start time it records is the one Solution hands out. ReportJson joins the live game state with
 * the collected lists.
 */
#include "app/game_host.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/object_path.h"
#include "game/backend/http_client.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/game_zone.h"
#include "game/profile/user_info.h"
#include "game/runtime/sound_manager.h"
#include "game/screens/ui_app_stars.h"
#include "game/screens/ui_game_result.h"
#include "game/screens/ui_gaming.h"
#include "game/screens/ui_home.h"
#include "game/screens/ui_net_error.h"
#include "game/screens/ui_save_error.h"
#include "game/screens/ui_setting.h"

namespace {

// Looked up through the screens themselves: the runner asks every frame.
bool Shown(const engine::Handle<engine::GameObject>& screen) {
    const engine::GameObject* object = screen.get();
    return object && object->activeInHierarchy();
}

bool AdOnScreen(const engine::services::LocalStandIns& standIns) {
    return standIns.ads && standIns.ads->onScreen().has_value();
}

// The pin's tap target: its child collider on the "PinsRay" layer.
const engine::GameObject* TapTarget(const engine::GameObject& pin) {
    const int layer = engine::engine().tags().NameToLayer(GameManager::LAYER_NAME_RayPins);
    for (const engine::Transform* child : pin.transform().children()) {
        // Inactive children are passed over, so a pin whose target is switched off has no tap
        // point.
        if (child->gameObject().layer() == layer && child->gameObject().activeInHierarchy())
            return &child->gameObject();
    }
    return nullptr;
}

// The names of the screens shown now, back to front as the scene orders them.
std::vector<std::string> ScreensShown() {
    // The order of this array is the order of the names in the report, so a new screen has to go
    // in at its place from back to front.
    const engine::Handle<engine::GameObject>* const screens[] = {
        &UIHome::Instance().thisObj,       &UISetting::Instance().thisObj,  &UIGaming::Instance().thisObj,
        &UIGameResult::Instance().thisObj, &UIAppStars::Instance().thisObj, &UINetError::Instance().thisObj,
        &UISaveError::Instance().thisObj,
    };
    std::vector<std::string> names;
    for (const auto* screen : screens) {
        if (Shown(*screen))
            names.push_back((*screen)->name());
    }
    return names;
}

// The pins tapped in the level in play, in tap order.
std::vector<std::string> PinsPulled(const GameManager* game) {
    std::vector<std::string> names;
    if (game) {
        for (const engine::Transform* pin : game->pinsTrans)
            names.push_back(pin->gameObject().name());
    }
    return names;
}

// The record's "event_type" as it is written, when that needs no unescaping. The records are
// compact and a quote inside a text is always escaped, so the key cannot be met inside a value.
std::optional<std::string_view> PlainEventType(std::string_view json) {
    constexpr std::string_view kKey = "\"event_type\":\"";
    const std::size_t at = json.find(kKey);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t begin = at + kKey.size();
    // In {"event_type":"win"} the key is found at 1 and is 14 characters long, so the value begins
    // at 15 and the search stops at the quote at 18. Stopping at a backslash instead means the
    // value holds an escape, and the caller has to parse the record in full.
    const std::size_t end = json.find_first_of("\"\\", begin);
    if (end == std::string_view::npos || json[end] != '"')
        return std::nullopt;
    // The result points into the caller's text and is valid no longer than that text; NotePosted
    // copies it at once.
    return json.substr(begin, end - begin);
}

// Events noted without growing the record of them, a tenth level's win among them.
constexpr std::size_t kEventsNoted = 256;
constexpr std::size_t kEventTypeBytes = 32;

}  // namespace

GameHost::GameHost(engine::services::LocalStandIns standIns) : standIns_(std::move(standIns)) {
    // Room for 256 events of 32 characters, 8192 in all. Longer runs still work: the containers
    // then grow.
    eventsPostedText_.reserve(kEventsNoted * kEventTypeBytes);
    eventsPostedEnds_.reserve(kEventsNoted);
    // Both observers capture this, so the host must stay at one address while they are set.
    HTTPClient::SetEventPostObserver([this](const std::string& json) {
        if (const auto type = PlainEventType(json)) {
            NotePosted(*type);
            return;
        }
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object. Such a record, or one without a text event_type, is left out of the list.
        const auto record = nlohmann::json::parse(json, nullptr, false);
        if (record.is_object() && record.contains("event_type") && record["event_type"].is_string()) {
            NotePosted(record["event_type"].get<std::string>());
        }
    });
    // Sounds start inside a frame, before the engine counts it.
    SoundManager::SetStartObserver(
        [this](const std::string& name) { Note(sounds_, name, engine::engine().frameCount()); });
}

GameHost::~GameHost() {
    // Empty functions take the observers' place; the old ones hold a pointer to this host and
    // would write into it after its end.
    HTTPClient::SetEventPostObserver({});
    SoundManager::SetStartObserver({});
}

void GameHost::NotePosted(std::string_view eventType) {
    eventsPostedText_.append(eventType);
    // After "start" and "win" the text is "startwin" and the ends are 5 and 8. An empty type
    // repeats the previous end and so keeps its place in the list.
    eventsPostedEnds_.push_back(eventsPostedText_.size());
}

std::vector<std::string> GameHost::EventsPosted() const {
    std::vector<std::string> types;
    std::size_t begin = 0;
    for (const std::size_t end : eventsPostedEnds_) {
        // Each end is the next begin: ends 5 and 8 cut out the ranges 0 to 5 and 5 to 8.
        types.push_back(eventsPostedText_.substr(begin, end - begin));
        begin = end;
    }
    return types;
}

void GameHost::Note(std::vector<Moment>& list, std::string what, std::uint64_t frame) {
    // The caller passes the frame because the engine's count differs inside a frame and after it;
    // the time is read here.
    list.push_back({std::move(what), frame, engine::engine().time()});
}

bool GameHost::InState(std::string_view state) const {
    const GameManager* game = GameManager::Instance();
    if (state == "ad")
        return AdOnScreen(standIns_);
    if (state == "home")
        return Shown(UIHome::Instance().thisObj);
    // "ad" and "home" are answered above because they do not need the game manager; the states
    // below read it.
    if (!game)
        return false;
    if (state == "gaming") {
        // The game state alone is not enough, as the bar may still be hidden or an ad may cover
        // the level. Observe times level starts with this same test, so a change here also moves
        // the times in the report and in Solution.
        return game->gameState == GameState::Gaming && Shown(UIGaming::Instance().thisObj) &&
               !AdOnScreen(standIns_);
    }
    if (state == "end")
        return game->gameState == GameState::End;
    if (state == "result") {
        // Its background takes taps once the entry sequence has finished.
        const engine::Button* bg = UIGameResult::Instance().thisBtn.get();
        return Shown(UIGameResult::Instance().thisObj) && bg && bg->interactable() && !AdOnScreen(standIns_);
    }
    return false;
}

bool GameHost::Click(std::string_view path, std::string& error) {
    engine::GameObject* widget = engine::FindObjectByPath(path);
    if (!widget) {
        error = "no widget at " + std::string(path);
        return false;
    }
    const engine::Result<void> clicked = engine::EventSystem::Click(*widget);
    if (!clicked) {
        error = clicked.error().Text();
        return false;
    }
    return true;
}

std::optional<glm::vec2> GameHost::PinPoint(std::string_view pin) const {
    const GameManager* game = GameManager::Instance();
    const engine::Camera* camera = engine::Camera::main();
    if (!game || !camera || !game->levelObj)
        return std::nullopt;
    // The pin is looked up inside the current level object, so a pin name from another level gives
    // no point unless this level has it too.
    const engine::Transform* pinTransform = game->levelObj->transform().Find(pin);
    if (!pinTransform)
        return std::nullopt;
    const engine::GameObject* target = TapTarget(pinTransform->gameObject());
    if (!target)
        return std::nullopt;
    const glm::vec3 screen = camera->WorldToScreenPoint(target->transform().position());
    // A target that is not in front of the camera has no meaningful place on the canvas, whatever
    // its x and y say.
    if (screen.z <= 0.0f)
        return std::nullopt;
    return glm::vec2(screen.x, screen.y);
}

std::optional<std::pair<std::vector<SolutionTap>, double>> GameHost::Solution() const {
    const GameManager* game = GameManager::Instance();
    // Until Observe has seen the level playable, levelStart_ still belongs to an earlier level or
    // is zero, so no solution is given.
    if (!game || !levelRunning_)
        return std::nullopt;
    std::vector<SolutionTap> taps;
    // The taps are those of the level on show, which the report keeps apart from the stored level.
    // Their times count from the level's start: a tap at 1.5 in a level started at 12.0 is due at
    // 13.5.
    for (const auto& step : GameZone::GetSolution(game->nowLevelShowing))
        taps.push_back({step.pin, step.at});
    return std::make_pair(std::move(taps), levelStart_);
}

bool GameHost::Screenshot(const std::filesystem::path& file, std::string& error) {
    if (!screenshooter_) {
        error =
            "screenshots need a window (SDL_VIDEODRIVER=offscreen needs no display); this run is headless";
        return false;
    }
    return screenshooter_(file, error);
}

void GameHost::Background(bool background) {
    if (backgrounder_)
        backgrounder_(background);
    else
        engine::engine().SetPaused(background);
}

bool GameHost::InBackground() const {
    // Read from the engine, not remembered from the request, so a script waiting on it sees the
    // change when it has really taken effect.
    return engine::engine().paused();
}

void GameHost::Observe(double now) {
    const GameManager* game = GameManager::Instance();
    // No manager counts as state -1, which is also where lastState_ starts, so the frames before
    // the game scene show no change.
    const int state = game ? static_cast<int>(game->gameState) : -1;
    // Work is done on a change only, so an ending is counted once however many frames the game
    // stays in End.
    if (state != lastState_) {
        levelRunning_ = false;
        // End cannot be matched without a manager, since the state is then -1, so game may be used
        // here.
        if (state == static_cast<int>(GameState::End)) {
            (game->isWin ? levelsWon_ : levelsLost_) += 1;
            levelEndings_.push_back({UserInfo::GetInstance().Level(), game->nowLevelShowing, game->isWin,
                                     now - levelStart_, game->SphereInBoxCount, game->SphereEndCount,
                                     game->SphereTotalCount});
        }
        lastState_ = state;
    }
    // A level starts for the player once it can be played: in Gaming with the bar shown and no ad.
    if (!levelRunning_ && state == static_cast<int>(GameState::Gaming) && InState("gaming")) {
        // This comes after the check for a change, so a level can start in the very frame it
        // enters Gaming. An ad shown later leaves the state alone and the clock runs on: a start
        // at 12.0 and an end at 19.5 give 7.5 seconds.
        levelStart_ = now;
        levelRunning_ = true;
    }
    if (game)
        ObserveLevel(*game);
}

void GameHost::ObserveLevel(const GameManager& game) {
    // Observe runs after the frame, once the engine has counted it.
    const std::uint64_t frame = engine::engine().frameCount() - 1;
    // Neither count goes down within a level, so a lower one means a fresh level, and its pins and
    // balls are counted from zero.
    if (game.pinsTrans.size() < pinsSeen_ || game.SphereEndCount < endedSeen_) {
        // The level was built again.
        pinsSeen_ = 0;
        inCupSeen_ = endedSeen_ = 0;
    }
    // Two pins pulled in one frame give two entries, whereas several balls entering the cup in one
    // frame give a single "cup".
    for (; pinsSeen_ < game.pinsTrans.size(); ++pinsSeen_)
        Note(levelEvents_, "pin", frame);
    if (game.SphereInBoxCount > inCupSeen_)
        Note(levelEvents_, "cup", frame);
    // A ball that leaves the cup for the floor ends too, but is not lost.
    const int leftCup = std::max(0, inCupSeen_ - game.SphereInBoxCount);
    // If the cup goes from 5 to 4 while the ended count goes from 2 to 3, one ball left the cup
    // and one ended, so nothing is lost. An ended count of 4 would leave one ball unexplained and
    // note "lost".
    if (game.SphereEndCount - endedSeen_ > leftCup)
        Note(levelEvents_, "lost", frame);
    // Stored after the comparisons above, which need the values of the previous frame.
    inCupSeen_ = game.SphereInBoxCount;
    endedSeen_ = game.SphereEndCount;
    const bool result = Shown(UIGameResult::Instance().thisObj);
    if (result && !resultSeen_)
        Note(levelEvents_, "result", frame);
    // Following the screen both ways lets a second opening be noted again after it has closed.
    resultSeen_ = result;
}

std::string GameHost::ReportJson() const {
    // The ordered type keeps the keys in the order they are added here.
    nlohmann::ordered_json report;
    const GameManager* game = GameManager::Instance();
    auto& e = engine::engine();
    report["storedLevel"] = UserInfo::GetInstance().Level();
    report["levelShowing"] = game ? game->nowLevelShowing : 0;
    // Indexed by the number of the game state, so the names must keep the enum's order and a new
    // state needs a name here.
    static constexpr const char* kStates[] = {"Ready", "Gaming", "End"};
    // Null, not a state, for a run that ended before the game scene was loaded.
    report["gameState"] = game ? nlohmann::ordered_json(kStates[static_cast<int>(game->gameState)])
                               : nlohmann::ordered_json(nullptr);
    report["isWin"] = game ? game->isWin : false;
    report["coins"] = UserInfo::GetInstance().Coin();
    report["SphereInBoxCount"] = game ? game->SphereInBoxCount : 0;
    report["SphereEndCount"] = game ? game->SphereEndCount : 0;
    report["SphereTotalCount"] = game ? game->SphereTotalCount : 0;
    report["PassLevelSphereCount"] = game ? game->PassLevelSphereCount : 0;
    report["levelsWon"] = levelsWon_;
    report["levelsLost"] = levelsLost_;
    report["eventsPosted"] = EventsPosted();
    report["screensShown"] = ScreensShown();
    report["pinsPulled"] = PinsPulled(game);
    // The reference points into the report's own storage, which may move when another key is
    // added, so the array is filled before the next key.
    auto& levels = report["levels"] = nlohmann::ordered_json::array();
    for (const LevelEnding& ending : levelEndings_) {
        levels.push_back({{"storedLevel", ending.storedLevel},
                          {"levelShowing", ending.levelShowing},
                          {"isWin", ending.isWin},
                          {"seconds", ending.seconds},
                          {"SphereInBoxCount", ending.sphereInBox},
                          {"SphereEndCount", ending.sphereEnd},
                          {"SphereTotalCount", ending.sphereTotal}});
    }
    // Both lists have the same shape and differ in the key that carries the label: "name" for
    // sounds, "event" for level events.
    const auto moments = [](const std::vector<Moment>& list, const char* key) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const Moment& m : list)
            out.push_back({{key, m.what}, {"frame", m.frame}, {"time", m.time}});
        return out;
    };
    report["soundsStarted"] = moments(sounds_, "name");
    report["levelEvents"] = moments(levelEvents_, "event");
    report["frames"] = e.frameCount();
    report["gameSeconds"] = e.time();
    return report.dump(2);
}
