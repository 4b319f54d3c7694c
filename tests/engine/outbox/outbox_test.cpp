/*
 * Runs a file-backed request queue against real HTTPS servers on this machine, which the tests
 * stop and start to make connections fail. A typical test creates an Outbox on a file in its own
 * temporary folder, posts numbered events and turns engine frames until a condition holds or time
 * runs out. What happened is then read from three sides: the responses gathered in Calls, the
 * outbox's size, and the records the server stored. Destroying an outbox and creating another on
 * the same path shows what the file kept. Quick settings are for tests that need many retries,
 * Patient ones for tests where a failed request must stay queued.
 */
#include "engine/outbox/outbox.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/prefs/log_capture.h"
#include "support/error_text.h"
#include "support/maker_server.h"
#include "support/timing.h"

using engine::Outbox;
using engine::OutboxSettings;
using prefs_test::LogCapture;
using test_support::MakerServerProcess;
using test_support::PumpUntil;
using test_support::TempDir;
namespace fs = std::filesystem;
namespace net = engine::net;
using namespace std::chrono_literals;

namespace {

constexpr const char* kEventPath = "/adjust/event_report";

// Accepts connections on a loopback port and closes them at once, noting when each came.
class ClosingListener {
  public:
    // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
    // back. If any of the three calls fails, port_ stays 0, which the test checks before using the
    // listener.
    ClosingListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
        thread_ = std::thread([this] {
            for (;;) {
                // Blocks until a client connects. A failing accept is the only way out of the
                // loop, and the destructor brings that about.
                const int connection = ::accept(fd_, nullptr, nullptr);
                if (connection < 0)
                    return;
                {
                    // The test thread reads the times while this thread is still adding to them,
                    // so both sides take the lock.
                    std::lock_guard lock(mutex_);
                    accepted_.push_back(std::chrono::steady_clock::now());
                }
                ::close(connection);
            }
        });
    }
    // Shutting the socket down wakes the thread blocked in accept, which closing the descriptor
    // alone need not do. The join has to finish before the members the thread uses are destroyed.
    ~ClosingListener() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    // The thread holds a pointer to this object and the destructor closes fd_, so a copy would
    // share both.
    ClosingListener(const ClosingListener&) = delete;
    ClosingListener& operator=(const ClosingListener&) = delete;

    int port() const { return port_; }
    // Returns a copy made under the lock, so a caller can index and compare the times while new
    // connections come in.
    std::vector<std::chrono::steady_clock::time_point> accepted() const {
        std::lock_guard lock(mutex_);
        return accepted_;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::chrono::steady_clock::time_point> accepted_;
};

struct Calls {
    std::vector<net::Response> responses;
    // The callback keeps a pointer to this Calls, which therefore must not move or go away while a
    // request can still complete.
    net::Completion Completion() {
        return [this](const net::Response& response) { responses.push_back(response); };
    }
};

class OutboxTest : public ::testing::Test {
  protected:
    // Resets before as well as after, so a test neither inherits engine state from an earlier one
    // in the process nor leaves any behind.
    void SetUp() override { engine::ResetProcessState(); }
    void TearDown() override { engine::ResetProcessState(); }

    fs::path file() const { return dir_.path() / "outbox.sqlite3"; }

    // Waits double up to the longest, as the retry test below measures: 20, 40, 80 and then 100
    // ms. Several tries thus fit into the 200 to 300 ms that tests spend watching for unwanted
    // sends.
    static OutboxSettings Quick() {
        OutboxSettings settings;
        settings.firstRetry = 20ms;
        settings.longestRetry = 100ms;
        return settings;
    }
    // Tries a host once and then leaves it alone for the rest of the test.
    static OutboxSettings Patient() {
        OutboxSettings settings;
        settings.firstRetry = 60s;
        settings.longestRetry = 60s;
        return settings;
    }

    // The number n is what Arrived reads back from the server's records, so it identifies the
    // event and its place in the order. Padding adds that many bytes to the body, for the tests of
    // the byte limit.
    static net::Request Event(const MakerServerProcess& server, int n, std::size_t padding = 0) {
        net::Request request;
        request.method = "POST";
        request.url = server.url(kEventPath);
        request.body = "{\"n\":" + std::to_string(n) + ",\"pad\":\"" + std::string(padding, 'p') + "\"}";
        request.headers = {{"Content-Type", "application/json"}};
        request.timeout = 10s;
        request.connectTimeout = 10s;
        // Trusts the test server's own certificate, without which the TLS connection to it would
        // be refused.
        request.extraCaFile = server.certFile();
        request.maxAnswerBytes = 64 * 1024;
        return request;
    }

    static void Frame() { engine::engine().RunFrame(1.0f / 60.0f); }
    // The condition never holds, so frames run for the whole span. Used to give something that
    // must not happen time to happen.
    static void FramesFor(std::chrono::milliseconds span) {
        PumpUntil([] { return false; }, [] { Frame(); }, span);
    }
    // Returns false when the limit passes first, so callers can assert on the result.
    static bool FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        return PumpUntil(
            done, [] { Frame(); }, limit);
    }

    // The numbers of the events a server has stored, in arrival order.
    static std::vector<int> Arrived(const MakerServerProcess& server) {
        std::vector<int> out;
        for (const auto& r : server.Records())
            out.push_back(r["record"]["n"]);
        return out;
    }
    // The end is left out: Range(3, 6) is 3, 4, 5.
    static std::vector<int> Range(int from, int to) {
        std::vector<int> out(static_cast<std::size_t>(to - from));
        std::iota(out.begin(), out.end(), from);
        return out;
    }

    TempDir dir_;
};

TEST_F(OutboxTest, RequestsPostedWhileTheirServerIsDownArriveOnceInOrderWhenItComesUp) {
    MakerServerProcess down;
    MakerServerProcess up;
    ASSERT_TRUE(down.running() && up.running()) << down.log() << up.log();
    // Stopped only after a successful start, and before anything is posted, so every request to it
    // begins with a failed connection.
    down.Stop();
    auto outbox = Outbox::Create(file(), Quick());
    ASSERT_TRUE(outbox->durable());
    Calls downCalls, upCalls;
    constexpr int kEach = 10;
    for (int i = 0; i < kEach; ++i) {
        outbox->Post(Event(down, i), downCalls.Completion());
        outbox->Post(Event(up, i), upCalls.Completion());
    }
    // Sampled after each frame, the highest count shows whether requests to one server ever
    // overlapped.
    std::size_t mostInFlight = 0;
    const auto frame = [&] {
        Frame();
        mostInFlight = std::max(mostInFlight, net::InFlight());
    };
    // A server that cannot be reached holds back only its own requests.
    PumpUntil([&] { return upCalls.responses.size() == kEach; }, frame);
    EXPECT_EQ(Arrived(up), Range(0, kEach));
    // More frames after the last expected answer, while the stopped server is being retried: its
    // requests must neither complete with an error nor leave the outbox.
    PumpUntil([] { return false; }, frame, 300ms);
    EXPECT_TRUE(downCalls.responses.empty());
    EXPECT_EQ(outbox->size(), static_cast<std::size_t>(kEach));

    ASSERT_TRUE(down.Start()) << down.log();
    PumpUntil([&] { return downCalls.responses.size() == kEach; }, frame);
    // Leaves time for a request sent twice to show up in the records compared below.
    PumpUntil([] { return false; }, frame, 300ms);
    EXPECT_EQ(Arrived(down), Range(0, kEach));
    EXPECT_EQ(Arrived(up), Range(0, kEach)) << "nothing twice";
    for (const Calls* calls : {&downCalls, &upCalls}) {
        ASSERT_EQ(calls->responses.size(), static_cast<std::size_t>(kEach));
        for (const auto& r : calls->responses)
            EXPECT_EQ(r.status, 200) << test_support::ErrorText(r.error);
    }
    EXPECT_EQ(outbox->size(), 0u);
    // The count covers the whole process, and with two servers one request to each makes two.
    EXPECT_LE(mostInFlight, 2u) << "one request at a time to each server";
}

TEST_F(OutboxTest, WhatOneOutboxKeptTheNextOneOnTheSameFileSendsFirst) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    server.Stop();
    {
        auto first = Outbox::Create(file(), Quick());
        for (int i = 0; i < 5; ++i)
            first->Post(Event(server, i));
        // Long enough for several failed tries. The outbox is then destroyed with all five still
        // queued, before the next one opens the file.
        FramesFor(200ms);
        EXPECT_EQ(first->size(), 5u);
    }
    ASSERT_TRUE(server.Start()) << server.log();
    auto next = Outbox::Create(file(), Quick());
    EXPECT_EQ(next->size(), 5u);
    Calls calls;
    // The stored requests have no callback in this outbox, so number 5 marks the end: as they go
    // out in order, its answer means that 0 to 4 are done too.
    next->Post(Event(server, 5), calls.Completion());
    ASSERT_TRUE(FramesUntil([&] { return !calls.responses.empty(); }));
    EXPECT_EQ(Arrived(server), Range(0, 6));
    EXPECT_EQ(next->size(), 0u);
}

TEST_F(OutboxTest, AnAnswerOrAFailureOnceSentEndsTheRequestForGood) {
    // Once a request has reached the server, sending it again could store it twice. So an error
    // status and a timeout are both final, unlike a failed connection.
    struct Case {
        const char* name;
        std::vector<std::string> serverArgs;
        std::chrono::milliseconds timeout;
        long status;            // of the answer; 0 for a failure
        const char* errorPart;  // of the failure's text
    };
    const Case cases[] = {
        {"server error", {"--status", "500"}, 10s, 500, ""},
        {"refused", {"--status", "403"}, 10s, 403, ""},
        {"no answer in time", {"--delay-ms", "1500"}, 300ms, 0, "timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so each starts by removing the file the case before it left.
        fs::remove(file());
        MakerServerProcess server(c.serverArgs);
        ASSERT_TRUE(server.running()) << server.log();
        auto outbox = Outbox::Create(file(), Quick());
        net::Request request = Event(server, 1);
        // In the last case 300 ms runs out long before the server answers at 1500 ms.
        request.timeout = c.timeout;
        Calls calls;
        outbox->Post(std::move(request), calls.Completion());
        ASSERT_TRUE(FramesUntil([&] { return !calls.responses.empty(); }));
        // Longer than the first retry waits together (20 + 40 + 80 ms), so a second send would be
        // seen.
        FramesFor(300ms);
        ASSERT_EQ(calls.responses.size(), 1u);
        const net::Response& r = calls.responses.front();
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(test_support::ErrorText(r.error).find(c.errorPart), std::string::npos)
            << test_support::ErrorText(r.error);
        EXPECT_FALSE(r.connectFailed);
        EXPECT_EQ(outbox->size(), 0u);
        // Closes the outbox before another opens the same file, so the size below comes from what
        // was stored.
        outbox.reset();
        EXPECT_EQ(Outbox::Create(file(), Quick())->size(), 0u) << "gone from the file";
        // Holds for the timed-out request too: the server recorded it although the client never
        // saw the answer.
        EXPECT_EQ(server.Records().size(), 1u);
    }
}

TEST_F(OutboxTest, ARequestCutOffWhileItWasBeingSentIsNotSentAgain) {
    MakerServerProcess server({"--delay-ms", "2000"});
    ASSERT_TRUE(server.running()) << server.log();
    {
        auto outbox = Outbox::Create(file(), Quick());
        bool sending = false;
        net::Request request = Event(server, 1);
        // Tells the test the moment the request starts going out, so the outbox can be destroyed
        // between sending and the answer, which is 2 seconds away.
        request.onSending = [&sending] { sending = true; };
        outbox->Post(std::move(request));
        ASSERT_TRUE(FramesUntil([&] { return sending; }));
    }
    auto next = Outbox::Create(file(), Quick());
    // The request must be gone from the file although no answer came, because the server may
    // already have acted on it.
    EXPECT_EQ(next->size(), 0u);
    FramesFor(300ms);
    EXPECT_EQ(server.Records().size(), 1u);
}

TEST_F(OutboxTest, FailedConnectionsAreTriedAgainAfterAGrowingWaitAndAtOnceWhenTheAppComesBack) {
    // The TCP connection succeeds but is closed before a TLS handshake can finish. That counts as
    // a failure to connect, so nothing was sent and the request may be tried again.
    ClosingListener listener;
    ASSERT_NE(listener.port(), 0);
    net::Request request;
    request.method = "POST";
    request.url = "https://127.0.0.1:" + std::to_string(listener.port()) + kEventPath;
    request.body = "{}";
    request.timeout = 10s;
    {
        OutboxSettings settings;
        settings.firstRetry = 100ms;
        settings.longestRetry = 400ms;
        auto outbox = Outbox::Create(file(), settings);
        Calls calls;
        outbox->Post(request, calls.Completion());
        // Six connections give the five gaps checked below. The waits add up to 1.5 s, well inside
        // the limit.
        FramesUntil([&] { return listener.accepted().size() >= 6; }, 5s * test_support::kSlowdown);
        const auto accepted = listener.accepted();
        ASSERT_GE(accepted.size(), 6u);
        // Doubles from firstRetry and stays at longestRetry once it gets there.
        const std::chrono::milliseconds waits[] = {100ms, 200ms, 400ms, 400ms, 400ms};
        for (std::size_t i = 0; i < std::size(waits); ++i) {
            const auto gap = accepted[i + 1] - accepted[i];
            // A tenth is allowed for timing error and the rest for slow machines: at a slowdown of
            // 1, the first gap must be at least 90 ms and under 250 ms.
            EXPECT_GE(gap, waits[i] * 9 / 10) << "try " << i + 1;
            EXPECT_LT(gap, waits[i] + 150ms * test_support::kSlowdown) << "try " << i + 1;
        }
        EXPECT_TRUE(calls.responses.empty());
        EXPECT_EQ(outbox->size(), 1u);
    }
    // Nothing is posted here. The seventh connection comes from the request read back from the
    // file, which a new outbox tries without first waiting.
    auto outbox = Outbox::Create(file(), Patient());
    ASSERT_TRUE(FramesUntil([&] { return listener.accepted().size() == 7; }));
    FramesFor(300ms);
    EXPECT_EQ(listener.accepted().size(), 7u) << "waits a minute";
    engine::engine().SetPaused(true);
    engine::engine().SetPaused(false);
    // The next regular try is a minute off, so a connection within one second can only come from
    // the pause and resume.
    EXPECT_TRUE(FramesUntil([&] { return listener.accepted().size() == 8; }, 1s));
}

TEST_F(OutboxTest, AFullOutboxDropsItsOldestRequestsWithOneWarning) {
    struct Case {
        const char* name;
        std::size_t maxRequests;
        // With 3.5, three requests fit and a fourth goes over, so both cases keep three.
        double maxRequestsOfBytes;  // the byte limit, in sizes of one request
    };
    const Case cases[] = {
        {"by count", 3, 100.0},
        {"by bytes", 100, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file());
        MakerServerProcess server;
        ASSERT_TRUE(server.running()) << server.log();
        server.Stop();
        const net::Request sample = Event(server, 0, 100);
        // Adds up the parts counted against maxBytes. The numbers 0 to 5 have one digit each, so
        // all six events are the same size.
        const std::size_t oneRequest = sample.method.size() + sample.url.size() + sample.body.size() +
                                       sample.headers[0].first.size() + sample.headers[0].second.size();
        OutboxSettings settings = Patient();
        settings.maxRequests = c.maxRequests;
        settings.maxBytes = static_cast<std::size_t>(c.maxRequestsOfBytes * static_cast<double>(oneRequest));
        LogCapture log;
        auto outbox = Outbox::Create(file(), settings);
        // Sized once and never grown, because each callback points into its element.
        std::vector<Calls> calls(6);
        outbox->Post(Event(server, 0, 100), calls[0].Completion());
        // Its first try fails, so it waits like the others.
        FramesUntil([] { return net::InFlight() == 0; });
        for (int i = 1; i < 6; ++i)
            outbox->Post(Event(server, i, 100), calls[static_cast<std::size_t>(i)].Completion());
        // Six were posted and three fit, so 0, 1 and 2 went, each with an error to its own
        // callback.
        EXPECT_EQ(outbox->size(), 3u);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(calls[static_cast<std::size_t>(i)].responses.size(), 1u) << i;
            EXPECT_NE(test_support::ErrorText(calls[static_cast<std::size_t>(i)].responses[0].error)
                          .find("dropped"),
                      std::string::npos);
        }
        // Three requests were dropped, yet the log gets a single warning.
        EXPECT_EQ(log.Lines(spdlog::level::warn).size(), 1u);
        outbox.reset();

        ASSERT_TRUE(server.Start()) << server.log();
        // The old outbox would sit out its 60 s wait. A new one on the file tries at once.
        outbox = Outbox::Create(file(), settings);
        EXPECT_EQ(outbox->size(), 3u);
        EXPECT_TRUE(FramesUntil([&] { return outbox->size() == 0; }));
        EXPECT_EQ(Arrived(server), Range(3, 6));
    }
}

TEST_F(OutboxTest, AFileThatIsNotAnOutboxIsMovedAsideAndANewOneKept) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& f) { std::ofstream(f) << std::string(5000, '\x5a'); }},
        {"another program's database",
         [](const fs::path& f) {
             // A valid database that SQLite opens without complaint, so it has to be told apart by
             // its tables and not by an open error.
             sqlite3* db = nullptr;
             sqlite3_open(f.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the file and the copy moved aside by the case before are removed, so the name
        // ending in .bad is free again.
        fs::remove(file());
        fs::remove(file().string() + ".bad");
        c.make(file());
        // Compared later with the moved file, to show that its content was not cut or replaced.
        const auto size = fs::file_size(file());
        MakerServerProcess server;
        ASSERT_TRUE(server.running()) << server.log();
        // The server is only needed for its URL. While it is stopped the request stays queued and
        // can be counted after reopening.
        server.Stop();
        LogCapture log;
        {
            auto outbox = Outbox::Create(file(), Patient());
            EXPECT_TRUE(outbox->durable());
            outbox->Post(Event(server, 1));
        }
        const auto warnings = log.Lines(spdlog::level::warn);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("moved it to " + file().string() + ".bad"), std::string::npos)
            << warnings[0];
        EXPECT_EQ(fs::file_size(file().string() + ".bad"), size);
        EXPECT_EQ(Outbox::Create(file(), Patient())->size(), 1u);
    }
}

TEST_F(OutboxTest, RowsThatDoNotReadBackAreDroppedWithAWarning) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    server.Stop();
    {
        auto outbox = Outbox::Create(file(), Patient());
        outbox->Post(Event(server, 1));
        outbox->Post(Event(server, 2));
    }
    // The outbox was destroyed at the end of the block, so the rows can be edited directly. Row 1
    // gets a plain http address, and a copy of row 2 is added as row 12 with its last column at 1
    // << 40. Only row 2 itself is still acceptable.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    // Sent nowhere but https, and never with a limit this program does not set.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE requests SET url = 'http://127.0.0.1/' WHERE id = 1;"
                           "INSERT INTO requests SELECT id + 10, method, url, headers, body, timeout_ms,"
                           " connect_timeout_ms, ca_file, 1 << 40 FROM requests WHERE id = 2",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    LogCapture log;
    EXPECT_EQ(Outbox::Create(file(), Patient())->size(), 1u);
    const auto warnings = log.Lines(spdlog::level::warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("2 requests"), std::string::npos) << warnings[0];
    // The outbox created above lived only for that statement, so this one reads the file again and
    // finds the bad rows already deleted.
    EXPECT_EQ(Outbox::Create(file(), Patient())->size(), 1u) << "deleted, not warned of again";
}

TEST_F(OutboxTest, WithoutAFileRequestsAreKeptInMemoryAndStillSent) {
    // An ordinary file stands where the path needs a folder, so the database cannot be created
    // there.
    std::ofstream(dir_.path() / "not-a-folder") << "x";
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    LogCapture log;
    auto outbox = Outbox::Create(dir_.path() / "not-a-folder" / "outbox.sqlite3", Quick());
    EXPECT_FALSE(outbox->durable());
    const auto errors = log.Lines(spdlog::level::err);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("kept for this run only"), std::string::npos) << errors[0];
    Calls calls;
    outbox->Post(Event(server, 1), calls.Completion());
    // Only durability is lost: the request still goes out and its callback still runs.
    ASSERT_TRUE(FramesUntil([&] { return !calls.responses.empty(); }));
    EXPECT_EQ(calls.responses[0].status, 200);
    EXPECT_EQ(Arrived(server), Range(1, 2));
}

}  // namespace
