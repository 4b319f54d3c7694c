#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

/// Shakes its camera for a moment around where it stands, then puts it back: the jolt of a blast.
class CameraShake : public engine::ComponentOf<CameraShake> {
  public:
    /// Units the camera moves at most, at the start of a shake.
    static constexpr float AMPLITUDE = 0.06f;
    /// Seconds a shake lasts.
    static constexpr float DURATION = 0.35f;

    /// Starts a shake of `camera` (a shake already running starts over from where the camera rests).
    static void Shake(engine::Camera& camera);
    /// Gives `camera` its shake at rest ahead of the first blast, so that shaking makes nothing.
    static void Prepare(engine::Camera& camera);

    void Update() override;
    void OnDisable() override;

  private:
    void Settle();

    glm::vec3 rest{0.0f};
    float elapsed = DURATION;
};

/// A red glow at the cup's neck that flashes twice and fades: a grey ball was lost there.
class NeckFlash : public engine::ComponentOf<NeckFlash> {
  public:
    /// Seconds the flash lasts.
    static constexpr float DURATION = 0.6f;
    /// The glow's colour at its brightest.
    static constexpr glm::vec4 COLOR{1.0f, 0.12f, 0.08f, 0.8f};

    /// Shows a flash `width` units wide at the neck object `neck`.
    static void Show(engine::GameObject& neck, float width);

    void Update() override;

  private:
    /// Seconds into a flash at which it is brightest: the top of its first pulse.
    static constexpr float BRIGHTEST = DURATION * 0.25f;

    float elapsed = 0.0f;
};
