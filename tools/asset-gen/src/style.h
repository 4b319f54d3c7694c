#pragma once

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/palette.h"
#include "tools/assetgen/shape.h"

namespace tools::assetgen {

/// `c` mixed towards white by `t`.
inline Rgba Lighter(Rgba c, float t) {
    return Mix(c, {1.0f, 1.0f, 1.0f, c.a}, t);
}
/// `c` mixed towards black by `t`.
inline Rgba Darker(Rgba c, float t) {
    return Mix(c, {0.0f, 0.0f, 0.0f, c.a}, t);
}

/// The soft shadow every raised element casts: straight down, ink-tinted.
inline void DropShadow(Canvas& canvas, const Shape& shape, double lift, double alpha = 0.32) {
    canvas.Shadow(shape, {0.0, lift}, lift * 1.2, WithAlpha(palette::kInk, static_cast<float>(alpha)));
}

/// A vertical gradient over `shape`'s box: lighter at the top, the colour itself lower down.
inline Paint Glossy(const Shape& shape, Rgba color, float light = 0.35f, float dark = 0.12f) {
    const Box b = shape.bounds();
    return LinearGradient({0.0, b.y0}, {0.0, b.y1},
                          {{0.0, Lighter(color, light)}, {0.55, color}, {1.0, Darker(color, dark)}});
}

/// The half-plane below (or above, `below` false) the horizontal line at `y`, as a shape.
inline Shape HalfPlaneY(double y, bool below) {
    const Box box = below ? Box{-1e4, y, 1e4, 1e4} : Box{-1e4, -1e4, 1e4, y};
    return Shape([y, below](Vec2 p) { return below ? y - p.y : p.y - y; }, box);
}

/// The half-plane right (or left, `right` false) of the vertical line at `x`, as a shape.
inline Shape HalfPlaneX(double x, bool right) {
    const Box box = right ? Box{x, -1e4, 1e4, 1e4} : Box{-1e4, -1e4, x, 1e4};
    return Shape([x, right](Vec2 p) { return right ? x - p.x : p.x - x; }, box);
}

/// A shaded ball of `color` (radial light from the upper left), as the game's balls look; `clip` cuts it.
void DrawBall(Canvas& canvas, Vec2 center, double radius, Rgba color, const Shape* clip = nullptr);

/// The game's mark: a glass cup with balls in it and balls falling in, `scale` 1 being 256 pixels wide.
void DrawMark(Canvas& canvas, Vec2 center, double scale);
/// The mark as one flat silhouette (for status-bar icons).
Shape MarkSilhouette(Vec2 center, double scale);

}  // namespace tools::assetgen
