/*
 * Reads a text script into a list of actions and plays them against the game, one after another.
 * ParseScript checks the form of each line up front, so a runner gets either a whole script or
 * none. The owner then calls Step with the current game time; Step calls Begin once per action and
 * Continue until that action is done. Taps go into the engine's scripted input queue, while
 * everything else about the game is asked of the ScriptHost. The first failure is kept as an error
 * with file and line, and later steps do nothing.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/input/input.h"

namespace {

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// A finite number: a wait or time-out of "nan" or "inf" would never end.
bool Number(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

void Tap(glm::vec2 point, bool oneFrame) {
    if (oneFrame) {
        engine::ScriptedInput::TapInOneFrame(point);
    } else {
        engine::ScriptedInput::Tap(point);
    }
}

bool KnownState(std::string_view state) {
    return std::find(std::begin(kScriptStates), std::end(kScriptStates), state) != std::end(kScriptStates);
}

}  // namespace

ScriptParse ParseScript(std::string_view text, const std::string& fileName) {
    ScriptParse result;
    int lineNumber = 0;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        // Counted before comments and blank lines are skipped, so error messages give the line as
        // an editor shows it.
        ++lineNumber;
        // A # starts a comment anywhere in a line, even inside a word, so no argument can contain
        // one.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        const auto words = Words(line);
        if (words.empty())
            continue;
        // Drops the actions read so far along with setting the error, so a script with a mistake
        // on its last line does not leave a playable first half.
        auto fail = [&](const std::string& why) {
            result.error = fileName + ":" + std::to_string(lineNumber) + ": " + why;
            result.actions.clear();
            return result;
        };
        ScriptAction a;
        a.line = lineNumber;
        const std::string& verb = words[0];
        const std::size_t args = words.size() - 1;
        if (verb == "wait") {
            a.verb = ScriptAction::Verb::Wait;
            if (args != 1 || !Number(words[1], a.seconds) || a.seconds < 0)
                return fail("wait needs seconds");
        } else if (verb == "wait-until") {
            a.verb = ScriptAction::Verb::WaitUntil;
            // The time-out in seconds when the line names none; a second argument overwrites it.
            a.seconds = 30.0;
            if (args < 1 || args > 2 || !KnownState(words[1])) {
                return fail("wait-until needs one of home, gaming, end, result, ad");
            }
            a.argument = words[1];
            // Zero is refused here, although a plain wait accepts it.
            if (args == 2 && (!Number(words[2], a.seconds) || a.seconds <= 0)) {
                return fail("the time-out of wait-until must be a number of seconds");
            }
        } else if (verb == "click") {
            a.verb = ScriptAction::Verb::Click;
            if (args != 1)
                return fail("click needs one object path");
            a.argument = words[1];
        } else if (verb == "tap-pin") {
            a.verb = ScriptAction::Verb::TapPin;
            // The flag is set only when the extra word is there and is the right one. For "tap-pin
            // a fast" there are two arguments but the flag stays false, so the next test rejects
            // the line.
            a.oneFrame = args == 2 && words[2] == kOneFrameTap;
            if (args != 1 && !a.oneFrame)
                return fail("tap-pin needs a pin name (and optionally one-frame)");
            a.argument = words[1];
        } else if (verb == "tap") {
            a.verb = ScriptAction::Verb::Tap;
            a.oneFrame = args == 3 && words[3] == kOneFrameTap;
            double x = 0, y = 0;
            // The count is tested first, which keeps the word lookups in range: "tap 5" has one
            // argument and fails before words[2] is read.
            if ((args != 2 && !a.oneFrame) || !Number(words[1], x) || !Number(words[2], y))
                return fail("tap needs x and y (and optionally one-frame)");
            // The edges themselves are allowed, so 0 and 1080 are both valid for x.
            if (x < 0 || x > 1080 || y < 0 || y > 1920)
                return fail("tap point outside the 1080 x 1920 canvas");
            a.point = {static_cast<float>(x), static_cast<float>(y)};
        } else if (verb == "play-solution") {
            a.verb = ScriptAction::Verb::PlaySolution;
            if (args != 0)
                return fail("play-solution takes no arguments");
        } else if (verb == "background") {
            a.verb = ScriptAction::Verb::Background;
            if (args != 1 || !Number(words[1], a.seconds) || a.seconds < 0)
                return fail("background needs seconds");
        } else if (verb == "screenshot") {
            a.verb = ScriptAction::Verb::Screenshot;
            if (args != 1)
                return fail("screenshot needs a file");
            a.argument = words[1];
        } else {
            return fail("unknown action '" + verb + "'");
        }
        result.actions.push_back(std::move(a));
    }
    return result;
}

ScriptRunner::ScriptRunner(std::vector<ScriptAction> actions, std::string fileName, ScriptHost& host)
    : actions_(std::move(actions)), fileName_(std::move(fileName)), host_(host) {}

// Records the error and returns false, so that Begin can fail and leave in one statement. Continue
// ignores the result and returns its own false.
bool ScriptRunner::Fail(const ScriptAction& action, const std::string& why) {
    error_ = fileName_ + ":" + std::to_string(action.line) + ": " + why;
    return false;
}

// Returns false once the script has failed, and true both while it is running and after its last
// action. Call it once a frame with a time that does not run backwards, since waits and time-outs
// are differences from the time an action started.
bool ScriptRunner::Step(double now) {
    if (failed())
        return false;
    // Several actions may finish in one frame (a wait of 0, a state already reached).
    while (next_ < actions_.size()) {
        const ScriptAction& action = actions_[next_];
        // Begin has side effects such as clicks and taps, so this flag makes sure it runs once,
        // however many frames the action takes.
        if (!started_) {
            started_ = true;
            startedAt_ = now;
            if (!Begin(action))
                return false;
        }
        if (failed())
            return false;
        // An unfinished action ends the step until the next frame. That is a normal result unless
        // Continue has just recorded a failure, such as a time-out.
        if (!Continue(action, now))
            return !failed();
        // Clearing the flag lets the loop begin the next action in this same frame, with the same
        // time as its start.
        started_ = false;
        ++next_;
    }
    return true;
}

bool ScriptRunner::Begin(const ScriptAction& action) {
    using Verb = ScriptAction::Verb;
    switch (action.verb) {
        case Verb::Click: {
            std::string why;
            if (!host_.Click(action.argument, why))
                return Fail(action, why);
            return true;
        }
        case Verb::TapPin: {
            // The pin is looked up when the action starts, not when the script is read, because
            // its place depends on the level being played.
            const auto point = host_.PinPoint(action.argument);
            if (!point)
                return Fail(action, "no pin " + action.argument + " in the current level");
            Tap(*point, action.oneFrame);
            return true;
        }
        case Verb::Tap:
            Tap(action.point, action.oneFrame);
            return true;
        case Verb::Screenshot: {
            std::string why;
            if (!host_.Screenshot(action.argument, why))
                return Fail(action, why);
            return true;
        }
        case Verb::PlaySolution:
            // Just clears what an earlier play-solution left. The solution is fetched in Continue,
            // which can wait for a level to be there.
            solution_.clear();
            solutionNext_ = 0;
            return true;
        case Verb::Background:
            // The state of an earlier background action is cleared first. The clock for the change
            // starts before the request, so the time-out covers the request as well.
            backgroundSince_.reset();
            comingBack_ = false;
            changeAskedAt_ = std::chrono::steady_clock::now();
            host_.Background(true);
            return true;
        case Verb::Wait:
        case Verb::WaitUntil:
            return true;
    }
    return true;
}

// True once the action is done.
bool ScriptRunner::Continue(const ScriptAction& action, double now) {
    using Verb = ScriptAction::Verb;
    constexpr double kEpsilon = 1e-9;
    switch (action.verb) {
        case Verb::Wait:
            // The small allowance absorbs rounding in summed frame times. Ten steps of 0.1 add up
            // to 0.9999999999999999, and without it a wait of 1 would last a frame longer.
            return now + kEpsilon >= startedAt_ + action.seconds;
        case Verb::WaitUntil:
            // The state is tested before the time-out, so a state reached on a late frame still
            // counts as success.
            if (host_.InState(action.argument))
                return true;
            if (now - startedAt_ > action.seconds) {
                Fail(action, "timed out after " + std::to_string(static_cast<int>(action.seconds)) +
                                 " s waiting for " + action.argument);
            }
            return false;
        case Verb::Click:
        case Verb::TapPin:
        case Verb::Tap:
            // Done when the input queue is empty, so the next action does not start while this
            // press and release are still being played.
            return engine::ScriptedInput::pending() == 0;
        case Verb::Screenshot:
            return true;
        case Verb::Background:
            return ContinueBackground(action);
        case Verb::PlaySolution: {
            // Both being empty and zero means that no solution has been fetched yet. Once the
            // first tap is sent the index is above zero, so the level is not asked for again.
            if (solution_.empty() && solutionNext_ == 0) {
                const auto solution = host_.Solution();
                if (!solution) {
                    if (now - startedAt_ > 30.0)
                        Fail(action, "timed out after 30 s waiting for a level to play");
                    return false;
                }
                solution_ = solution->first;
                levelStart_ = solution->second;
                // A solution without taps ends here; otherwise the test above would take it for
                // one not fetched yet.
                if (solution_.empty())
                    return true;
            }
            // Waits for the tap before to play out. Standing ahead of the end test, it also holds
            // the action open until the last tap is through.
            if (engine::ScriptedInput::pending() != 0)
                return false;
            if (solutionNext_ >= solution_.size())
                return true;
            const SolutionTap& tap = solution_[solutionNext_];
            // Tap times count from the start of the level, not of this action: with a level
            // started at 10 and a tap at 2.5, the tap goes out on the first frame at 12.5 or
            // later. A tap already overdue is sent at once, not skipped.
            if (now + kEpsilon < levelStart_ + tap.at)
                return false;
            const auto point = host_.PinPoint(tap.pin);
            if (!point) {
                Fail(action, "the stored solution taps pin " + tap.pin + ", which the level does not have");
                return false;
            }
            engine::ScriptedInput::Tap(*point);
            ++solutionNext_;
            // Still unfinished, even after the last tap; a later step sees the queue empty and
            // ends the action.
            return false;
        }
    }
    return true;
}

// Game time stands still in the background, so the time away is counted on the wall clock, from
// the moment the app is really away until it is really back.
bool ScriptRunner::ContinueBackground(const ScriptAction& action) {
    constexpr std::chrono::seconds kChangeTimeOut{5};
    const auto now = std::chrono::steady_clock::now();
    // Used while the app has not yet made the change asked for. It returns false, so the action
    // goes on, and records a failure once the change has taken over 5 s.
    const auto stillChanging = [&](const char* what) {
        if (now - changeAskedAt_ > kChangeTimeOut)
            Fail(action, std::string("the app did not ") + what + " within 5 s");
        return false;
    };
    if (!comingBack_) {
        if (!host_.InBackground())
            return stillChanging("go to the background");
        // Set on the first step that finds the app away, and kept from then on, so the time taken
        // to get there is not counted.
        if (!backgroundSince_)
            backgroundSince_ = now;
        if (now - *backgroundSince_ < std::chrono::duration<double>(action.seconds))
            return false;
        comingBack_ = true;
        // The return gets its own 5 s. Without this restart, a stay of 10 s would use up the limit
        // before the return was even asked for.
        changeAskedAt_ = now;
        host_.Background(false);
    }
    // Also reached in the step that asked for the return, so a change that takes effect at once
    // finishes without another frame.
    return host_.InBackground() ? stillChanging("come back from the background") : true;
}
