#pragma once

#include <algorithm>
#include <cmath>

namespace tools::assetgen {

/// A point or offset in picture pixels; x to the right, y downwards.
struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double s) {
    return {a.x * s, a.y * s};
}
inline Vec2 operator*(double s, Vec2 a) {
    return {a.x * s, a.y * s};
}
/// Dot product.
inline double Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
/// Euclidean length.
inline double Length(Vec2 a) {
    return std::sqrt(Dot(a, a));
}
/// Degrees to radians.
inline double Radians(double degrees) {
    return degrees * 3.14159265358979323846 / 180.0;
}
/// `v` turned by `degrees`, clockwise on screen (y points down).
inline Vec2 Rotated(Vec2 v, double degrees) {
    const double c = std::cos(Radians(degrees));
    const double s = std::sin(Radians(degrees));
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
/// The point at `degrees` (clockwise from +x on screen) on the circle of `radius` around `center`.
inline Vec2 OnCircle(Vec2 center, double radius, double degrees) {
    return center + Vec2{std::cos(Radians(degrees)), std::sin(Radians(degrees))} * radius;
}
/// Linear interpolation from `a` to `b` by `t` (0 to 1).
inline Vec2 Lerp(Vec2 a, Vec2 b, double t) {
    return a + (b - a) * t;
}

/// An axis-aligned box in pixels, [x0, x1] x [y0, y1].
struct Box {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    Vec2 center() const { return {(x0 + x1) * 0.5, (y0 + y1) * 0.5}; }
    /// The box grown by `d` pixels on every side.
    Box Expanded(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
    /// The box moved by `v`.
    Box Moved(Vec2 v) const { return {x0 + v.x, y0 + v.y, x1 + v.x, y1 + v.y}; }
};

/// The box `size` wide and high around `center`.
inline Box BoxAround(Vec2 center, double width, double height) {
    return {center.x - width * 0.5, center.y - height * 0.5, center.x + width * 0.5, center.y + height * 0.5};
}
/// The smallest box holding both.
inline Box Union(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
/// The overlap of both (may be empty: x1 < x0 or y1 < y0).
inline Box Intersection(const Box& a, const Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace tools::assetgen
