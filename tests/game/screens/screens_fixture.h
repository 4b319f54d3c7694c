/*
 * Gives the screen and sound tests a small engine world with fakes in place of content loading,
 * audio, haptics and the link opener. SetUp resets the process-wide state, installs the fakes and
 * creates a scheduler and a stage; a test then drives the game code, steps time with Frames or
 * RunUntil and reads what the fakes recorded. Game time moves only when a test runs frames, so
 * results don't depend on the machine's speed.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"
#include "engine/tween/tween.h"
#include "engine/ui/localization.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/game_zone.h"
#include "game/profile/user_info.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/resources_utils.h"
#include "game/runtime/sound_manager.h"
#include "game/screens/ui_app_stars.h"
#include "game/screens/ui_game_result.h"
#include "game/screens/ui_gaming.h"
#include "game/screens/ui_home.h"
#include "game/screens/ui_net_error.h"
#include "game/screens/ui_setting.h"
#include "game/screens/url_opener.h"

namespace screens_test {

/// Serves a half-second clip for every sound path, every sample at `sample`, and counts the loads.
class ClipLoader : public engine::content::ResourceLoader {
  public:
    std::shared_ptr<engine::content::Asset> Load(std::string_view path, std::type_index type) override {
        // Requests for other asset types get null and are not counted in `loads`.
        if (type != std::type_index(typeid(engine::AudioClip)))
            return nullptr;
        loads.emplace_back(path);
        // 500 mono samples at 1000 Hz last 0.5 s, which is 30 frames of the fixture's clock. Tests
        // choose frame counts on either side of that.
        return std::make_shared<engine::AudioClip>(1000, 1, std::vector<std::int16_t>(500, sample));
    }
    std::vector<std::string> loads;
    // Copied into a clip when it is loaded, so set it before the first sound; clips loaded earlier
    // keep their old level.
    std::int16_t sample = 0;
};

/// Remembers every voice started.
class RecordingAudio : public engine::AudioBackend {
  public:
    std::uint64_t Play(const engine::AudioClip&, float volume, bool loop) override {
        volumes.push_back(volume);
        loops.push_back(loop);
        // The voice id is the number of voices started so far: the first is 1, not 0, and ids are
        // not reused because `volumes` only grows. The start volume of voice n is therefore
        // volumes[n - 1].
        current[volumes.size()] = volume;
        return volumes.size();
    }
    void SetVolume(std::uint64_t voice, float volume) override { current[voice] = volume; }
    // Erasing an unknown id does nothing, so stopping a voice twice is harmless here.
    void Stop(std::uint64_t voice) override { current.erase(voice); }
    /// The volume each voice started at, in order.
    std::vector<float> volumes;
    std::vector<bool> loops;
    /// The volume of each voice now, until it is stopped.
    std::map<std::uint64_t, float> current;
};

/// Counts the pulses.
class RecordingHaptics : public engine::services::Haptics {
  public:
    void Init() override { ++inits; }
    void LightImpact() override { ++light; }
    void MediumImpact() override { ++medium; }
    int inits = 0;
    int light = 0;
    int medium = 0;
};

/// A fresh engine, profile, scheduler, sound, haptics and screens per test.
class ScreensTest : public ::testing::Test {
  protected:
    static void ResetAll() { engine::ResetProcessState(); }

    void SetUp() override {
        // Runs before anything is installed, so that state left by an earlier test in the same
        // process cannot leak into this one.
        ResetAll();
        loader = std::make_shared<ClipLoader>();
        engine::content::Resources::SetLoader(loader);
        audio = std::make_shared<RecordingAudio>();
        engine::Audio::SetBackend(audio);
        haptics = std::make_shared<RecordingHaptics>();
        engine::services::Services::SetHaptics(haptics);
        // Game code that runs coroutines needs this component in the scene, and they advance only
        // while frames run.
        engine::engine().CreateGameObject("Scheduler")->AddComponent<CoroutineUtils>();
        stage = engine::engine().CreateGameObject("Stage");
        // The handler captures this fixture, so it must not be called after the test object is
        // gone.
        UrlOpener::SetHandler([this](const std::string& url) { opened.push_back(url); });
    }

    void TearDown() override { ResetAll(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::engine().RunFrame(1.0f / 60.0f);
    }

    /// Runs frames until `done` holds or `seconds` of game time have passed; whether it held.
    template <class F>
    bool RunUntil(F done, float seconds) {
        // The frame count is truncated: 0.5 s gives 30 frames, and less than one frame's time
        // gives none. `done` is tested before each frame and once more after the last, so a
        // condition met by the final frame still counts, and zero seconds still tests it once.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (done())
                return true;
            Frames(1);
        }
        return done();
    }

    static engine::GameObject* Child(engine::GameObject* parent, const std::string& name,
                                     bool active = true) {
        engine::GameObject* go = engine::engine().CreateGameObject(name);
        // A null parent leaves the object at the scene root, as the screens are built.
        if (parent)
            go->transform().SetParent(&parent->transform(), false);
        if (!active)
            go->SetActive(false);
        return go;
    }

    template <class T>
    static T* ChildWith(engine::GameObject* parent, const std::string& name, bool active = true) {
        // With `active` false the component is added to an object that is already inactive.
        return Child(parent, name, active)->AddComponent<T>();
    }

    /// Sounds playing `name`: active objects of that name anywhere, alive (an ended sound's object waits
    /// inactive for the next one).
    static int CountSounding(const std::string& name) {
        int n = 0;
        for (engine::GameObject* go : engine::engine().AllObjects()) {
            // An object marked for destruction may still be listed, and one under an inactive
            // parent makes no sound, so both are left out.
            if (go->name() == name && go->activeInHierarchy() && !go->IsMarkedForDestroy())
                ++n;
        }
        return n;
    }

    // The fixture shares ownership of the fakes with the engine, so their records stay readable
    // even after a test replaces a backend.
    std::shared_ptr<ClipLoader> loader;
    std::shared_ptr<RecordingAudio> audio;
    std::shared_ptr<RecordingHaptics> haptics;
    engine::GameObject* stage = nullptr;
    std::vector<std::string> opened;
};

}  // namespace screens_test
