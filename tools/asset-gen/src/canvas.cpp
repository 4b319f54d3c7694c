/*
 * Rasterises distance-based shapes into a supersampled float buffer, then averages that down to an
 * 8-bit image. Fill and SoftFill differ only in the ramp and margin they hand to Cover, which
 * turns distances into coverage and sends each touched sample to Blend; Draw feeds the pixels of a
 * finished image through the same Blend. Callers work in output pixels, while px_ is indexed in
 * samples, ss_ per pixel each way, and holds colour premultiplied by alpha. Later calls composite
 * over earlier ones, so drawing order is back to front. Resolve only reads the buffer and converts
 * back to straight alpha.
 */
#include "tools/assetgen/canvas.h"

#include <algorithm>
#include <cmath>

namespace tools::assetgen {
namespace {

// Needs at least one stop, in ascending order of position, because front() and back() are read
// unchecked and the search takes the first stop at or beyond t. Values outside the range take the
// nearest end colour.
Rgba AtStops(const std::vector<Stop>& stops, double t) {
    if (t <= stops.front().at) {
        return stops.front().color;
    }
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const double span = stops[i].at - stops[i - 1].at;
            // Here t lies past the previous stop and no further than this one. With stops at 0.35
            // and 0.6, t = 0.475 gives 0.125 / 0.25 = 0.5, an even mix.
            const double f = span > 0.0 ? (t - stops[i - 1].at) / span : 1.0;
            return Mix(stops[i - 1].color, stops[i].color, static_cast<float>(f));
        }
    }
    return stops.back().color;
}

// The two edges must differ or the division has no meaning, so SoftFill needs a non-zero blur.
// With a blur of 6 and a distance of -3, t is 0.25 and the result 0.15625, which SoftFill turns
// into a coverage of about 0.84.
double Smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Rgba Mix(Rgba from, Rgba to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

Paint Solid(Rgba color) {
    return [color](Vec2) { return color; };
}

// Projects the point on the axis and divides by the squared length, giving 0 at `from` and 1 at
// `to`; the two points must differ. From y = 52 to y = 64, a point at y = 55 gives 3 * 12 / 144 =
// 0.25.
Paint LinearGradient(Vec2 from, Vec2 to, std::vector<Stop> stops) {
    const Vec2 axis = to - from;
    const double len2 = Dot(axis, axis);
    // The closure owns the stops, so the paint stays valid after the caller's list is gone.
    return [from, axis, len2, stops = std::move(stops)](Vec2 p) {
        return AtStops(stops, Dot(p - from, axis) / len2);
    };
}

Paint RadialGradient(Vec2 center, double radius, std::vector<Stop> stops) {
    return [center, radius, stops = std::move(stops)](Vec2 p) {
        return AtStops(stops, Length(p - center) / radius);
    };
}

Canvas::Canvas(int width, int height, int supersample)
    : width_(width),
      height_(height),
      ss_(supersample),
      sw_(width * supersample),
      sh_(height * supersample),
      px_(static_cast<size_t>(sw_) * sh_ * 4, 0.0f) {}

// Overwrites the samples instead of blending, and premultiplies by alpha because Blend and Resolve
// expect the buffer in that form.
void Canvas::Clear(Rgba color) {
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = color.r * color.a;
        px_[i + 1] = color.g * color.a;
        px_[i + 2] = color.b * color.a;
        px_[i + 3] = color.a;
    }
}

// Source-over compositing: the incoming colour has straight alpha and is premultiplied here. White
// at alpha 0.5 over opaque black leaves 0.5 in each colour and 0.5 + 1.0 * 0.5 = 1.0 in alpha. The
// indices are not checked, so callers must clip to the sample grid first.
void Canvas::Blend(int sx, int sy, Rgba color, float coverage) {
    const float a = color.a * coverage;
    if (a <= 0.0f) {
        return;
    }
    float* d = &px_[(static_cast<size_t>(sy) * sw_ + sx) * 4];
    const float keep = 1.0f - a;
    d[0] = color.r * a + d[0] * keep;
    d[1] = color.g * a + d[1] * keep;
    d[2] = color.b * a + d[2] * keep;
    d[3] = a + d[3] * keep;
}

// Distances are negative inside the shape. The ramp must give 1 at or below `inside` and 0 at or
// above `outside`, because whole blocks beyond those limits are filled or skipped without asking
// it. The margin must reach as far out as the ramp stays above zero.
template <class Ramp>
void Canvas::Cover(const Shape& shape, double margin, const Paint& paint, double inside, double outside,
                   Ramp ramp) {
    const Box bounds = shape.bounds().Expanded(margin);
    const double inv = 1.0 / ss_;
    // The extra sample on each side absorbs rounding, and clipping to the buffer keeps Blend's
    // indices valid. A shape wholly off the canvas gives an empty range.
    const int x0 = std::max(0, static_cast<int>(std::floor(bounds.x0 * ss_)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(bounds.y0 * ss_)) - 1);
    const int x1 = std::min(sw_, static_cast<int>(std::ceil(bounds.x1 * ss_)) + 1);
    const int y1 = std::min(sh_, static_cast<int>(std::ceil(bounds.y1 * ss_)) + 1);
    // Distances change by at most the distance moved, so one look at a block's middle tells whether the
    // whole block is clear of the ramp; twice the half-diagonal leaves room for approximate distances.
    constexpr int kBlock = 8;
    // With two samples per pixel a block is 4 pixels wide, its half-diagonal about 2.83, and the
    // reach about 5.66 pixels.
    const double reach = 2.0 * (kBlock * 0.5 * inv) * std::sqrt(2.0);
    for (int by = y0; by < y1; by += kBlock) {
        for (int bx = x0; bx < x1; bx += kBlock) {
            const int ex = std::min(bx + kBlock, x1);
            const int ey = std::min(by + kBlock, y1);
            const double d = shape({(bx + ex) * 0.5 * inv, (by + ey) * 0.5 * inv});
            if (d - reach >= outside) {
                continue;
            }
            // A solid block skips the shape for its samples, but the paint is still evaluated at
            // each one since its colour may vary.
            const bool solid = d + reach <= inside;
            for (int sy = by; sy < ey; ++sy) {
                for (int sx = bx; sx < ex; ++sx) {
                    const Vec2 p{(sx + 0.5) * inv, (sy + 0.5) * inv};
                    const float cover = solid ? 1.0f : static_cast<float>(ramp(shape(p)));
                    if (cover > 0.0f) {
                        Blend(sx, sy, paint(p), cover);
                    }
                }
            }
        }
    }
}

void Canvas::Fill(const Shape& shape, const Paint& paint) {
    // Coverage is one half exactly on the outline. With two samples per pixel it falls to 0 at
    // 0.25 pixels outside and rises to 1 at 0.25 inside.
    const double half = 0.5 / ss_;
    // Coverage ramps over one sample around the outline; the supersampling widens that to a pixel.
    Cover(shape, 1.0, paint, -half, half, [this](double d) { return std::clamp(0.5 - d * ss_, 0.0, 1.0); });
}

// The fade is centred on the outline, so the shape looks eroded by up to `blur` inside as well as
// spread by `blur` outside.
void Canvas::SoftFill(const Shape& shape, const Paint& paint, double blur) {
    Cover(shape, blur + 1.0, paint, -blur, blur,
          [blur](double d) { return 1.0 - Smoothstep(-blur, blur, d); });
}

// Nearest-pixel scaling: each sample centre is mapped back to one source pixel, and the smoothing
// comes from the supersampling in Resolve. The scale must be greater than zero.
void Canvas::Draw(const Image& image, Vec2 at, double scale) {
    const double inv = 1.0 / ss_;
    const Box box{at.x, at.y, at.x + image.width * scale, at.y + image.height * scale};
    const int x0 = std::max(0, static_cast<int>(std::floor(box.x0 * ss_)));
    const int y0 = std::max(0, static_cast<int>(std::floor(box.y0 * ss_)));
    const int x1 = std::min(sw_, static_cast<int>(std::ceil(box.x1 * ss_)));
    const int y1 = std::min(sh_, static_cast<int>(std::ceil(box.y1 * ss_)));
    for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
            const int ix = static_cast<int>(((sx + 0.5) * inv - at.x) / scale);
            const int iy = static_cast<int>(((sy + 0.5) * inv - at.y) / scale);
            // The sample range is rounded outwards, so a centre at the border can map outside the
            // image; this check keeps the read below in bounds.
            if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) {
                continue;
            }
            const std::uint8_t* s = &image.rgba[(static_cast<size_t>(iy) * image.width + ix) * 4];
            Blend(sx, sy, {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f}, 1.0f);
        }
    }
}

Image Canvas::Resolve() const {
    Image out{width_, height_, std::vector<std::uint8_t>(static_cast<size_t>(width_) * height_ * 4, 0)};
    std::vector<float> rgb(static_cast<size_t>(width_) * height_ * 3, 0.0f);
    std::vector<bool> known(static_cast<size_t>(width_) * height_, false);
    const float n = static_cast<float>(ss_ * ss_);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int j = 0; j < ss_; ++j) {
                for (int i = 0; i < ss_; ++i) {
                    const float* s = &px_[(static_cast<size_t>(y * ss_ + j) * sw_ + x * ss_ + i) * 4];
                    for (int k = 0; k < 4; ++k) {
                        sum[k] += s[k];
                    }
                }
            }
            const size_t idx = static_cast<size_t>(y) * width_ + x;
            const float a = sum[3] / n;
            out.rgba[idx * 4 + 3] = ToByte(a);
            // Testing the rounded byte ensures sum[3] is above zero before the division. Pixels
            // that round to fully transparent get their colour from the dilation instead.
            if (out.rgba[idx * 4 + 3] > 0) {
                for (int k = 0; k < 3; ++k) {
                    // Dividing by summed alpha undoes the premultiplication, and the sample count
                    // cancels out. If half the samples are opaque red and the rest empty, the
                    // colour stays full red while alpha becomes 0.5.
                    rgb[idx * 3 + k] = sum[k] / sum[3];
                }
                known[idx] = true;
            }
        }
    }
    // A few rounds of dilation carry edge colours outwards under the transparent area.
    for (int round = 0; round < 4; ++round) {
        // Marking new pixels in a copy limits growth to one pixel per round. Updating `known`
        // directly would let colour run along the scan direction within a single round.
        std::vector<bool> next = known;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const size_t idx = static_cast<size_t>(y) * width_ + x;
                if (known[idx]) {
                    continue;
                }
                float acc[3] = {0.0f, 0.0f, 0.0f};
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) {
                            continue;
                        }
                        const size_t n2 = static_cast<size_t>(ny) * width_ + nx;
                        if (known[n2]) {
                            for (int k = 0; k < 3; ++k) {
                                acc[k] += rgb[n2 * 3 + k];
                            }
                            ++count;
                        }
                    }
                }
                if (count > 0) {
                    for (int k = 0; k < 3; ++k) {
                        rgb[idx * 3 + k] = acc[k] / count;
                    }
                    next[idx] = true;
                }
            }
        }
        known = std::move(next);
    }
    // Only colour is written, so dilated pixels keep zero alpha. Pixels further than four steps
    // from a visible one stay black.
    for (size_t idx = 0; idx < known.size(); ++idx) {
        for (int k = 0; k < 3; ++k) {
            out.rgba[idx * 4 + k] = ToByte(rgb[idx * 3 + k]);
        }
    }
    return out;
}

}  // namespace tools::assetgen
