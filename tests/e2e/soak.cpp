// `make soak`: one long session of the shipped game, every level played by its stored solution from
// stored level 1 on (past the last built-in level the game draws random ones). Fails on any level
// that is not won, and reports the game's peak memory after one level and after the whole session.
// Not part of the suite: it takes minutes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/program_runner.h"

// POSIX leaves this declaration to the program; Play passes it on so that the game inherits the
// caller's environment.
extern char** environ;

namespace {

// How long a level may take to be won, game seconds.
constexpr int kLevelTimeOut = 60;

struct Options {
    int levels = 300;
    int seed = 1;
    std::filesystem::path out = "soak";
};

// Flags come in pairs after the program name, so a valid argc is odd. With "soak --levels" argc is
// 2: the loop never runs, and the parity test rejects the lone flag. A count that is not a number
// becomes 0 in atoi and fails the last test.
bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--levels") {
            options.levels = std::atoi(value.c_str());
        } else if (flag == "--seed") {
            options.seed = std::atoi(value.c_str());
        } else if (flag == "--out") {
            options.out = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && options.levels > 0;
}

// One result screen is awaited per level, but the click that moves on is left out after the last.
// For 2 levels the script plays, clicks once, plays again and ends on the second result, so no
// third level is started.
std::string Script(int levels) {
    std::string script = "wait-until home\nclick UIHome/Bg\n";
    for (int i = 0; i < levels; ++i) {
        script +=
            "wait-until gaming\nplay-solution\nwait-until result " + std::to_string(kLevelTimeOut) + "\n";
        if (i + 1 < levels)
            script += "click UIGameResult/Bg\n";
    }
    return script;
}

/// One run of the game: its exit code (-1 when it did not exit normally) and its peak resident set.
struct Run {
    // Stays -1 when the game cannot be started or waited for, so such a run counts as failed.
    int exitCode = -1;
    long peakRssKb = 0;
    std::string output;
    nlohmann::json report;
};

// Plays `levels` levels in a fresh data folder under `folder`.
Run Play(const std::filesystem::path& folder, int levels, int seed) {
    std::filesystem::create_directories(folder);
    const auto script = folder / "script.txt";
    const auto report = folder / "report.json";
    const auto output = folder / "output.txt";
    test_support::WriteFile(script, Script(levels));
    std::vector<std::string> words = {TUMBRIX_PROGRAM,      "--headless",    "--seed",
                                      std::to_string(seed), "--data-dir",    (folder / "data").string(),
                                      "--script",           script.string(), "--report",
                                      report.string()};
    // These pointers lead into the strings of `words`, which must stay unchanged until the spawn;
    // the list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: stdout is opened on the file first, then stderr is made a copy of it, so
    // both streams share one file position and neither overwrites the other.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    Run run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly. The report is then left as a null value,
    // which main tells from a real one with is_object.
    if (spawned != 0) {
        run.output = std::string("cannot start ") + TUMBRIX_PROGRAM + "\n";
        return run;
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, so the short run and the long session are measured
    // apart.
    if (wait4(pid, &status, 0, &usage) == pid) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Linux counts ru_maxrss in kilobytes, the unit Megabytes expects.
        run.peakRssKb = usage.ru_maxrss;
    }
    run.output = test_support::ReadFile(output);
    // With exceptions off, a missing or broken report parses to a discarded value instead of
    // throwing, and main still gets to print the game's output.
    run.report = nlohmann::json::parse(test_support::ReadFile(report), nullptr, false);
    return run;
}

// Takes either one entry of the report's levels or the whole report, as both are read by the same
// keys; a missing count reads as 0.
std::string Balls(const nlohmann::json& at) {
    return std::to_string(at.value("SphereInBoxCount", 0)) + " of " +
           std::to_string(at.value("SphereTotalCount", 0)) + " balls in the cup, " +
           std::to_string(at.value("SphereEndCount", 0)) + " lost";
}

double Megabytes(long kilobytes) {
    return static_cast<double>(kilobytes) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: soak [--levels N] [--seed N] [--out DIR]\n");
        // Wrong arguments exit with 64 and a failed soak with 1, so a caller can tell them apart.
        return 64;
    }
    // Deletes everything in the --out folder. Saved progress left from an earlier soak would
    // otherwise carry into this one, and an old report could be read as new.
    std::filesystem::remove_all(options.out);
    std::printf("soak: %d levels from stored level 1 in one process, seed %d (%s)\n", options.levels,
                options.seed, options.out.c_str());
    // Flushed so that the line shows before the long runs even when stdout is a pipe or a file.
    std::fflush(stdout);
    // The same start alone, for the memory the session begins with.
    const Run start = Play(options.out / "one-level", 1, options.seed);
    const Run session = Play(options.out / "session", options.levels, options.seed);
    const nlohmann::json& summary = session.report;
    if (!summary.is_object() || !summary.contains("levels")) {
        std::printf("soak: FAILED, the run (exit %d) wrote no report:\n%s", session.exitCode,
                    session.output.c_str());
        return 1;
    }

    const std::string seed = std::to_string(options.seed);
    int won = 0;
    int failures = 0;
    for (const auto& level : summary["levels"]) {
        if (level.value("isWin", false)) {
            ++won;
            continue;
        }
        ++failures;
        std::printf("soak: stored level %d (level %d shown, seed %s) lost after %.1f s: %s\n",
                    level.value("storedLevel", 0), level.value("levelShowing", 0), seed.c_str(),
                    level.value("seconds", 0.0), Balls(level).c_str());
    }
    // A run that stopped early is described from the report's top-level fields, and counts as one
    // more failure on top of the lost levels.
    if (session.exitCode != 0) {
        ++failures;
        std::printf(
            "soak: stored level %d (level %d shown, seed %s) not won after %d s: %s; the run stopped "
            "(exit %d):\n%s",
            summary.value("storedLevel", 0), summary.value("levelShowing", 0), seed.c_str(), kLevelTimeOut,
            Balls(summary).c_str(), session.exitCode, session.output.c_str());
    }
    std::printf("soak: %d of %d levels won in %.0f s of game time\n", won, options.levels,
                summary.value("gameSeconds", 0.0));
    // The last figure is signed growth: peaks of 102400 and 153600 kB print as 100.0, 150.0 and
    // +50.0 MB. It is only reported; no limit on it fails the soak.
    std::printf("soak: the game's peak RSS %.1f MB after 1 level, %.1f MB after %d (%+.1f MB)\n",
                Megabytes(start.peakRssKb), Megabytes(session.peakRssKb), options.levels,
                Megabytes(session.peakRssKb - start.peakRssKb));
    // Comparing the wins with the levels asked for also catches a report that lists too few levels
    // though the game exited with 0 and lost none.
    if (start.exitCode != 0 || failures > 0 || won != options.levels) {
        if (start.exitCode != 0)
            std::printf("soak: the one-level run failed (exit %d):\n%s", start.exitCode,
                        start.output.c_str());
        std::printf("soak: FAILED\n");
        return 1;
    }
    std::printf("soak: passed\n");
    return 0;
}
