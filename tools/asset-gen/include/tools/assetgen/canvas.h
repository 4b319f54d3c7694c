#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/assetgen/geometry.h"
#include "tools/assetgen/shape.h"

namespace tools::assetgen {

/// A colour with straight (not premultiplied) alpha, each channel 0 to 1.
struct Rgba {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

/// The colour with its alpha multiplied by `alpha`.
inline Rgba WithAlpha(Rgba c, float alpha) {
    return {c.r, c.g, c.b, c.a * alpha};
}
/// The colour mixed towards `to` by `t` (0 keeps `from`).
Rgba Mix(Rgba from, Rgba to, float t);

/// The colour of a fill at each point of the picture.
using Paint = std::function<Rgba(Vec2)>;

/// A gradient stop: the colour at `at` (0 to 1) along the gradient.
struct Stop {
    double at = 0.0;
    Rgba color;
};

/// One colour everywhere.
Paint Solid(Rgba color);
/// Colours along the line from `from` (0) to `to` (1), constant across it.
Paint LinearGradient(Vec2 from, Vec2 to, std::vector<Stop> stops);
/// Colours by distance from `center`, 0 there and 1 at `radius`.
Paint RadialGradient(Vec2 center, double radius, std::vector<Stop> stops);

/// An 8-bit RGBA picture, rows from the top, straight alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// A picture being drawn: shapes are filled with analytic anti-aliasing on a supersampled
/// premultiplied buffer, composited source-over, and averaged down by Resolve.
class Canvas {
  public:
    /// A transparent picture `width` x `height` pixels, sampled `supersample` times per axis.
    Canvas(int width, int height, int supersample = 2);

    int width() const { return width_; }
    int height() const { return height_; }
    /// Covers the whole picture with `color` (for backgrounds).
    void Clear(Rgba color);
    /// Composites `shape` filled with `paint` over what is there.
    void Fill(const Shape& shape, const Paint& paint);
    void Fill(const Shape& shape, Rgba color) { Fill(shape, Solid(color)); }
    /// Like Fill, but the edge fades out over `blur` pixels each way (smoke, glows).
    void SoftFill(const Shape& shape, const Paint& paint, double blur);
    /// A soft copy of `shape` moved by `offset`, its edge blurred over `blur` pixels each way.
    void Shadow(const Shape& shape, Vec2 offset, double blur, Rgba color) {
        SoftFill(Translate(shape, offset), Solid(color), blur);
    }
    /// Composites `image` scaled by `scale` with its top-left corner at `at`.
    void Draw(const Image& image, Vec2 at, double scale);
    /// The 8-bit picture; colour bleeds into fully transparent pixels so filtering shows no dark fringes.
    Image Resolve() const;

  private:
    void Blend(int sx, int sy, Rgba color, float coverage);
    // Blends `paint` where ramp(distance) > 0 over the shape's box grown by `margin`; the ramp is 1 at or
    // below `inside` and 0 at or above `outside`.
    template <class Ramp>
    void Cover(const Shape& shape, double margin, const Paint& paint, double inside, double outside,
               Ramp ramp);

    int width_;
    int height_;
    int ss_;
    int sw_;
    int sh_;
    std::vector<float> px_;  // premultiplied RGBA at supersampled resolution
};

}  // namespace tools::assetgen
