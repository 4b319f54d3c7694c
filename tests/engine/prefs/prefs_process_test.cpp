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

TEST_F(PrefsProcessTest, ValuesWrittenByOneProcessAreReadByTheNext) {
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
        RunHelper({"set", File().string(), w.type, w.key, w.value}, status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << w.key << " status " << status;
    }

    LogCapture log;
    auto store = PrefsStore::Open(File());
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
        while (pending_.size() >= sizeof(std::int32_t)) {
            std::int32_t i = 0;
            std::memcpy(&i, pending_.data(), sizeof i);
            pending_.erase(0, sizeof i);
            // The writer reports each index once, in order.
            if (i != count_)
                ordered_ = false;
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

TEST_F(PrefsProcessTest, EveryReturnedWriteSurvivesAKill) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> acksBeforeKill(1, 1500);
    std::uniform_int_distribution<int> extraMicroseconds(0, 2000);

    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string prefix = "run" + std::to_string(run) + "-k";
        const Child child = Spawn({"count", File().string(), prefix, "1000000"});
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
        ASSERT_TRUE(acks.ordered());
        ASSERT_GE(acks.count(), target);

        LogCapture log;
        auto store = PrefsStore::Open(File());
        ASSERT_NE(store, nullptr);
        int missing = 0;
        for (int i = 0; i < acks.count(); ++i) {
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
        auto store = PrefsStore::Open(File());
        ASSERT_NE(store, nullptr);
        const int a = store->GetInt("a", -1);
        EXPECT_EQ(store->GetInt("b", -1), a) << "both halves of a batch or neither";
        // The batch after the last acknowledged one may have been committed before the kill.
        EXPECT_GE(a, acks.count() - 1);
        EXPECT_LE(a, acks.count());
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST_F(PrefsProcessTest, AFullDiskLogsOneErrorAndLeavesTheStoreSound) {
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"alone", {"fill", File().string(), "65536"}},
        {"in a batch", {"fill", File().string(), "65536", "batch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDir();
        int status = 0;
        const std::string out = RunHelper(c.args, status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(out, "errors=1 lines=1 kept=1\n");

        LogCapture log;
        auto store = PrefsStore::Open(File());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetString("small"), "kept");
        EXPECT_FALSE(store->HasKey("big"));
        EXPECT_FALSE(store->HasKey("beside")) << "the failed batch's small write went with it";
        EXPECT_EQ(log.Count(), 0u);
    }
}

}  // namespace
}  // namespace prefs_test
