#pragma once

#include <glm/glm.hpp>

namespace engine {

/// Fits the portrait reference canvas into a window, keeping its aspect with bars on two sides.
/// Window pixels run from the top-left corner, y down; canvas units from the bottom-left, y up.
struct Letterbox {
    /// Size of the reference canvas, canvas units.
    static constexpr glm::vec2 kCanvasSize{1080.0f, 1920.0f};

    /// Window size, pixels.
    glm::vec2 windowSize = kCanvasSize;

    /// Window pixels per canvas unit.
    float Scale() const;
    /// Top-left corner of the canvas area in the window, pixels.
    glm::vec2 Offset() const;
    /// A window pixel as a canvas point; points on the bars fall outside 0..kCanvasSize.
    glm::vec2 WindowToCanvas(glm::vec2 windowPixel) const;
    /// A canvas point as a window pixel.
    glm::vec2 CanvasToWindow(glm::vec2 canvasPoint) const;
};

}  // namespace engine
