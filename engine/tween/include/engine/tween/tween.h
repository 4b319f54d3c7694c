#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/action.h"
#include "engine/tween/ease.h"

namespace engine {
class GameObject;
class Graphic;
class Material;
class Transform;
}  // namespace engine

namespace engine::tween {

/// What a loop does at its end: start over from the start value, or play back to it.
enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenState;
}

/// A tween as its creator configures it, right after making it. Tweens run on game time in the
/// frame's Tween phase: the start value is taken when the tween is made, and the value at
/// elapsed time e is start + (end - start) * ease(e / duration). A tween whose target is
/// destroyed ends quietly. A handle that outlives its tween does nothing.
class Tweener {
  public:
    Tweener() = default;
    explicit Tweener(std::weak_ptr<detail::TweenState> state) : state_(std::move(state)) {}

    /// Replaces the default ease (kDefaultEase).
    Tweener& SetEase(Ease ease);
    /// Plays `loops` times in all, -1 without end. A Yoyo loop plays every second pass backwards,
    /// mirrored in time.
    Tweener& SetLoops(int loops, LoopType type = LoopType::Restart);
    /// Called once, after the end value of the last loop is set; never for killed tweens or for
    /// endless loops (unless they have no duration, which end at once).
    Tweener& OnComplete(Action action);
    /// Ties it to `object`: it ends quietly when the object is destroyed, and Kill(object) stops
    /// it (for a tween of a renderer's own material, say).
    Tweener& SetLink(GameObject& object);
    /// Stops it where it is, without its completion.
    void Kill();
    /// It is still running.
    bool IsActive() const;

  private:
    std::weak_ptr<detail::TweenState> state_;
};

/// Moves the local position to `to` over `duration` seconds.
Tweener LocalMove(Transform& target, glm::vec3 to, float duration);
/// Moves only the local x to `to`; other tweens may move y and z at the same time.
Tweener LocalMoveX(Transform& target, float to, float duration);
/// Moves only the local y to `to`.
Tweener LocalMoveY(Transform& target, float to, float duration);
/// Scales the local scale to `to`.
Tweener Scale(Transform& target, glm::vec3 to, float duration);
/// Scales the local scale to `to` on every axis.
Tweener Scale(Transform& target, float to, float duration);
/// Tints a UI graphic to `to` (RGBA).
Tweener Color(Graphic& target, glm::vec4 to, float duration);
/// Changes only a UI graphic's alpha.
Tweener Fade(Graphic& target, float alpha, float duration);
/// Tints a material to `to`; every renderer that shares it changes with it.
Tweener Color(const std::shared_ptr<Material>& target, glm::vec4 to, float duration);

/// Kills the tweens of a target without their completions; returns how many.
int Kill(const Transform& target);
int Kill(const Graphic& target);
int Kill(const Material& target);
/// Kills every tween of an object: of its transform, of its components and linked to it.
int Kill(const GameObject& object);
/// Tweens running now.
int ActiveTweens();
/// Takes the memory for `count` tweens running at once now, so that starting them later takes none.
void Reserve(std::size_t count);
/// Drops every tween; for test fixtures.
void ResetForTests();

}  // namespace engine::tween
