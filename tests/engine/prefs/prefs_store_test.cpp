/*
 * Pins down how the prefs store behaves within one process: values and types, deletions, batches,
 * opening, and writes that the file refuses. The tests change a store through its setters, then
 * look at it from two sides: through the same object, which shows what is in memory, and through a
 * store opened afresh on the file, which shows what was committed. Store and ExpectStored do this
 * for typed entries, while Describe and FileHolds turn the state into text that can be compared in
 * one line. Where writes have to fail, a WriteLock on a second connection blocks them, and
 * LogCapture counts the lines logged meanwhile. The scopes matter, because leaving one closes the
 * store or releases the lock.
 */
#include "engine/prefs/prefs_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "prefs_test_support.h"

namespace prefs_test {
namespace {

using engine::PrefsStore;
using engine::PrefsValue;

using PrefsStoreTest = PrefsTest;

// The alternative held by the value decides which setter and getter are used, so a literal in a
// table must have exactly the type meant: 0 is an int, 0.1f a float.
struct Entry {
    std::string key;
    PrefsValue value;
};

void Store(PrefsStore& store, const Entry& entry) {
    if (const int* i = std::get_if<int>(&entry.value)) {
        store.SetInt(entry.key, *i);
    } else if (const float* f = std::get_if<float>(&entry.value)) {
        store.SetFloat(entry.key, *f);
    } else {
        // Whatever is neither int nor float must be text; std::get would throw for another
        // alternative.
        store.SetString(entry.key, std::get<std::string>(entry.value));
    }
}

// A failed ASSERT here leaves only this function, so the calling loop goes on with the next entry,
// and the trace tells which key was wrong.
void ExpectStored(const PrefsStore& store, const Entry& entry) {
    SCOPED_TRACE("key \"" + entry.key + "\"");
    ASSERT_TRUE(store.HasKey(entry.key));
    if (const int* i = std::get_if<int>(&entry.value)) {
        // Flipping the lowest bit gives a fallback that differs from the expected value, so a
        // getter that merely returns it fails. For 0 the fallback is 1, for -1 it is -2, and
        // unlike adding 1 this cannot overflow at the largest int.
        EXPECT_EQ(store.GetInt(entry.key, *i ^ 1), *i);
    } else if (const float* f = std::get_if<float>(&entry.value)) {
        const float read = store.GetFloat(entry.key, 12345.0f);
        // NaN is unequal even to itself, so only its being NaN is checked, not its bits.
        if (std::isnan(*f)) {
            EXPECT_TRUE(std::isnan(read));
        } else {
            // Comparing bits tells -0.0f from 0.0f, which == would treat as equal.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(*f))
                << read << " vs " << *f;
        }
    } else {
        EXPECT_EQ(store.GetString(entry.key, "fallback"), std::get<std::string>(entry.value));
    }
}

// What `key` holds, told apart through the fallbacks alone.
std::string Describe(const PrefsStore& store, const std::string& key) {
    if (!store.HasKey(key))
        return "absent";
    // A getter of the wrong type returns its fallback, so two different fallbacks give two
    // different answers. A stored int 7 gives 7 both times, while a stored text gives 1 and 2 and
    // falls through to the next test.
    if (store.GetInt(key, 1) == store.GetInt(key, 2))
        return "int " + std::to_string(store.GetInt(key));
    // A stored NaN would fail this comparison and end as "no readable type", so use Describe for
    // ordinary floats only. std::to_string prints six decimals, hence "float 2.500000" in the
    // expectations.
    if (store.GetFloat(key, 1) == store.GetFloat(key, 2))
        return "float " + std::to_string(store.GetFloat(key));
    if (store.GetString(key, "1") == store.GetString(key, "2"))
        return "text " + store.GetString(key);
    return "no readable type";
}

std::vector<Entry> ValueTable() {
    using std::numeric_limits;
    // The text with a NUL is built with an explicit length of 3, since the constructor from a
    // plain literal would stop after "a". Texts are wrapped in std::string so that they become the
    // string alternative.
    return {
        {"int zero", 0},
        {"int negative", -1},
        {"int min", numeric_limits<int>::min()},
        {"int max", numeric_limits<int>::max()},
        {"float tenth", 0.1f},
        {"float third", 1.0f / 3.0f},
        {"float negative zero", -0.0f},
        {"float smallest normal", numeric_limits<float>::min()},
        {"float smallest subnormal", numeric_limits<float>::denorm_min()},
        {"float max", numeric_limits<float>::max()},
        {"float infinity", numeric_limits<float>::infinity()},
        {"float minus infinity", -numeric_limits<float>::infinity()},
        {"float nan", numeric_limits<float>::quiet_NaN()},
        {"text empty", std::string()},
        {"text plain", std::string("1709629200000")},
        {"text unicode", std::string("Grüße, 世界 🎯")},
        {"text with nul", std::string("a\0b", 3)},
        {"text sql", std::string("'); DELETE FROM prefs; --")},
        {"text long", std::string(100000, 'z')},
    };
}

// The first pass reads from the store that did the writing; the second, after that store has
// closed, can only get its values from the file.
TEST_F(PrefsStoreTest, ValuesRoundTripInMemoryAndAfterReopen) {
    LogCapture log;
    {
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        for (const Entry& entry : ValueTable())
            Store(*store, entry);
        for (const Entry& entry : ValueTable())
            ExpectStored(*store, entry);
    }
    auto reopened = OpenStore(File());
    ASSERT_NE(reopened, nullptr);
    for (const Entry& entry : ValueTable())
        ExpectStored(*reopened, entry);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(PrefsStoreTest, KeysAreStoredAsPlainText) {
    // "a" and "a\0b" are both present on purpose: if keys were cut at the NUL, the two would be
    // one key and the later value, 107, would replace 106.
    const std::vector<std::string> keys = {
        "x'); DROP TABLE prefs; --", "it's", "\"quoted\"", "?1", "%s %d", "", "a",
        std::string("a\0b", 3),      "ключ", "prefs",
    };
    {
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        for (std::size_t i = 0; i < keys.size(); ++i)
            store->SetInt(keys[i], static_cast<int>(i) + 100);
    }
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int>(i) + 100) << "key \"" << keys[i] << "\"";
    }
    // "x" is what would remain of the first key if its quote ended the text early.
    EXPECT_FALSE(store->HasKey("x"));
    // A key of two bytes, "a" and a NUL, must match neither "a" nor "a\0b".
    EXPECT_FALSE(store->HasKey(std::string("a\0", 2)));
}

TEST_F(PrefsStoreTest, AbsentKeysGiveTheFallback) {
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->HasKey("level"));
    EXPECT_EQ(store->GetInt("level"), 0);
    EXPECT_EQ(store->GetInt("level", 1), 1);
    EXPECT_EQ(store->GetFloat("player_ad_revenue"), 0.0f);
    EXPECT_EQ(store->GetFloat("player_ad_revenue", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("playercreatetime_two"), "");
    EXPECT_EQ(store->GetString("playercreatetime_two", "none"), "none");
}

// The values are chosen so that a conversion would succeed, 7 to 7.0f or "7" to 7; the store must
// still answer with the fallback.
TEST_F(PrefsStoreTest, ReadingAnotherTypeGivesTheFallback) {
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    store->SetInt("an int", 7);
    store->SetFloat("a float", 7.0f);
    store->SetString("a text", "7");

    EXPECT_EQ(store->GetFloat("an int", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("an int", "fb"), "fb");
    EXPECT_EQ(store->GetInt("a float", -1), -1);
    EXPECT_EQ(store->GetString("a float", "fb"), "fb");
    EXPECT_EQ(store->GetInt("a text", -1), -1);
    EXPECT_EQ(store->GetFloat("a text", -1.0f), -1.0f);
}

// A key holds one value whatever its type. The change is tried both on a value written by the same
// store and on one loaded from the file.
TEST_F(PrefsStoreTest, WritingAnotherTypeReplacesTheValue) {
    {
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        store->SetInt("k", 5);
        store->SetString("k", "five");
        EXPECT_EQ(Describe(*store, "k"), "text five");
    }
    {
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(Describe(*store, "k"), "text five");
        store->SetFloat("k", 2.5f);
    }
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(Describe(*store, "k"), "float 2.500000");
}

TEST_F(PrefsStoreTest, DeletionsLast) {
    {
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        store->SetInt("a", 1);
        store->SetFloat("b", 2.0f);
        store->SetString("c", "3");
        store->DeleteKey("b");
        // Deleting a key that does not exist must leave the others as they are, which the reopened
        // store confirms.
        store->DeleteKey("never set");
        EXPECT_FALSE(store->HasKey("b"));
    }
    {
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(Describe(*store, "a"), "int 1");
        EXPECT_EQ(Describe(*store, "b"), "absent");
        EXPECT_EQ(Describe(*store, "c"), "text 3");
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("a"));
        // Written after DeleteAll, so it must survive the clearing when the file is read again.
        store->SetInt("after", 9);
    }
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(Describe(*store, "a"), "absent");
    EXPECT_EQ(Describe(*store, "c"), "absent");
    EXPECT_EQ(Describe(*store, "after"), "int 9");
}

// What a second connection reads from the file now: every key with its value described.
std::string FileHolds(const fs::path& file, const std::vector<std::string>& keys) {
    // Opens its own store while the one under test may still be open, so changes not yet committed
    // stay invisible here. The result reads like "level: int 1, coin: absent", in the order of the
    // keys given.
    auto reader = OpenStore(file);
    if (!reader)
        return "unreadable";
    std::string out;
    for (const std::string& key : keys)
        out += (out.empty() ? "" : ", ") + key + ": " + Describe(*reader, key);
    return out;
}

// While the batch is open, the store and the file disagree: the store already answers level 2 and
// the file still level 1. Only the second EndBatch, which matches the first BeginBatch, brings
// them together.
TEST_F(PrefsStoreTest, ABatchReachesTheFileInOneCommitWhenTheOutermostEnds) {
    const std::vector<std::string> keys = {"level", "coin", "gone", "name"};
    LogCapture log;
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    store->SetInt("level", 1);
    store->SetInt("gone", 5);
    store->BeginBatch();
    store->SetInt("level", 2);
    store->SetInt("coin", 14);
    store->BeginBatch();
    store->DeleteKey("gone");
    store->SetString("name", "first");
    // Two writes to one key within the batch; the file must end up with the later one.
    store->SetString("name", "second");
    store->EndBatch();
    EXPECT_EQ(Describe(*store, "level"), "int 2") << "reads see the batch at once";
    EXPECT_EQ(Describe(*store, "gone"), "absent");
    EXPECT_EQ(FileHolds(File(), keys), "level: int 1, coin: absent, gone: int 5, name: absent")
        << "an inner end commits nothing";
    store->EndBatch();
    EXPECT_EQ(FileHolds(File(), keys), "level: int 2, coin: int 14, gone: absent, name: text second");
    store->EndBatch();  // unmatched: nothing to end
    // Shows that the surplus end did not upset the nesting: this write must reach the file without
    // another EndBatch.
    store->SetInt("coin", 15);
    EXPECT_EQ(FileHolds(File(), {"coin"}), "coin: int 15") << "after the batch, writes go through again";
    EXPECT_EQ(log.Count(), 0u);
}

// DeleteAll has to remove both the committed a = 1 and b = 2 and the a = 3 set earlier in the same
// batch, while c = 4, set afterwards, stays. Replaying the changes in another order would give
// another result.
TEST_F(PrefsStoreTest, ABatchThatClearsTheStoreKeepsOnlyWhatCameAfter) {
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->BeginBatch();
    store->SetInt("a", 3);
    store->DeleteAll();
    store->SetInt("c", 4);
    EXPECT_EQ(FileHolds(File(), {"a", "b", "c"}), "a: int 1, b: int 2, c: absent");
    store->EndBatch();
    EXPECT_EQ(FileHolds(File(), {"a", "b", "c"}), "a: absent, b: absent, c: int 4");
}

TEST_F(PrefsStoreTest, ClosingTheStoreCommitsAnOpenBatch) {
    {
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        // Left without EndBatch on purpose; the end of the scope destroys the store, and that has
        // to commit the value.
        store->BeginBatch();
        store->SetInt("level", 3);
    }
    EXPECT_EQ(FileHolds(File(), {"level"}), "level: int 3");
}

TEST_F(PrefsStoreTest, InMemoryStoreKeepsNothingOnDisk) {
    auto store = PrefsStore::InMemory();
    store->SetInt("level", 3);
    store->SetString("level", "three");
    EXPECT_EQ(Describe(*store, "level"), "text three");
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("level"));
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PrefsStoreTest, OpenCreatesMissingFolders) {
    LogCapture log;
    const fs::path file = dir_ / "a" / "b" / "prefs.sqlite3";
    {
        auto store = OpenStore(file);
        ASSERT_NE(store, nullptr);
        store->SetInt("level", 2);
    }
    EXPECT_TRUE(fs::is_regular_file(file));
    auto store = OpenStore(file);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("level"), 2);
    EXPECT_EQ(log.Count(), 0u);
}

// Files that are simply a store with nothing in it yet: no warning, nothing moved aside.
TEST_F(PrefsStoreTest, AbsentEmptyOrTablelessFilesAreFreshStores) {
    // The lambdas capture nothing, which lets them convert to the plain function pointer in the
    // table.
    const struct {
        const char* name;
        void (*make)(const fs::path&);
    } cases[] = {
        {"absent", [](const fs::path&) {}},
        {"empty", [](const fs::path& file) { WriteBytes(file, ""); }},
        {"database without tables",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             // SQLite creates a file's content only on the first write. Setting user_version
             // writes the header, so this case yields a real database without tables and not a
             // second empty file.
             sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDir();
        c.make(File());
        LogCapture log;
        {
            auto store = OpenStore(File());
            ASSERT_NE(store, nullptr);
            EXPECT_FALSE(store->HasKey("level"));
            store->SetInt("level", 4);
        }
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetInt("level"), 4);
        EXPECT_EQ(log.Count(), 0u);
        // A file moved aside would carry ".bad-" in its name, so its absence shows that the file
        // was accepted as it was.
        for (const auto& item : fs::directory_iterator(dir_)) {
            EXPECT_EQ(item.path().filename().string().find(".bad-"), std::string::npos) << item.path();
        }
    }
}

TEST_F(PrefsStoreTest, OpenGivesAnErrorNamingTheFileWhenNoFileCanBeMade) {
    // A regular file stands where the parent folder would have to be, so the folder cannot be
    // created whatever rights the test runs with.
    WriteBytes(dir_ / "blocker", "a file where a folder should be");
    LogCapture log;
    // Calls Open directly because OpenStore turns a failure into nullptr and drops the error text
    // checked here.
    const auto opened = PrefsStore::Open(dir_ / "blocker" / "prefs.sqlite3");
    ASSERT_FALSE(opened);
    EXPECT_NE(opened.error().Text().find((dir_ / "blocker" / "prefs.sqlite3").string()), std::string::npos)
        << opened.error().Text();
    EXPECT_EQ(log.Count(), 0u) << "the caller decides how to report it";
}

// A change the file does not take is kept in memory with one error line; further failures add
// no line, and the first write the file takes again saves every change kept, with one line.
TEST_F(PrefsStoreTest, FailedWritesAreKeptAndSavedByTheNextWriteTheFileTakes) {
    const struct {
        const char* name;
        void (*change)(PrefsStore&);
        const char* inMemory;
    } cases[] = {
        {"SetInt", [](PrefsStore& s) { s.SetInt("level", 7); }, "int 7"},
        {"SetFloat", [](PrefsStore& s) { s.SetFloat("level", 0.5f); }, "float 0.500000"},
        {"SetString", [](PrefsStore& s) { s.SetString("level", "seven"); }, "text seven"},
        {"DeleteKey", [](PrefsStore& s) { s.DeleteKey("level"); }, "absent"},
        {"DeleteAll", [](PrefsStore& s) { s.DeleteAll(); }, "absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDir();
        {
            auto store = OpenStore(File());
            ASSERT_NE(store, nullptr);
            store->SetInt("level", 1);
            LogCapture log;
            {
                // The lock stops other writers but lets readers in, which is why FileHolds can
                // still look at the file inside this block. The end of the block releases it.
                WriteLock lock(File());
                ASSERT_TRUE(lock.locked());
                c.change(*store);
                EXPECT_TRUE(store->WritesFailing());
                // A second failed change and a failed retry follow the first, yet the log must
                // still hold just one line afterwards.
                store->SetInt("during", 2);
                EXPECT_FALSE(store->RetryWrites());
                EXPECT_EQ(FileHolds(File(), {"level", "during"}), "level: int 1, during: absent");
            }
            EXPECT_EQ(Describe(*store, "level"), c.inMemory);
            const auto errors = log.Lines(spdlog::level::err);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(log.Count(), 1u);
            EXPECT_NE(errors[0].find(File().string()), std::string::npos) << errors[0];

            // This write has to carry the kept changes along in their order. In the DeleteAll case
            // the clearing must come before "during" and "later", or the reopened store would lack
            // them.
            store->SetInt("later", 3);
            EXPECT_FALSE(store->WritesFailing());
            EXPECT_EQ(log.Lines(spdlog::level::info).size(), 1u)
                << "one line says the file takes writes again";
            // The error from the first failure and the one info line, with nothing at other
            // levels.
            EXPECT_EQ(log.Count(), 2u);
        }
        auto reopened = OpenStore(File());
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(Describe(*reopened, "level"), c.inMemory);
        EXPECT_EQ(Describe(*reopened, "during"), "int 2");
        EXPECT_EQ(Describe(*reopened, "later"), "int 3");
    }
}

TEST_F(PrefsStoreTest, AFailedBatchIsKeptWholeAndARetrySavesItWhole) {
    const std::vector<std::string> keys = {"level", "coin"};
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    store->SetInt("level", 1);
    LogCapture log;
    {
        WriteLock lock(File());
        ASSERT_TRUE(lock.locked());
        store->BeginBatch();
        store->SetInt("level", 2);
        store->SetInt("coin", 12);
        store->EndBatch();
        EXPECT_TRUE(store->WritesFailing());
        EXPECT_FALSE(store->RetryWrites());
        EXPECT_EQ(FileHolds(File(), keys), "level: int 1, coin: absent") << "none of it";
    }
    EXPECT_EQ(Describe(*store, "level"), "int 2") << "kept in memory";
    EXPECT_EQ(Describe(*store, "coin"), "int 12");
    const auto errors = log.Lines(spdlog::level::err);
    ASSERT_EQ(errors.size(), 1u);
    // "level" was set first, yet "coin" is expected first: the message does not list the keys in
    // the order they were written.
    EXPECT_NE(errors[0].find("\"coin\", \"level\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(File().string()), std::string::npos) << errors[0];

    // The lock is gone by now, and the retry alone must save the batch, without a new change to
    // trigger it.
    EXPECT_TRUE(store->RetryWrites());
    EXPECT_FALSE(store->WritesFailing());
    EXPECT_EQ(FileHolds(File(), keys), "level: int 2, coin: int 12") << "all of it";
    EXPECT_EQ(log.Lines(spdlog::level::err).size(), 1u);
}

TEST_F(PrefsStoreTest, ClosingWhileWritesFailTriesOnceMoreAndNamesWhatIsLost) {
    for (const bool freed : {true, false}) {
        SCOPED_TRACE(freed ? "the file takes it at close" : "the file still takes nothing");
        ClearDir();
        LogCapture log;
        {
            auto store = OpenStore(File());
            ASSERT_NE(store, nullptr);
            // Held in an optional so that the lock can be released in the middle of the scope,
            // before the store closes.
            std::optional<WriteLock> lock(File());
            ASSERT_TRUE(lock->locked());
            store->SetInt("coin", 40);
            // At closing there are two kinds of unsaved change: "coin", whose write has already
            // failed, and "level", still in an open batch. The last try has to cover both.
            store->BeginBatch();
            store->SetInt("level", 9);
            if (freed)
                lock.reset();
            // Closes the store explicitly while the lock may still be held. Left to the end of the
            // scope, the lock, declared later, would go first, and the final try would succeed in
            // both cases.
            store.reset();
        }
        const auto errors = log.Lines(spdlog::level::err);
        // The failed write of "coin" logs the first error; the second comes at closing, only if
        // the last try fails too.
        ASSERT_EQ(errors.size(), freed ? 1u : 2u);
        if (!freed) {
            EXPECT_NE(errors[1].find("\"coin\", \"level\""), std::string::npos) << errors[1];
            EXPECT_NE(errors[1].find("lost"), std::string::npos) << errors[1];
        }
        EXPECT_EQ(FileHolds(File(), {"coin", "level"}),
                  freed ? "coin: int 40, level: int 9" : "coin: absent, level: absent");
    }
}

}  // namespace
}  // namespace prefs_test
