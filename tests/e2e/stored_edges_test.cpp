/*
 * Plants extreme level and coin values in a preferences store, has the built game win one level on
 * top of them, and checks what became of both. The values go in through the store and come back
 * twice, in the JSON report and in the reopened store, and the two must agree. The test's own
 * store handle is closed while the game runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/prefs/prefs_store.h"
#include "game/profile/user_info.h"
#include "support/error_text.h"
#include "support/program_runner.h"

using nlohmann::json;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

// A store holding a level and a balance at the ends of int, or below the first level: the game
// builds a level, the win raises what it can without wrapping, and the file keeps that.
TEST(StoredEdgesTest, ALevelOrBalanceAtTheEdgeOfIntIsPlayedOnWithoutWrapping) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // At the top, even the smallest win of 10 onto kMax - 3 would pass the end of int, so the
    // balance has to stop at kMax. Levels of zero or less are played as level 1, so one win stores
    // 2.
    const struct {
        const char* name;
        int level, coin;
        int storedLevel;  // after one win
        bool coinsAtTheTop;
    } cases[] = {
        {"at the top", kMax, kMax - 3, UserInfo::LEVEL_MAX, true},
        {"at the bottom", kMin, kMin, 2, false},
        {"level zero, coins below zero", 0, -7, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("tumbrix-stored-edges");
        // The folder is new for each case, so no value carries over from the case before.
        const std::filesystem::path prefs = dir.path() / "data" / "prefs.sqlite3";
        {
            // The inner block ends the store's lifetime, so the planted values are in place and
            // the file is let go before the game opens it.
            auto storeOpened = engine::PrefsStore::Open(prefs);
            ASSERT_TRUE(storeOpened) << test_support::ErrorText(storeOpened);
            auto& store = *storeOpened;
            store->SetInt("level", c.level);
            store->SetInt("coin", c.coin);
        }
        WriteFile(dir.path() / "script.txt",
                  "wait-until home\nclick UIHome/Bg\nwait-until gaming\nplay-solution\nwait-until result 30\n"
                  "click UIGameResult/Bg\nwait-until gaming\n");
        const auto run =
            RunProgram(TUMBRIX_PROGRAM, "--headless --seed 7 --data-dir " + (dir.path() / "data").string() +
                                            " --script " + (dir.path() / "script.txt").string() +
                                            " --report " + (dir.path() / "report.json").string());
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const json report = json::parse(ReadFile(dir.path() / "report.json"), nullptr, false);
        ASSERT_TRUE(report.is_object()) << run.output;
        EXPECT_EQ(report["levelsWon"], 1);
        EXPECT_EQ(report["storedLevel"], c.storedLevel);
        const int coins = report["coins"];
        if (c.coinsAtTheTop) {
            EXPECT_EQ(coins, kMax);
        } else {
            // kMin plus a win would still be far below zero, so this bound holds only if a
            // negative balance counts as nothing.
            EXPECT_GE(coins, 10) << "the win's reward onto nothing";
            EXPECT_LE(coins, 20);
        }
        auto storeOpened = engine::PrefsStore::Open(prefs);
        ASSERT_TRUE(storeOpened) << test_support::ErrorText(storeOpened);
        auto& store = *storeOpened;
        EXPECT_EQ(store->GetInt("level"), c.storedLevel);
        EXPECT_EQ(store->GetInt("coin"), coins);
    }
}

}  // namespace
