#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {
class AudioClip;
}

/// Which setting a settings switch drives.
enum class SettingSwitchType { Sound = 0, Vibration = 1 };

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

/// One-shot sounds by resource path, the haptic pulse, and the sound and vibration switches of
/// the running game.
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

    /// Sets the parent of sound objects and loads both switches from the preferences.
    void Register(engine::Transform* stage);
    /// Sets the sound switch.
    void SetSound(bool enable);
    /// Sets the vibration switch.
    void SetVibration(bool enable);
    /// Applies a switch of the settings screen.
    void SetSetting(SettingSwitchType type, bool isOn);
    /// The button click.
    void PlayBtnClick();
    /// Plays the clip at resource path `name` once, on its own object removed after the clip's length.
    void PlaySound(const std::string& name);
    /// One light haptic impact while vibration is on.
    void PlayVibration();

    /// Clips loaded so far, by resource path.
    std::map<std::string, std::shared_ptr<engine::AudioClip>> list;
    /// The object whose transform parents the sound objects.
    engine::Handle<engine::GameObject> stage;

  private:
    static std::unique_ptr<SoundManager> instance;
};
