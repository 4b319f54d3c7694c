/*
 * Checks what a prefs file holds after another process has written it, been killed while writing,
 * or been refused by the system. The tests start the helper program on the fixture's file, wait
 * for it to end, then open the same file here and compare. In the kill tests the helper reports
 * its progress over a pipe, and Acks turns those bytes into the number of writes the file must
 * hold. The child has to be reaped before the store is reopened, so that the reader looks at what
 * a dead process left behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/prefs_store.h"
#include "log_capture.h"
#include "prefs_test_support.h"

namespace prefs_test {
namespace {

using engine::PrefsStore;

using PrefsProcessTest = PrefsTest;

// The writes run in six separate processes, one after the other, so each starts from the file the
// previous one left. "coin" is written as 25 and later as 30, and the last write has to win.
TEST_F(PrefsProcessTest, ValuesWrittenByOneProcessAreReadByTheNext) {
    // The float travels as hexadecimal text because that form is exact: 0x1.99999ap-4 is the very
    // bit pattern of 0.1f, which the check below compares.
    const struct {
        const char* type;
        const char* key;
        const char* value;
    } writes[] = {
        {"int", "level", "96"},
        {"int", "coin", "25"},
        {"float", "player_ad_revenue", "0x1.99999ap-4"},
        {"string", "playercreatetime", "1709629200000"},
        {"string", "x'); DROP TABLE prefs; --", "it's \"quoted\""},
        {"int", "coin", "30"},
    };
    for (const auto& w : writes) {
        int status = 0;
        // RunHelper returns only after the helper has ended, so two writers do not overlap. If the
        // helper could not be started, status stays -1, which does not count as a normal exit and
        // fails the assertion.
        RunHelper({"set", File().string(), w.type, w.key, w.value}, status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << w.key << " status " << status;
    }

    LogCapture log;
    auto store = OpenStore(File());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("level"), 96);
    EXPECT_EQ(store->GetInt("coin"), 30);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store->GetFloat("player_ad_revenue")),
              std::bit_cast<std::uint32_t>(0.1f));
    EXPECT_EQ(store->GetString("playercreatetime"), "1709629200000");
    EXPECT_EQ(store->GetString("x'); DROP TABLE prefs; --"), "it's \"quoted\"");
    EXPECT_EQ(log.Count(), 0u);
}

// Every acknowledgement the writer sent, read until its end of the pipe closes.
class Acks {
  public:
    explicit Acks(int fd) : fd_(fd) {}
    // False at end of file.
    bool ReadSome() {
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        // A read may stop inside a four-byte index. Ten bytes, for example, yield two indexes and
        // leave two bytes in pending_ for the next call to complete.
        while (pending_.size() >= sizeof(std::int32_t)) {
            std::int32_t i = 0;
            std::memcpy(&i, pending_.data(), sizeof i);
            pending_.erase(0, sizeof i);
            // The writer reports each index once, in order.
            if (i != count_)
                ordered_ = false;
            // Counts even an index out of order, so that waiting for a target still ends; the
            // mistake stays recorded in ordered_.
            ++count_;
        }
        return true;
    }
    int count() const { return count_; }
    bool ordered() const { return ordered_; }

  private:
    int fd_;
    std::string pending_;
    int count_ = 0;
    bool ordered_ = true;
};

// All five runs share one file, and the prefix keeps their keys apart: run 2 writes "run2-k0",
// "run2-k1" and so on. Later runs therefore also show that a kill does not harm what earlier runs
// saved.
TEST_F(PrefsProcessTest, EveryReturnedWriteSurvivesAKill) {
    // A failure prints the seed, which brings back the same targets and delays; the exact moment
    // of the kill still depends on scheduling.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The lower bound of 1 matters: it guarantees that key 0 of each run was acknowledged, which
    // the check on earlier runs relies on.
    std::uniform_int_distribution<int> acksBeforeKill(1, 1500);
    std::uniform_int_distribution<int> extraMicroseconds(0, 2000);

    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string prefix = "run" + std::to_string(run) + "-k";
        // A million writes are far more than the largest target of 1500, so the helper should
        // still be busy when the signal comes. Had it finished by itself, the WIFSIGNALED check
        // would fail.
        const Child child = Spawn({"count", File().string(), prefix, "1000000"});
        ASSERT_GT(child.pid, 0);
        Acks acks(child.out);
        const int target = acksBeforeKill(random);
        // One read can bring up to 1024 indexes, so the count may overshoot the target. If the
        // helper dies early the loop ends at end of file, and the comparison with target reports
        // it.
        while (acks.count() < target && acks.ReadSome()) {
        }
        // Shifts the kill by up to 2 ms, so that it lands at varying points of a write.
        std::this_thread::sleep_for(std::chrono::microseconds(extraMicroseconds(random)));
        kill(child.pid, SIGKILL);
        // Acknowledgements sent before the kill may still sit in the pipe, and they count as
        // returned writes too. The loop ends because Spawn closed this process's copy of the write
        // end and the child's copy goes with the child.
        while (acks.ReadSome()) {
        }
        close(child.out);
        int status = 0;
        waitpid(child.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        ASSERT_TRUE(acks.ordered());
        ASSERT_GE(acks.count(), target);

        LogCapture log;
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        int missing = 0;
        for (int i = 0; i < acks.count(); ++i) {
            // Indexes start at 0, so the fallback -1 cannot pass for a stored value.
            if (store->GetInt(prefix + std::to_string(i), -1) != i)
                ++missing;
        }
        EXPECT_EQ(missing, 0) << "of " << acks.count() << " returned writes";
        for (int earlier = 0; earlier < run; ++earlier) {
            EXPECT_TRUE(store->HasKey("run" + std::to_string(earlier) + "-k0"));
        }
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(PrefsProcessTest, AKillNeverSplitsABatch) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> acksBeforeKill(1, 1500);
    std::uniform_int_distribution<int> extraMicroseconds(0, 2000);

    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // The same two keys serve all runs, so values left by an earlier run would falsify the
        // range check below.
        ClearDir();
        const Child child = Spawn({"pairs", File().string(), "1000000"});
        ASSERT_GT(child.pid, 0);
        Acks acks(child.out);
        const int target = acksBeforeKill(random);
        while (acks.count() < target && acks.ReadSome()) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(extraMicroseconds(random)));
        kill(child.pid, SIGKILL);
        while (acks.ReadSome()) {
        }
        close(child.out);
        int status = 0;
        waitpid(child.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        ASSERT_GE(acks.count(), target);

        LogCapture log;
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        // At least one batch was acknowledged, so a missing "a" reads as -1 and fails the lower
        // bound.
        const int a = store->GetInt("a", -1);
        EXPECT_EQ(store->GetInt("b", -1), a) << "both halves of a batch or neither";
        // The batch after the last acknowledged one may have been committed before the kill.
        EXPECT_GE(a, acks.count() - 1);
        // With 10 acknowledgements, for batches 0 to 9, "a" must be 9 or 10: one more batch may be
        // under way, but not two.
        EXPECT_LE(a, acks.count());
        EXPECT_EQ(log.Count(), 0u);
    }
}

// A write beyond the file size limit fails as on a full disk: one error line, the value kept in
// memory, the file sound. Lifted, the next try writes it; not lifted, closing names what is lost.
TEST_F(PrefsProcessTest, AFullDiskLogsOneErrorAndLeavesTheStoreSound) {
    const struct {
        const char* name;
        std::vector<std::string> flags;
        const char* out;
        bool written;
    } cases[] = {
        {"alone", {}, "errors=1 lines=1 kept=1 failing=1 closing=1\n", false},
        {"in a batch", {"batch"}, "errors=1 lines=1 kept=1 failing=1 closing=1\n", false},
        {"alone, then room again", {"free"}, "errors=1 lines=1 kept=1 failing=1 retried=1 closing=0\n", true},
        {"in a batch, then room again",
         {"batch", "free"},
         "errors=1 lines=1 kept=1 failing=1 retried=1 closing=0\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDir();
        // The big value is 1 MiB, sixteen times the 65536 passed here.
        std::vector<std::string> args = {"fill", File().string(), "65536"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        int status = 0;
        const std::string out = RunHelper(args, status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(out, c.out);

        LogCapture log;
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetString("small"), "kept");
        EXPECT_EQ(store->HasKey("big"), c.written);
        if (c.written) {
            EXPECT_EQ(store->GetString("big").size(), std::size_t{1} << 20);
        }
        // Looks only at the first flag, so "batch" has to stay in front of "free" in the table.
        if (!c.flags.empty() && c.flags.front() == "batch") {
            EXPECT_EQ(store->HasKey("beside"), c.written) << "the batch's small write goes with the big one";
        }
        EXPECT_EQ(log.Count(), 0u);
    }
}

// A store the game may read but not write (a write-protected folder or file; read-only media look
// the same): it still reads the player's values and its writes wait in memory behind one error
// line; nothing in the folder changes unless it becomes writable, when a retry saves them.
TEST_F(PrefsProcessTest, AReadOnlyStoreIsReadAndItsWritesWait) {
    const char* kStays = "level=5 failing=1 after=6 failing=1 retried=0 errors=1 closing=1 lines=2\n";
    const char* kSaved =
        "level=5 failing=1 after=6 failing=1 retried=0 then retried=1 level=6 errors=1 closing=0 lines=2\n";
    const struct {
        const char* name;
        bool folderToo;
        std::vector<std::string> flags;
        const char* out;
        int level;
    } cases[] = {
        {"read-only folder", true, {}, kStays, 5},
        {"read-only folder, then writable", true, {"writable"}, kSaved, 6},
        {"write-protected file", false, {}, kStays, 5},
        {"write-protected file, then writable", false, {"writable"}, kSaved, 6},
    };
    // Sizes are listed with the names, so that a file that grew shows up as well as a new one.
    const auto listing = [this] {
        std::string names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names += entry.path().filename().string() + " " + std::to_string(entry.file_size()) + "\n";
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDir();
        {
            auto store = OpenStore(File());
            ASSERT_NE(store, nullptr);
            store->SetInt("level", 5);
        }
        const std::string before = listing();
        const std::vector<std::string> runner = WithoutRootRights();
        // The helper's own folder, so that it may give itself the right to write.
        if (!runner.empty()) {
            // The ids must match those that WithoutRootRights passes to setpriv.
            ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown(File().c_str(), 65534, 65534), 0);
        }
        constexpr auto kRead = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        // Without the execute bits the helper could not reach the file inside the folder at all,
        // and the case would test an unreachable store instead of a read-only one.
        constexpr auto kEnter = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        fs::permissions(File(), kRead);
        if (c.folderToo)
            fs::permissions(dir_, kRead | kEnter);
        std::vector<std::string> args = {"readonly", File().string()};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        int status = 0;
        const std::string out = RunHelper(args, status, runner);
        // Rights come back before the assertions, since a failed ASSERT leaves the test at once
        // and would leave a folder that cannot be emptied. The store opened below needs them too.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(File(), fs::perms::owner_write, fs::perm_options::add);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << out;
        EXPECT_EQ(out, c.out);

        // Level 5 marks the cases without a successful retry; in the others the saved value may
        // change the file.
        if (c.level == 5) {
            EXPECT_EQ(listing(), before) << "nothing written beside the store";
        }
        LogCapture log;
        auto store = OpenStore(File());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetInt("level"), c.level);
        EXPECT_EQ(log.Count(), 0u);
    }
}

}  // namespace
}  // namespace prefs_test
