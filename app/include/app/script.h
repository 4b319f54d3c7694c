#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One action of an input script; actions run in order, each when the one before is done.
struct ScriptAction {
    enum class Verb { Wait, WaitUntil, Click, TapPin, Tap, PlaySolution, Screenshot, Background };
    Verb verb = Verb::Wait;
    int line = 0;          ///< 1-based line of the script file
    double seconds = 0.0;  ///< wait: game seconds; wait-until: time-out; background: wall seconds
    std::string
        argument;  ///< wait-until: the state; click: the object path; tap-pin: the pin; screenshot: file
    glm::vec2 point{0.0f};  ///< tap: canvas point
    bool oneFrame = false;  ///< tap, tap-pin: press and release land in one frame
};

/// The word after a tap or tap-pin that makes its press and release land in one frame, as a click
/// quicker than a frame does on a window.
inline constexpr std::string_view kOneFrameTap = "one-frame";

/// The actions, or an error naming the file and line.
struct ScriptParse {
    std::vector<ScriptAction> actions;
    std::string error;
};

/// The states `wait-until` knows.
inline constexpr std::string_view kScriptStates[] = {"home", "gaming", "end", "result", "ad"};

ScriptParse ParseScript(std::string_view text, const std::string& fileName);

/// One timed tap of a level's stored solution.
struct SolutionTap {
    std::string pin;
    double at = 0.0;  ///< seconds after the level entered Gaming
};

/// What the script needs to know of, and do to, the running game.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    /// Whether the game is in one of kScriptStates now.
    virtual bool InState(std::string_view state) const = 0;
    /// Queues a press and release on the widget at an object path (a suffix of the full path);
    /// false with a reason when there is no such widget or it cannot be clicked.
    virtual bool Click(std::string_view path, std::string& error) = 0;
    /// The canvas point at which the current level's pin shows its tap target, or none.
    virtual std::optional<glm::vec2> PinPoint(std::string_view pin) const = 0;
    /// The current level's stored solution and the game time at which it entered Gaming, or none.
    virtual std::optional<std::pair<std::vector<SolutionTap>, double>> Solution() const = 0;
    /// Writes a PNG of this frame; false with a reason when the run cannot.
    virtual bool Screenshot(const std::filesystem::path& file, std::string& error) = 0;
    /// Sends the app to the background (true) or brings it back (false), the way the platform
    /// does; it may take effect a frame later.
    virtual void Background(bool background) = 0;
    /// Whether the app is in the background now.
    virtual bool InBackground() const = 0;
};

/// Plays a script against a host, one step per frame, feeding taps through the scripted input.
class ScriptRunner {
  public:
    ScriptRunner(std::vector<ScriptAction> actions, std::string fileName, ScriptHost& host);
    /// Advances in this frame at game time `now`; false once the script failed.
    bool Step(double now);
    bool finished() const { return next_ >= actions_.size() && !failed(); }
    bool failed() const { return !error_.empty(); }
    /// "script.txt:4: no widget at UIHome/Nope" once failed.
    const std::string& error() const { return error_; }

  private:
    bool Fail(const ScriptAction& action, const std::string& why);
    bool Begin(const ScriptAction& action);
    bool Continue(const ScriptAction& action, double now);
    bool ContinueBackground(const ScriptAction& action);

    std::vector<ScriptAction> actions_;
    std::string fileName_;
    ScriptHost& host_;
    std::size_t next_ = 0;
    bool started_ = false;
    double startedAt_ = 0.0;
    std::vector<SolutionTap> solution_;
    std::size_t solutionNext_ = 0;
    double levelStart_ = 0.0;
    std::chrono::steady_clock::time_point changeAskedAt_{};  // background: going or coming back
    std::optional<std::chrono::steady_clock::time_point> backgroundSince_;
    bool comingBack_ = false;
    std::string error_;
};
