/*
 * Wraps engine calls for creating, destroying, showing and finding scene objects, and turns the
 * engine clock into local dates and timestamps. Objects arrive as handles that are resolved on
 * entry. FindChild is the silent lookup shared by both GetChild forms; the one here adds the error
 * line.
 */
#include "game/runtime/plexo_utils.h"

#include "engine/core/log.h"
#include "game/runtime/string_utils.h"

const std::chrono::sys_seconds PlexoUtils::TimeStart{};

engine::GameObject* PlexoUtils::Create(const std::string& name, GameObjectRef parent) {
    engine::GameObject* object = engine::engine().CreateGameObject(name);
    if (engine::GameObject* p = parent.get())
        object->transform().SetParent(&p->transform(), true);
    return object;
}

void PlexoUtils::Destroy(GameObjectRef game_object) {
    engine::engine().Destroy(game_object.get());
}

void PlexoUtils::SetActive(GameObjectRef go, bool state) {
    engine::GameObject* object = go.get();
    // Compares the object's own flag, not whether its parents make it visible, and skips the
    // engine call when nothing would change.
    if (object && object->activeSelf() != state)
        object->SetActive(state);
}

engine::GameObject* PlexoUtils::FindChild(std::string_view name, engine::GameObject& obj) {
    engine::Transform* child = obj.transform().Find(name);
    return child ? &child->gameObject() : nullptr;
}

engine::GameObject* PlexoUtils::GetChild(std::string_view name, GameObjectRef obj) {
    engine::GameObject* root = obj.get();
    // An object that is gone gives nullptr without a log line; only a missing child is reported.
    if (!root)
        return nullptr;
    engine::GameObject* child = FindChild(name, *root);
    if (!child) {
        // Straight to the platform log, not through Debuger, so content mistakes show in shipped builds.
        engine::log::Error(StringUtils::ConnectString({root->name(), "is not find child of:", name}));
    }
    return child;
}

std::string PlexoUtils::GetNowDay() {
    const std::tm now = engine::engine().clock().LocalNow();
    // The C calendar counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
    const std::string year = std::to_string(now.tm_year + 1900);
    const std::string month = std::to_string(now.tm_mon + 1);
    const std::string day = std::to_string(now.tm_mday);
    return StringUtils::ConnectString({year, month, day});
}

std::int64_t PlexoUtils::NowTimeStamp_MillSeconds() {
    using namespace std::chrono;
    const auto now = engine::engine().clock().Now();
    // Local wall time minus TimeStart read as UTC and shifted into the local zone.
    const auto localNow = now + seconds(engine::Clock::UtcOffsetSeconds(now));
    // Each moment uses the offset in force at that moment. Equal offsets cancel out; with two
    // hours now and one hour at TimeStart, the result is 3600000 ms above the UTC count.
    const auto localStart = TimeStart + seconds(engine::Clock::UtcOffsetSeconds(TimeStart));
    return duration_cast<milliseconds>(localNow - localStart).count();
}
