#pragma once

#include <algorithm>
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

    /// Picture pixels at each edge that keep their shape, a canvas unit each, when the image is
    /// stretched (rounded corners stay round); 0 stretches the whole picture.
    float slice() const { return slice_; }
    void SetSlice(float pixels) { slice_ = std::max(pixels, 0.0f); }

    /// Reads sprite, color, raycastTarget, imageType ("Simple", "Filled"), fillMethod, fillAmount
    /// and slice from a content file.
    void ReadProperties(const content::Properties& properties);

  private:
    std::string sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    float fillAmount_ = 1.0f;
    float slice_ = 0.0f;
};

}  // namespace engine
