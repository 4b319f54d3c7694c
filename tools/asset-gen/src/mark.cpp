#include <array>
#include <vector>

#include "pictures.h"
#include "style.h"

namespace tools::assetgen {
namespace {

using namespace palette;

// The mark in a 256 x 256 frame around (128, 128); callers place and scale it.
constexpr double kBall = 21.0;

Vec2 Place(Vec2 c, double s, Vec2 p) {
    return c + Vec2{(p.x - 128.0) * s, (p.y - 128.0) * s};
}

// The cup's wall line: down the left side, along the bottom and up the right side.
std::vector<Vec2> CupLine(Vec2 c, double s) {
    return {Place(c, s, {34.0, 96.0}), Place(c, s, {58.0, 222.0}), Place(c, s, {198.0, 222.0}),
            Place(c, s, {222.0, 96.0})};
}

struct Placed {
    Vec2 at;
    int color;
};

// Balls resting in the cup (three rows) and three falling in from above.
constexpr std::array<Placed, 8> kResting{{{{86.0, 199.0}, 0},
                                          {{128.0, 199.0}, 1},
                                          {{170.0, 199.0}, 3},
                                          {{65.0, 163.0}, 4},
                                          {{107.0, 163.0}, 2},
                                          {{149.0, 163.0}, 0},
                                          {{191.0, 163.0}, 1},
                                          {{128.0, 127.0}, 3}}};
constexpr std::array<Placed, 3> kFalling{{{{100.0, 50.0}, 2}, {{146.0, 24.0}, 4}, {{160.0, 64.0}, 1}}};

}  // namespace

void DrawBall(Canvas& canvas, Vec2 center, double radius, Rgba color, const Shape* clip) {
    const Shape ball = clip ? Intersect(Circle(center, radius), *clip) : Circle(center, radius);
    canvas.Fill(ball,
                RadialGradient(center + Vec2{-radius * 0.35, -radius * 0.4}, radius * 1.6,
                               {{0.0, Lighter(color, 0.55f)}, {0.45, color}, {1.0, Darker(color, 0.35f)}}));
    const Shape shine = Circle(center + Vec2{-radius * 0.35, -radius * 0.38}, radius * 0.24);
    canvas.Fill(clip ? Intersect(shine, *clip) : shine, WithAlpha(kWhite, 0.75f));
}

void DrawMark(Canvas& canvas, Vec2 center, double scale) {
    const double s = scale;
    const std::vector<Vec2> line = CupLine(center, s);
    const Shape inside = Polygon(line);
    const Shape walls = Polyline(line, 13.0 * s);
    DropShadow(canvas, Union(inside, walls), 8.0 * s, 0.3);
    canvas.Fill(inside, LinearGradient(Place(center, s, {0.0, 96.0}), Place(center, s, {0.0, 222.0}),
                                       {{0.0, WithAlpha(kCupGlass, 0.5f)},
                                        {1.0, WithAlpha(Lighter(kSky, 0.35f), 0.8f)}}));
    for (const Placed& b : kResting) {
        const Vec2 p = Place(center, s, b.at);
        canvas.Fill(Intersect(Circle(p + Vec2{0.0, 2.0 * s}, kBall * s + 1.5 * s), inside),
                    WithAlpha(kInk, 0.2f));
        DrawBall(canvas, p, kBall * s, palette::kBalls[static_cast<size_t>(b.color)], &inside);
    }
    for (const Placed& b : kFalling) {
        const Vec2 p = Place(center, s, b.at);
        // A faint tapering trail above each falling ball.
        const Shape trail = Polygon({p + Vec2{-kBall * 0.8 * s, 0.0}, p + Vec2{kBall * 0.8 * s, 0.0},
                                     p + Vec2{0.0, -kBall * 3.2 * s}});
        canvas.SoftFill(trail,
                        LinearGradient(p + Vec2{0.0, -kBall * 3.2 * s}, p,
                                       {{0.0, WithAlpha(kWhite, 0.0f)}, {1.0, WithAlpha(kWhite, 0.45f)}}),
                        2.0 * s);
        DrawBall(canvas, p, kBall * s, palette::kBalls[static_cast<size_t>(b.color)]);
    }
    // Glass walls over the balls, with a streak of light down the left wall.
    canvas.Fill(walls, WithAlpha(kWhite, 0.92f));
    canvas.Fill(Line(Place(center, s, {52.0, 112.0}), Place(center, s, {66.0, 176.0}), 6.0 * s),
                WithAlpha(kWhite, 0.55f));
}

Shape MarkSilhouette(Vec2 center, double scale) {
    const double s = scale;
    // Fewer, larger balls with gaps around them: at status-bar size a full cup would read as a blob.
    const Shape cup = Polyline(CupLine(center, s), 16.0 * s);
    const Shape balls = Union({Circle(Place(center, s, {84.0, 196.0}), 25.0 * s),
                               Circle(Place(center, s, {138.0, 196.0}), 25.0 * s),
                               Circle(Place(center, s, {111.0, 148.0}), 25.0 * s),
                               Circle(Place(center, s, {168.0, 48.0}), 27.0 * s)});
    return Union(Subtract(cup, Grow(balls, 7.0 * s)), balls);
}

}  // namespace tools::assetgen
