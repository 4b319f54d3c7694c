// What the outbox costs the frame that posts and the frames that send, with its file on the disk of
// the temporary folder (each post and each send is one committed write, synchronous = FULL).
//
// BM_Post/B      one post of a B-byte body while its server is down: the write before the send
// BM_Deliver/B   one post of a B-byte body delivered to the dev server, frames a frame apart until
//                its answer; counters longest_frame_ms (the slowest frame of the run, the write made
//                just before the send included), longest_later_frame_ms (the same without the first
//                delivery, whose frames also open the connection) and frames (per delivery)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/outbox/outbox.h"
#include "support/maker_server.h"

namespace {

namespace net = engine::net;
using Clock = std::chrono::steady_clock;
using test_support::MakerServerProcess;

constexpr auto kFrame = std::chrono::microseconds(16'667);

net::Request Event(const MakerServerProcess& server, std::size_t bytes) {
    net::Request r;
    r.method = "POST";
    r.url = server.url("/adjust/event_report");
    r.body = "{\"pad\":\"" + std::string(bytes, 'p') + "\"}";
    r.headers = {{"Content-Type", "application/json"}};
    r.timeout = std::chrono::seconds(10);
    r.connectTimeout = std::chrono::seconds(10);
    r.extraCaFile = server.certFile();
    r.maxAnswerBytes = 64 * 1024;
    return r;
}

void BM_Post(benchmark::State& state) {
    MakerServerProcess server;
    server.Stop();
    test_support::TempDir dir;
    engine::ResetProcessState();
    engine::OutboxSettings settings;
    settings.firstRetry = std::chrono::minutes(10);
    settings.longestRetry = settings.firstRetry;
    settings.maxRequests = 1'000'000;
    settings.maxBytes = std::size_t{1} << 40;
    auto outbox = engine::Outbox::Create(dir.path() / "outbox.sqlite3", settings);
    const net::Request request = Event(server, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        outbox->Post(request);
    state.SetItemsProcessed(state.iterations());
}

void BM_Deliver(benchmark::State& state) {
    MakerServerProcess server;
    if (!server.running()) {
        state.SkipWithError("the dev server did not start");
        return;
    }
    test_support::TempDir dir;
    engine::ResetProcessState();
    auto outbox = engine::Outbox::Create(dir.path() / "outbox.sqlite3");
    const net::Request request = Event(server, static_cast<std::size_t>(state.range(0)));
    Clock::duration longest{};
    Clock::duration longestLater{};
    std::size_t frames = 0;
    bool first = true;
    for (auto _ : state) {
        bool done = false;
        outbox->Post(request, [&done](const net::Response&) { done = true; });
        while (!done) {
            const auto start = Clock::now();
            engine::engine().RunFrame(1.0f / 60.0f);
            const auto took = Clock::now() - start;
            longest = std::max(longest, took);
            if (!first)
                longestLater = std::max(longestLater, took);
            ++frames;
            if (!done)
                std::this_thread::sleep_for(kFrame - std::min<Clock::duration>(took, kFrame));
        }
        first = false;
    }
    state.counters["longest_frame_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["longest_later_frame_ms"] =
        std::chrono::duration<double, std::milli>(longestLater).count();
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_Post)->Arg(600)->Arg(16 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Deliver)->Arg(600)->Arg(16 * 1024)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
