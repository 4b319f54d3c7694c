/*
 * Tracks the playback clock of a particle system; no particles are simulated here. Play stores a
 * start time, and the state queries derive everything from the engine time elapsed since then, so
 * nothing needs a per-frame update.
 */
#include "engine/render/particle_system.h"

#include <cmath>

#include "enabled_list.h"
#include "engine/core/engine.h"

namespace engine {

// Only the settings are copied; the copy does not take over the playback state.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : ComponentOf<ParticleSystem>(other), settings_(other.settings_) {}

ParticleSystem::~ParticleSystem() {
    EnabledList<ParticleSystem>::Remove(this);
}

double ParticleSystem::Elapsed() const {
    return engine::engine().time() - startTime_;
}

// Does nothing while already playing, so repeated calls do not restart the clock.
void ParticleSystem::Play() {
    if (!isActiveAndEnabled() || isPlaying())
        return;
    playing_ = true;
    startTime_ = engine::engine().time();
}

void ParticleSystem::Stop() {
    playing_ = false;
}

// A run that does not loop lasts until its last particle can have died: duration 2 and lifetime
// 1.5 emit until 2 seconds but play until 3.5.
bool ParticleSystem::isPlaying() const {
    if (!playing_)
        return false;
    return settings_.loop || Elapsed() < static_cast<double>(settings_.duration) + settings_.startLifetime;
}

bool ParticleSystem::isEmitting() const {
    return playing_ && (settings_.loop || Elapsed() < settings_.duration);
}

float ParticleSystem::time() const {
    // The zero check also keeps fmod from dividing by zero, which would give NaN.
    if (!playing_ || settings_.duration <= 0.0f)
        return 0.0f;
    const double elapsed = Elapsed();
    if (settings_.loop)
        return static_cast<float>(std::fmod(elapsed, static_cast<double>(settings_.duration)));
    return static_cast<float>(std::min(elapsed, static_cast<double>(settings_.duration)));
}

const std::vector<ParticleSystem*>& ParticleSystem::enabledSystems() {
    return EnabledList<ParticleSystem>::Get();
}

// This runs on every enable, so playOnAwake also restarts a system that was disabled and enabled
// again.
void ParticleSystem::OnEnable() {
    EnabledList<ParticleSystem>::Add(this);
    if (settings_.playOnAwake)
        Play();
}

void ParticleSystem::OnDisable() {
    EnabledList<ParticleSystem>::Remove(this);
    Stop();
}

}  // namespace engine
