/*
 * Turns the argument list into a ProgramOptions value plus an error text that is empty on success.
 * One pass over the arguments fills the options flag by flag, and the first bad flag or value
 * stops it with an error. Rules that involve two flags are checked after the pass, so the order of
 * flags does not matter. Because options parsed before a mistake stay filled in, a caller has to
 * look at the error before using them.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "engine/core/clock.h"

namespace {

// The whole text as one number; "nan" and "inf" parse as doubles but are no amount of time.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // Success needs the number to end exactly where the text ends: "12x" stops at the x and is
    // refused. Empty text and values too large for T come back as an error code.
    if (ec != std::errc() || ptr != end)
        return false;
    if constexpr (std::is_floating_point_v<T>)
        return std::isfinite(out);
    return true;
}

}  // namespace

OptionsResult ParseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    ProgramOptions& o = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Takes the argument after the current flag. It moves the loop's own index, so the loop
        // does not read the value again as a flag. The next argument is taken whatever it looks
        // like: in "--config --headless" the file name is "--headless" and the run is not
        // headless.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                result.error = flag + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (flag == "--help" || flag == "-h") {
            // Parsing goes on after --help and --version, so "--help --nonsense" still reports the
            // unknown option.
            o.help = true;
        } else if (flag == "--version") {
            o.version = true;
        } else if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--data-dir") {
            if (!value(v))
                return result;
            o.dataDir = v;
        } else if (flag == "--config") {
            if (!value(v))
                return result;
            o.config = v;
        } else if (flag == "--script") {
            if (!value(v))
                return result;
            o.script = v;
        } else if (flag == "--report") {
            if (!value(v))
                return result;
            o.report = v;
        } else if (flag == "--screenshot") {
            if (!value(v))
                return result;
            o.screenshot = v;
        } else if (flag == "--at") {
            if (!value(v))
                return result;
            // The number is written straight into the options, so the range test reads it from
            // there; the test runs only when the parse succeeded.
            if (!ParseNumber(v, o.screenshotAt) || o.screenshotAt < 0) {
                result.error = "--at needs a number of game seconds, not '" + v + "'";
                return result;
            }
        } else if (flag == "--audio-lockstep") {
            o.audioLockstep = true;
        } else if (flag == "--sdk-test") {
            o.sdkTest = true;
        } else if (flag == "--seed") {
            if (!value(v))
                return result;
            // With an unsigned type from_chars accepts no minus sign, so "-1" fails to parse
            // instead of wrapping round to a huge seed. "1.5" fails too, because the parse stops
            // at the point.
            std::uint64_t seed = 0;
            if (!ParseNumber(v, seed)) {
                result.error = "--seed needs a non-negative whole number, not '" + v + "'";
                return result;
            }
            o.seed = seed;
        } else if (flag == "--start-time") {
            if (!value(v))
                return result;
            // The parsed time is used here just as a check, so that a bad time is reported with
            // the other command line errors. The options carry the text itself.
            if (!engine::Clock::ParseLocal(v.c_str())) {
                result.error = "--start-time needs a local time from " +
                               std::to_string(engine::Clock::kFirstYear) + " to " +
                               std::to_string(engine::Clock::kLastYear) + " like 2024-03-10T09:00:00, not '" +
                               v + "'";
                return result;
            }
            o.startTime = v;
        } else if (flag == "--until-seconds") {
            if (!value(v))
                return result;
            // Parsed into a local first, so the option is set only once the value has passed both
            // tests. Zero is accepted.
            double seconds = 0;
            if (!ParseNumber(v, seconds) || seconds < 0) {
                result.error = "--until-seconds needs a number of seconds, not '" + v + "'";
                return result;
            }
            o.untilSeconds = seconds;
        } else {
            result.error = "unknown option '" + flag + "' (see --help)";
            return result;
        }
    }
    // These checks wait until all flags are read: "--screenshot a.png --headless" and the reverse
    // order give the same error.
    if (o.headless && !o.screenshot.empty()) {
        result.error =
            "--screenshot needs a window: drop --headless (SDL_VIDEODRIVER=offscreen needs no display)";
    } else if (o.headless && o.audioLockstep) {
        result.error = "--audio-lockstep needs a window: headless runs have no sound";
    }
    return result;
}

// The defaults quoted in this text are plain words, not taken from the options, so a changed
// default has to be changed here as well.
std::string UsageText() {
    return "Usage: tumbrix [options]\n"
           "  --help               show this text\n"
           "  --version            show the version\n"
           "  --headless           run with no window and no sound, at a fixed 60 frames per second\n"
           "  --data-dir DIR       where the preferences and logs live (default ~/.local/share/tumbrix)\n"
           "  --seed N             the random seed (headless default 1; windowed runs draw afresh)\n"
           "  --start-time T       local wall clock at the start, e.g. 2024-03-10T09:00:00\n"
           "  --until-seconds S    end the run after S seconds of game time\n"
           "  --config FILE        deployment settings (TOML; default: deploy.toml in the data folder)\n"
           "  --script FILE        feed input from a script (wait, wait-until, click, tap-pin, tap,\n"
           "                       play-solution, screenshot; one action a line; a tap or tap-pin\n"
           "                       followed by one-frame presses and releases in one frame)\n"
           "  --report FILE        write a JSON summary of the run at its end\n"
           "  --sdk-test           open the developer scene of the SDK facade instead of the game\n"
           "  --screenshot FILE    write a PNG of the frame at --at SECONDS of game time, then stop\n"
           "                       (windowed runs; SDL_VIDEODRIVER=offscreen needs no display)\n"
           "  --at SECONDS         when to take the screenshot (default 0)\n"
           "  --audio-lockstep     step frames at a fixed rate and keep the sound in step with game\n"
           "                       time, for recording a run with SDL_AUDIODRIVER=disk (windowed runs)\n";
}
