/*
 * Tests the HTTP client against local server processes. net::Send starts a request and returns a
 * PendingRequest; the request advances in net::Poll, called by the test or by an engine frame, so
 * the tests pump until a condition holds. Completions run from those polls, and dropping the
 * PendingRequest cancels the request. The fixture also times its polls, because one that blocks
 * would hold up a whole frame.
 */
#include "engine/net/http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "support/error_text.h"
#include "support/maker_server.h"
#include "support/timing.h"

using engine::Engine;
using test_support::MakerServerProcess;
using test_support::PumpUntil;
namespace net = engine::net;
using namespace std::chrono_literals;

namespace {

// The first `bytes` of the dev server's huge answers: numbered lines of 16 bytes.
std::string NumberedLines(std::size_t bytes) {
    std::string text;
    char line[32];
    for (std::size_t n = 0; text.size() < bytes; ++n) {
        std::snprintf(line, sizeof line, "%015zu\n", n);
        text += line;
    }
    return text.substr(0, bytes);
}

class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetProcessState(); }
    void TearDown() override { engine::ResetProcessState(); }

    // Builds a request that works as it stands, so a test can change one field and know the cause
    // of the failure. extraCaFile is what makes the client accept the server's self-signed
    // certificate.
    static net::Request Post(const MakerServerProcess& server, const std::string& path, std::string body) {
        net::Request r;
        r.method = "POST";
        r.url = server.url(path);
        r.body = std::move(body);
        r.headers = {{"Content-Type", "application/json"}};
        r.timeout = 10s;
        r.extraCaFile = server.certFile();
        return r;
    }

    // Runs a request to its end by polling directly; the longest single poll is kept.
    net::Response Run(net::Request request, std::chrono::milliseconds limit = 10s) {
        // The handle has to live through the pump, since destroying it would cancel the request.
        // The response is returned by value because the handle ends with this function.
        net::PendingRequest pending = net::Send(std::move(request));
        PumpUntil([&] { return pending.done(); }, [this] { TimedPoll(); }, limit);
        EXPECT_TRUE(pending.done());
        return pending.response();
    }

    // Times the call to Poll alone, not the waits between polls, so the result is how long a frame
    // would be held up.
    void TimedPoll() {
        const auto start = std::chrono::steady_clock::now();
        net::Poll();
        longestPoll_ = std::max(longestPoll_, std::chrono::steady_clock::now() - start);
    }

    // googletest builds a new fixture object for each test, so the maximum starts at zero each
    // time.
    std::chrono::steady_clock::duration longestPoll_{};
};

TEST_F(HttpTest, PostReachesTheServerWithItsHeaderAndBody) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    const net::Response r = Run(Post(server, "/adjust/event_report", R"({"event_type":"session"})"));
    EXPECT_TRUE(r.transportOk()) << test_support::ErrorText(r.error);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(r.body, R"({"code":0,"message":"ok"})");
    // A good answer alone would not show what arrived, so the header and body are read back from
    // the server's own records.
    const auto records = server.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["content_type"], "application/json");
    EXPECT_EQ(records[0]["record"].dump(), R"({"event_type":"session"})");
}

TEST_F(HttpTest, ErrorStatusArrivesAsAnAnswerWithItsStatusLine) {
    MakerServerProcess server({"--status", "404"});
    ASSERT_TRUE(server.running()) << server.log();
    const net::Response r = Run(Post(server, "/adjust/event_report", "{}"));
    // A 404 is a completed exchange, so the transport counts as fine and the caller has to look at
    // the status.
    EXPECT_TRUE(r.transportOk()) << test_support::ErrorText(r.error);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.statusLine, "HTTP/1.1 404 Not Found");
}

TEST_F(HttpTest, TransportFailuresCarryTheTransportsText) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    struct Case {
        const char* name;
        net::Request request;
        const char* errorPart;
    };
    net::Request untrusted = Post(server, "/adjust/event_report", "{}");
    untrusted.extraCaFile.clear();
    net::Request missingCa = Post(server, "/adjust/event_report", "{}");
    missingCa.extraCaFile = server.dataDir() / "no-such.pem";
    net::Request plainHttp = Post(server, "/adjust/event_report", "{}");
    plainHttp.url = "http://" + server.hostAndPort() + "/adjust/event_report";
    net::Request closed = Post(server, "/adjust/event_report", "{}");
    closed.url = "https://127.0.0.1:" + std::to_string(test_support::ClosedPort()) + "/";
    net::Request noUrl;
    // The last column is searched for as a part of the error text. "onnect" leaves out the first
    // letter, so it matches both "Connect" and "connect".
    const Case cases[] = {
        {"self-signed certificate not trusted", untrusted, "certificate"},
        {"extra CA file missing", missingCa, "certificate"},
        {"plain http refused", plainHttp, "http"},
        {"nothing listening", closed, "onnect"},
        {"no address", noUrl, "URL"},
    };
    for (const Case& c : cases) {
        const net::Response r = Run(c.request);
        EXPECT_FALSE(r.transportOk()) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_NE(test_support::ErrorText(r.error).find(c.errorPart), std::string::npos)
            << c.name << ": " << test_support::ErrorText(r.error);
    }
    // None of these may reach the server as a request, not even the one over plain http.
    EXPECT_TRUE(server.Records().empty());
}

TEST_F(HttpTest, AnswersPastTheLimitEndAsFailuresHoldingNoMoreThanTheLimit) {
    MakerServerProcess announced({"--huge-answer", "announced"});
    MakerServerProcess streamed({"--huge-answer", "streamed"});
    MakerServerProcess plain;
    ASSERT_TRUE(announced.running() && streamed.running() && plain.running());
    struct Case {
        const char* name;
        // A reference, so that the address can tell below which server a case uses.
        const MakerServerProcess& server;
        std::size_t limit;
    };
    // The limit covers the headers as well as the body: the plain server's short answer breaks a
    // limit of 40 bytes before its body counts.
    const Case cases[] = {
        {"4 GiB announced, default limit", announced, net::kDefaultMaxAnswerBytes},
        {"4 GiB announced, small limit", announced, 64 * 1024},
        {"endless stream, default limit", streamed, net::kDefaultMaxAnswerBytes},
        {"endless stream, small limit", streamed, 64 * 1024},
        {"short answer, limit below its headers", plain, 40},
    };
    for (const Case& c : cases) {
        net::Request request = Post(c.server, "/adjust/event_report", "{}");
        request.maxAnswerBytes = c.limit;
        const net::Response r = Run(request);
        EXPECT_FALSE(r.transportOk()) << c.name;
        // A cut-off answer is a failed transfer, so the status is 0 even where the server's status
        // line had already arrived.
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(test_support::ErrorText(r.error),
                  "the answer is larger than the limit of " + std::to_string(c.limit) + " bytes")
            << c.name;
        EXPECT_LE(r.body.size(), c.limit) << c.name;
        // What arrived came whole and in order, across the polls it was spread over.
        const std::string expected = NumberedLines(r.body.size());
        // Both ranges have the same length, so the walk stays inside them. The distance is the
        // index of the first differing byte, or the full size when there is none.
        const auto same =
            std::mismatch(r.body.begin(), r.body.end(), expected.begin()).first - r.body.begin();
        EXPECT_EQ(static_cast<std::size_t>(same), r.body.size()) << c.name << ": differs from byte " << same;
        // Only the endless stream is sure to deliver enough to fill the limit; an announced length
        // can be refused before any body arrives. The 32 KiB leave room for the headers and for a
        // last piece that did not fit, so with a limit of 65536 the body must hold at least 32768
        // bytes.
        if (&c.server == &streamed) {
            EXPECT_GE(r.body.size() + 32 * 1024, c.limit) << c.name << ": it stopped short of the limit";
        }
    }
    // What fits is taken whole: the status line, the headers and the body of the plain answer.
    net::Request fits = Post(plain, "/adjust/event_report", "{}");
    fits.maxAnswerBytes = 1024;
    const net::Response r = Run(fits);
    EXPECT_TRUE(r.transportOk()) << test_support::ErrorText(r.error);
    EXPECT_EQ(r.body, R"({"code":0,"message":"ok"})");
}

TEST_F(HttpTest, AFailureBeforeTheRequestWentOutIsToldApartFromOneAfter) {
    MakerServerProcess server;
    MakerServerProcess silent({"--delay-ms", "3000"});
    ASSERT_TRUE(server.running() && silent.running()) << server.log() << silent.log();
    struct Case {
        const char* name;
        net::Request request;
        bool sent;           // the request went out
        bool connectFailed;  // it failed before, for a reason that may pass
    };
    net::Request closed = Post(server, "/adjust/event_report", "{}");
    closed.url = "https://127.0.0.1:" + std::to_string(test_support::ClosedPort()) + "/";
    net::Request untrusted = Post(server, "/adjust/event_report", "{}");
    untrusted.extraCaFile.clear();
    net::Request missingCa = Post(server, "/adjust/event_report", "{}");
    missingCa.extraCaFile = server.dataDir() / "no-such.pem";
    // The server waits ten times as long as this timeout, so the request has gone out and only the
    // answer is missing when time runs out.
    net::Request timedOut = Post(silent, "/adjust/event_report", "{}");
    timedOut.timeout = 300ms;
    // Too small even for the status line, which takes 17 bytes with its line end, yet the request
    // had gone out by then.
    net::Request tooLarge = Post(server, "/adjust/event_report", "{}");
    tooLarge.maxAnswerBytes = 16;
    // At most one of the two flags is set in a case. Once a request has gone out the server may
    // have acted on it, so sending it again could act twice. An untrusted certificate counts as a
    // failed connection, while a missing CA file or address lies in the request itself and would
    // fail the same way again.
    const Case cases[] = {
        {"nothing listening", closed, false, true},
        {"certificate not trusted", untrusted, false, true},
        {"extra CA file missing", missingCa, false, false},
        {"no address", net::Request{}, false, false},
        {"answered", Post(server, "/adjust/event_report", "{}"), true, false},
        {"no answer in time", timedOut, true, false},
        {"answer too large", tooLarge, true, false},
    };
    for (const Case& c : cases) {
        int sending = 0;
        // The copy leaves the const case alone and takes a callback tied to this round's counter.
        // Run finishes the request before the counter goes out of scope.
        net::Request request = c.request;
        request.onSending = [&sending] { ++sending; };
        const net::Response r = Run(request);
        // Comparing the count, not just a flag, also catches a callback that fires twice.
        EXPECT_EQ(sending, c.sent ? 1 : 0) << c.name;
        EXPECT_EQ(r.connectFailed, c.connectFailed) << c.name << ": " << test_support::ErrorText(r.error);
    }
}

TEST_F(HttpTest, TimeOutEndsASilentServerWithoutBlockingAPoll) {
    MakerServerProcess server({"--delay-ms", "5000"});
    ASSERT_TRUE(server.running()) << server.log();
    net::Request request = Post(server, "/adjust/event_report", "{}");
    request.timeout = 500ms;
    const auto start = std::chrono::steady_clock::now();
    // The limit of 4 s is below the server's delay of 5 s, so an answer cannot be what ends this
    // run.
    const net::Response r = Run(request, 4s);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(test_support::ErrorText(r.error).find("timed out"), std::string::npos)
        << test_support::ErrorText(r.error);
    // The lower bound sits 50 ms under the timeout to allow for coarse timers, and the upper one
    // leaves slow machines ample time while staying below the server's delay.
    EXPECT_GE(took, 450ms);
    EXPECT_LT(took, 3s);
    // A blocking transfer would sit in one poll for the whole half second.
    EXPECT_LT(longestPoll_, 250ms * test_support::kSlowdown);
}

TEST_F(HttpTest, SeveralRequestsInFlightEachCompleteOnceWithoutStallingAPoll) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    constexpr int kCount = 20;
    // One counter per request tells a completion that ran twice from one that belonged to another
    // request.
    std::vector<int> calls(kCount, 0);
    // Holds the handles, as each request would otherwise be cancelled at the end of the statement
    // that sent it.
    std::vector<net::PendingRequest> pending;
    for (int i = 0; i < kCount; ++i) {
        pending.push_back(net::Send(Post(server, "/adjust/event_report", "{\"n\":" + std::to_string(i) + "}"),
                                    [&calls, i](const net::Response& r) {
                                        EXPECT_EQ(r.status, 200);
                                        ++calls[static_cast<std::size_t>(i)];
                                    }));
    }
    // All twenty count as in flight before the first poll.
    EXPECT_EQ(net::InFlight(), static_cast<std::size_t>(kCount));
    PumpUntil([] { return net::InFlight() == 0; }, [this] { TimedPoll(); });
    EXPECT_EQ(calls, std::vector<int>(kCount, 1));
    // The set drops repeats, so twenty entries mean that twenty different bodies arrived.
    std::set<int> seen;
    for (const auto& record : server.Records())
        seen.insert(record["record"]["n"].get<int>());
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
    // Twenty handshakes share the polls; reading the whole CA bundle per connection took about 400 ms.
    EXPECT_LT(longestPoll_, 150ms * test_support::kSlowdown);
}

TEST_F(HttpTest, DroppingARequestCancelsItAndSkipsItsCompletion) {
    MakerServerProcess server({"--delay-ms", "2000"});
    ASSERT_TRUE(server.running()) << server.log();
    bool called = false;
    {
        net::PendingRequest dropped = net::Send(Post(server, "/adjust/event_report", "{}"),
                                                [&called](const net::Response&) { called = true; });
        // Waits until the server has the request, so that what gets dropped is a transfer well
        // under way.
        PumpUntil([&] { return !server.Records().empty(); }, [] { net::Poll(); }, 5s);
    }
    // Leaving the block destroyed the handle, and that alone has to take the request out, without
    // another poll.
    EXPECT_EQ(net::InFlight(), 0u);
    // Even a request with no address reports its failure from a poll and not from within Send, so
    // a Cancel right after it still comes in time.
    net::PendingRequest failing =
        net::Send(net::Request{}, [&called](const net::Response&) { called = true; });
    failing.Cancel();
    // Gives a completion that was wrongly kept several chances to run before the check.
    for (int i = 0; i < 5; ++i)
        net::Poll();
    EXPECT_FALSE(called);
}

TEST_F(HttpTest, EngineFramesAdvanceRequestsAlsoAfterAnEngineReset) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    for (int round = 0; round < 2; ++round) {
        int completed = 0;
        net::PendingRequest pending = net::Send(Post(server, "/adjust/event_report", "{}"),
                                                [&completed](const net::Response&) { ++completed; });
        // No direct net::Poll here: the engine's frame has to do the polling.
        PumpUntil([&] { return completed > 0; }, [] { engine::engine().RunFrame(1.0f / 60.0f); });
        EXPECT_EQ(completed, 1) << "round " << round;
        // The next round runs on a new engine, which must advance requests just as the first one
        // did.
        Engine::Shutdown();
    }
}

TEST_F(HttpTest, CompletionsMayStartFurtherRequests) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    // Declared outside the completion because the handle has to outlive it; a local one would
    // cancel the follow-up request as soon as the completion returned.
    net::PendingRequest second;
    bool secondDone = false;
    net::PendingRequest first =
        net::Send(Post(server, "/adjust/event_report", "{}"), [&](const net::Response&) {
            second = net::Send(Post(server, "/adjust/event_report", "{}"),
                               [&](const net::Response& r) { secondDone = r.status == 200; });
        });
    PumpUntil([&] { return secondDone; }, [] { net::Poll(); });
    EXPECT_TRUE(secondDone);
}

}  // namespace
