/*
 * Exercises the static PlayerPrefs interface through its two states: values held in memory before
 * Open, and a store file in the data folder afterwards. ResetProcessState returns it to the first
 * state, which lets one test imitate several launches. To learn what really reached the disk,
 * tests open the same file through a separate store instead of asking PlayerPrefs, which also
 * answers with values not yet written.
 */
#include "engine/prefs/player_prefs.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/reset.h"
#include "engine/prefs/prefs_store.h"
#include "log_capture.h"
#include "prefs_test_support.h"

namespace prefs_test {
namespace {

using engine::PlayerPrefs;

class PlayerPrefsTest : public PrefsTest {
  protected:
    // The reset follows the base setup, and teardown runs in the opposite order, so PlayerPrefs
    // lets go of its store before the base fixture finishes.
    void SetUp() override {
        PrefsTest::SetUp();
        engine::ResetProcessState();
    }
    void TearDown() override {
        engine::ResetProcessState();
        PrefsTest::TearDown();
    }
};

TEST_F(PlayerPrefsTest, BeforeOpenValuesLiveInMemory) {
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_EQ(PlayerPrefs::GetInt("level", 1), 1);
    PlayerPrefs::SetInt("level", 3);
    PlayerPrefs::SetFloat("player_ad_revenue", 0.25f);
    PlayerPrefs::SetString("playercreatetime", "1709629200000");
    EXPECT_EQ(PlayerPrefs::GetInt("level", 1), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("player_ad_revenue"), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("playercreatetime"), "1709629200000");
    PlayerPrefs::DeleteKey("level");
    EXPECT_FALSE(PlayerPrefs::HasKey("level"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("playercreatetime"));

    // Values in memory do not outlive a reset, unlike those in an opened store.
    PlayerPrefs::SetInt("coin", 5);
    engine::ResetProcessState();
    EXPECT_FALSE(PlayerPrefs::HasKey("coin"));
}

TEST_F(PlayerPrefsTest, OpenKeepsValuesInTheDataFolderAcrossRuns) {
    // Set before Open, this value is not carried into the file: the key is absent once the store
    // is open.
    PlayerPrefs::SetInt("coin", 99);
    const fs::path data = dir_ / "data";
    PlayerPrefs::Open(data);
    EXPECT_TRUE(PlayerPrefs::IsOpen());
    EXPECT_TRUE(fs::is_regular_file(data / PlayerPrefs::kFileName));
    EXPECT_FALSE(PlayerPrefs::HasKey("coin"));
    PlayerPrefs::SetInt("coin", 25);

    engine::ResetProcessState();
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 0);

    PlayerPrefs::Open(data);
    EXPECT_EQ(PlayerPrefs::GetInt("coin"), 25);
}

TEST_F(PlayerPrefsTest, TransactionsHoldWritesBackUntilTheOutermostEnds) {
    const fs::path data = dir_ / "data";
    PlayerPrefs::Open(data);
    // Opens a separate reader on each call, so it sees committed data only. It returns -1 for a
    // missing key and -2 if the store cannot be opened, keeping the two failures apart.
    const auto inFile = [&](const char* key) {
        auto reader = OpenStore(data / PlayerPrefs::kFileName);
        return reader ? reader->GetInt(key, -1) : -2;
    };
    {
        PlayerPrefs::Transaction outer;
        PlayerPrefs::SetInt("level", 2);
        {
            PlayerPrefs::Transaction inner;
            PlayerPrefs::SetInt("coin", 17);
        }
        // Ending the inner transaction commits nothing. PlayerPrefs already answers 17, while the
        // file still lacks both keys until the outer one ends.
        EXPECT_EQ(PlayerPrefs::GetInt("coin"), 17);
        EXPECT_EQ(inFile("level"), -1);
        EXPECT_EQ(inFile("coin"), -1);
    }
    EXPECT_EQ(inFile("level"), 2);
    EXPECT_EQ(inFile("coin"), 17);
    // With no transaction open, a single write reaches the file immediately.
    PlayerPrefs::SetInt("coin", 18);
    EXPECT_EQ(inFile("coin"), 18);

    engine::ResetProcessState();
    {
        PlayerPrefs::Transaction inMemory;
        PlayerPrefs::SetInt("level", 5);
    }
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 5) << "a store in memory takes transactions too";
}

TEST_F(PlayerPrefsTest, AFolderThatCannotBeUsedLeavesTheStoreInMemory) {
    // A regular file at the folder's path makes it impossible to create the store inside.
    WriteBytes(dir_ / "blocker", "a file where the data folder should be");
    std::vector<bool> told;
    PlayerPrefs::SetWritesFailingListener([&](bool failing) { told.push_back(failing); });
    LogCapture log;
    PlayerPrefs::Open(dir_ / "blocker");
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_EQ(log.Lines(spdlog::level::err).size(), 1u);
    PlayerPrefs::SetInt("level", 4);
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 4);
    EXPECT_TRUE(PlayerPrefs::WritesFailing()) << "nothing reaches the disk";
    EXPECT_FALSE(PlayerPrefs::RetryWrites());
    // The later write and the failed retry repeat neither the notification nor the error logged by
    // Open.
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_EQ(log.Count(), 1u);
}

// The listener hears each change of state once: failing at the first write the file does not
// take, and no longer failing at the retry that writes everything, transactions included.
TEST_F(PlayerPrefsTest, TheListenerIsToldOnceWhenWritesStartAndStopFailing) {
    const fs::path data = dir_ / "data";
    PlayerPrefs::Open(data);
    const fs::path file = data / PlayerPrefs::kFileName;
    PlayerPrefs::SetInt("level", 1);
    std::vector<bool> told;
    PlayerPrefs::SetWritesFailingListener([&](bool failing) { told.push_back(failing); });
    LogCapture log;
    {
        // While this lock is held the store cannot write to its file. Leaving the block releases
        // it, which is what lets the later retry succeed.
        WriteLock lock(file);
        ASSERT_TRUE(lock.locked());
        EXPECT_TRUE(PlayerPrefs::RetryWrites()) << "nothing to retry yet";
        {
            // Both values fail together when the transaction ends, so the listener hears one true
            // rather than two.
            PlayerPrefs::Transaction win;
            PlayerPrefs::SetInt("level", 2);
            PlayerPrefs::SetInt("coin", 15);
        }
        EXPECT_TRUE(PlayerPrefs::WritesFailing());
        PlayerPrefs::SetInt("gamesound", 0);
        EXPECT_FALSE(PlayerPrefs::RetryWrites());
        EXPECT_EQ(told, std::vector<bool>{true});
    }
    // The failed writes remain readable from memory, and the retry takes its values from there.
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 2);
    EXPECT_TRUE(PlayerPrefs::RetryWrites());
    EXPECT_FALSE(PlayerPrefs::WritesFailing());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(log.Lines(spdlog::level::err).size(), 1u);

    auto reader = OpenStore(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetInt("level"), 2);
    EXPECT_EQ(reader->GetInt("coin"), 15);
    // The fallback is 1, so a result of 0 proves the value was stored and is not just a default.
    EXPECT_EQ(reader->GetInt("gamesound", 1), 0);
}

}  // namespace
}  // namespace prefs_test
