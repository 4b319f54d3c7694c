#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace engine {

/// Settings of a particle effect; times in seconds, sizes and speeds in world units.
struct ParticleSettings {
    /// Length of one emission cycle.
    float duration = 1.0f;
    /// Emit cycle after cycle until stopped.
    bool loop = false;
    /// Start playing whenever its object becomes active.
    bool playOnAwake = true;
    /// How long each particle lives.
    float startLifetime = 1.0f;
    /// Units per second at birth.
    float startSpeed = 1.0f;
    /// Diameter at birth.
    float startSize = 0.1f;
    /// RGBA, 0 to 1.
    glm::vec4 startColor{1.0f};
    /// Particles born per second while emitting.
    float rateOverTime = 10.0f;
    /// Particles born at once when a cycle begins.
    int burstCount = 0;
    /// Share of gravity that pulls the particles.
    float gravityModifier = 0.0f;
    /// Drawn with this material (billboards); nullptr for plain dots of their colour.
    std::shared_ptr<Material> material;
};

/// A particle effect that is played and stopped. Its clock is game time: a cycle emits for
/// duration seconds and its last particles live startLifetime longer; isPlaying covers both.
/// It plays only on an active object and stops when the object is deactivated.
class ParticleSystem : public ComponentOf<ParticleSystem> {
  public:
    ParticleSystem() = default;
    /// A copy takes the settings, not the playback.
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;

    const ParticleSettings& settings() const { return settings_; }
    void SetSettings(ParticleSettings settings) { settings_ = std::move(settings); }

    /// Starts a cycle from the beginning unless it is already playing; nothing while inactive.
    void Play();
    /// Stops emitting and drops the particles.
    void Stop();
    /// Emitting, or its last particles still alive.
    bool isPlaying() const;
    /// Playing and still inside an emitting cycle.
    bool isEmitting() const;
    /// Seconds into the current cycle.
    float time() const;

    /// Enabled particle systems of active objects, in the order they were enabled.
    static const std::vector<ParticleSystem*>& enabledSystems();

    void OnEnable() override;
    void OnDisable() override;

  private:
    double Elapsed() const;

    ParticleSettings settings_;
    bool playing_ = false;
    double startTime_ = 0.0;
};

}  // namespace engine
