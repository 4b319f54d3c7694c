/*
 * Computes UI rectangles from the topmost canvas down, each frame derived from its parent's.
 */
#include "layout.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

Rect UiFrame::ToCanvas() const {
    const glm::vec2 a = origin + scale * local.min;
    const glm::vec2 b = origin + scale * local.max;
    // A negative scale swaps the corners: local 0 to 100 at origin 200 with scale -1 gives 200 and
    // 100, put back in order as 100 to 200.
    return {glm::min(a, b), glm::max(a, b)};
}

UiFrame RootFrame() {
    const glm::vec2 half = Canvas::kReferenceResolution * 0.5f;
    // Local zero is the canvas centre, while canvas units start at the bottom-left corner.
    return {{-half, half}, half, glm::vec2(1.0f)};
}

UiFrame ChildFrame(const UiFrame& parent, const Transform& child) {
    // Without a RectTransform an object fills its parent.
    glm::vec2 anchorMin01{0.0f}, anchorMax01{1.0f}, pivot{0.5f}, sizeDelta{0.0f};
    if (const auto* rt = child.gameObject().GetComponent<RectTransform>()) {
        anchorMin01 = rt->anchorMin();
        anchorMax01 = rt->anchorMax();
        pivot = rt->pivot();
        sizeDelta = rt->sizeDelta();
    }
    const glm::vec2 parentSize = parent.local.size();
    const glm::vec2 anchorMin = parent.local.min + parentSize * anchorMin01;
    const glm::vec2 anchorMax = parent.local.min + parentSize * anchorMax01;
    const glm::vec2 size = (anchorMax - anchorMin) + sizeDelta;
    // With a parent from -100 to 100, anchors 0.25 and 0.75, sizeDelta 20 and pivot 0, the size is
    // 120, the anchor point -50 and the local rectangle 0 to 120.
    const glm::vec2 anchorPoint = anchorMin + (anchorMax - anchorMin) * pivot;
    const glm::vec2 pivotAt = anchorPoint + glm::vec2(child.localPosition());
    UiFrame frame;
    frame.local = {-pivot * size, (glm::vec2(1.0f) - pivot) * size};
    frame.origin = parent.origin + parent.scale * pivotAt;
    frame.scale = parent.scale * glm::vec2(child.localScale());
    return frame;
}

std::optional<UiFrame> FrameOf(const Transform& transform) {
    // Parents are asked first, so a canvas nested in another is laid out like an ordinary child.
    if (const Transform* parent = transform.parent()) {
        if (auto frame = FrameOf(*parent))
            return ChildFrame(*frame, transform);
    }
    if (transform.gameObject().GetComponent<Canvas>())
        return RootFrame();
    return std::nullopt;
}

}  // namespace engine
