/*
 * Maps points between the window and a canvas scaled evenly and centred in it, with y flipped
 * between the two.
 */
#include "engine/input/letterbox.h"

#include <algorithm>

namespace engine {

float Letterbox::Scale() const {
    // The smaller ratio lets the whole canvas fit; the other axis gets the bars.
    return std::min(windowSize.x / kCanvasSize.x, windowSize.y / kCanvasSize.y);
}

glm::vec2 Letterbox::Offset() const {
    return (windowSize - kCanvasSize * Scale()) * 0.5f;
}

glm::vec2 Letterbox::WindowToCanvas(glm::vec2 windowPixel) const {
    // A minimised window has no canvas area; its pointers land nowhere.
    if (Scale() <= 0.0f)
        return glm::vec2(-1.0f);
    // Not clamped: a pointer on the bars gives a point outside the canvas.
    const glm::vec2 p = (windowPixel - Offset()) / Scale();
    return {p.x, kCanvasSize.y - p.y};
}

glm::vec2 Letterbox::CanvasToWindow(glm::vec2 canvasPoint) const {
    // Flips y before scaling, because kCanvasSize is in canvas units.
    return Offset() + glm::vec2(canvasPoint.x, kCanvasSize.y - canvasPoint.y) * Scale();
}

}  // namespace engine
