/*
 * Draws the wordmark logo and two push pictures. For the wordmark, DrawLetters goes over the text
 * twice: it first sums the widths that MakeLetter reports, then builds the letters again at their
 * final places, and paints shadow, extrusion, border and coloured faces in that order. The ball
 * and cup mark comes from DrawMark, or from MarkSilhouette where a single flat colour is needed;
 * both take a centre and a scale for a 256 pixel frame.
 */
#include <iterator>
#include <string_view>
#include <vector>

#include "pictures.h"
#include "style.h"

namespace tools::assetgen {
namespace {

using namespace palette;

constexpr double kStroke = 40.0;
constexpr double kHeight = 166.0;
// Twice the 12 pixels by which DrawLetters grows the border, so the borders of neighbouring
// letters just meet. Change the two together.
constexpr double kGap = 24.0;

// The width runs from outer edge to outer edge, round caps included and gap excluded.
struct Letter {
    Shape shape;
    double width;
};

// Geometric letters from thick round-capped strokes, with the left edge at x and the top at y.
Letter MakeLetter(char letter, double x, double y) {
    // Centre lines stay r inside the letter's box, so the round caps end exactly on its edges.
    const double r = kStroke * 0.5;
    const double h = kHeight;
    auto at = [x, y](double px, double py) { return Vec2{x + px, y + py}; };
    switch (letter) {
        case 'T': {
            const double w = 124.0;
            return {Union(Line(at(r, r), at(w - r, r), kStroke),
                          Line(at(w * 0.5, r), at(w * 0.5, h - r), kStroke)),
                    w};
        }
        case 'U': {
            const double w = 114.0;
            // The bowl's centre line has radius 57 - 20 = 37, so its ends land on the two
            // uprights. With y downwards, 0 to 180 degrees is the lower half.
            const double bowl = w * 0.5 - r;
            return {Union({Line(at(r, r), at(r, h - w * 0.5), kStroke),
                           Line(at(w - r, r), at(w - r, h - w * 0.5), kStroke),
                           Arc(at(w * 0.5, h - w * 0.5), bowl, 0.0, 180.0, kStroke)}),
                    w};
        }
        case 'M': {
            const double w = 146.0;
            return {Polyline({at(r, h - r), at(r, r), at(w * 0.5, h * 0.6), at(w - r, r), at(w - r, h - r)},
                             kStroke),
                    w};
        }
        case 'B': {
            const double w = 118.0;
            // The waist lies slightly above the middle, at about 78 of 166, which gives an upper
            // bowl radius near 29 and a lower one near 34. Taking each radius off w - r makes both
            // bowls reach the same right edge.
            const double mid = h * 0.47;
            const double ru = (mid - r) * 0.5;
            const double rl = (h - r - mid) * 0.5;
            const double cu = w - r - ru;
            const double cl = w - r - rl;
            return {Union({Line(at(r, r), at(r, h - r), kStroke), Line(at(r, r), at(cu, r), kStroke),
                           Line(at(r, mid), at(cl, mid), kStroke), Line(at(r, h - r), at(cl, h - r), kStroke),
                           Arc(at(cu, r + ru), ru, -90.0, 180.0, kStroke),
                           Arc(at(cl, mid + rl), rl, -90.0, 180.0, kStroke)}),
                    w};
        }
        case 'R': {
            const double w = 120.0;
            const double mid = h * 0.54;
            const double ru = (mid - r) * 0.5;
            const double cu = w - r - ru;
            return {
                Union({Line(at(r, r), at(r, h - r), kStroke), Line(at(r, r), at(cu, r), kStroke),
                       Line(at(r, mid), at(cu, mid), kStroke), Arc(at(cu, r + ru), ru, -90.0, 180.0, kStroke),
                       Line(at(w * 0.5, mid), at(w - r, h - r), kStroke)}),
                w};
        }
        case 'I':
            return {Line(at(r, r), at(r, h - r), kStroke), kStroke};
        // The X of the wordmark is drawn here, and so is any character without a case of its own.
        default: {
            const double w = 124.0;
            return {
                Union(Line(at(r, r), at(w - r, h - r), kStroke), Line(at(w - r, r), at(r, h - r), kStroke)),
                w};
        }
    }
}

void DrawLetters(Canvas& canvas, std::string_view letters, Vec2 center) {
    // Starting at minus one gap cancels the gap added after the last letter. For TUMBRIX the
    // widths sum to 786 and six gaps add 144, so the total is 930 and the first letter starts at
    // 512 - 465 = 47.
    double total = -kGap;
    for (char c : letters) {
        total += MakeLetter(c, 0.0, 0.0).width + kGap;
    }
    const Rgba colors[] = {kRed, kGoldDark, kGold, kGo, kSky, palette::kBalls[4], kPink};
    std::vector<Shape> shapes;
    double x = center.x - total * 0.5;
    for (char c : letters) {
        Letter l = MakeLetter(c, x, center.y - kHeight * 0.5);
        shapes.push_back(l.shape);
        x += l.width + kGap;
    }
    // Uniting before growing gives one common outline for border, extrusion and shadow. Union
    // reads the first shape, so the text must not be empty.
    const Shape all = Union(shapes);
    const Shape border = Grow(all, 12.0);
    // A chunky ink border with a deeper extrusion below: the candy look of casual titles.
    canvas.Shadow(border, {0.0, 18.0}, 8.0, WithAlpha(kInk, 0.45f));
    canvas.Fill(Translate(border, {0.0, 11.0}), Darker(kInk, 0.3f));
    canvas.Fill(border, kInk);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Rgba color = colors[i % std::size(colors)];
        const Shape& s = shapes[i];
        // The gradient follows the line's height rather than each shape's box, which keeps the
        // shading level across the word.
        canvas.Fill(
            s, LinearGradient({0.0, center.y - kHeight * 0.5}, {0.0, center.y + kHeight * 0.5},
                              {{0.0, Lighter(color, 0.35f)}, {0.5, color}, {1.0, Darker(color, 0.18f)}}));
        // A glossy band across the top half of each stroke.
        canvas.Fill(Intersect(Grow(s, -9.0), HalfPlaneY(center.y - kHeight * 0.12, false)),
                    WithAlpha(kWhite, 0.28f));
        // Shrinking by 14 leaves a core 12 wide in a stroke of 40, so this brighter streak sits
        // inside the band painted before it.
        canvas.Fill(Intersect(Grow(s, -14.0), HalfPlaneY(center.y - kHeight * 0.36, false)),
                    WithAlpha(kWhite, 0.5f));
    }
}

}  // namespace

Image DrawLogo() {
    Canvas canvas(1024, 512);
    // At 0.95 the mark's frame ends near y = 246, above the letters' border, which starts at 350 -
    // 83 - 12 = 255.
    DrawMark(canvas, {512.0, 124.0}, 0.95);
    DrawLetters(canvas, "TUMBRIX", {512.0, 350.0});
    return canvas.Resolve();
}

Image DrawPushLogo() {
    Canvas canvas(256, 256);
    const Shape tile = RoundedRect({8.0, 6.0, 248.0, 246.0}, 56.0);
    DropShadow(canvas, tile, 4.0, 0.3);
    canvas.Fill(tile, LinearGradient({0.0, 6.0}, {0.0, 246.0}, {{0.0, Lighter(kSky, 0.15f)}, {1.0, kDeep}}));
    // The circle's centre lies above the canvas, so clipping it to the tile leaves a sheen with a
    // curved lower edge.
    canvas.Fill(Intersect(tile, Circle({40.0, -60.0}, 230.0)), WithAlpha(kWhite, 0.12f));
    DrawMark(canvas, {128.0, 132.0}, 0.78);
    return canvas.Resolve();
}

Image DrawPushIcon() {
    Canvas canvas(96, 96);
    // 256 * 0.36 is about 92, so the frame just fits the 96 pixel canvas.
    canvas.Fill(MarkSilhouette({48.0, 48.0}, 0.36), kWhite);
    return canvas.Resolve();
}

}  // namespace tools::assetgen
