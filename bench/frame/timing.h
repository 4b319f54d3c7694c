#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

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

}  // namespace bench
