#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/text_search.h"

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::Count;
using test_support::Has;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

// Wins the level in play and goes on to the next, then stays long enough for retries of the store.
const std::string kWinAndGoOn =
    "wait-until home\n"
    "click UIHome/Bg\n"
    "wait-until gaming\n"
    "play-solution\n"
    "wait-until result 30\n"
    "click UIGameResult/Bg\n"
    "wait-until gaming\n"
    "wait 20\n";

// The same, with its taps on the strip at the foot of the screen: they reach the screens below.
const std::string kWinAndGoOnThroughTheStrip =
    "wait-until home\n"
    "tap 540 40\n"
    "wait-until gaming\n"
    "play-solution\n"
    "wait-until result 30\n"
    "tap 540 40\n"
    "wait-until gaming\n"
    "wait 20\n";

// The int values in a preferences file the game has closed.
std::map<std::string, int> StoredInts(const fs::path& file) {
    std::map<std::string, int> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs WHERE kind = 0", -1, &select, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW)
                values[reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] =
                    sqlite3_column_int(select, 1);
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return values;
}

// Another program holding the store's write lock: every write of the game fails while it lasts.
class WriteLock {
  public:
    explicit WriteLock(const fs::path& file) {
        sqlite3_open(file.c_str(), &db_);
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() { Release(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool locked() const { return locked_; }
    void Release() {
        if (!db_)
            return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
        locked_ = false;
    }

  private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// Headless runs over one data folder, the report and script beside it.
class UnsavedProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(data());
        fs::create_directories(out());
        // A run as another user must be able to write its report.
        fs::permissions(out(), fs::perms::all);
    }
    fs::path data() const { return dir_.path() / "data"; }
    fs::path out() const { return dir_.path() / "out"; }
    fs::path prefs() const { return data() / "prefs.sqlite3"; }

    std::string Arguments(const std::string& script) const {
        WriteFile(dir_.path() / "script.txt", script);
        fs::permissions(dir_.path() / "script.txt",
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::add);
        fs::remove(out() / "report.json");
        return "--headless --seed 7 --start-time 2024-03-10T09:00:00 --data-dir " + data().string() +
               " --script " + (dir_.path() / "script.txt").string() + " --report " +
               (out() / "report.json").string();
    }
    json Report() const { return json::parse(ReadFile(out() / "report.json"), nullptr, false); }

    // A first run that wins level 1: the store then holds level 2 and the win's coins.
    void Seed() {
        const auto run = RunProgram(TUMBRIX_PROGRAM, Arguments(kWinAndGoOn));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_EQ(StoredInts(prefs()).at("level"), 2) << run.output;
    }

    TempDir dir_{"tumbrix-unsaved"};
};

// Root passes every permission check, so as root the game runs as nobody over root's files.
std::string WithoutRootRights() {
    return geteuid() == 0 ? "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// Writes that cannot reach the disk: the player is told by the strip at the foot of the screen,
// the log says so once, play goes on with what is in memory, and the file is left as it was.
TEST_F(UnsavedProgressTest, AStoreThatTakesNoWritesIsSaidOnScreenAndOnceInTheLog) {
    struct Case {
        const char* name;
        std::function<void()> arrange;  // the seeded folder turned bad
        std::string runner;
        int levelAtStart;  // read from the store: the player's progress is shown even so
        std::size_t errorLines;
    };
    std::unique_ptr<WriteLock> lock;
    const Case cases[] = {
        {"locked by another program",
         [&] {
             Seed();
             lock = std::make_unique<WriteLock>(prefs());
             ASSERT_TRUE(lock->locked());
         },
         "", 2, 2},
        {"read-only data folder",
         [this] {
             Seed();
             constexpr auto kRead = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
             constexpr auto kEnter = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
             for (const auto& entry : fs::directory_iterator(data()))
                 fs::permissions(entry.path(), kRead);
             fs::permissions(data(), kRead | kEnter);
         },
         WithoutRootRights(), 2, 2},
        {"no store can be kept there", [this] { fs::create_directories(prefs()); }, "", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(data(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(data());
        fs::create_directories(data());
        c.arrange();
        if (HasFatalFailure())
            return;
        const auto before = StoredInts(prefs());

        const auto run = RunProgram(c.runner + TUMBRIX_PROGRAM, Arguments(kWinAndGoOnThroughTheStrip));
        lock.reset();
        fs::permissions(data(), fs::perms::owner_all, fs::perm_options::add);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const json report = Report();
        ASSERT_TRUE(report.is_object()) << run.output;
        EXPECT_EQ(report["storedLevel"], c.levelAtStart + 1) << "play goes on from memory";
        EXPECT_TRUE(Has(report["screensShown"], "UISaveError")) << report["screensShown"].dump();
        EXPECT_TRUE(Has(report["screensShown"], "UIGaming"));
        EXPECT_EQ(Count(run.output, "[error] Preferences:"), c.errorLines) << run.output;
        if (c.errorLines == 2) {
            EXPECT_EQ(Count(run.output, "at close, could not save"), 1u) << "what is lost is named once";
        }
        EXPECT_EQ(StoredInts(prefs()), before) << "the file is as it was";
    }
}

// The store's lock is given up while the game runs: the next retry writes everything kept in
// memory, the strip goes, and the log says so once.
TEST_F(UnsavedProgressTest, WritesThatReachTheDiskAgainTakeTheStripAway) {
    Seed();
    if (HasFatalFailure())
        return;
    WriteLock lock(prefs());
    ASSERT_TRUE(lock.locked());
    // Two minutes of game time after the failed write leave the lock holder about a second of real
    // time (more in slower builds) to give it up while the game still runs.
    const std::string command =
        std::string(TUMBRIX_PROGRAM) + " " + Arguments(kWinAndGoOn + "wait 100\n") + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer{};
    bool released = false;
    while (fgets(buffer.data(), buffer.size(), pipe)) {
        output += buffer.data();
        if (!released && output.find("[error] Preferences: could not") != std::string::npos) {
            lock.Release();
            released = true;
        }
    }
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    ASSERT_TRUE(released) << output;
    const json report = Report();
    ASSERT_TRUE(report.is_object()) << output;
    EXPECT_FALSE(Has(report["screensShown"], "UISaveError")) << report["screensShown"].dump();
    EXPECT_EQ(Count(output, "[error] Preferences:"), 1u) << output;
    EXPECT_EQ(Count(output, "takes writes again"), 1u) << output;
    const auto stored = StoredInts(prefs());
    EXPECT_EQ(stored.at("level"), 3);
    EXPECT_EQ(stored.at("level"), report["storedLevel"]);
    EXPECT_EQ(stored.at("coin"), report["coins"]);
}

}  // namespace
