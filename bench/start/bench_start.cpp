// The shipped program's start in a window on the X display (Xvfb with Mesa's software rasteriser
// here), from the moment it is spawned to the lines it logs once the frame is on screen:
//
// BM_Start/fresh   a new data folder each time: a first launch
// BM_Start/warm    one data folder for every run: a returning player
//
// The time is that of the first interactive home frame ("home screen ready"); the counters give it
// and the first frame (the loading screen) in milliseconds, as the median and the worst of the runs,
// and the median home frame against the 850 ms that the loading bar's 51 steps at 60 Hz take at the
// least.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kLoadingFloorMs = 850.0;
// A start that has not shown home by then has failed.
constexpr auto kGiveUp = std::chrono::seconds(20);

struct StartTimes {
    double firstFrameMs = 0;
    double homeMs = 0;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double MillisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Spawns the program on `dataDir` and reads its log until home is on screen; nullopt with `why`
// set when it exits or stalls first.
std::optional<StartTimes> TimeOneStart(const std::filesystem::path& dataDir, std::string& why) {
    int out[2];
    if (pipe(out) != 0) {
        why = "no pipe";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string dir = dataDir.string();
    std::vector<std::string> args = {TUMBRIX_PROGRAM, "--data-dir", dir, "--until-seconds", "20"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&child, TUMBRIX_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        why = std::string("cannot start ") + TUMBRIX_PROGRAM;
        return std::nullopt;
    }
    StartTimes times;
    std::optional<StartTimes> result;
    FILE* log = fdopen(out[0], "r");
    char line[4096];
    while (Clock::now() - start < kGiveUp && std::fgets(line, sizeof line, log)) {
        const std::string text = line;
        if (text.find("first frame shown after") != std::string::npos)
            times.firstFrameMs = MillisSince(start);
        if (text.find("home screen ready after") != std::string::npos) {
            times.homeMs = MillisSince(start);
            result = times;
            break;
        }
    }
    if (!result)
        why = "the program stopped or stalled before home was on screen";
    kill(child, SIGTERM);
    std::fclose(log);
    int status = 0;
    waitpid(child, &status, 0);
    return result;
}

void BM_Start(benchmark::State& state, bool fresh) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError(
            "no X display (DISPLAY is unset); run under xvfb-run -a -s \"-screen 0 1080x1920x24\"");
        return;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const auto root =
        std::filesystem::temp_directory_path() / ("tumbrix-bench-start-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    int run = 0;
    std::string why;
    // The warm folder, and the system's shader cache, are filled by one start first.
    if (!fresh && !TimeOneStart(root / "warm", why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::vector<double> firstFrameMs, homeMs;
    for (auto _ : state) {
        const auto dataDir = fresh ? root / ("fresh-" + std::to_string(run)) : root / "warm";
        ++run;
        const auto times = TimeOneStart(dataDir, why);
        if (!times) {
            state.SkipWithError(why.c_str());
            break;
        }
        firstFrameMs.push_back(times->firstFrameMs);
        homeMs.push_back(times->homeMs);
        state.SetIterationTime(times->homeMs / 1000.0);
    }
    std::filesystem::remove_all(root);
    if (homeMs.empty())
        return;
    state.counters["first_frame_ms"] = Median(firstFrameMs);
    state.counters["first_frame_ms_worst"] = *std::max_element(firstFrameMs.begin(), firstFrameMs.end());
    state.counters["home_ms"] = Median(homeMs);
    state.counters["home_ms_worst"] = *std::max_element(homeMs.begin(), homeMs.end());
    state.counters["home_vs_floor"] = Median(homeMs) / kLoadingFloorMs;
}

}  // namespace

BENCHMARK_CAPTURE(BM_Start, fresh, true)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Start, warm, false)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
