/*
 * Judges a level by playing it. VerifyLevel asks that the stored solution wins on each seed, that
 * doing nothing does not win, and that some careless order loses; VerifyTaps repeats the solution
 * with taps at other spots along the pins; SolveLevel searches for an order and rhythm that win.
 * The plays go through one HeadlessPlayer, one after another, and a check gathers report lines
 * together with a single ok flag that, once false, stays false.
 */
#include "tools/levels/verify.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

std::string Describe(const PlayResult& r) {
    std::ostringstream out;
    out.precision(3);
    out << (r.won     ? "won"
            : r.ended ? "lost"
                      : "unfinished")
        << " after " << r.seconds << " s (in cup " << r.inBox << " of " << r.needed << ", lost " << r.lost;
    if (r.blownOut > 0)
        out << ", blown out " << r.blownOut;
    out << ")";
    if (!r.stuckAt.empty()) {
        out << ", still out of the cup at";
        for (const glm::vec2& at : r.stuckAt)
            out << " (" << at.x << ", " << at.y << ")";
    }
    return out.str();
}

std::string Taps(const std::vector<SolutionStep>& taps) {
    std::ostringstream out;
    out.precision(3);
    for (std::size_t i = 0; i < taps.size(); ++i)
        out << (i ? ", " : "") << taps[i].pin << "@" << taps[i].at;
    return taps.empty() ? "no tap" : out.str();
}

// Plays are timed on the wall clock so the report shows what a check costs.
std::optional<PlayResult> TimedPlay(HeadlessPlayer& player, const LevelFile& level,
                                    const std::vector<SolutionStep>& taps, std::uint64_t seed, double seconds,
                                    std::string& error, double& wall, const std::vector<float>& along = {}) {
    const auto begin = std::chrono::steady_clock::now();
    auto result = player.Play(level.level, taps, seed, seconds, error, along);
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return result;
}

std::string Wall(double wall) {
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << " [" << wall << " s wall]";
    return out.str();
}

}  // namespace

std::vector<std::string> PinNames(const LevelFile& level) {
    std::vector<std::string> names;
    const nlohmann::json doc = nlohmann::json::parse(level.text, nullptr, false);
    if (doc.is_discarded())
        return names;
    for (const auto& pin : doc.value("pins", nlohmann::json::array()))
        names.push_back(pin["name"].get<std::string>());
    return names;
}

LevelCheck VerifyLevel(HeadlessPlayer& player, const LevelFile& level) {
    LevelCheck check;
    check.ok = true;
    std::string error;
    double wall = 0.0;
    for (std::uint64_t seed : kVerifySeeds) {
        const auto r = TimedPlay(player, level, level.solution, seed, kVerifySeconds, error, wall);
        if (!r) {
            check.lines.push_back("cannot be played: " + error);
            check.ok = false;
            return check;
        }
        // A lost seed does not end the loop, so the report shows how the others went; only an
        // unplayable level returns early.
        check.ok = check.ok && r->won;
        check.lines.push_back(std::string(r->won ? "ok  " : "FAIL") + " solution, seed " +
                              std::to_string(seed) + ": " + Describe(*r) + Wall(wall));
    }
    const auto idle = TimedPlay(player, level, {}, 1, kVerifySeconds, error, wall);
    if (idle) {
        // Running out of time without a win is what is wanted here, so an unfinished play passes.
        check.ok = check.ok && !idle->won;
        check.lines.push_back(std::string(idle->won ? "FAIL" : "ok  ") + " no tap for " +
                              std::to_string(static_cast<int>(kVerifySeconds)) + " s: " + Describe(*idle) +
                              Wall(wall));
    }
    if (PinNames(level).size() < 2) {
        check.lines.push_back("ok   one pin: no other order to get wrong");
        return check;
    }
    // Positions are shuffled rather than names. The order starts sorted and is the solution
    // itself, which the first next_permutation call steps past. Times stay put: A@1, B@2, C@3
    // first becomes A@1, C@2, B@3.
    std::vector<std::size_t> order(level.solution.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<std::vector<SolutionStep>> careless;
    // Four taps have 23 other orders and all fit; five have 119, of which the first 24 are kept.
    while (std::next_permutation(order.begin(), order.end()) && careless.size() < 24) {
        std::vector<SolutionStep> taps = level.solution;
        for (std::size_t i = 0; i < order.size(); ++i)
            taps[i].pin = level.solution[order[i]].pin;
        careless.push_back(taps);
    }
    std::vector<SolutionStep> hasty = level.solution;
    // The right order but rushed: taps at 0.5, 0.6, 0.7 s and so on.
    for (std::size_t i = 0; i < hasty.size(); ++i)
        hasty[i].at = 0.5 + 0.1 * static_cast<double>(i);
    careless.push_back(hasty);
    for (const std::string& pin : PinNames(level)) {
        if (std::none_of(level.solution.begin(), level.solution.end(),
                         [&](const SolutionStep& s) { return s.pin == pin; })) {
            // A pin the solution leaves alone is pulled first, at 0.5 s. The rest is held back to
            // 0.6 s at the earliest, since Play needs its taps in time order.
            std::vector<SolutionStep> taps{{pin, 0.5}};
            taps.insert(taps.end(), level.solution.begin(), level.solution.end());
            for (std::size_t i = 1; i < taps.size(); ++i)
                taps[i].at = std::max(taps[i].at, 0.6);
            careless.push_back(taps);
        }
    }
    // One loss is enough and ends the search. Merely running out of time is no loss, unless a ball
    // was blown out.
    for (const auto& taps : careless) {
        const auto r = TimedPlay(player, level, taps, 1, kVerifySeconds, error, wall);
        // A ball blown out by a blast is lost even when the scene's floor sensor never sees it.
        if (r && !r->won && (r->ended || r->blownOut > 0)) {
            check.lines.push_back("ok   careless order " + Taps(taps) + ": " + Describe(*r) + Wall(wall));
            return check;
        }
    }
    check.ok = false;
    check.lines.push_back("FAIL no other order of the taps loses (" + std::to_string(careless.size()) +
                          " tried)");
    return check;
}

LevelCheck VerifyTaps(HeadlessPlayer& player, const LevelFile& level) {
    LevelCheck check;
    check.ok = true;
    // A tap on a pin already sliding pulls nothing.
    std::vector<std::string> order;
    for (const SolutionStep& step : level.solution) {
        if (std::find(order.begin(), order.end(), step.pin) == order.end())
            order.push_back(step.pin);
    }
    constexpr std::size_t points = std::size(kTapAlong);
    for (std::size_t play = 0; play < points; ++play) {
        std::vector<float> along;
        std::ostringstream at;
        for (std::size_t i = 0; i < level.solution.size(); ++i) {
            // Shifts the spots by one each play, so over a full run each step is tried at each
            // spot once. With three spots, play 1 would give the steps spots 1, 2, 0.
            along.push_back(kTapAlong[(play + i) % points]);
            at << (i ? ", " : "") << level.solution[i].pin << " at " << std::lround(along.back() * 100.0f)
               << " %";
        }
        std::string error;
        double wall = 0.0;
        const auto r =
            TimedPlay(player, level, level.solution, kVerifySeeds[0], kVerifySeconds, error, wall, along);
        if (!r) {
            check.lines.push_back("cannot be played: " + error);
            check.ok = false;
            return check;
        }
        // Compared as a sequence: a missing, extra or misplaced pull fails the play even if it is
        // won.
        const bool right = r->pulled == order;
        check.ok = check.ok && right && r->won;
        std::string line = std::string(right && r->won ? "ok  " : "FAIL") + " taps " + at.str() + ": ";
        if (!right) {
            line += "pulled";
            for (const std::string& pin : r->pulled)
                line += " " + pin;
            line += "; ";
        }
        check.lines.push_back(line + Describe(*r) + Wall(wall));
    }
    return check;
}

// Returns taps that win on each verify seed, or nothing when the orders run out or maxTries is
// reached. tries counts plays, not candidates, and since the limit is checked once per candidate,
// the confirming plays may carry it past maxTries.
std::optional<std::vector<SolutionStep>> SolveLevel(HeadlessPlayer& player, const LevelFile& level,
                                                    int maxTries, int& tries) {
    std::vector<std::string> pins = PinNames(level);
    // next_permutation only goes upwards, so it needs the sorted start to reach all the orders.
    std::sort(pins.begin(), pins.end());
    std::string error;
    tries = 0;
    for (double gap : {1.5, 0.6, 2.5, 4.0}) {
        std::vector<std::string> order = pins;
        do {
            if (tries >= maxTries)
                return std::nullopt;
            // Each pin is tapped once, at an even gap: 1.5 gives 0.5, 2.0 and 3.5 s.
            std::vector<SolutionStep> taps;
            for (std::size_t i = 0; i < order.size(); ++i)
                taps.push_back({order[i], 0.5 + gap * static_cast<double>(i)});
            ++tries;
            // A first play on one seed, with 15 s after the last tap; only a winner goes on to the
            // other seeds.
            const auto r = player.Play(level.level, taps, kVerifySeeds[0], 15.0, error);
            // In a do-while, continue goes to the condition, so the order still advances.
            if (!r || !r->won)
                continue;
            bool all = true;
            for (std::uint64_t seed : kVerifySeeds) {
                if (seed == kVerifySeeds[0])
                    continue;
                ++tries;
                const auto again = player.Play(level.level, taps, seed, kVerifySeconds, error);
                all = all && again && again->won;
            }
            if (all)
                return taps;
        } while (std::next_permutation(order.begin(), order.end()));
    }
    return std::nullopt;
}
