/*
 * Checks that a file the store cannot use is renamed, not deleted or overwritten, and that an
 * empty store takes its place. Each test fixes the game clock first, because the new name carries
 * its date and time. It then prepares a bad file, opens the store and compares the renamed file
 * with the original bytes. A LogCapture started just before opening confirms that the user of the
 * store gets a single warning.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs_store.h"
#include "log_capture.h"
#include "prefs_test_support.h"

namespace prefs_test {
namespace {

using engine::PrefsStore;

// Unit for the sizes and offsets below, equal to SQLite's default page size.
constexpr std::size_t kPage = 4096;

// The same seed gives the same bytes, so a test can call this again for the expected content
// instead of keeping a copy.
std::string Garbage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// A store of our own spanning several pages, fully written back into its main file.
void MakeStore(const fs::path& file) {
    auto store = OpenStore(file);
    ASSERT_NE(store, nullptr);
    store->SetInt("level", 12);
    // 300 values of 100 bytes make 30,000 bytes, more than the 6 pages (24,576 bytes) required
    // below, so the cuts and the damaged page fall inside real data.
    for (int i = 0; i < 300; ++i)
        store->SetString("key" + std::to_string(i), std::string(100, 'v'));
    // Closing the last connection writes the journal back and removes it. If a -wal file remained,
    // it could hold good copies of pages the caller is about to damage.
    store.reset();
    ASSERT_FALSE(fs::exists(file.string() + "-wal"));
    ASSERT_GT(fs::file_size(file), 6 * kPage);
}

void Exec(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The name also becomes part of the generated test's name, so it must be unique and made of
// letters and digits. The lambdas below capture nothing and therefore convert to the plain
// function pointer.
struct BadFile {
    const char* name;
    void (*make)(const fs::path&);
};

void PrintTo(const BadFile& file, std::ostream* out) {
    *out << file.name;
}

const BadFile kBadFiles[] = {
    {"Garbage", [](const fs::path& f) { WriteBytes(f, Garbage(3 * kPage, 1)); }},
    {"ShortGarbage", [](const fs::path& f) { WriteBytes(f, "not a database"); }},
    {"TruncatedToHalf",
     [](const fs::path& f) {
         MakeStore(f);
         fs::resize_file(f, fs::file_size(f) / 2);
     }},
    {"TruncatedMidPage",
     [](const fs::path& f) {
         MakeStore(f);
         // 2 * 4096 + 1000 = 9192 bytes, so the file ends partway through its third page.
         fs::resize_file(f, 2 * kPage + 1000);
     }},
    {"TruncatedHeader",
     [](const fs::path& f) {
         MakeStore(f);
         // An SQLite header takes 100 bytes, so 60 leaves even that incomplete.
         fs::resize_file(f, 60);
     }},
    {"DamagedPage",
     [](const fs::path& f) {
         MakeStore(f);
         std::string bytes = ReadBytes(f);
         // Overwrites bytes 12288 to 16383, the fourth page. Size and header stay correct, so
         // checking those alone would not reveal the damage.
         bytes.replace(3 * kPage, kPage, Garbage(kPage, 2));
         WriteBytes(f, bytes);
     }},
    {"OtherProgramsDatabase",
     [](const fs::path& f) {
         Exec(f, "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('ann', 3)");
     }},
    {"OtherProgramsPrefsTable",
     [](const fs::path& f) {
         // A sound database that even has a table called prefs, but with another program's
         // columns; matching the table name is not enough to accept it.
         Exec(f, "CREATE TABLE prefs (name TEXT, data BLOB); INSERT INTO prefs VALUES ('level', x'00')");
     }},
};

class PrefsBadFileTest : public PrefsTest, public ::testing::WithParamInterface<BadFile> {
  protected:
    void SetUp() override {
        PrefsTest::SetUp();
        engine::engine().clock().SetStart(*engine::Clock::ParseLocal("2024-03-10T09:00:00"), 0.0);
    }
};

TEST_P(PrefsBadFileTest, IsMovedAsideAndTheStoreStartsEmpty) {
    GetParam().make(File());
    // Read before opening, since opening moves the file away.
    const std::string original = ReadBytes(File());
    const fs::path aside = File("prefs.sqlite3.bad-20240310-090000");

    LogCapture log;
    {
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        EXPECT_FALSE(store->HasKey("level"));
        EXPECT_FALSE(store->HasKey("key0"));
        store->SetInt("level", 1);
    }
    const auto warnings = log.Lines(spdlog::level::warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_NE(warnings[0].find(aside.string()), std::string::npos) << warnings[0];
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary files.
    EXPECT_TRUE(ReadBytes(aside) == original) << "the file moved aside differs from the bad file";

    auto reopened = OpenStore(File());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetInt("level"), 1);
    // Still one message: the replacement store opens as a good file and is not moved aside again.
    EXPECT_EQ(log.Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, ASecondBadFileOnTheSameSecondGetsANumberedName) {
    engine::engine().clock().SetStart(*engine::Clock::ParseLocal("2024-03-10T09:00:00"), 0.0);
    const std::string base = File().string() + ".bad-20240310-090000";
    // The plain name and "-1" are both taken, so the bad file must become "-2" and leave the
    // earlier two untouched.
    WriteBytes(base, "first");
    WriteBytes(base + "-1", "second");
    WriteBytes(File(), Garbage(kPage, 3));

    LogCapture log;
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(ReadBytes(base), "first");
    EXPECT_EQ(ReadBytes(base + "-1"), "second");
    EXPECT_TRUE(ReadBytes(base + "-2") == Garbage(kPage, 3));
    const auto warnings = log.Lines(spdlog::level::warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(base + "-2"), std::string::npos) << warnings[0];
}

// Replayed into the fresh store, a journal left by the old file would bring its pages back.
TEST_F(PrefsTest, AJournalLeftBesideABadFileGoesWithIt) {
    engine::engine().clock().SetStart(*engine::Clock::ParseLocal("2024-03-10T09:00:00"), 0.0);
    const Child child = Spawn({"count", File().string(), "k", "1000000"});
    ASSERT_GT(child.pid, 0);
    // The helper reports each stored number as 4 bytes, so 40 bytes confirm ten writes, k0 to k9.
    // A pipe may deliver fewer bytes than asked for, hence the loop.
    char acks[40];
    for (std::size_t got = 0; got < sizeof acks;) {
        const ssize_t n = read(child.out, acks + got, sizeof acks - got);
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    // A killed process cannot close its store, so the journal stays behind. Waiting for it to end
    // ensures that the journal no longer changes when it is read.
    kill(child.pid, SIGKILL);
    close(child.out);
    waitpid(child.pid, nullptr, 0);
    const fs::path wal = File().string() + "-wal";
    ASSERT_TRUE(fs::exists(wal));
    const std::string journal = ReadBytes(wal);
    const std::string garbage = Garbage(2 * kPage, 5);
    WriteBytes(File(), garbage);

    LogCapture log;
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    // k0 was confirmed as written, so finding it here would mean the old journal had been
    // replayed.
    EXPECT_FALSE(store->HasKey("k0"));
    EXPECT_TRUE(ReadBytes(File().string() + ".bad-20240310-090000") == garbage);
    EXPECT_TRUE(ReadBytes(File().string() + ".bad-20240310-090000-wal") == journal);
    EXPECT_EQ(log.Lines(spdlog::level::warn).size(), 1u);
}

TEST_F(PrefsTest, TheNameFollowsTheGameClock) {
    engine::engine().clock().SetStart(*engine::Clock::ParseLocal("2031-12-31T23:59:58"), 0.0);
    // Three seconds after 23:59:58 on 31 December 2031 is 00:00:01 on 1 January 2032, so the name
    // must follow the advanced clock, not its start.
    engine::engine().clock().SetGameTime(3.0);
    WriteBytes(File(), Garbage(kPage, 4));
    LogCapture log;
    ASSERT_NE(OpenStore(File()), nullptr);
    EXPECT_TRUE(fs::exists(File("prefs.sqlite3.bad-20320101-000001")));
}

}  // namespace
}  // namespace prefs_test
