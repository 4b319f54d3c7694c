/*
 * Builds shapes as signed distance functions paired with a bounding box: the function is negative
 * inside, zero on the outline and positive outside, in pixels. Primitives such as Circle and
 * Polygon compute a distance directly, while the combining functions capture their input shapes
 * and adjust or compare the distances, so a finished shape is a tree evaluated anew for each
 * point. Boxes are worked out once, when a shape is built, and have to enclose it; some are looser
 * than the shape.
 */
#include "tools/assetgen/shape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace tools::assetgen {
namespace {

double SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 pa = p - a;
    const Vec2 ba = b - a;
    const double len2 = Dot(ba, ba);
    // The projection is clamped so that points beyond an end measure to that end. If a equals b, t
    // stays 0 and the result is the distance to a, so a line of no length becomes a dot.
    const double t = len2 > 0.0 ? std::clamp(Dot(pa, ba) / len2, 0.0, 1.0) : 0.0;
    return Length(pa - ba * t);
}

Box PointsBox(const std::vector<Vec2>& points) {
    // Starts inside out, so the first point replaces all four limits. An empty list leaves it that
    // way.
    Box box{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (const Vec2& p : points) {
        box = Union(box, Box{p.x, p.y, p.x, p.y});
    }
    return box;
}

// Corners of the box, turned about `pivot`, boxed again.
Box RotatedBox(const Box& box, Vec2 pivot, double degrees) {
    std::vector<Vec2> corners;
    for (Vec2 c : {Vec2{box.x0, box.y0}, Vec2{box.x1, box.y0}, Vec2{box.x0, box.y1}, Vec2{box.x1, box.y1}}) {
        corners.push_back(pivot + Rotated(c - pivot, degrees));
    }
    // The new box can be larger than the turned shape: a 10 by 10 box at 45 degrees becomes about
    // 14.1 by 14.1.
    return PointsBox(corners);
}

}  // namespace

Shape Circle(Vec2 center, double radius) {
    return Shape([center, radius](Vec2 p) { return Length(p - center) - radius; },
                 BoxAround(center, 2.0 * radius, 2.0 * radius));
}

Shape Ellipse(Vec2 center, double radiusX, double radiusY) {
    return Shape(
        [center, radiusX, radiusY](Vec2 p) {
            const Vec2 q = p - center;
            const double k0 = Length({q.x / radiusX, q.y / radiusY});
            // k1 is zero just at the centre, where the estimate would divide zero by zero; minus
            // the smaller radius is the true distance there.
            const double k1 = Length({q.x / (radiusX * radiusX), q.y / (radiusY * radiusY)});
            // The first-order estimate k0 (k0 - 1) / k1 is exact on the outline, which is what edges need.
            return k1 > 0.0 ? k0 * (k0 - 1.0) / k1 : -std::min(radiusX, radiusY);
        },
        BoxAround(center, 2.0 * radiusX, 2.0 * radiusY));
}

Shape RoundedRect(const Box& box, double radius) {
    const Vec2 c = box.center();
    const Vec2 half{box.width() * 0.5, box.height() * 0.5};
    // A radius above half the shorter side is cut down to it, which gives fully round ends.
    const double r = std::min({radius, half.x, half.y});
    return Shape(
        [c, half, r](Vec2 p) {
            // Taking absolute values folds the four corners into one, and q is measured from the
            // centre of that corner's arc. For a 112 by 64 box with radius 32, the middle gives q
            // = (-24, 0) and a distance of -32.
            const Vec2 q{std::abs(p.x - c.x) - half.x + r, std::abs(p.y - c.y) - half.y + r};
            const Vec2 outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
            return Length(outside) + std::min(std::max(q.x, q.y), 0.0) - r;
        },
        box);
}

Shape Polygon(std::vector<Vec2> points) {
    const Box bounds = PointsBox(points);
    // Copies of the shape share one point list. The bounds have to be taken first, since the move
    // empties the parameter.
    auto pts = std::make_shared<const std::vector<Vec2>>(std::move(points));
    return Shape(
        [pts](Vec2 p) {
            const std::vector<Vec2>& v = *pts;
            const size_t n = v.size();
            double d2 = Dot(p - v[0], p - v[0]);
            double sign = 1.0;
            // j trails i and starts at the last point, so the closing edge is included without
            // repeating the first point.
            for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
                const Vec2 e = v[j] - v[i];
                const Vec2 w = p - v[i];
                // Finds the nearest point on the edge. Neighbouring points must differ, because
                // the edge's squared length is the divisor.
                const Vec2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0, 1.0);
                d2 = std::min(d2, Dot(b, b));
                const bool c1 = p.y >= v[i].y;
                const bool c2 = p.y < v[j].y;
                const bool c3 = e.x * w.y > e.y * w.x;
                // Each edge that a horizontal ray from p crosses flips the sign, so the winding
                // direction doesn't matter. Pairing >= with < counts a corner shared by two edges
                // once.
                if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
                    sign = -sign;
                }
            }
            return sign * std::sqrt(d2);
        },
        bounds);
}

Shape Line(Vec2 from, Vec2 to, double width) {
    const double r = width * 0.5;
    return Shape([from, to, r](Vec2 p) { return SegmentDistance(p, from, to) - r; },
                 PointsBox({from, to}).Expanded(r));
}

Shape Polyline(const std::vector<Vec2>& points, double width) {
    const double r = width * 0.5;
    auto pts = std::make_shared<const std::vector<Vec2>>(points);
    return Shape(
        [pts, r](Vec2 p) {
            const std::vector<Vec2>& v = *pts;
            double d = Length(p - v[0]);
            // There is no closing segment, so the path stays open. Taking the smallest distance
            // gives round joints and caps.
            for (size_t i = 1; i < v.size(); ++i) {
                d = std::min(d, SegmentDistance(p, v[i - 1], v[i]));
            }
            return d - r;
        },
        PointsBox(points).Expanded(r));
}

Shape Arc(Vec2 center, double radius, double fromDegrees, double sweepDegrees, double width) {
    const double r = width * 0.5;
    const Vec2 a = OnCircle(center, radius, fromDegrees);
    const Vec2 b = OnCircle(center, radius, fromDegrees + sweepDegrees);
    const double from = Radians(fromDegrees);
    const double sweep = Radians(sweepDegrees);
    std::vector<Vec2> extent{a, b};
    // An arc's extremes are its two ends and the multiples of 90 degrees it passes. The loop
    // covers -360 to 720 degrees; an arc from 320 to 612, for example, adds 360, 450 and 540.
    for (int k = -4; k <= 8; ++k) {
        const double angle = k * 90.0;
        if (angle > fromDegrees && angle < fromDegrees + sweepDegrees) {
            extent.push_back(OnCircle(center, radius, angle));
        }
    }
    return Shape(
        [center, radius, a, b, from, sweep, r](Vec2 p) {
            const Vec2 q = p - center;
            const double twoPi = 2.0 * 3.14159265358979323846;
            double t = std::atan2(q.y, q.x) - from;
            // Wraps the angle to 0 up to a full turn from the start, so starts below zero or ends
            // past 360 work. With a start of -50 and a sweep of 100, a point at 30 gives 80 and is
            // on the arc, while one at -60 gives 350 and measures to the nearer end.
            t -= std::floor(t / twoPi) * twoPi;
            if (t <= sweep) {
                return std::abs(Length(q) - radius) - r;
            }
            return std::min(Length(p - a), Length(p - b)) - r;
        },
        PointsBox(extent).Expanded(r));
}

Shape Star(Vec2 center, int points, double outerRadius, double innerRadius, double rotationDegrees) {
    std::vector<Vec2> v;
    // Outer and inner points alternate, so five points need ten corners 36 degrees apart. The -90
    // below puts the first outer one straight up.
    const double step = 180.0 / points;
    for (int i = 0; i < 2 * points; ++i) {
        const double radius = i % 2 == 0 ? outerRadius : innerRadius;
        v.push_back(OnCircle(center, radius, rotationDegrees - 90.0 + i * step));
    }
    return Polygon(std::move(v));
}

Shape Teardrop(Vec2 center, double radius, double tipDistance, double degrees) {
    const Vec2 tip = OnCircle(center, tipDistance, degrees);
    // The tangents from the tip touch the circle where the angle seen from the center is acos(r / d).
    const double half = std::acos(radius / tipDistance) * 180.0 / 3.14159265358979323846;
    const Vec2 left = OnCircle(center, radius, degrees - half);
    const Vec2 right = OnCircle(center, radius, degrees + half);
    // Including the centre makes the polygon overlap the disc, so no seam shows between them.
    return Union(Circle(center, radius), Polygon({tip, right, center, left}));
}

Shape Union(const Shape& a, const Shape& b) {
    return Shape([a, b](Vec2 p) { return std::min(a(p), b(p)); }, Union(a.bounds(), b.bounds()));
}

Shape Union(const std::vector<Shape>& shapes) {
    // The list must hold at least one shape, since the box starts from the first.
    Box bounds = shapes.front().bounds();
    for (const Shape& s : shapes) {
        bounds = Union(bounds, s.bounds());
    }
    auto all = std::make_shared<const std::vector<Shape>>(shapes);
    return Shape(
        [all](Vec2 p) {
            double d = std::numeric_limits<double>::max();
            for (const Shape& s : *all) {
                d = std::min(d, s(p));
            }
            return d;
        },
        bounds);
}

Shape Subtract(const Shape& a, const Shape& b) {
    // Negating b turns it inside out: a point 5 inside a and 2 inside b gives max(-5, 2) = 2,
    // which is outside. Cutting adds no area, so a's box still encloses the result.
    return Shape([a, b](Vec2 p) { return std::max(a(p), -b(p)); }, a.bounds());
}

Shape Intersect(const Shape& a, const Shape& b) {
    return Shape([a, b](Vec2 p) { return std::max(a(p), b(p)); }, Intersection(a.bounds(), b.bounds()));
}

Shape Grow(const Shape& shape, double pixels) {
    // A negative amount shrinks the shape, and the box then keeps its size, which is loose but
    // still encloses it.
    return Shape([shape, pixels](Vec2 p) { return shape(p) - pixels; },
                 shape.bounds().Expanded(std::max(pixels, 0.0)));
}

Shape Outline(const Shape& shape, double width) {
    const double r = width * 0.5;
    // The band lies half inside and half outside the original outline, hence the box grows by r.
    return Shape([shape, r](Vec2 p) { return std::abs(shape(p)) - r; }, shape.bounds().Expanded(r));
}

Shape Translate(const Shape& shape, Vec2 offset) {
    return Shape([shape, offset](Vec2 p) { return shape(p - offset); }, shape.bounds().Moved(offset));
}

Shape Rotate(const Shape& shape, Vec2 pivot, double degrees) {
    // The point is turned back by the opposite angle and tested against the unturned shape, while
    // the box turns forwards.
    return Shape([shape, pivot, degrees](Vec2 p) { return shape(pivot + Rotated(p - pivot, -degrees)); },
                 RotatedBox(shape.bounds(), pivot, degrees));
}

Shape Scale(const Shape& shape, Vec2 pivot, double factor) {
    const Box b = shape.bounds();
    const Vec2 lo = pivot + (Vec2{b.x0, b.y0} - pivot) * factor;
    const Vec2 hi = pivot + (Vec2{b.x1, b.y1} - pivot) * factor;
    // Multiplying by factor turns the distance back into pixels, which a later Grow or Outline
    // depends on. The factor must be positive: zero would divide by zero and a negative one would
    // swap the box's corners.
    return Shape(
        [shape, pivot, factor](Vec2 p) { return shape(pivot + (p - pivot) * (1.0 / factor)) * factor; },
        Box{lo.x, lo.y, hi.x, hi.y});
}

}  // namespace tools::assetgen
