#pragma once

#include <string>

#include "engine/ui/graphic.h"

namespace engine {

/// A picture on the canvas, optionally drawn partly filled (a loading bar).
class Image : public ComponentOf<Image, Graphic> {
  public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };

    /// Name of the picture ("Emoji/Happy0"); empty draws a plain rectangle of its colour.
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string sprite) { sprite_ = std::move(sprite); }
    Type type() const { return type_; }
    void SetType(Type type) { type_ = type; }
    /// Direction a filled image fills in: from the left, or from the bottom.
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method) { fillMethod_ = method; }
    /// Share drawn when filled, 0 to 1; presses still hit the whole rectangle.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);

    /// Reads sprite, color, raycastTarget, imageType ("Simple", "Filled"), fillMethod and fillAmount
    /// from a content file.
    void ReadProperties(const content::Properties& properties);

  private:
    std::string sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    float fillAmount_ = 1.0f;
};

}  // namespace engine
