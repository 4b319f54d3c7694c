/*
 * Animates one property of an object, its position, scale, colour or alpha, from a start value to
 * an end value through the tween functions. The settings come from ReadProperties, and both ends
 * are held as a vec4 whose meaning depends on the property. Current and Set translate between that
 * vec4 and the transform or graphic. Restart puts the start value in place, starts the matching
 * tween and keeps its handle, so that the next Restart can stop it.
 */
#include "engine/tween/tween_animation.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/content/properties.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

constexpr std::array<std::pair<std::string_view, TweenAnimation::Property>, 6> kProperties{{
    {"LocalMove", TweenAnimation::Property::LocalMove},
    {"LocalMoveX", TweenAnimation::Property::LocalMoveX},
    {"LocalMoveY", TweenAnimation::Property::LocalMoveY},
    {"Scale", TweenAnimation::Property::Scale},
    {"Color", TweenAnimation::Property::Color},
    {"Fade", TweenAnimation::Property::Fade},
}};

// These properties need a Graphic on the object; the others need only its transform.
bool OnGraphic(TweenAnimation::Property p) {
    return p == TweenAnimation::Property::Color || p == TweenAnimation::Property::Fade;
}

// Reads a value as the property wants it: a number, [x, y, z] or a colour.
glm::vec4 ReadValue(const content::Properties& p, std::string_view key, TweenAnimation::Property property) {
    using P = TweenAnimation::Property;
    // Single numbers travel in x, so a Fade to 0.5 is kept as (0.5, 0, 0, 0), with the alpha not
    // in w.
    switch (property) {
        case P::LocalMoveX:
        case P::LocalMoveY:
        case P::Fade:
            return glm::vec4(p.RequireFloat(key), 0.0f, 0.0f, 0.0f);
        case P::LocalMove:
        case P::Scale:
            // Vec3 takes a fallback, so a missing key has to be caught here or it would pass as
            // zero.
            if (!p.Has(key))
                p.Fail(key, "[x, y, z]");
            return glm::vec4(p.Vec3(key, glm::vec3(0.0f)), 0.0f);
        case P::Color:
            if (!p.Has(key))
                p.Fail(key, "[r, g, b] or [r, g, b, a]");
            return p.Color(key, glm::vec4(1.0f));
    }
    return glm::vec4(0.0f);
}

}  // namespace

// The running tween and the onComplete listeners are not copied. A copied handle would refer to
// the original's tween, and Restart on the copy would kill it.
TweenAnimation::TweenAnimation(const TweenAnimation& other)
    : ComponentOf<TweenAnimation>(other),
      property_(other.property_),
      from_(other.from_),
      hasFrom_(other.hasFrom_),
      to_(other.to_),
      duration_(other.duration_),
      ease_(other.ease_) {}

void TweenAnimation::SetFrom(glm::vec4 from) {
    from_ = from;
    // A flag is needed because zero is itself a valid start value.
    hasFrom_ = true;
}

void TweenAnimation::Awake() {
    if (!hasFrom_)
        SetFrom(Current());
}

// Uses the same layout as ReadValue, so the result can serve as from_; without a graphic, colour
// and alpha read as zero.
glm::vec4 TweenAnimation::Current() const {
    const Transform& t = transform();
    switch (property_) {
        case Property::LocalMove:
            return glm::vec4(t.localPosition(), 0.0f);
        case Property::LocalMoveX:
            return glm::vec4(t.localPosition().x, 0.0f, 0.0f, 0.0f);
        case Property::LocalMoveY:
            return glm::vec4(t.localPosition().y, 0.0f, 0.0f, 0.0f);
        case Property::Scale:
            return glm::vec4(t.localScale(), 0.0f);
        case Property::Color:
        case Property::Fade:
            if (const Graphic* g = gameObject().GetComponent<Graphic>()) {
                return property_ == Property::Color ? g->color() : glm::vec4(g->color().a, 0.0f, 0.0f, 0.0f);
            }
            break;
    }
    return glm::vec4(0.0f);
}

void TweenAnimation::Set(glm::vec4 v) {
    Transform& t = transform();
    glm::vec3 p = t.localPosition();
    switch (property_) {
        case Property::LocalMove:
            t.SetLocalPosition(glm::vec3(v));
            return;
        case Property::LocalMoveX:
            t.SetLocalPosition({v.x, p.y, p.z});
            return;
        case Property::LocalMoveY:
            t.SetLocalPosition({p.x, v.x, p.z});
            return;
        case Property::Scale:
            t.SetLocalScale(glm::vec3(v));
            return;
        case Property::Color:
        case Property::Fade:
            if (Graphic* g = gameObject().GetComponent<Graphic>()) {
                // Fade replaces only the alpha: colour (1, 0.5, 0, 1) with v.x 0.25 becomes (1,
                // 0.5, 0, 0.25).
                g->SetColor(property_ == Property::Color ? v : glm::vec4(glm::vec3(g->color()), v.x));
            }
            return;
    }
}

void TweenAnimation::Restart() {
    // A killed tween is skipped by the tween phase, so an interrupted run never invokes
    // onComplete.
    playing_.Kill();
    Graphic* graphic = gameObject().GetComponent<Graphic>();
    if (OnGraphic(property_) && !graphic) {
        log::Warn("TweenAnimation on " + gameObject().name() + " animates a colour but has no UI graphic");
        return;
    }
    // Covers a Restart that comes before Awake; once captured, the same start value serves later
    // restarts.
    if (!hasFrom_)
        SetFrom(Current());
    // Must precede the tween's creation, which reads its start from the target: with from 100 and
    // to 300, LocalMoveX runs from 100 wherever the object stood.
    Set(from_);
    switch (property_) {
        case Property::LocalMove:
            playing_ = tween::LocalMove(transform(), glm::vec3(to_), duration_);
            break;
        case Property::LocalMoveX:
            playing_ = tween::LocalMoveX(transform(), to_.x, duration_);
            break;
        case Property::LocalMoveY:
            playing_ = tween::LocalMoveY(transform(), to_.x, duration_);
            break;
        case Property::Scale:
            playing_ = tween::Scale(transform(), glm::vec3(to_), duration_);
            break;
        case Property::Color:
            playing_ = tween::Color(*graphic, to_, duration_);
            break;
        case Property::Fade:
            playing_ = tween::Fade(*graphic, to_.x, duration_);
            break;
    }
    // The tween watches the object or its graphic, not this component, so the callback looks the
    // component up again.
    const Handle<TweenAnimation> self(this);
    playing_.SetEase(ease_).OnComplete([self] {
        if (TweenAnimation* a = self.get())
            a->onComplete.Invoke();
    });
}

void TweenAnimation::ReadProperties(const content::Properties& p) {
    const std::string name = p.RequireString("property");
    auto found =
        std::find_if(kProperties.begin(), kProperties.end(), [&](const auto& e) { return e.first == name; });
    if (found == kProperties.end()) {
        p.Fail("property", "one of \"LocalMove\" \"LocalMoveX\" \"LocalMoveY\" \"Scale\" \"Color\" \"Fade\"");
    }
    // Set before the values are read, since it decides their shape. Fail must not return for an
    // unknown name, as found would then be the end iterator.
    property_ = found->second;
    if (p.Has("from"))
        SetFrom(ReadValue(p, "from", property_));
    to_ = ReadValue(p, "to", property_);
    duration_ = p.Float("duration", duration_);
    // Zero is allowed: such a tween lands on its end value in the next tween phase that reaches
    // it.
    if (duration_ < 0.0f)
        p.Fail("duration", "a duration of 0 or more seconds");
    if (p.Has("ease")) {
        const auto ease = tween::ParseEase(p.String("ease", ""));
        if (!ease)
            p.Fail("ease", "an ease name such as \"Linear\", \"OutQuad\" or \"OutBack\"");
        ease_ = *ease;
    }
}

}  // namespace engine
