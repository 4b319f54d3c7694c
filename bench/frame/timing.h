#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Times the physics steps of the frame.
class TimedPhysics : public engine::FixedStepper {
  public:
    explicit TimedPhysics(engine::PhysicsWorld& world) : world_(world) {}
    void FixedStep(float dt) override {
        const auto start = Clock::now();
        world_.FixedStep(dt);
        spent += Clock::now() - start;
    }
    Clock::duration spent{};

  private:
    engine::PhysicsWorld& world_;
};

// Times the renderer it wraps.
class TimedRenderer : public engine::Renderer {
  public:
    explicit TimedRenderer(engine::Renderer& inner) : inner_(inner) {}
    void Render() override {
        const auto start = Clock::now();
        inner_.Render();
        spent += Clock::now() - start;
    }
    void PrepareEffects() override { inner_.PrepareEffects(); }
    Clock::duration spent{};

  private:
    engine::Renderer& inner_;
};

// Means per frame: physics_us, render_us and logic_us, the rest of the frame.
inline void Report(benchmark::State& state, Clock::duration frames, Clock::duration physics,
                   Clock::duration render) {
    const double n = static_cast<double>(state.iterations());
    state.counters["physics_us"] = Micros(physics) / n;
    state.counters["render_us"] = Micros(render) / n;
    state.counters["logic_us"] = (Micros(frames) - Micros(physics) - Micros(render)) / n;
}

// CPU time of every thread of the process (the software rasteriser's among them).
inline Clock::duration ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Wall time of each frame, for the slow frames a mean hides.
class FrameTimes {
  public:
    explicit FrameTimes(std::size_t frames) { micros_.reserve(frames); }
    void Add(Clock::duration frame) { micros_.push_back(Micros(frame)); }
    // The time that `share` of the frames stay within, microseconds.
    double Percentile(double share) {
        if (micros_.empty())
            return 0.0;
        const auto at = static_cast<std::size_t>(share * static_cast<double>(micros_.size() - 1));
        std::nth_element(micros_.begin(), micros_.begin() + static_cast<std::ptrdiff_t>(at), micros_.end());
        return micros_[at];
    }

  private:
    std::vector<double> micros_;
};

}  // namespace bench
