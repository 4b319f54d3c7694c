/*
 * Plays effects and music as voices, each a source object with a wanted volume, a peak and an end
 * time. PlaySound checks the voice limits, then StartVoice reuses or makes an object, has Remix
 * scale all voices together, and starts it. DropFinishedVoices, run by an engine hook and before
 * new sounds, returns ended effect objects to idle_ for the next effect. Register supplies the
 * stage that voices are created under and loads the stored switches. PhoneVibrationsManager passes
 * vibration requests on to the haptic service.
 */
#include "game/runtime/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"
#include "game/profile/keys_helper.h"
#include "game/runtime/plexo_assets.h"
#include "game/runtime/plexo_utils.h"
#include "game/runtime/resources_utils.h"

namespace {

// The name of an effect object made ahead of its first sound.
const std::string kIdleVoiceName = "Sound";

// How loud each effect plays, and how many of it may sound at once: a pour of balls into the cup
// is a shower of a few clinks, not a roar of a hundred.
struct EffectMix {
    float volume;
    int voices;
};

const std::map<std::string, EffectMix>& Mixes() {
    // Built on the first call, so it does not depend on the order in which static objects of other
    // source files are initialised.
    static const std::map<std::string, EffectMix> mixes = {
        {PlexoAssets::SOUND_BtnClick, {0.6f, 3}},  {PlexoAssets::SOUND_Bomb, {1.0f, 3}},
        {PlexoAssets::SOUND_PinPull, {0.7f, 3}},   {PlexoAssets::SOUND_ColourPop, {0.45f, 3}},
        {PlexoAssets::SOUND_CupClink, {0.55f, 4}}, {PlexoAssets::SOUND_BallLost, {0.9f, 2}},
        {PlexoAssets::SOUND_Win, {0.8f, 1}},       {PlexoAssets::SOUND_Lose, {0.8f, 1}},
    };
    return mixes;
}

EffectMix MixOf(const std::string& name) {
    const auto it = Mixes().find(name);
    // A name without an entry plays at full volume and is held back only by the overall effect
    // limit.
    return it != Mixes().end() ? it->second : EffectMix{1.0f, SoundManager::MAX_EFFECT_VOICES};
}

// A pop for each ball turned in one frame would be a roar; the one pop grows instead, up to twice.
float PopVolume(int pops) {
    // One pop gives 0.45, two give 0.45 x 1.35 = 0.61, and from eight on the factor stops at 2,
    // giving 0.9. The count must be at least 1, as the logarithm of 0 is minus infinity.
    return MixOf(PlexoAssets::SOUND_ColourPop).volume *
           std::min(2.0f, 1.0f + 0.35f * std::log2(static_cast<float>(pops)));
}

}  // namespace

std::unique_ptr<PhoneVibrationsManager> PhoneVibrationsManager::instance;
std::unique_ptr<SoundManager> SoundManager::instance;

PhoneVibrationsManager& PhoneVibrationsManager::GetInstance() {
    if (!instance)
        instance = std::make_unique<PhoneVibrationsManager>();
    return *instance;
}

void PhoneVibrationsManager::ResetForTests() {
    instance.reset();
}
const engine::ResetHook kResetPhoneVibrationsManager{engine::ResetStage::Game,
                                                     &PhoneVibrationsManager::ResetForTests};

void PhoneVibrationsManager::Init() {
    engine::services::Services::Haptic().Init();
}

void PhoneVibrationsManager::TriggerLightImpact() {
    engine::services::Services::Haptic().LightImpact();
}

void PhoneVibrationsManager::TriggerMediumImpact() {
    engine::services::Services::Haptic().MediumImpact();
}

SoundManager& SoundManager::GetInstance() {
    if (!instance)
        instance = std::make_unique<SoundManager>();
    return *instance;
}

void SoundManager::ResetForTests() {
    instance.reset();
    // The switches are static and outlive the instance, so they are put back by hand.
    SoundEnable = true;
    VibrateEnable = true;
    MusicEnable = true;
}
const engine::ResetHook kResetSoundManager{engine::ResetStage::Game, &SoundManager::ResetForTests};

void SoundManager::Register(engine::Transform* stageTransform) {
    // Set before the switches, because SetMusic may start music that is already wanted, and its
    // object is created under this stage.
    stage = stageTransform ? &stageTransform->gameObject() : nullptr;
    // Anything stored other than 1 counts as off.
    SetSound(engine::PlayerPrefs::GetInt(KeysHelper::KEY_SoundEnable, 1) == 1);
    SetVibration(engine::PlayerPrefs::GetInt(KeysHelper::KEY_VibrateEnable, 1) == 1);
    SetMusic(engine::PlayerPrefs::GetInt(KeysHelper::KEY_MusicEnable, 1) == 1);
}

void SoundManager::SetSound(bool enable) {
    SoundEnable = enable;
}

void SoundManager::SetVibration(bool enable) {
    VibrateEnable = enable;
}

// Switching off destroys the music object but leaves musicWanted_ set, so switching on again
// starts the track anew. Switching on while music plays changes nothing, since PlayMusic returns
// early.
void SoundManager::SetMusic(bool enable) {
    MusicEnable = enable;
    if (enable) {
        if (musicWanted_)
            PlayMusic();
        return;
    }
    if (engine::AudioSource* music = music_.get())
        PlexoUtils::Destroy(&music->gameObject());
    music_ = {};
    DropFinishedVoices();
}

// Changes the running state only; storing the preference is left to the caller.
void SoundManager::SetSetting(SettingSwitchType type, bool isOn) {
    switch (type) {
        case SettingSwitchType::Music:
            SetMusic(isOn);
            break;
        case SettingSwitchType::Vibration:
            SetVibration(isOn);
            break;
        case SettingSwitchType::Sound:
            SetSound(isOn);
            break;
    }
}

void SoundManager::PlayBtnClick() {
    PlaySound(PlexoAssets::SOUND_BtnClick);
}

// A sound over a limit is skipped, not queued: a fifth SOUND_CupClink is dropped while four are
// sounding. Music does not count towards either limit.
void SoundManager::PlaySound(const std::string& name) {
    if (!SoundEnable)
        return;
    // Ended voices must go first, or they would still take up places in the counts below.
    DropFinishedVoices();
    const EffectMix mix = MixOf(name);
    int effects = 0;
    int same = 0;
    for (const Voice& voice : voices_) {
        if (voice.source != music_) {
            ++effects;
            same += voice.name == name ? 1 : 0;
        }
    }
    if (same >= mix.voices || effects >= MAX_EFFECT_VOICES)
        return;
    StartVoice(name, mix.volume, false);
}

void SoundManager::PreloadEffects() {
    for (const auto& [name, mix] : Mixes()) {
        // Loads the clip and scans its samples now, so that the first play finds both results
        // cached.
        Peak(name);
        if (const auto& clip = Clip(name))
            engine::Audio::backend().Prepare(*clip);
    }
    // Every effect voice gets its object now, so that the sounds of play make none.
    engine::Audio::backend().Reserve(MAX_EFFECT_VOICES + 1);
    voices_.reserve(MAX_EFFECT_VOICES + 1);
    idle_.reserve(MAX_EFFECT_VOICES);
    std::erase_if(idle_, [](const engine::Handle<engine::AudioSource>& source) { return !source; });
    // Sounding effects return to idle_ when they end, so they count towards the total; two
    // sounding means two fewer objects to make.
    const auto sounding = static_cast<std::size_t>(std::count_if(
        voices_.begin(), voices_.end(), [this](const Voice& voice) { return voice.source != music_; }));
    while (idle_.size() + sounding < static_cast<std::size_t>(MAX_EFFECT_VOICES)) {
        engine::GameObject* go = PlexoUtils::Create(kIdleVoiceName, stage);
        idle_.emplace_back(go->AddComponent<engine::AudioSource>());
        go->SetActive(false);
    }
    WatchEnds();
}

void SoundManager::PlayColourPop() {
    if (!SoundEnable)
        return;
    const std::uint64_t frame = engine::engine().frameCount();
    // Later pops of the same frame raise the volume of the voice already started. If pop_ is
    // empty, the pop tries to start a voice of its own.
    if (frame == popFrame_ && pop_) {
        ++popsThisFrame_;
        for (Voice& voice : voices_) {
            if (voice.source == pop_)
                voice.volume = PopVolume(popsThisFrame_);
        }
        // The loop changed only the wanted volume; Remix passes it to the source and rebalances
        // the other voices.
        Remix();
        return;
    }
    popFrame_ = frame;
    popsThisFrame_ = 1;
    const std::size_t before = voices_.size();
    PlaySound(PlexoAssets::SOUND_ColourPop);
    pop_ = voices_.size() > before ? voices_.back().source : engine::Handle<engine::AudioSource>{};
}

void SoundManager::PlayMusic() {
    // Noted even while music is off, so that SetMusic can start it later.
    musicWanted_ = true;
    if (!MusicEnable || music_)
        return;
    DropFinishedVoices();
    music_ = StartVoice(PlexoAssets::SOUND_Music, MUSIC_VOLUME, true);
}

// Loads each clip once and keeps it. A failed load leaves the entry null and is tried again on the
// next call, so callers must check for null.
const std::shared_ptr<engine::AudioClip>& SoundManager::Clip(const std::string& name) {
    std::shared_ptr<engine::AudioClip>& clip = list[name];
    if (!clip)
        clip = ResourcesUtils::GetInstance().Load<engine::AudioClip>(name);
    return clip;
}

// The loudest sample as a fraction of full scale, found once per name: a largest value of 16384
// gives 0.5. Widening to int matters because the absolute value of -32768 does not fit in 16 bits.
float SoundManager::Peak(const std::string& name) {
    const auto known = peaks_.find(name);
    if (known != peaks_.end())
        return known->second;
    int peak = 0;
    if (const auto& clip = Clip(name)) {
        for (const std::int16_t sample : clip->data())
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peaks_[name] = static_cast<float>(peak) / 32768.0f;
}

engine::AudioSource* SoundManager::StartVoice(const std::string& name, float volume, bool loop) {
    const std::shared_ptr<engine::AudioClip>& clip = Clip(name);
    // Idle objects serve effects only; looping music gets an object of its own.
    engine::AudioSource* source = loop ? nullptr : TakeIdleSource(name);
    if (!source)
        source = PlexoUtils::Create(name, stage)->AddComponent<engine::AudioSource>();
    source->SetClip(clip);
    source->SetLoop(loop);
    source->SetVolume(volume);
    const float length = clip ? clip->length() : 0.0f;
    // A 0.5 s effect started at time 10 ends at 10.5. Without a clip the end is now, so the next
    // clean-up collects the voice. Music never ends by time.
    const double end = loop ? std::numeric_limits<double>::infinity() : engine::engine().time() + length;
    voices_.push_back({engine::Handle<engine::AudioSource>(source), name, volume, Peak(name), end});
    // Has to precede Play, so that the voice starts at its scaled volume rather than the raw one
    // set above.
    Remix();
    source->Play();
    if (startObserver_)
        startObserver_(name);
    if (!loop)
        WatchEnds();
    return source;
}

// Returns null when no usable idle object is left, and StartVoice then creates one.
engine::AudioSource* SoundManager::TakeIdleSource(const std::string& name) {
    while (!idle_.empty()) {
        engine::AudioSource* source = idle_.back().get();
        idle_.pop_back();
        // An idle object goes with its stage; one under a stage that was replaced moves to the new one.
        if (!source || source->gameObject().IsMarkedForDestroy())
            continue;
        engine::GameObject& go = source->gameObject();
        engine::Transform* parent = stage ? &stage->transform() : nullptr;
        if (go.transform().parent() != parent)
            go.transform().SetParent(parent, true);
        go.SetName(name);
        go.SetActive(true);
        return source;
    }
    return nullptr;
}

void SoundManager::WatchEnds() {
    if (!endsHook_.expired())
        return;
    // The hook lives as long as the engine; a reset takes it away and the next sound sets a new one.
    auto token = std::make_shared<int>(0);
    // Only the hook's function keeps the token alive, so endsHook_ expires exactly when the engine
    // drops the hook.
    endsHook_ = token;
    engine::engine().AddHook(engine::FramePhase::Scheduler, [token] {
        // After a reset of the manager alone, an older hook may still run; its token no longer
        // matches, so it does nothing to the new instance.
        if (instance && instance->endsHook_.lock() == token)
            instance->DropFinishedVoices();
    });
}

void SoundManager::DropFinishedVoices() {
    const double now = engine::engine().time();
    std::erase_if(voices_, [this, now](const Voice& voice) {
        // A voice stays while its object lives and its end lies ahead. The infinite end of music
        // means it leaves only once its object is gone.
        if (voice.source && voice.end > now)
            return false;
        // An effect's object waits inactive for the next effect rather than going.
        if (engine::AudioSource* source = voice.source.get()) {
            source->gameObject().SetActive(false);
            idle_.push_back(voice.source);
        }
        // Forgetting the pop makes the next one start a new voice instead of raising a source that
        // now lies idle.
        if (voice.source == pop_)
            pop_ = {};
        return true;
    });
}

// Works from the wanted volumes, not the current ones, so repeated calls do not add up. Four
// SOUND_CupClink voices of peak 1.0 total 4 x 0.55 = 2.2; if that exceeds MIX_HEADROOM, each plays
// at 0.55 x MIX_HEADROOM / 2.2.
void SoundManager::Remix() {
    float total = 0.0f;
    for (const Voice& voice : voices_)
        total += voice.volume * voice.peak;
    // The peaks can only add up to their sum, so keeping that sum under full scale cannot clip.
    const float gain = total > MIX_HEADROOM ? MIX_HEADROOM / total : 1.0f;
    for (const Voice& voice : voices_) {
        if (engine::AudioSource* source = voice.source.get())
            source->SetVolume(voice.volume * gain);
    }
}

// The vibration switch is checked here; calls made directly on PhoneVibrationsManager bypass it.
void SoundManager::PlayVibration() {
    if (VibrateEnable)
        PhoneVibrationsManager::GetInstance().TriggerLightImpact();
}
