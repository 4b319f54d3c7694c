/*
 * Draws soft particle pictures and a strip of two spikes. Each picture is layered from back to
 * front on a fresh canvas and returned through Resolve, so no drawing state passes between calls.
 * The particles get their form mainly from alpha falling off towards the rim, by gradient or by
 * soft fill, while the spikes use hard fills with shaded sides and outlines.
 */
#include <array>

#include "pictures.h"
#include "style.h"

namespace tools::assetgen {

using namespace palette;

Image DrawEffect(Effect effect) {
    switch (effect) {
        case Effect::Soft: {
            Canvas canvas(64, 64);
            // The gradient ends at the circle's own radius with zero alpha, so the circle's edge
            // cannot show as a ring.
            canvas.Fill(Circle({32.0, 32.0}, 31.0), RadialGradient({32.0, 32.0}, 31.0,
                                                                   {{0.0, kWhite},
                                                                    {0.12, kWhite},
                                                                    {0.35, WithAlpha(kWhite, 0.65f)},
                                                                    {0.6, WithAlpha(kWhite, 0.25f)},
                                                                    {1.0, WithAlpha(kWhite, 0.0f)}}));
            return canvas.Resolve();
        }
        case Effect::Smoke: {
            Canvas canvas(128, 128);
            // Each row holds a centre x, a centre y and a radius.
            const std::array<std::array<double, 3>, 7> puffs{{{64.0, 72.0, 30.0},
                                                              {40.0, 66.0, 22.0},
                                                              {88.0, 62.0, 24.0},
                                                              {62.0, 42.0, 24.0},
                                                              {82.0, 86.0, 20.0},
                                                              {44.0, 88.0, 18.0},
                                                              {84.0, 38.0, 14.0}}};
            std::vector<Shape> circles;
            for (const auto& p : puffs) {
                circles.push_back(Circle({p[0], p[1]}, p[2]));
            }
            // One union gives the cloud a single soft outline and an even body. The rightmost puff
            // reaches 88 + 24 + 6 = 118 with the blur, still inside the 128-pixel canvas.
            const Shape cloud = Union(circles);
            canvas.SoftFill(
                cloud,
                RadialGradient({48.0, 40.0}, 90.0, {{0.0, kWhite}, {1.0, {0.70f, 0.72f, 0.78f, 1.0f}}}), 6.0);
            // Lit tops of the billows.
            for (const auto& p : puffs) {
                // Position, size and blur all scale with the puff. The first one gets a highlight
                // at (56.5, 63) with radius 15 and blur 10.5, up and to the left like the
                // gradient's centre.
                canvas.SoftFill(Circle({p[0] - p[2] * 0.25, p[1] - p[2] * 0.3}, p[2] * 0.5),
                                Solid(WithAlpha(kWhite, 0.5f)), p[2] * 0.35);
            }
            return canvas.Resolve();
        }
        case Effect::Spark: {
            Canvas canvas(128, 128);
            const Vec2 c{64.0, 64.0};
            // The faint glow goes down first so that the stars and the bright core stay crisp on
            // top of it.
            canvas.Fill(Circle(c, 60.0), RadialGradient(c, 60.0,
                                                        {{0.0, WithAlpha(kWhite, 0.55f)},
                                                         {0.35, WithAlpha(kWhite, 0.18f)},
                                                         {1.0, WithAlpha(kWhite, 0.0f)}}));
            canvas.SoftFill(Star(c, 4, 60.0, 6.0), Solid(kWhite), 1.5);
            canvas.SoftFill(Star(c, 4, 30.0, 5.0, 45.0), Solid(WithAlpha(kWhite, 0.8f)), 1.5);
            canvas.SoftFill(Circle(c, 9.0), Solid(kWhite), 3.0);
            return canvas.Resolve();
        }
    }
    // Reached only for a value that no case handles, and gives an empty image.
    return {};
}

Image DrawSpikeStrip() {
    // Two spikes on a base, tiling left to right.
    Canvas canvas(128, 64);
    for (double x0 : {0.0, 64.0}) {
        const Vec2 tip{x0 + 32.0, 6.0};
        // The triangle is drawn 3 units small and grown back, which rounds its corners. The result
        // spans x0 + 3 to x0 + 61, so each spike stays within its own 64-pixel half.
        const Shape spike = Grow(Polygon({{x0 + 6.0, 60.0}, {tip.x, tip.y + 4.0}, {x0 + 58.0, 60.0}}), 3.0);
        canvas.Fill(spike, LinearGradient({x0, 0.0}, {x0 + 64.0, 0.0},
                                          {{0.0, Lighter(kSpike, 0.5f)}, {1.0, kSpike}}));
        // The half-plane splits the spike at its tip, so one flank is darkened and the flat shape
        // reads as having two faces.
        canvas.Fill(Intersect(spike, HalfPlaneX(tip.x, true)), WithAlpha(Darker(kSpike, 0.3f), 0.8f));
        canvas.Fill(Outline(spike, 2.5), WithAlpha(Darker(kSpike, 0.55f), 0.8f));
    }
    // The base runs 8 pixels past both sides of the canvas, so its ends are never seen and copies
    // join without a seam. It is drawn last to cover the feet of the spikes below y = 52.
    const Shape base = RoundedRect({-8.0, 52.0, 136.0, 64.0}, 0.0);
    canvas.Fill(base, LinearGradient({0.0, 52.0}, {0.0, 64.0},
                                     {{0.0, Darker(kSpike, 0.2f)}, {1.0, Darker(kSpike, 0.45f)}}));
    return canvas.Resolve();
}

}  // namespace tools::assetgen
