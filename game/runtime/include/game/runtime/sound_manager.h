#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

/// Which setting a settings switch drives.
enum class SettingSwitchType { Sound = 0, Vibration = 1, Music = 2 };

/// The thin layer over the haptics facility that the program wires into the services.
class PhoneVibrationsManager {
  public:
    /// The single haptics layer.
    static PhoneVibrationsManager& GetInstance();
    static void ResetForTests();

    /// Asks the haptics facility to initialise its support.
    void Init();
    /// One light impact.
    void TriggerLightImpact();
    /// One medium impact.
    void TriggerMediumImpact();

  private:
    static std::unique_ptr<PhoneVibrationsManager> instance;
};

/// One-shot sounds by resource path, the background music, the haptic pulse, and the sound,
/// music and vibration switches of the running game. Effects share a fixed number of voices and
/// are turned down together whenever their peaks could add up to full scale.
class SoundManager {
  public:
    /// The single sound manager.
    static SoundManager& GetInstance();
    /// Drops the instance and the clip cache; the switches go back on.
    static void ResetForTests();

    /// Current sound switch; read by the settings screen.
    static inline bool SoundEnable = true;
    /// Current vibration switch; read by the settings screen.
    static inline bool VibrateEnable = true;
    /// Current music switch; read by the settings screen.
    static inline bool MusicEnable = true;

    /// Effect voices sounding at once, at most; an effect beyond them is not played.
    static constexpr int MAX_EFFECT_VOICES = 12;
    /// The sum of the peaks of everything sounding is kept under this share of full scale.
    static constexpr float MIX_HEADROOM = 0.9f;
    /// Volume of the music under the effects.
    static constexpr float MUSIC_VOLUME = 0.3f;

    /// Sets the parent of sound objects and loads the switches from the preferences.
    void Register(engine::Transform* stage);
    /// Sets the sound switch (the effects; the music has its own).
    void SetSound(bool enable);
    /// Sets the vibration switch.
    void SetVibration(bool enable);
    /// Sets the music switch, stopping the music at once or starting it again if it was playing.
    void SetMusic(bool enable);
    /// Applies a switch of the settings screen.
    void SetSetting(SettingSwitchType type, bool isOn);
    /// The button click.
    void PlayBtnClick();
    /// Plays the clip at resource path `name` once, on an object that goes inactive after the clip's length
    /// and waits for the next effect, unless the sound is off or that sound already has as many voices as
    /// it may.
    void PlaySound(const std::string& name);
    /// Loads every effect's clip now (a level being built), so that no sound of play waits for the disk.
    void PreloadEffects();
    /// A grey ball turning coloured; many in one frame give one louder pop.
    void PlayColourPop();
    /// Starts the music loop (now if the music switch is on, else once it is turned on).
    void PlayMusic();
    /// One light haptic impact while vibration is on.
    void PlayVibration();
    /// Sees every sound as it starts, by resource path (a run's report); empty to stop.
    static void SetStartObserver(std::function<void(const std::string& name)> observer) {
        startObserver_ = std::move(observer);
    }

    /// Clips loaded so far, by resource path.
    std::map<std::string, std::shared_ptr<engine::AudioClip>> list;
    /// The object whose transform parents the sound objects.
    engine::Handle<engine::GameObject> stage;

  private:
    struct Voice {
        engine::Handle<engine::AudioSource> source;
        std::string name;
        float volume;  // before the mix gain
        float peak;    // the clip's highest sample, as a share of full scale
        double end;    // game time its clip has finished
    };

    const std::shared_ptr<engine::AudioClip>& Clip(const std::string& name);
    float Peak(const std::string& name);
    engine::AudioSource* StartVoice(const std::string& name, float volume, bool loop);
    /// An idle effect object made ready to sound `name`, or nullptr when there is none.
    engine::AudioSource* TakeIdleSource(const std::string& name);
    /// Makes sure finished effects are taken off every frame, not only when the next one starts.
    void WatchEnds();
    void DropFinishedVoices();
    void Remix();

    static std::unique_ptr<SoundManager> instance;
    static inline std::function<void(const std::string&)> startObserver_;
    std::vector<Voice> voices_;
    std::vector<engine::Handle<engine::AudioSource>> idle_;  // effect objects whose clip has ended
    std::weak_ptr<int> endsHook_;                            // the frame hook of WatchEnds, while it lives
    std::map<std::string, float> peaks_;
    engine::Handle<engine::AudioSource> music_;
    bool musicWanted_ = false;
    engine::Handle<engine::AudioSource> pop_;
    std::uint64_t popFrame_ = 0;
    int popsThisFrame_ = 0;
};
