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

// A struck tone: partials at `ratios` of `base`, each decaying with its own time constant.
double Bell(double t, double base, const double* ratios, const double* decays, const double* levels, int n) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
        sum += levels[k] * std::sin(kTwoPi * base * ratios[k] * t) * std::exp(-t / decays[k]);
    return sum * (1.0 - std::exp(-t / 0.0015));
}

// A soft plucked note (a sine with a little second harmonic) that starts at `start` seconds.
double Pluck(double t, double start, double freq, double decay) {
    if (t < start)
        return 0.0;
    const double u = t - start;
    const double env = (1.0 - std::exp(-u / 0.004)) * std::exp(-u / decay);
    return env * (std::sin(kTwoPi * freq * u) + 0.25 * std::sin(2.0 * kTwoPi * freq * u));
}

// Equal-tempered note frequency; 0 is A4 (440 Hz).
double Note(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// `seconds` of samples, each `sample(t)` at its time t in seconds, in order (a sample may keep state).
template <class Sample>
std::vector<double> Render(double seconds, Sample sample) {
    std::vector<double> out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = sample(static_cast<double>(i) / kRate);
    return out;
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

Pcm MakePinPull() {
    Noise noise(0x9171u);
    LowPass low;
    LowPass high;
    DcBlock dc;
    std::vector<double> out = Render(0.22, [&](double t) {
        // A band of noise sweeping upwards reads as something sliding out quickly.
        const double centre = 900.0 + 2600.0 * (t / 0.22);
        const double n = noise.Next();
        const double band = low.Step(n, centre * 1.6) - high.Step(n, centre * 0.6);
        const double env = (1.0 - std::exp(-t / 0.012)) * std::exp(-t / 0.09);
        const double knock = std::sin(kTwoPi * 260.0 * t) * std::exp(-t / 0.01);
        return dc.Step(3.0 * band * env + 0.5 * knock);
    });
    return Finish(std::move(out), 0.5, 0.05);
}

Pcm MakeColourPop() {
    double phase = 0.0;
    std::vector<double> out = Render(0.11, [&](double t) {
        // A pitch rising from about 500 Hz to 1.3 kHz: a bubble popping, soft rather than sharp.
        const double freq = 1300.0 - 800.0 * std::exp(-t / 0.018);
        phase += kTwoPi * freq / kRate;
        const double env = (1.0 - std::exp(-t / 0.002)) * std::exp(-t / 0.03);
        return env * (std::sin(phase) + 0.15 * std::sin(2.0 * phase));
    });
    return Finish(std::move(out), 0.45, 0.03);
}

Pcm MakeCupClink() {
    // Inharmonic partials of a small glass bead on glass.
    static constexpr double kRatios[] = {1.0, 1.58, 2.43, 3.71};
    static constexpr double kDecays[] = {0.05, 0.035, 0.022, 0.012};
    static constexpr double kLevels[] = {1.0, 0.6, 0.4, 0.25};
    std::vector<double> out =
        Render(0.16, [&](double t) { return Bell(t, 2100.0, kRatios, kDecays, kLevels, 4); });
    return Finish(std::move(out), 0.35, 0.03);
}

Pcm MakeBallLost() {
    Noise noise(0x7a0du);
    LowPass low1;
    LowPass low2;
    double phase = 0.0;
    std::vector<double> out = Render(0.35, [&](double t) {
        const double freq = 48.0 + 70.0 * std::exp(-t / 0.04);
        phase += kTwoPi * freq / kRate;
        const double env = (1.0 - std::exp(-t / 0.003)) * std::exp(-t / 0.09);
        const double thump = low2.Step(low1.Step(noise.Next(), 300.0), 300.0);
        return std::tanh(1.2 * (std::sin(phase) * env + 4.0 * thump * std::exp(-t / 0.03)));
    });
    return Finish(std::move(out), 0.7, 0.08);
}

Pcm MakeWinJingle() {
    // C5 E5 G5 then C6 held: a plain major arpeggio that rises into the result screen.
    static constexpr int kNotes[] = {3, 7, 10, 15};
    static constexpr double kStarts[] = {0.0, 0.11, 0.22, 0.36};
    std::vector<double> out = Render(1.3, [&](double t) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k)
            sum += Pluck(t, kStarts[k], Note(kNotes[k]), k == 3 ? 0.45 : 0.22);
        // A fifth above the last note gives the end its shine.
        sum += 0.3 * Pluck(t, 0.36, Note(22), 0.3);
        return sum;
    });
    return Finish(std::move(out), 0.55, 0.2);
}

Pcm MakeLoseSting() {
    // G4, F#4, F4 and a longer E4, with a slow vibrato on the last: the genre's gentle "wah-wah".
    static constexpr int kNotes[] = {-2, -3, -4, -5};
    static constexpr double kStarts[] = {0.0, 0.2, 0.4, 0.6};
    double phase = 0.0;
    std::vector<double> out = Render(1.1, [&](double t) {
        int k = 0;
        while (k < 3 && t >= kStarts[k + 1])
            ++k;
        const double u = t - kStarts[k];
        const double vibrato = k == 3 ? 1.0 + 0.012 * std::sin(kTwoPi * 5.0 * u) : 1.0;
        phase += kTwoPi * Note(kNotes[k]) * vibrato / kRate;
        const double env = (1.0 - std::exp(-u / 0.01)) * (k == 3 ? std::exp(-u / 0.35) : std::exp(-u / 0.25));
        // A rounded square (odd harmonics, falling fast) sounds like a muted horn.
        return env * (std::sin(phase) + 0.3 * std::sin(3.0 * phase) + 0.1 * std::sin(5.0 * phase));
    });
    return Finish(std::move(out), 0.5, 0.15);
}

Pcm MakeMusicLoop() {
    // Eight bars at 96 beats a minute, at a lower rate: a soft background needs no high treble.
    constexpr int kMusicRate = 22050;
    constexpr double kBeat = 60.0 / 96.0;
    constexpr int kBars = 8;
    constexpr double kBarSeconds = 4 * kBeat;
    const auto count = static_cast<size_t>(kBars * kBarSeconds * kMusicRate);
    // Rendered a bar longer, and what rings past the end is folded onto the start: a seamless loop.
    const auto rendered = count + static_cast<size_t>(kBarSeconds * kMusicRate);
    std::vector<double> out(rendered, 0.0);
    // I - vi - IV - V in C major, twice; each chord as root, third and fifth from A4.
    static constexpr int kChords[4][3] = {{-9, -5, -2}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}};
    static constexpr int kPattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (size_t i = 0; i < rendered; ++i) {
        const double t = static_cast<double>(i) / kMusicRate;
        const int bar = static_cast<int>(t / kBarSeconds);
        const int* chord = kChords[bar % 4];
        const int* previous = kChords[(bar + 3) % 4];
        const double inBar = t - bar * kBarSeconds;
        double sample = 0.0;
        if (bar < kBars) {
            // Pad: the chord an octave down, swelling in over the bar and out at its end.
            const double swell = std::sin(3.14159265358979323846 * inBar / kBarSeconds);
            for (int n = 0; n < 3; ++n)
                sample += 0.22 * swell * std::sin(kTwoPi * Note(chord[n] - 12) * t);
            // Arpeggio: eighth notes up and down the chord, an octave up.
            const int step = static_cast<int>(inBar / (kBeat / 2));
            const double u = inBar - step * (kBeat / 2);
            sample += 0.35 * (1.0 - std::exp(-u / 0.005)) * std::exp(-u / 0.12) *
                      std::sin(kTwoPi * Note(chord[kPattern[step % 8]] + 12) * u);
            // Bass on beats one and three.
            const double beatPos = std::fmod(inBar, 2 * kBeat);
            sample += 0.45 * (1.0 - std::exp(-beatPos / 0.004)) * std::exp(-beatPos / 0.25) *
                      std::sin(kTwoPi * Note(chord[0] - 24) * beatPos);
        } else {
            // The last bar's final arpeggio note and bass ringing on.
            const double u = inBar + kBeat / 2;
            sample += 0.35 * std::exp(-u / 0.12) * std::sin(kTwoPi * Note(previous[1] + 12) * u);
            const double beatPos = inBar + 2 * kBeat;
            sample += 0.45 * std::exp(-beatPos / 0.25) * std::sin(kTwoPi * Note(previous[0] - 24) * beatPos);
        }
        out[i] = sample;
    }
    for (size_t i = count; i < rendered; ++i)
        out[i - count] += out[i];
    out.resize(count);
    double max = 0.0;
    for (double s : out)
        max = std::max(max, std::abs(s));
    Pcm pcm{kMusicRate, {}};
    pcm.samples.reserve(count);
    for (double s : out)
        pcm.samples.push_back(static_cast<std::int16_t>(std::lround(s / max * 0.5 * 32767.0)));
    return pcm;
}

}  // namespace tools::assetgen
