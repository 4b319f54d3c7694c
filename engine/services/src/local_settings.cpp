/*
 * Turns TOML text into the settings of the local services. Parsing starts from the defaults in the
 * settings structs, and Reader overwrites only what is present and valid, adding a line to a
 * shared error list for each refused value, so one load can report several mistakes.
 * LoadLocalStandInSettings reads the file and hands its folder on as the base for relative paths.
 * Settings come back even when there are errors, so callers have to look at both.
 */
#include "engine/services/local_settings.h"

#include <toml++/toml.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace engine::services {

namespace {

// Reads typed values out of a parsed table. It keeps references to the table and the error list
// and a view of the source name, so all three must outlive it. When a key is absent or its value
// refused, out is left as it was, which is how defaults survive.
class Reader {
  public:
    Reader(const toml::table& root, std::string_view source, std::vector<std::string>& errors)
        : root_(root), source_(source), errors_(errors) {}

    void Number(const char* table, const char* key, double& out, double min, double max) {
        if (const toml::node* n = Find(table, key)) {
            std::optional<double> v = n->value<double>();
            // Both bounds are allowed, and NaN fails the comparisons. A fill_rate of 1.5 is
            // reported as "ads.fill_rate must be a number from 0 to 1" after the source name.
            if (v && *v >= min && *v <= max) {
                out = *v;
            } else {
                Problem(table, key, "a number from " + Text(min) + " to " + Text(max));
            }
        }
    }
    void Integer(const char* table, const char* key, int& out, int min, int max) {
        if (const toml::node* n = Find(table, key)) {
            // The type check keeps out floats such as 3.0, which value would convert. The range is
            // tested in 64 bits before the cast, so 5000000000 is refused and not wrapped.
            std::optional<std::int64_t> v = n->is_integer() ? n->value<std::int64_t>() : std::nullopt;
            if (v && *v >= min && *v <= max) {
                out = static_cast<int>(*v);
            } else {
                Problem(table, key,
                        "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
            }
        }
    }
    void Flag(const char* table, const char* key, bool& out) {
        if (const toml::node* n = Find(table, key)) {
            if (auto v = n->value<bool>()) {
                out = *v;
            } else {
                Problem(table, key, "true or false");
            }
        }
    }
    void String(const char* table, const char* key, std::string& out) {
        if (const toml::node* n = Find(table, key)) {
            if (auto v = n->value<std::string>()) {
                out = *v;
            } else {
                Problem(table, key, "a text");
            }
        }
    }
    /// One of `names`, stored as its index.
    template <class Enum, std::size_t N>
    void Choice(const char* table, const char* key, Enum& out, const char* const (&names)[N]) {
        const toml::node* n = Find(table, key);
        if (!n)
            return;
        const std::optional<std::string> text = n->value<std::string>();
        // A value that is not a text skips the loop and ends in the error below. The match is
        // exact, so "Cancel" does not pass for "cancel".
        for (std::size_t i = 0; text && i < N; ++i) {
            if (*text == names[i]) {
                out = static_cast<Enum>(i);
                return;
            }
        }
        // Joins the names for the message, as in "one of succeed, cancel, fail".
        std::string all;
        for (const char* name : names)
            all += (all.empty() ? "" : ", ") + std::string(name);
        Problem(table, key, "one of " + all);
    }

  private:
    const toml::node* Find(const char* table, const char* key) const {
        // A missing table, or a plain value where the table should be, gives null just as a
        // missing key does; callers then keep the default and report nothing.
        const toml::table* t = root_[table].as_table();
        return t ? t->get(key) : nullptr;
    }
    void Problem(const char* table, const char* key, const std::string& expected) {
        errors_.push_back(std::string(source_) + ": " + table + "." + key + " must be " + expected);
    }
    static std::string Text(double v) {
        // A stream prints 0.05 as "0.05", where std::to_string would give "0.050000".
        std::ostringstream out;
        out << v;
        return out.str();
    }
    const toml::table& root_;
    std::string_view source_;
    std::vector<std::string>& errors_;
};

// The index found by Choice is cast straight to the enum, so this order must follow
// DependencyStatus.
constexpr const char* kStatuses[] = {
    "Available",           "UnavailableDisabled",   "UnavailableInvalid",
    "UnavailableMissing",  "UnavailablePermission", "UnavailableUpdaterequired",
    "UnavailableUpdating", "UnavailableOther"};
// Bound to its enum by position too: "cancel" is stored as value 1.
constexpr const char* kLogins[] = {"succeed", "cancel", "fail"};
constexpr double kLongest = 3600.0;  // seconds; longer waits are typing mistakes

}  // namespace

LocalStandInSettingsLoad ParseLocalStandInSettings(std::string_view text, std::string_view source,
                                                   const std::filesystem::path& baseDir) {
    LocalStandInSettingsLoad load;
    toml::table root;
    try {
        root = toml::parse(text, source);
    } catch (const toml::parse_error& e) {
        // A syntax error leaves no table to read, so the result holds the defaults and this one
        // error.
        load.errors.push_back(std::string(source) + ": " + std::string(e.description()));
        return load;
    }
    Reader r(root, source, load.errors);
    LocalStandInSettings& s = load.settings;
    r.Number("ads", "load_delay_seconds", s.ads.loadDelaySeconds, 0.0, kLongest);
    r.Number("ads", "retry_delay_seconds", s.ads.retryDelaySeconds, 0.0, kLongest);
    r.Number("ads", "fill_rate", s.ads.fillRate, 0.0, 1.0);
    r.Integer("ads", "no_fill_code", s.ads.noFillCode, 0, 99999);
    r.Number("ads", "show_failure_rate", s.ads.showFailureRate, 0.0, 1.0);
    r.Integer("ads", "show_failure_code", s.ads.showFailureCode, 0, 99999);
    r.Number("ads", "interstitial_seconds", s.ads.interstitialSeconds, 0.0, kLongest);
    r.Number("ads", "rewarded_seconds", s.ads.rewardedSeconds, 0.0, kLongest);
    r.Flag("ads", "close_at_end", s.ads.closeAtEnd);
    r.Number("ads", "ecpm", s.ads.ecpm, 0.0, 1e6);
    r.String("ads", "country", s.ads.country);
    // Integer writes to an int, so the seed passes through one. It starts from the default, which
    // must therefore fit an int, and an absent key gives it back unchanged.
    int seed = static_cast<int>(s.ads.seed);
    r.Integer("ads", "seed", seed, 0, 2147483647);
    s.ads.seed = static_cast<std::uint64_t>(seed);
    r.Choice("messaging", "dependency_status", s.messaging.dependencyStatus, kStatuses);
    r.Integer("messaging", "check_frames", s.messaging.checkFrames, 1, 100000);
    // PollInbox reschedules itself with this interval; the lower bound keeps it from being zero.
    r.Number("messaging", "inbox_poll_seconds", s.messaging.inboxPollSeconds, 0.05, kLongest);
    r.Flag("social", "initializes", s.social.initializes);
    r.Choice("social", "login", s.social.loginOutcome, kLogins);
    r.Number("attribution", "delay_seconds", s.attribution.delaySeconds, 0.0, kLongest);
    r.String("attribution", "attribution", s.attribution.attribution);
    std::string titleData;
    r.String("backend", "title_data_file", titleData);
    // Relative to the settings file: "data/t.json" named in "conf/local.toml" becomes
    // "conf/data/t.json". An absolute path replaces baseDir, as operator/ does.
    if (!titleData.empty())
        s.backend.titleDataFile = baseDir / titleData;
    r.Number("backend", "response_delay_seconds", s.backend.responseDelaySeconds, 0.0, kLongest);
    r.Flag("backend", "fail_every_call", s.backend.failEveryCall);
    r.Integer("backend", "password_iterations", s.backend.passwordIterations, 1000, 100000000);
    r.Flag("notifications", "desktop", s.desktopNotifications);
    return load;
}

LocalStandInSettingsLoad LoadLocalStandInSettings(const std::filesystem::path& file) {
    // Binary mode passes the bytes on unchanged, line endings included.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        LocalStandInSettingsLoad load;
        load.errors.push_back(file.string() + ": cannot be read");
        return load;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseLocalStandInSettings(text.str(), file.string(), file.parent_path());
}

}  // namespace engine::services
