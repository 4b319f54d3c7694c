/*
 * Checks that a post to a server that stays silent fails by itself after about ten seconds, and
 * that frames keep running meanwhile. A separate server process holds back its answer while the
 * test pumps frames until the callback reports, timing the whole wait and the slowest frame.
 */
#include "backend_fixture.h"
#include "support/timing.h"

using test_support::MakerServerProcess;
using namespace std::chrono_literals;

namespace {

class TimeOutTest : public BackendTest {};

TEST_F(TimeOutTest, SilentServerFailsThePostAfterTenSecondsWhileFramesRun) {
    // The 20 s delay is longer than both the expected timeout and the 14 s pump limit, so a late
    // answer can't end the wait.
    MakerServerProcess server({"--delay-ms", "20000"});
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    int calls = 0;
    bool ok = true;
    std::string error;
    HTTPClient::GetInstance().LoginPost(
        "{}",
        [&](bool success, std::string text) {
            ++calls;
            ok = success;
            error = std::move(text);
        },
        true);
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
    int frames = 0;
    test_support::PumpUntil([&] { return calls > 0; },
                            [&] {
                                const auto before = std::chrono::steady_clock::now();
                                Frame();
                                ++frames;
                                // Measured before the sleep, so the value covers the work of Frame
                                // and not the 15 ms pause.
                                longest = std::max(longest, std::chrono::steady_clock::now() - before);
                                std::this_thread::sleep_for(15ms);
                            },
                            14s);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
    // The lower bound sits just under ten seconds to allow for clock rounding; the upper one
    // leaves two seconds for a slow machine.
    EXPECT_GE(took, 9900ms);
    EXPECT_LT(took, 12s);
    // At 15 ms of sleep a frame, ten seconds give at most about 660 frames; fewer than 300 would
    // mean that the post held up the loop.
    EXPECT_GT(frames, 300);
    EXPECT_LT(longest, 100ms * test_support::kSlowdown);
}

}  // namespace
