/*
 * Checks that the save-error strip follows the state of the preferences store on disk. Each test
 * makes the real database file unusable in its own way, once by blocking its path and once by
 * locking it, then starts the strip and advances game time past several retries. The store has to
 * be opened before the strip is initialised, because the strip takes its first state from it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "game/screens/ui_save_error.h"
#include "screens_fixture.h"
#include "support/error_text.h"
#include "support/temp_dir.h"

namespace screens_test {
namespace {

namespace fs = std::filesystem;

class SaveErrorTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // Built hidden, so a visible strip can only come from the code under test.
        strip = Child(stage, "UISaveError", false);
    }
    test_support::TempDir folder{"tumbrix-save-error"};
    const fs::path dir = folder.path();
    engine::GameObject* strip = nullptr;
};

TEST_F(SaveErrorTest, StoreWithoutAPlaceShowsTheStripFromTheStart) {
    // A directory now sits where the database file belongs, so SQLite cannot open it.
    fs::create_directories(dir / engine::PlayerPrefs::kFileName);
    engine::PlayerPrefs::Open(dir);
    UISaveError::Instance().Init(strip);
    EXPECT_TRUE(strip->activeSelf());
    Frames(static_cast<int>(UISaveError::TIME_Retry * 60.0f * 3));
    EXPECT_TRUE(strip->activeSelf()) << "nothing reaches the disk yet";
}

// Another connection holds the store's write lock for a while: the strip shows at the first write
// that fails, stays through the retries while the lock lasts, and goes at the first retry after.
TEST_F(SaveErrorTest, TheStripStaysWhileWritesFailAndGoesWithTheRetryThatWritesThem) {
    engine::PlayerPrefs::Open(dir);
    UISaveError::Instance().Init(strip);
    EXPECT_FALSE(strip->activeSelf());
    sqlite3* lock = nullptr;
    ASSERT_EQ(sqlite3_open((dir / engine::PlayerPrefs::kFileName).c_str(), &lock), SQLITE_OK);
    // IMMEDIATE takes the write lock at once instead of at the first write, so the SetInt below is
    // sure to meet it.
    ASSERT_EQ(sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    engine::PlayerPrefs::SetInt("level", 2);
    EXPECT_TRUE(strip->activeSelf());
    Frames(static_cast<int>(UISaveError::TIME_Retry * 60.0f * 3));
    EXPECT_TRUE(strip->activeSelf());
    sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(lock);

    // One retry period plus 0.1 s, or six frames, is enough because the lock is already gone.
    EXPECT_TRUE(RunUntil([&] { return !strip->activeSelf(); }, UISaveError::TIME_Retry + 0.1f));
    EXPECT_FALSE(engine::PlayerPrefs::WritesFailing());
    // A second store reads the file itself, so the value cannot come from what PlayerPrefs holds
    // in memory.
    auto readerOpened = engine::PrefsStore::Open(dir / engine::PlayerPrefs::kFileName);
    ASSERT_TRUE(readerOpened) << test_support::ErrorText(readerOpened);
    auto& reader = *readerOpened;
    EXPECT_EQ(reader->GetInt("level"), 2);
}

}  // namespace
}  // namespace screens_test
