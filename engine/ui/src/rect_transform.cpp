/*
 * Ties RectTransform to the object's transform and the layout frames, which are computed afresh at
 * each call.
 */
#include "engine/ui/rect_transform.h"

#include "engine/content/properties.h"
#include "engine/core/game_object.h"
#include "layout.h"

namespace engine {

glm::vec2 RectTransform::anchoredPosition() const {
    return glm::vec2(transform().localPosition());
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    const glm::vec3 p = transform().localPosition();
    // Depth is kept, since UI positions set x and y alone.
    transform().SetLocalPosition({position.x, position.y, p.z});
}

Rect RectTransform::rect() const {
    auto frame = FrameOf(transform());
    // The local rectangle leaves out scale and position; CanvasRect applies both.
    return frame ? frame->local : Rect{};
}

void RectTransform::ReadProperties(const content::Properties& p) {
    // A key missing from the file keeps the current value.
    anchorMin_ = p.Vec2("anchorMin", anchorMin_);
    anchorMax_ = p.Vec2("anchorMax", anchorMax_);
    pivot_ = p.Vec2("pivot", pivot_);
    sizeDelta_ = p.Vec2("sizeDelta", sizeDelta_);
}

std::optional<Rect> CanvasRect(const GameObject& object) {
    auto frame = FrameOf(object.transform());
    if (!frame)
        return std::nullopt;
    return frame->ToCanvas();
}

}  // namespace engine
