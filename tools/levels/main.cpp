// tumbrix-levels: the level table's figures, geometry checks, headless verification and a solution search.
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "game/gameplay/level_builder.h"
#include "tools/levels/figures.h"
#include "tools/levels/lint.h"
#include "tools/levels/plan.h"
#include "tools/levels/player.h"
#include "tools/levels/verify.h"

namespace {

// Exit codes: a figure, check or search that failed, level files that could not be read, a bad
// command line, and a verify run that played nothing.
constexpr int kFailed = 1;
constexpr int kBadContent = 2;
constexpr int kUsage = 64;
constexpr int kSkipped = 77;

const char* kUsageText =
    "usage: tumbrix-levels [--levels DIR] COMMAND\n"
    "  stats [--plan]     the table's figures next to the required ones (--plan: the plan's)\n"
    "  verify [N...]      play each level's stored solution headless (all levels when none given)\n"
    "    --taps           by taps along each drawn pin, from 10 % to 90 % of its length\n"
    "  solve N            search tap orders and timings for a winning solution\n"
    "  lint [--plan] N... check a level's geometry (--plan: also its planned row and field ranges)\n"
    "TUMBRIX_SAMPLE=1 makes verify play only a sample of the levels.\n";

// The number is padded to at least two digits: 7 gives level_07.json and 123 gives level_123.json.
std::filesystem::path LevelFilePath(const std::filesystem::path& folder, int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", level);
    return folder / name;
}

// Only the exact value 1 turns sampling on, and then levels 1, 6, 11 and so on are played; unset
// or any other value plays every level.
bool Sampled(int level) {
    const char* sample = std::getenv("TUMBRIX_SAMPLE");
    return !sample || std::string(sample) != "1" || level % 5 == 1;
}

// Reads the arguments from index `from` as level numbers. No arguments left counts as success with
// `out` unchanged, which verify takes as all levels and lint must refuse itself. On failure `out`
// may already hold the numbers before the bad one.
bool ParseLevels(const std::vector<std::string>& args, std::size_t from, std::vector<int>& out) {
    for (std::size_t i = from; i < args.size(); ++i) {
        try {
            std::size_t used = 0;
            const int n = std::stoi(args[i], &used);
            // std::stoi stops at the first character it cannot use, so 12x would read as 12;
            // comparing the used length with the whole argument rejects it.
            if (used != args[i].size() || n < 1)
                return false;
            out.push_back(n);
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

// Prints all lines even after a mismatch, so one run shows every difference. An empty value
// appears as a dash, since an empty list of levels is a normal figure.
int PrintFigures(const std::vector<FigureLine>& lines) {
    bool ok = true;
    for (const FigureLine& l : lines) {
        std::cout << (l.ok ? "ok   " : "DIFF ") << l.name << ": " << (l.have.empty() ? "-" : l.have);
        if (!l.ok)
            std::cout << "  (required: " << (l.want.empty() ? "-" : l.want) << ")";
        std::cout << "\n";
        ok = ok && l.ok;
    }
    return ok ? 0 : kFailed;
}

int Stats(const std::filesystem::path& folder, bool plan) {
    auto files = LevelBuilder::ReadFolder(folder);
    if (!files) {
        std::cerr << files.error().Text() << "\n";
        return kBadContent;
    }
    // The default entry fills index 0 as the placeholder, so the files that follow land at their
    // level number when they are read in order from 1.
    std::vector<LevelConfig> table(1);
    for (const LevelFile& f : *files)
        table.push_back(f.config);
    if (plan)
        return PrintFigures(CheckPlan(LevelPlan(), table));
    int code = PrintFigures(CompareWithRequired(table));
    for (const LevelFile& f : *files) {
        // Levels beyond the plan have no row to compare with; skipping them also keeps the index
        // below within the plan.
        if (f.level > static_cast<int>(LevelPlan().size()))
            continue;
        for (const std::string& d :
             PlanDifferences(f.config, LevelPlan()[static_cast<std::size_t>(f.level) - 1])) {
            std::cout << "DIFF level " << f.level << " against its plan: " << d << "\n";
            code = kFailed;
        }
    }
    return code;
}

// Field ranges a single level can be held to without the rest of the table.
std::vector<std::string> RangeProblems(const LevelConfig& config) {
    std::vector<std::string> out;
    int index = 0;
    for (const LevelSphereConfig& g : config.SphereConfigs) {
        ++index;
        const std::string group = "group " + std::to_string(index) + ": ";
        // The 1e-4 slack keeps a float sitting on the limit, such as 1.55, from failing through
        // rounding.
        if (g.StartPosion_X < -2.15f - 1e-4f || g.StartPosion_X > 1.55f + 1e-4f)
            out.push_back(group + "x outside -2.15 .. 1.55");
        if (g.StartPosion_Y < -1e-4f || g.StartPosion_Y > 3.7f + 1e-4f)
            out.push_back(group + "y outside 0 .. 3.7");
        if (g.RowCount < 1 || g.RowCount > 27)
            out.push_back(group + "rows outside 1 .. 27");
        if (g.ColumnCount < 1 || g.ColumnCount > 10)
            out.push_back(group + "cols outside 1 .. 10");
        if (g.canSplit && (g.ColumnCount != 1 || g.RowCount > 2))
            out.push_back(group + "a splitting group holds one or two balls in a row");
    }
    if (config.PassLevelCount != -1)
        out.push_back("passLevelCount is not -1");
    return out;
}

// Goes on after a bad level so that each one gets its report. An unreadable file outranks a
// geometry fault in the exit code: it overwrites the code, while a fault sets it only when it is
// still 0.
int Lint(const std::filesystem::path& folder, const std::vector<int>& levels, bool plan) {
    int code = 0;
    for (int n : levels) {
        auto file = LevelBuilder::Read(LevelFilePath(folder, n));
        if (!file) {
            std::cout << "level " << n << ": " << file.error().Text() << "\n";
            code = kBadContent;
            continue;
        }
        std::vector<std::string> problems = LintLevel(*file);
        if (plan) {
            for (const std::string& p : RangeProblems(file->config))
                problems.push_back(p);
            if (n <= static_cast<int>(LevelPlan().size())) {
                for (const std::string& d :
                     PlanDifferences(file->config, LevelPlan()[static_cast<std::size_t>(n) - 1]))
                    problems.push_back("plan: " + d);
            }
        }
        std::cout << "level " << n << ": " << (problems.empty() ? "clean" : "faults") << "\n";
        for (const std::string& p : problems)
            std::cout << "  " << p << "\n";
        if (!problems.empty() && code == 0)
            code = kFailed;
    }
    return code;
}

std::optional<std::vector<LevelFile>> ReadAll(const std::filesystem::path& folder) {
    auto files = LevelBuilder::ReadFolder(folder);
    if (!files) {
        std::cerr << files.error().Text() << "\n";
        return std::nullopt;
    }
    return std::move(files).value();
}

// Level n is taken from index n - 1 of the files, so the folder must yield levels 1, 2, 3 and so
// on without gaps. A number past the end counts as a failure, but the run goes on.
int Verify(const std::filesystem::path& folder, std::vector<int> levels, bool byTaps) {
    auto files = ReadAll(folder);
    if (!files)
        return kBadContent;
    if (levels.empty()) {
        for (const LevelFile& f : *files)
            levels.push_back(f.level);
    }
    HeadlessPlayer player(folder);
    int code = 0;
    int played = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (int n : levels) {
        if (n > static_cast<int>(files->size())) {
            std::cout << "level " << n << ": not in " << folder.string() << "\n";
            code = kFailed;
            continue;
        }
        // Sampling applies to levels named on the command line too, and a skipped level leaves the
        // exit code alone.
        if (!Sampled(n)) {
            std::cout << "level " << n << ": skipped (sample run)\n";
            continue;
        }
        ++played;
        const auto start = std::chrono::steady_clock::now();
        const LevelFile& file = (*files)[static_cast<std::size_t>(n) - 1];
        const LevelCheck check = byTaps ? VerifyTaps(player, file) : VerifyLevel(player, file);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("level %d: %s (%.2f s wall)\n", n, check.ok ? "verified" : "FAILED", wall);
        for (const std::string& line : check.lines)
            std::cout << "  " << line << "\n";
        if (!check.ok)
            code = kFailed;
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%d levels played in %.2f s wall\n", played, total);
    // A run that played nothing and met no error reports a skip, not a success: with sampling on,
    // verify 2 3 ends this way.
    return played == 0 && code == 0 ? kSkipped : code;
}

int Solve(const std::filesystem::path& folder, int n) {
    auto files = ReadAll(folder);
    if (!files)
        return kBadContent;
    if (n > static_cast<int>(files->size())) {
        std::cerr << "level " << n << ": not in " << folder.string() << "\n";
        return kFailed;
    }
    HeadlessPlayer player(folder);
    int tries = 0;
    const auto found = SolveLevel(player, (*files)[static_cast<std::size_t>(n) - 1], 400, tries);
    if (!found) {
        std::cout << "level " << n << ": no solution found in " << tries << " plays\n";
        return kFailed;
    }
    std::cout << "level " << n << ": a solution winning under every seed, found in " << tries << " plays\n";
    // Written as a JSON field, with a comma before each step but the first and the times to one
    // decimal place.
    std::cout << " \"solution\": [";
    for (std::size_t i = 0; i < found->size(); ++i) {
        std::printf("%s{\"tap\": \"%s\", \"at\": %.1f}", i ? ", " : "", (*found)[i].pin.c_str(),
                    (*found)[i].at);
    }
    std::cout << "]\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The scene built for headless plays has no screens; their lookups would drown the report.
    spdlog::set_level(spdlog::level::critical);
    std::filesystem::path folder = LevelBuilder::LevelsFolder();
    // The folder option is recognised only in front of the command. Erasing its two words puts the
    // command at index 0, which everything below relies on; the reference taken there needs `args`
    // left unchanged from then on.
    if (args.size() >= 2 && args[0] == "--levels") {
        folder = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        std::cerr << kUsageText;
        return kUsage;
    }
    const std::string& command = args[0];
    // Flags count only directly after the command. For verify and lint, a flag meant for the other
    // goes to the number parser, which refuses it: verify --plan fails on --plan and falls through
    // to the usage text.
    const bool plan = args.size() > 1 && args[1] == "--plan";
    const bool byTaps = args.size() > 1 && args[1] == "--taps";
    std::vector<int> levels;
    if (command == "stats" && args.size() <= 2 && (args.size() == 1 || plan))
        return Stats(folder, plan);
    if (command == "verify" && ParseLevels(args, byTaps ? 2 : 1, levels))
        return Verify(folder, levels, byTaps);
    if (command == "solve" && args.size() == 2 && ParseLevels(args, 1, levels))
        return Solve(folder, levels[0]);
    if (command == "lint" && ParseLevels(args, plan ? 2 : 1, levels) && !levels.empty())
        return Lint(folder, levels, plan);
    std::cerr << kUsageText;
    return kUsage;
}
