/*
 * Paints a 128 by 128 picture for an Icon value. DrawIcon picks a case, which either builds one
 * Shape and passes it to DrawGlyph for the shared white look and shadow, or calls a painter with
 * its own colours for the star, the coin and the switch. Glyphs are put together by union and
 * subtraction before anything touches the canvas, so a cut leaves a real hole. The painters work
 * back to front: a later fill covers an earlier one, so the order of their calls matters. Y grows
 * downwards.
 */
#include <vector>

#include "pictures.h"
#include "style.h"

namespace tools::assetgen {
namespace {

constexpr int kIconSize = 128;
// Two pixels above the middle of the canvas, which leaves more room for the shadows that fall
// below.
constexpr Vec2 kIconCentre{64.0, 62.0};

using namespace palette;

// Glyph icons are white so that they read on any tinted button; the shadow lifts them off it.
void DrawGlyph(Canvas& canvas, const Shape& glyph) {
    canvas.Shadow(glyph, {0.0, 4.0}, 3.5, WithAlpha(kInk, 0.38f));
    // The gradient is tied to the glyph's own box, so a low glyph and a tall one both run through
    // the whole range from white to the bluish tint.
    const Box b = glyph.bounds();
    canvas.Fill(
        glyph, LinearGradient({0.0, b.y0}, {0.0, b.y1}, {{0.0, kWhite}, {1.0, {0.91f, 0.93f, 0.98f, 1.0f}}}));
}

Shape Gear() {
    std::vector<Shape> parts{Circle(kIconCentre, 33.0)};
    for (int k = 0; k < 8; ++k) {
        // A tooth spans 29 to 53 pixels from the centre (41 minus and plus 12), so it sinks 4
        // pixels into the disc of radius 33 and leaves no seam.
        parts.push_back(Rotate(RoundedRect(BoxAround(kIconCentre + Vec2{0.0, -41.0}, 22.0, 24.0), 5.0),
                               kIconCentre, k * 45.0));
    }
    return Subtract(Union(parts), Circle(kIconCentre, 14.0));
}

Shape RestartArrow() {
    const double radius = 34.0;
    const double from = 320.0;
    const double sweep = 292.0;
    const Shape arc = Arc(kIconCentre, radius, from, sweep, 15.0);
    // 320 + 292 gives 612 degrees, the same direction as 252, so the ring stays open for 68
    // degrees; the arrow head takes up part of that gap.
    const double end = from + sweep;
    const Vec2 tip = OnCircle(kIconCentre, radius, end);
    const Vec2 tangent = Rotated(OnCircle({0.0, 0.0}, 1.0, end), 90.0);
    const Vec2 radial = OnCircle({0.0, 0.0}, 1.0, end);
    // The base is 34 wide across a stroke of 15, and the point lies 20 further along the tangent,
    // the way the sweep runs. Growing by 3 rounds the corners.
    const Shape head = Grow(Polygon({tip + tangent * 20.0, tip + radial * 17.0, tip - radial * 17.0}), 3.0);
    return Union(arc, head);
}

Shape Speaker() {
    return Grow(Polygon({{28.0, 50.0}, {42.0, 50.0}, {62.0, 32.0}, {62.0, 92.0}, {42.0, 74.0}, {28.0, 74.0}}),
                4.0);
}

Shape Phone() {
    return Subtract(RoundedRect({44.0, 24.0, 84.0, 100.0}, 10.0), RoundedRect({50.0, 34.0, 78.0, 84.0}, 3.0));
}

Shape Buzz(int side) {
    // With side as -1 or 1 the zigzag is mirrored: x becomes 28 or 100, and d pushes two of its
    // points 7 pixels further away from the phone.
    const double x = kIconCentre.x + side * 36.0;
    const double d = side * 7.0;
    return Polyline({{x, 42.0}, {x + d, 52.0}, {x, 62.0}, {x + d, 72.0}, {x, 82.0}}, 7.0);
}

// Two beamed eighth notes.
Shape Notes() {
    const Shape heads = Union(Rotate(Ellipse({42.0, 88.0}, 15.0, 11.0), {42.0, 88.0}, -20.0),
                              Rotate(Ellipse({88.0, 80.0}, 15.0, 11.0), {88.0, 80.0}, -20.0));
    // The second note is the first one moved by (46, -8), and the beam slopes by the same amount.
    // A stem stands 13 right of its head's centre, inside the radius of 15, and ends within the
    // beam, so the parts fuse.
    const Shape stems = Union(Line({55.0, 86.0}, {55.0, 34.0}, 7.0), Line({101.0, 78.0}, {101.0, 26.0}, 7.0));
    const Shape beam = Grow(Polygon({{55.0, 30.0}, {101.0, 22.0}, {101.0, 36.0}, {55.0, 44.0}}), 1.5);
    return Union({heads, stems, beam});
}

void DrawSwitch(Canvas& canvas, bool on) {
    const Shape track = RoundedRect(BoxAround(kIconCentre, 112.0, 64.0), 32.0);
    DropShadow(canvas, track, 3.0, 0.3);
    const Rgba color = on ? kGo : kMute;
    canvas.Fill(track, LinearGradient({0.0, kIconCentre.y - 32.0}, {0.0, kIconCentre.y + 32.0},
                                      {{0.0, Darker(color, 0.12f)}, {1.0, Lighter(color, 0.1f)}}));
    // An inner shadow along the top edge makes the track read as a groove.
    canvas.Fill(Subtract(track, Translate(track, {0.0, 4.0})), WithAlpha(Darker(color, 0.35f), 0.5f));
    // The track's round ends are centred 56 - 32 = 24 pixels from the middle, so the knob sits
    // concentric with one of them and keeps an even margin of 32 - 26 = 6.
    const Vec2 knob = kIconCentre + Vec2{on ? 24.0 : -24.0, 0.0};
    const Shape disc = Circle(knob, 26.0);
    canvas.Shadow(disc, {0.0, 3.0}, 4.0, WithAlpha(kInk, 0.35f));
    canvas.Fill(disc, LinearGradient({0.0, knob.y - 26.0}, {0.0, knob.y + 26.0},
                                     {{0.0, kWhite}, {1.0, {0.90f, 0.92f, 0.96f, 1.0f}}}));
}

void DrawStar(Canvas& canvas) {
    // A five-pointed star reaches 44 up but only about 36 down, so its centre is lowered by 3 to
    // look balanced. Growing by 6 rounds the points.
    const Shape star = Grow(Star(kIconCentre + Vec2{0.0, 3.0}, 5, 44.0, 20.0), 6.0);
    DropShadow(canvas, star, 4.0, 0.35);
    // Painted before the star itself, so just a 3 pixel dark rim remains visible.
    canvas.Fill(Grow(star, 3.0), kGoldDark);
    canvas.Fill(star, Glossy(star, kGold, 0.4f, 0.05f));
    // The lower right half a shade deeper: the facet of a bevelled star.
    const Shape facet =
        Intersect(star, Rotate(HalfPlaneX(kIconCentre.x, true), kIconCentre + Vec2{0.0, 3.0}, -35.0));
    canvas.Fill(facet, WithAlpha(kGoldDark, 0.35f));
    canvas.Fill(
        Rotate(Ellipse(kIconCentre + Vec2{-14.0, -14.0}, 10.0, 5.0), kIconCentre + Vec2{-14.0, -14.0}, -40.0),
        WithAlpha(kWhite, 0.7f));
}

void DrawCoin(Canvas& canvas) {
    const Shape rim = Circle(kIconCentre, 48.0);
    // The same disc 6 pixels lower: once the rim covers it, the crescent left at the bottom reads
    // as the coin's thickness. It is the lowest part, so the drop shadow is taken from it.
    const Shape edge = Circle(kIconCentre + Vec2{0.0, 6.0}, 48.0);
    DropShadow(canvas, edge, 4.0, 0.35);
    canvas.Fill(edge, Darker(kGoldDark, 0.2f));
    canvas.Fill(rim, Glossy(rim, kGoldDark, 0.25f, 0.0f));
    const Shape face = Circle(kIconCentre, 39.0);
    canvas.Fill(face, Glossy(face, kGold, 0.45f, 0.0f));
    // The ring covers radii 29.25 to 32.75, which clears the star inside it (19 + 2.5 = 21.5).
    canvas.Fill(Outline(Circle(kIconCentre, 31.0), 3.5), WithAlpha(kGoldDark, 0.6f));
    const Shape star = Grow(Star(kIconCentre + Vec2{0.0, 1.0}, 5, 19.0, 8.5), 2.5);
    // A light copy 2 pixels lower, drawn first, leaves a bright sliver under the dark star and
    // makes it look stamped in.
    canvas.Fill(Translate(star, {0.0, 2.0}), WithAlpha(Lighter(kGold, 0.6f), 0.9f));
    canvas.Fill(star, kGoldDark);
    canvas.Fill(
        Rotate(Ellipse(kIconCentre + Vec2{-22.0, -22.0}, 11.0, 5.5), kIconCentre + Vec2{-22.0, -22.0}, -45.0),
        WithAlpha(kWhite, 0.75f));
}

}  // namespace

Image DrawIcon(Icon icon) {
    Canvas canvas(kIconSize, kIconSize);
    switch (icon) {
        case Icon::Settings:
            DrawGlyph(canvas, Gear());
            break;
        case Icon::Star:
            DrawStar(canvas);
            break;
        case Icon::Restart:
            DrawGlyph(canvas, RestartArrow());
            break;
        case Icon::Back:
            DrawGlyph(canvas, Union(Line({42.0, 62.0}, {94.0, 62.0}, 17.0),
                                    Polyline({{68.0, 36.0}, {40.0, 62.0}, {68.0, 88.0}}, 17.0)));
            break;
        case Icon::Home:
            // The door runs down to 110, past the body's bottom at 100, so the cut opens at the
            // ground instead of leaving a sill.
            DrawGlyph(canvas, Union(Polyline({{26.0, 62.0}, {64.0, 28.0}, {102.0, 62.0}}, 14.0),
                                    Subtract(RoundedRect({38.0, 56.0, 90.0, 100.0}, 9.0),
                                             RoundedRect({55.0, 74.0, 73.0, 110.0}, 6.0))));
            break;
        case Icon::Store: {
            // A shopping cart: handle, basket with two slots cut out, two wheels.
            const Shape basket =
                Grow(Polygon({{40.0, 42.0}, {104.0, 42.0}, {96.0, 78.0}, {48.0, 78.0}}), 5.0);
            // The slots lean inwards by a pixel to follow the basket's sides. They are cut before
            // the frame and wheels join, so the cut affects the basket alone.
            const Shape slots =
                Union(Line({62.0, 52.0}, {63.0, 68.0}, 6.0), Line({82.0, 52.0}, {81.0, 68.0}, 6.0));
            const Shape frame = Polyline({{18.0, 30.0}, {32.0, 30.0}, {46.0, 88.0}, {96.0, 88.0}}, 9.0);
            DrawGlyph(canvas, Union({Subtract(basket, slots), frame, Circle({52.0, 101.0}, 8.5),
                                     Circle({90.0, 101.0}, 8.5)}));
            break;
        }
        case Icon::SoundOn:
            // A start of -50 with a sweep of 100 centres the wave on the direction to the right.
            // The strokes cover radii 12.5 to 21.5 and 28.5 to 37.5, leaving 7 pixels between
            // them.
            DrawGlyph(canvas, Union({Speaker(), Arc({62.0, 62.0}, 17.0, -50.0, 100.0, 9.0),
                                     Arc({62.0, 62.0}, 33.0, -52.0, 104.0, 9.0)}));
            break;
        case Icon::SoundOff:
            DrawGlyph(canvas, Union({Speaker(), Line({78.0, 50.0}, {102.0, 74.0}, 9.0),
                                     Line({102.0, 50.0}, {78.0, 74.0}, 9.0)}));
            break;
        case Icon::VibrationOn:
            DrawGlyph(canvas, Union({Phone(), Buzz(-1), Buzz(1)}));
            break;
        case Icon::VibrationOff: {
            const Shape slash = Line({32.0, 28.0}, {96.0, 96.0}, 9.0);
            // The widened slash is cut out first and the plain one added afterwards, which leaves
            // a clear gap of 6 pixels on both sides. Cutting last would remove the slash too.
            DrawGlyph(canvas, Union(Subtract(Phone(), Grow(slash, 6.0)), slash));
            break;
        }
        case Icon::MusicOn:
            DrawGlyph(canvas, Notes());
            break;
        case Icon::MusicOff: {
            const Shape slash = Line({28.0, 26.0}, {100.0, 100.0}, 9.0);
            DrawGlyph(canvas, Union(Subtract(Notes(), Grow(slash, 6.0)), slash));
            break;
        }
        case Icon::SwitchOn:
            DrawSwitch(canvas, true);
            break;
        case Icon::SwitchOff:
            DrawSwitch(canvas, false);
            break;
        case Icon::Close:
            DrawGlyph(canvas,
                      Union(Line({40.0, 38.0}, {88.0, 86.0}, 18.0), Line({88.0, 38.0}, {40.0, 86.0}, 18.0)));
            break;
        case Icon::Video: {
            const Shape screen = RoundedRect(BoxAround(kIconCentre, 94.0, 72.0), 17.0);
            // The triangle's centroid is at x = 63.3, close to the icon's centre, though its box
            // sits further right. It is cut out, so the button behind shows through.
            const Shape play = Grow(Polygon({{55.0, 46.0}, {55.0, 78.0}, {80.0, 62.0}}), 3.5);
            DrawGlyph(canvas, Subtract(screen, play));
            break;
        }
        case Icon::Coin:
            DrawCoin(canvas);
            break;
    }
    return canvas.Resolve();
}

}  // namespace tools::assetgen
