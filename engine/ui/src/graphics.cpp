/*
 * Reads the properties of images and texts from content files and gives a text its translation
 * when it is enabled. Each reader handles the shared Graphic properties first, then its own. The
 * value a member already holds serves as the fallback, so a key left out of the file changes
 * nothing.
 */
#include <algorithm>
#include <array>

#include "engine/content/properties.h"
#include "engine/ui/image.h"
#include "engine/ui/localization.h"
#include "engine/ui/text.h"
#include "enum_property.h"

namespace engine {

void Graphic::ReadGraphicProperties(const content::Properties& p) {
    color_ = p.Color("color", color_);
    raycastTarget_ = p.Bool("raycastTarget", raycastTarget_);
}

void Image::SetFillAmount(float amount) {
    // 1.3 becomes 1 and -0.2 becomes 0.
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Image::ReadProperties(const content::Properties& p) {
    ReadGraphicProperties(p);
    sprite_ = p.String("sprite", sprite_);
    type_ = EnumProperty(p, "imageType", type_,
                         std::array<std::pair<std::string_view, Type>, 2>{
                             {{"Simple", Type::Simple}, {"Filled", Type::Filled}}});
    // Names must match exactly, case included: "horizontal" fails the load.
    fillMethod_ =
        EnumProperty(p, "fillMethod", fillMethod_,
                     std::array<std::pair<std::string_view, FillMethod>, 2>{
                         {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical}}});
    // Goes through the setter so that a value from a file is clamped too.
    SetFillAmount(p.Float("fillAmount", fillAmount_));
    SetSlice(p.Float("slice", slice_));
}

void Text::OnEnable() {
    // A term wins over text set earlier. A language change while the text stays enabled shows at
    // the next enable; without a term the text is left alone.
    if (!term_.empty())
        text_ = Localization::GetTranslation(term_);
}

void Text::ReadProperties(const content::Properties& p) {
    ReadGraphicProperties(p);
    text_ = p.String("text", text_);
    term_ = p.String("term", term_);
    fontSize_ = p.Int("fontSize", fontSize_);
    alignment_ = EnumProperty(p, "alignment", alignment_,
                              std::array<std::pair<std::string_view, TextAnchor>, 9>{{
                                  {"UpperLeft", TextAnchor::UpperLeft},
                                  {"UpperCenter", TextAnchor::UpperCenter},
                                  {"UpperRight", TextAnchor::UpperRight},
                                  {"MiddleLeft", TextAnchor::MiddleLeft},
                                  {"MiddleCenter", TextAnchor::MiddleCenter},
                                  {"MiddleRight", TextAnchor::MiddleRight},
                                  {"LowerLeft", TextAnchor::LowerLeft},
                                  {"LowerCenter", TextAnchor::LowerCenter},
                                  {"LowerRight", TextAnchor::LowerRight},
                              }});
}

}  // namespace engine
