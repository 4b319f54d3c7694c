#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// What the command line asks of the tumbrix program.
struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::filesystem::path dataDir;         ///< empty: the user's data folder
    std::optional<std::uint64_t> seed;     ///< the random seed
    std::optional<std::string> startTime;  ///< local wall clock at the start, "YYYY-MM-DDTHH:MM:SS"
    std::optional<double> untilSeconds;    ///< game seconds after which the run ends
    std::filesystem::path config;          ///< deployment settings file
    std::filesystem::path script;          ///< input script of a scripted run
    std::filesystem::path report;          ///< where the run's JSON summary goes
    bool sdkTest = false;                  ///< the developer scene of the SDK facade
    std::filesystem::path screenshot;      ///< a PNG of the frame at `screenshotAt`
    double screenshotAt = 0.0;             ///< game seconds
    bool audioLockstep = false;            ///< the sound stream held to game time (windowed runs)
};

/// The options, or an error naming the flag that is wrong.
struct OptionsResult {
    ProgramOptions options;
    std::string error;
};

OptionsResult ParseOptions(const std::vector<std::string>& args);
/// The --help text.
std::string UsageText();
