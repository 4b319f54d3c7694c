#include "tools/assetgen/sound.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tools::assetgen {
namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

// A one-pole low-pass whose cutoff may change every sample.
class LowPass {
  public:
    double Step(double x, double cutoffHz) {
        const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / kRate);
        y_ += a * (x - y_);
        return y_;
    }

  private:
    double y_ = 0.0;
};

// Removes the slow drift low-passed noise leaves behind (about 20 Hz).
class DcBlock {
  public:
    double Step(double x) {
        const double y = x - x1_ + 0.997 * y1_;
        x1_ = x;
        y1_ = y;
        return y;
    }

  private:
    double x1_ = 0.0;
    double y1_ = 0.0;
};

// Scales to `peak`, applies a raised-cosine fade over the last `fadeSeconds` and rounds to 16 bits.
Pcm Finish(std::vector<double> signal, double peak, double fadeSeconds) {
    const auto fade = static_cast<size_t>(fadeSeconds * kRate);
    for (size_t i = 0; i < fade && i < signal.size(); ++i) {
        const double t = static_cast<double>(i) / fade;
        signal[signal.size() - 1 - i] *= 0.5 - 0.5 * std::cos(3.14159265358979323846 * t);
    }
    double max = 0.0;
    for (double s : signal) {
        max = std::max(max, std::abs(s));
    }
    const double gain = max > 0.0 ? peak / max : 0.0;
    Pcm pcm{kRate, {}};
    pcm.samples.reserve(signal.size());
    for (double s : signal) {
        pcm.samples.push_back(static_cast<std::int16_t>(std::lround(s * gain * 32767.0)));
    }
    return pcm;
}

}  // namespace

double Noise::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

Pcm MakeButtonClick() {
    const auto count = static_cast<size_t>(0.060 * kRate);
    std::vector<double> out(count);
    Noise noise(0x5eed1u);
    LowPass tick;
    double phase = 0.0;
    double prev = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A pitch that drops fast from about 1.4 kHz to 520 Hz reads as a soft wooden "tock".
        const double freq = 520.0 + 900.0 * std::exp(-t / 0.006);
        phase += kTwoPi * freq / kRate;
        const double attack = 1.0 - std::exp(-t / 0.0008);
        const double body = std::sin(phase) * attack * std::exp(-t / 0.011);
        const double overtone = 0.28 * std::sin(2.7 * phase) * attack * std::exp(-t / 0.005);
        // A band-limited noise tick gives the press its edge without a harsh spike.
        const double raw = noise.Next();
        const double bright = tick.Step(raw - prev, 7000.0);
        prev = raw;
        const double transient = 0.35 * bright * std::exp(-t / 0.0015);
        out[i] = body + overtone + transient;
    }
    return Finish(std::move(out), 0.6, 0.012);
}

Pcm MakeBombBlast() {
    const auto count = static_cast<size_t>(1.1 * kRate);
    std::vector<double> out(count);
    Noise noise(0xb0b0b0u);
    LowPass burst1;
    LowPass burst2;
    LowPass rumble1;
    LowPass rumble2;
    DcBlock dc;
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double n = noise.Next();
        // The burst's cutoff falls from about 6 kHz to 150 Hz: a bright crack that darkens into smoke.
        const double cutoff = 150.0 + 6000.0 * std::exp(-t / 0.12);
        const double burst = burst2.Step(burst1.Step(n, cutoff), cutoff);
        const double burstEnv = (1.0 - std::exp(-t / 0.003)) * std::exp(-t / 0.28);
        const double rumble = rumble2.Step(rumble1.Step(n, 220.0), 220.0);
        const double rumbleEnv = (1.0 - std::exp(-t / 0.02)) * std::exp(-t / 0.45);
        const double freq = 45.0 + 75.0 * std::exp(-t / 0.08);
        phase += kTwoPi * freq / kRate;
        const double boomEnv = (1.0 - std::exp(-t / 0.004)) * std::exp(-t / 0.32);
        const double mix =
            1.0 * std::sin(phase) * boomEnv + 2.2 * burst * burstEnv + 5.0 * rumble * rumbleEnv;
        // Gentle saturation thickens the peak while keeping it rounded.
        out[i] = std::tanh(0.8 * dc.Step(mix));
    }
    return Finish(std::move(out), kSoundPeak, 0.25);
}

}  // namespace tools::assetgen
