#include <vector>

#include "pictures.h"
#include "style.h"

namespace tools::assetgen {
namespace {

using namespace palette;

constexpr Vec2 kPivot{128.0, 140.0};
constexpr double kTilt = -18.0;

Shape Tilted(const Shape& s) {
    return Rotate(s, kPivot, kTilt);
}

}  // namespace

Image DrawTutorialHand() {
    Canvas canvas(256, 256);
    // A gloved hand pointing up, its fingertip near the top left; the folded fingers sit to its right.
    const Shape finger = Line({112.0, 34.0}, {112.0, 140.0}, 36.0);
    const Shape folded[] = {Line({132.0, 122.0}, {166.0, 122.0}, 32.0),
                            Line({132.0, 150.0}, {172.0, 150.0}, 32.0),
                            Line({132.0, 178.0}, {166.0, 178.0}, 30.0)};
    const Shape palm = RoundedRect({94.0, 112.0, 178.0, 222.0}, 36.0);
    const Shape thumb = Line({100.0, 176.0}, {74.0, 144.0}, 30.0);
    const Shape hand = Tilted(Union({finger, folded[0], folded[1], folded[2], palm, thumb}));
    const Shape cuff = Tilted(RoundedRect({100.0, 206.0, 176.0, 246.0}, 12.0));
    const Shape whole = Union(hand, cuff);
    DropShadow(canvas, Grow(whole, 6.0), 6.0, 0.35);
    canvas.Fill(Grow(whole, 6.0), kInk);
    canvas.Fill(
        hand, LinearGradient({0.0, 20.0}, {0.0, 230.0}, {{0.0, kWhite}, {1.0, {0.86f, 0.89f, 0.96f, 1.0f}}}));
    canvas.Fill(cuff, Glossy(cuff, kSky, 0.25f, 0.15f));
    // The folded fingers' tips and the thumb's edge drawn over the palm, so that the fist reads as fingers.
    const Rgba crease = WithAlpha(kInk, 0.7f);
    for (const Shape& f : folded) {
        canvas.Fill(Tilted(Intersect(Outline(f, 4.5), HalfPlaneX(150.0, true))), crease);
    }
    canvas.Fill(Tilted(Intersect(Outline(thumb, 4.5), Grow(palm, -3.0))), crease);
    canvas.Fill(Tilted(Ellipse({104.0, 56.0}, 6.0, 14.0)), WithAlpha(kWhite, 0.9f));
    return canvas.Resolve();
}

}  // namespace tools::assetgen
