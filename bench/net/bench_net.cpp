// Time spent in one net::Poll (the engine's network work of one frame) while servers send answers
// far past the request's limit. The dev server answers with 4 GiB of filler, streamed without a
// length or announced; polls come a frame (1/60 s) apart, so the socket buffers fill between them.
//
// BM_PollStreamed/N/L   N requests at once, each with a limit of L bytes, to the streaming server
// BM_PollAnnounced/N/L  the same against the server announcing 4 GiB
//
// Each iteration runs the N requests until all have failed on their limit; the time is the sum of
// the polls. Counters: longest_poll_ms (the slowest poll of the run), longest_poll_cpu_ms (the most
// CPU time one poll took), mean_poll_ms, polls (per iteration), received_kib (body bytes each
// request held when it ended).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/net/http.h"
#include "support/maker_server.h"

namespace {

namespace net = engine::net;
using Clock = std::chrono::steady_clock;
using test_support::MakerServerProcess;

constexpr auto kFrame = std::chrono::microseconds(16'667);

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of this thread: on a busy machine a poll's wall time also counts the time it waited for a core.
std::chrono::nanoseconds ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void PollUntilDone(benchmark::State& state, const MakerServerProcess& server) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto limit = static_cast<std::size_t>(state.range(1));
    engine::ResetProcessState();
    Clock::duration longest{};
    std::chrono::nanoseconds longestCpu{};
    Clock::duration total{};
    std::size_t polls = 0;
    std::size_t received = 0;
    std::size_t ended = 0;
    for (auto _ : state) {
        std::vector<net::PendingRequest> pending;
        for (std::size_t i = 0; i < count; ++i) {
            net::Request r;
            r.method = "POST";
            r.url = server.url("/adjust/event_report");
            r.body = "{}";
            r.timeout = std::chrono::seconds(30);
            r.extraCaFile = server.certFile();
            r.maxAnswerBytes = limit;
            pending.push_back(net::Send(std::move(r)));
        }
        Clock::duration spent{};
        while (!std::all_of(pending.begin(), pending.end(), [](const auto& p) { return p.done(); })) {
            std::this_thread::sleep_for(kFrame);
            const auto start = Clock::now();
            const auto cpuStart = ThreadCpuTime();
            net::Poll();
            const auto took = Clock::now() - start;
            longestCpu = std::max(longestCpu, ThreadCpuTime() - cpuStart);
            spent += took;
            longest = std::max(longest, took);
            ++polls;
        }
        for (const auto& p : pending) {
            const std::string error = p.response().error ? p.response().error->what : "";
            if (error.find("larger than the limit") == std::string::npos) {
                state.SkipWithError(("a request did not end on its limit: " + error).c_str());
                return;
            }
            received += p.response().body.size();
            ++ended;
        }
        total += spent;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.counters["longest_poll_ms"] = Millis(longest);
    state.counters["longest_poll_cpu_ms"] = Millis(longestCpu);
    state.counters["mean_poll_ms"] = polls ? Millis(total) / static_cast<double>(polls) : 0.0;
    state.counters["polls"] = static_cast<double>(polls) / static_cast<double>(state.iterations());
    state.counters["received_kib"] =
        ended ? static_cast<double>(received) / 1024.0 / static_cast<double>(ended) : 0;
}

const MakerServerProcess& Server(const char* kind) {
    // One server of each kind for the whole run, stopped at exit.
    static std::vector<std::pair<std::string, std::unique_ptr<MakerServerProcess>>> servers;
    for (const auto& [name, server] : servers) {
        if (name == kind)
            return *server;
    }
    servers.emplace_back(
        kind, std::make_unique<MakerServerProcess>(std::vector<std::string>{"--huge-answer", kind}));
    return *servers.back().second;
}

void BM_PollStreamed(benchmark::State& state) {
    const MakerServerProcess& server = Server("streamed");
    if (!server.running()) {
        state.SkipWithError("the dev server did not start");
        return;
    }
    PollUntilDone(state, server);
}

void BM_PollAnnounced(benchmark::State& state) {
    const MakerServerProcess& server = Server("announced");
    if (!server.running()) {
        state.SkipWithError("the dev server did not start");
        return;
    }
    PollUntilDone(state, server);
}

void Cases(benchmark::internal::Benchmark* b) {
    for (const int count : {1, 8}) {
        b->Args({count, static_cast<long>(net::kDefaultMaxAnswerBytes)});
        b->Args({count, 64 * 1024});
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_PollStreamed)->Apply(Cases);
BENCHMARK(BM_PollAnnounced)->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
