#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/ui/event.h"

namespace engine {

namespace content {
class Properties;
}

/// An animation of its own object set up in a content file, played again from its beginning
/// by Restart (an entrance animation of a result screen's text).
class TweenAnimation : public ComponentOf<TweenAnimation> {
  public:
    /// What it animates: the transform's local position (all, x or y) or scale, or the colour
    /// or alpha of the object's UI graphic.
    enum class Property { LocalMove, LocalMoveX, LocalMoveY, Scale, Color, Fade };

    TweenAnimation() = default;
    /// A copy takes the settings, not the listeners or the playback.
    TweenAnimation(const TweenAnimation& other);

    /// Listeners called each time a play reaches its end.
    Event<> onComplete;

    Property property() const { return property_; }
    void SetProperty(Property property) { property_ = property; }
    /// Start value; without one, the value the object had when the animation first woke or restarted.
    /// Positions and scales use x, y, z; Fade, LocalMoveX and LocalMoveY use x; Color all four.
    void SetFrom(glm::vec4 from);
    void SetTo(glm::vec4 to) { to_ = to; }
    glm::vec4 to() const { return to_; }
    /// Seconds.
    float duration() const { return duration_; }
    void SetDuration(float seconds) { duration_ = seconds; }
    tween::Ease ease() const { return ease_; }
    void SetEase(tween::Ease ease) { ease_ = ease; }

    /// Puts the value at the start and plays to the end from the beginning, stopping a play in progress.
    void Restart();
    bool isPlaying() const { return playing_.IsActive(); }

    void Awake() override;

    /// Reads property, from, to, duration and ease from a content file.
    void ReadProperties(const content::Properties& properties);

  private:
    glm::vec4 Current() const;
    void Set(glm::vec4 value);

    Property property_ = Property::Scale;
    glm::vec4 from_{0.0f};
    bool hasFrom_ = false;
    glm::vec4 to_{1.0f};
    float duration_ = 0.5f;
    tween::Ease ease_ = tween::kDefaultEase;
    tween::Tweener playing_;
};

}  // namespace engine
