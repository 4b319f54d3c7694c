/*
 * Draws round emoji faces, each on its own 256-pixel canvas. The two public functions start with
 * the same shaded base and then add eyes, mouth and extras for the chosen expression, painting
 * from back to front. Features are placed relative to the shared face centre, mostly as mirrored
 * pairs by looping over a side of -1 and 1. The y axis points down, so subtracting from y moves a
 * feature up.
 */
#include <cmath>
#include <vector>

#include "pictures.h"
#include "style.h"

namespace tools::assetgen {
namespace {

constexpr int kSize = 256;
// With a radius of 108 the face spans 20 to 236 across and 16 to 232 down, leaving 24 pixels free
// below it and 16 above.
constexpr Vec2 kC{128.0, 124.0};
constexpr double kR = 108.0;
constexpr double kEyeDx = 38.0;
constexpr double kEyeY = kC.y - 20.0;

using namespace palette;

Shape Face() {
    return Circle(kC, kR);
}

// Must run before any feature, because its opaque face fill would cover them.
void DrawFaceBase(Canvas& canvas) {
    const Shape face = Face();
    DropShadow(canvas, face, 7.0, 0.35);
    // The light sits up and to the left of the centre. The farthest rim point is about 164 away
    // out of a gradient radius of 183.6, so the rim stops near 0.89 and never quite reaches the
    // full dark colour.
    canvas.Fill(face, RadialGradient({kC.x - 34.0, kC.y - 44.0}, kR * 1.7,
                                     {{0.0, Lighter(kFace, 0.45f)}, {0.45, kFace}, {1.0, kFaceDark}}));
    // A darker crescent along the bottom edge gives the flat face some roundness.
    canvas.Fill(Subtract(face, Circle({kC.x, kC.y - 9.0}, kR + 1.0)), WithAlpha(kFaceDark, 0.8f));
    canvas.Fill(Outline(face, 3.0), WithAlpha(Darker(kFaceDark, 0.12f), 0.6f));
    // Rotating the ellipse about its own centre tilts it without moving it.
    const Shape shine =
        Rotate(Ellipse({kC.x - 44.0, kC.y - 60.0}, 30.0, 14.0), {kC.x - 44.0, kC.y - 60.0}, -35.0);
    canvas.Fill(shine, WithAlpha(kWhite, 0.55f));
}

// Takes -1 for the left eye and 1 for the right, giving x = 90 or 166 at y = 104.
Vec2 Eye(int side) {
    return {kC.x + side * kEyeDx, kEyeY};
}

void DrawOvalEyes(Canvas& canvas, double rx, double ry, double dy = 0.0) {
    for (int side : {-1, 1}) {
        const Vec2 e = Eye(side) + Vec2{0.0, dy};
        canvas.Fill(Ellipse(e, rx, ry), kFeature);
        // The glint offset does not depend on the side, so both eyes appear lit from the same
        // upper left direction as the face.
        canvas.Fill(Circle(e + Vec2{-rx * 0.3, -ry * 0.42}, rx * 0.36), WithAlpha(kWhite, 0.9f));
    }
}

void DrawBlush(Canvas& canvas) {
    for (int side : {-1, 1}) {
        canvas.SoftFill(Ellipse({kC.x + side * 66.0, kC.y + 20.0}, 17.0, 10.0), Solid(WithAlpha(kPink, 0.5f)),
                        3.0);
    }
}

// An open "D" mouth: flat along the top at `top`, round below, `halfWidth` wide each way.
Shape OpenMouth(double top, double halfWidth) {
    // Cutting a circle 6 units too small and growing it by 6 rounds the two corners but keeps the
    // intended size. For a half width of 62, a radius of 56 cut at top + 6 ends up spanning top to
    // top + 62.
    const Shape round = Circle({kC.x, top}, halfWidth - 6.0);
    return Grow(Intersect(round, HalfPlaneY(top + 6.0, true)), 6.0);
}

void DrawOpenMouth(Canvas& canvas, double top, double halfWidth, bool teeth) {
    const Shape mouth = OpenMouth(top, halfWidth);
    canvas.Fill(mouth, kMouth);
    const double depth = halfWidth;
    // The tongue circle starts 1.55 - 0.72 = 0.83 of the depth down, so only its upper arc shows
    // at the bottom of the mouth.
    canvas.Fill(Intersect(mouth, Circle({kC.x, top + depth * 1.55}, halfWidth * 0.72)), kPink);
    if (teeth) {
        // Teeth fill the top 30 percent of the mouth; clipping to the mouth shape keeps its
        // rounded corners.
        canvas.Fill(Intersect(mouth, HalfPlaneY(top + depth * 0.3, false)), kWhite);
    }
}

// A frown or a worried brow over each eye; `lift` raises the inner ends.
void DrawBrows(Canvas& canvas, double lift) {
    for (int side : {-1, 1}) {
        const Vec2 e = Eye(side);
        const Vec2 outer{e.x + side * 18.0, e.y - 30.0};
        // Subtracting `side` moves the inner end towards the nose. A lift of 10 puts it 40 above
        // the eye centre while the outer end stays at 30.
        const Vec2 inner{e.x - side * 14.0, e.y - 30.0 - lift};
        canvas.Fill(Line(outer, inner, 9.0), kFeature);
    }
}

void DrawTear(Canvas& canvas, Vec2 center, double radius, double degrees) {
    const Shape drop = Teardrop(center, radius, radius * 2.1, degrees);
    // The larger dark drop goes first, so 2.5 pixels of it remain visible as a rim around the
    // lighter one.
    canvas.Fill(Grow(drop, 2.5), WithAlpha(Darker(kTear, 0.25f), 0.8f));
    canvas.Fill(drop, RadialGradient(center + Vec2{-radius * 0.3, -radius * 0.3}, radius * 2.0,
                                     {{0.0, Lighter(kTear, 0.5f)}, {1.0, kTear}}));
    canvas.Fill(Circle(center + Vec2{-radius * 0.35, -radius * 0.1}, radius * 0.28),
                WithAlpha(kWhite, 0.85f));
}

// Radius and angle both grow evenly with t, which winds outwards from the centre. At 48 steps per
// turn, 2.4 turns give 115 steps and 116 points; fewer than 1/48 of a turn would give zero steps
// and a division of zero by zero.
Shape Spiral(Vec2 center, double turns, double radius, double width) {
    std::vector<Vec2> points;
    const int steps = static_cast<int>(turns * 48.0);
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        points.push_back(OnCircle(center, radius * t, t * turns * 360.0));
    }
    return Polyline(points, width);
}

}  // namespace

Image DrawHappyEmoji(HappyFace face) {
    Canvas canvas(kSize, kSize);
    DrawFaceBase(canvas);
    switch (face) {
        case HappyFace::Smiling:
            DrawOvalEyes(canvas, 11.0, 17.0);
            DrawBlush(canvas);
            canvas.Fill(Arc({kC.x, kC.y + 2.0}, 56.0, 28.0, 124.0, 13.0), kFeature);
            break;
        case HappyFace::Grinning:
            DrawOvalEyes(canvas, 11.0, 17.0, -4.0);
            DrawBlush(canvas);
            DrawOpenMouth(canvas, kC.y + 18.0, 62.0, true);
            break;
        case HappyFace::StarEyes:
            for (int side : {-1, 1}) {
                const Vec2 e = Eye(side);
                // Multiplying the tilt by the side mirrors the two stars. Growing the star by 4
                // rounds its points.
                const Shape star = Grow(Star(e, 5, 25.0, 11.5, side * 8.0), 4.0);
                canvas.Fill(Grow(star, 2.5), Darker(kRed, 0.3f));
                canvas.Fill(star, Glossy(star, kRed, 0.3f, 0.1f));
                canvas.Fill(Circle(e + Vec2{-6.0, -7.0}, 4.0), WithAlpha(kWhite, 0.9f));
            }
            DrawOpenMouth(canvas, kC.y + 22.0, 52.0, false);
            break;
        case HappyFace::Laughing:
            for (int side : {-1, 1}) {
                const Vec2 e = Eye(side) + Vec2{side * 2.0, 0.0};
                // The middle point lies nearer the nose than the other two, so the pair reads as >
                // and <, eyes squeezed shut.
                canvas.Fill(Polyline({{e.x + side * 16.0, e.y - 13.0},
                                      {e.x - side * 12.0, e.y},
                                      {e.x + side * 16.0, e.y + 13.0}},
                                     11.0),
                            kFeature);
            }
            DrawOpenMouth(canvas, kC.y + 16.0, 66.0, true);
            // The two tears mirror each other across the face: 96 either side of the centre, at
            // angles 30 to each side of -90.
            DrawTear(canvas, {kC.x - 96.0, kC.y + 2.0}, 13.0, -120.0);
            DrawTear(canvas, {kC.x + 96.0, kC.y + 2.0}, 13.0, -60.0);
            break;
    }
    return canvas.Resolve();
}

Image DrawSadEmoji(SadFace face) {
    Canvas canvas(kSize, kSize);
    DrawFaceBase(canvas);
    switch (face) {
        case SadFace::Sad:
            DrawBrows(canvas, 10.0);
            DrawOvalEyes(canvas, 10.0, 15.0, 4.0);
            // The arc belongs to a circle centred 88 below the face centre, so its upper part
            // forms the frown, reaching up to 44 below the face centre.
            canvas.Fill(Arc({kC.x, kC.y + 88.0}, 44.0, 232.0, 76.0, 12.0), kFeature);
            DrawTear(canvas, {kC.x + kEyeDx + 6.0, kEyeY + 44.0}, 9.0, -90.0);
            break;
        case SadFace::Crying: {
            DrawBrows(canvas, 12.0);
            for (int side : {-1, 1}) {
                const Vec2 e = Eye(side);
                // The rectangle runs past the face's lower edge on purpose for the clip: the face
                // shrunk by 4 decides where the stream ends and keeps it inside the outline.
                const Shape stream = Intersect(
                    RoundedRect({e.x - 11.0, e.y + 4.0, e.x + 11.0, kC.y + 120.0}, 11.0), Grow(Face(), -4.0));
                canvas.Fill(stream,
                            LinearGradient({0.0, e.y}, {0.0, kC.y + kR},
                                           {{0.0, WithAlpha(kTear, 0.95f)}, {1.0, WithAlpha(kTear, 0.7f)}}));
                // Drawn after the stream so that the closed lid covers the stream's upper end.
                canvas.Fill(Arc({e.x, e.y + 8.0}, 15.0, 200.0, 140.0, 10.0), kFeature);
            }
            // Here the part above the cut is kept, giving an upturned mouth with a flat bottom.
            // After growing by 6 it spans 49 to 84 below the face centre.
            const Shape mouth =
                Grow(Intersect(Circle({kC.x, kC.y + 84.0}, 29.0), HalfPlaneY(kC.y + 78.0, false)), 6.0);
            canvas.Fill(mouth, kMouth);
            canvas.Fill(Intersect(mouth, Circle({kC.x, kC.y + 94.0}, 18.0)), kPink);
            break;
        }
        case SadFace::Dizzy:
            for (int side : {-1, 1}) {
                canvas.Fill(Spiral(Eye(side), 2.4, 21.0, 6.5), kFeature);
            }
            {
                std::vector<Vec2> wave;
                for (int i = 0; i <= 40; ++i) {
                    const double t = i / 40.0;
                    // The sine argument runs to 4 pi, so the mouth makes two full waves, 76 wide
                    // and 7 high each way, centred on the face.
                    wave.push_back(
                        {kC.x - 38.0 + 76.0 * t, kC.y + 52.0 + 7.0 * std::sin(t * 4.0 * 3.14159265358979)});
                }
                canvas.Fill(Polyline(wave, 10.0), kFeature);
            }
            // These come after the face because they overlap its upper rim.
            for (const Vec2 s : {Vec2{62.0, 40.0}, Vec2{128.0, 22.0}, Vec2{194.0, 40.0}}) {
                const Shape star = Grow(Star(s, 5, 13.0, 6.0, 10.0), 2.5);
                canvas.Fill(Grow(star, 2.5), kGoldDark);
                canvas.Fill(star, Glossy(star, kGold, 0.4f, 0.05f));
            }
            break;
    }
    return canvas.Resolve();
}

}  // namespace tools::assetgen
