#pragma once

#include <string>

#include "engine/ui/graphic.h"

namespace engine {

/// Where text sits inside its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// A line of text on the canvas.
class Text : public ComponentOf<Text, Graphic> {
  public:
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    /// Glyph height, canvas units.
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size) { fontSize_ = size; }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor alignment) { alignment_ = alignment; }
    /// Localisation term whose translation replaces the text each time it is enabled; empty for none.
    const std::string& term() const { return term_; }
    void SetTerm(std::string term) { term_ = std::move(term); }

    void OnEnable() override;

    /// Reads text, term, fontSize, alignment, color and raycastTarget from a content file.
    void ReadProperties(const content::Properties& properties);

  private:
    std::string text_;
    int fontSize_ = 40;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    std::string term_;
};

}  // namespace engine
