/*
 * Draws the UI part images, each on its own canvas where later fills paint over earlier ones. The
 * two button kinds share one helper for shadow, lip, face and gloss, while the panel and the two
 * loading parts fill their shapes directly. The finished canvas is resolved to the returned image,
 * and no state is kept between calls.
 */
#include "pictures.h"
#include "style.h"

namespace tools::assetgen {
namespace {

using namespace palette;

// UI parts are near-white so the UI can tint them; the lighter gloss and darker lip keep their depth.
constexpr Rgba kFaceTop{0.95f, 0.95f, 0.97f, 1.0f};
constexpr Rgba kButtonFace{0.84f, 0.85f, 0.88f, 1.0f};
constexpr Rgba kLip{0.62f, 0.64f, 0.70f, 1.0f};

// The base is the face moved down by `lip`, drawn first so that only its lower edge shows beneath
// the face. The shadow falls from the base, so the canvas needs room below for both: the button's
// face ends at 104, its base at 114 and the shifted shadow at 119 of 128, before softening.
void DrawRaised(Canvas& canvas, const Shape& face, double lip, const Shape& gloss) {
    const Shape base = Translate(face, {0.0, lip});
    DropShadow(canvas, base, 5.0, 0.3);
    canvas.Fill(base, kLip);
    const Box b = face.bounds();
    canvas.Fill(face, LinearGradient({0.0, b.y0}, {0.0, b.y1}, {{0.0, kFaceTop}, {1.0, kButtonFace}}));
    canvas.Fill(gloss, WithAlpha(kWhite, 0.9f));
}

}  // namespace

Image DrawUiPart(UiPart part) {
    switch (part) {
        case UiPart::Panel: {
            Canvas canvas(256, 256);
            const Shape body = RoundedRect({16.0, 12.0, 240.0, 234.0}, 44.0);
            DropShadow(canvas, body, 8.0, 0.3);
            canvas.Fill(body, kWhite);
            // A thin lip along the bottom edge, inside the 9-slice corners and edge.
            canvas.Fill(Subtract(body, Translate(body, {0.0, -7.0})), Mix(kFaceTop, kLip, 0.35f));
            return canvas.Resolve();
        }
        case UiPart::Button: {
            Canvas canvas(256, 128);
            DrawRaised(canvas, RoundedRect({12.0, 8.0, 244.0, 104.0}, 38.0), 10.0,
                       RoundedRect({34.0, 15.0, 222.0, 40.0}, 12.5));
            return canvas.Resolve();
        }
        case UiPart::RoundButton: {
            Canvas canvas(160, 160);
            DrawRaised(canvas, Circle({80.0, 72.0}, 64.0), 9.0,
                       Rotate(Ellipse({62.0, 34.0}, 26.0, 11.0), {62.0, 34.0}, -20.0));
            return canvas.Resolve();
        }
        case UiPart::LoadingFrame: {
            Canvas canvas(256, 64);
            const Shape pill = RoundedRect({4.0, 4.0, 252.0, 60.0}, 28.0);
            canvas.Fill(pill, WithAlpha(kInk, 0.5f));
            // Taking away the pill moved 4 down leaves a darker crescent under the top edge, which
            // makes the track look sunken.
            canvas.Fill(Subtract(pill, Translate(pill, {0.0, 4.0})), WithAlpha(kInk, 0.35f));
            canvas.Fill(Outline(Grow(pill, -2.5), 5.0), kWhite);
            return canvas.Resolve();
        }
        case UiPart::LoadingFill: {
            Canvas canvas(256, 64);
            const Shape pill = RoundedRect({10.0, 10.0, 246.0, 54.0}, 22.0);
            canvas.Fill(pill, LinearGradient({0.0, 10.0}, {0.0, 54.0},
                                             {{0.0, kWhite}, {1.0, {0.80f, 0.82f, 0.86f, 1.0f}}}));
            canvas.Fill(RoundedRect({24.0, 15.0, 232.0, 27.0}, 6.0), WithAlpha(kWhite, 0.9f));
            return canvas.Resolve();
        }
    }
    return {};
}

}  // namespace tools::assetgen
