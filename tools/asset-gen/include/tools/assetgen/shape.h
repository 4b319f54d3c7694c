#pragma once

#include <functional>
#include <vector>

#include "tools/assetgen/geometry.h"

namespace tools::assetgen {

/// A region of the plane given by its signed distance (pixels, negative inside) and a box that holds it.
class Shape {
  public:
    using Distance = std::function<double(Vec2)>;
    Shape(Distance distance, Box bounds) : distance_(std::move(distance)), bounds_(bounds) {}
    /// Signed distance from `p` to the outline, in pixels; negative inside.
    double operator()(Vec2 p) const { return distance_(p); }
    /// Every point inside lies in this box.
    const Box& bounds() const { return bounds_; }

  private:
    Distance distance_;
    Box bounds_;
};

/// A disc.
Shape Circle(Vec2 center, double radius);
/// An axis-aligned ellipse (distance approximate away from the outline).
Shape Ellipse(Vec2 center, double radiusX, double radiusY);
/// A box with corners rounded by `radius` pixels.
Shape RoundedRect(const Box& box, double radius);
/// A closed polygon (either winding, may be concave).
Shape Polygon(std::vector<Vec2> points);
/// A thick segment with round caps; `width` in pixels.
Shape Line(Vec2 from, Vec2 to, double width);
/// Thick segments through the points with round caps and joins.
Shape Polyline(const std::vector<Vec2>& points, double width);
/// A thick circular arc with round caps, from `fromDegrees` clockwise through `sweepDegrees`.
Shape Arc(Vec2 center, double radius, double fromDegrees, double sweepDegrees, double width);
/// A star of `points` tips; the first tip points at `rotationDegrees` (clockwise from up).
Shape Star(Vec2 center, int points, double outerRadius, double innerRadius, double rotationDegrees = 0.0);
/// A drop: a disc of `radius` at `center` with its tip `tipDistance` from the center at `degrees`.
Shape Teardrop(Vec2 center, double radius, double tipDistance, double degrees);

/// Points in either shape.
Shape Union(const Shape& a, const Shape& b);
/// Points in any of the shapes (at least one).
Shape Union(const std::vector<Shape>& shapes);
/// Points of `a` outside `b`.
Shape Subtract(const Shape& a, const Shape& b);
/// Points in both shapes.
Shape Intersect(const Shape& a, const Shape& b);
/// The shape grown by `pixels` (rounds convex corners); negative shrinks it.
Shape Grow(const Shape& shape, double pixels);
/// A band `width` pixels wide centred on the outline.
Shape Outline(const Shape& shape, double width);
/// The shape moved by `offset`.
Shape Translate(const Shape& shape, Vec2 offset);
/// The shape turned by `degrees` (clockwise on screen) about `pivot`.
Shape Rotate(const Shape& shape, Vec2 pivot, double degrees);
/// The shape scaled by `factor` about `pivot`.
Shape Scale(const Shape& shape, Vec2 pivot, double factor);

}  // namespace tools::assetgen
