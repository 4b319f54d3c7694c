/*
 * Runs the HTTP client, the event and login senders and the outbox against a real server process
 * and compares what arrived there and what the callbacks were given. Most tests follow one path:
 * start a server, point the deployment at it with UseServer, raise posts, then run frames until
 * records or callbacks have come in. Nothing moves on by itself between frames, so each wait pumps
 * the engine. Checks that something does not happen run extra frames first, to give a late post or
 * callback its chance.
 */
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <numeric>
#include <sstream>

#include "backend_fixture.h"
#include "engine/crypto/aes.h"
#include "engine/net/http.h"
#include "engine/outbox/outbox.h"
#include "game/backend/aes_helper.h"
#include "game/runtime/plexo_utils.h"
#include "support/timing.h"

using test_support::MakerServerProcess;
using namespace std::chrono_literals;

namespace {

// Collects every log line of every level while it lives.
class LogCapture {
  public:
    // The logger in place before is kept here and put back by the destructor.
    LogCapture() : previous_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>(
            "capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(text_));
        // Lets the lowest level through, since a line that is hidden by default must be found as
        // well.
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    // The sink writes into `text_` by reference, so it must stop being the default logger before
    // the members are destroyed.
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    std::string text() const { return text_.str(); }
    std::size_t Count(const std::string& part) const {
        std::size_t n = 0;
        const std::string all = text();
        // The search goes on one character after each hit, so overlapping hits count too: "aa" is
        // found twice in "aaa".
        for (auto at = all.find(part); at != std::string::npos; at = all.find(part, at + 1))
            ++n;
        return n;
    }

  private:
    std::ostringstream text_;
    std::shared_ptr<spdlog::logger> previous_;
};

// Records what a post's callback was given. `calls` is a counter rather than a flag, so that a
// second call for the same post shows up.
struct Outcome {
    int calls = 0;
    bool ok = false;
    std::string text;
    HTTPClient::Callback Callback() {
        // The callback holds a pointer to this object, which therefore has to stay at its address
        // for as long as the callback may still run. Tests with many posts size their vector once,
        // before handing out callbacks.
        return [this](bool success, std::string body) {
            ++calls;
            ok = success;
            text = std::move(body);
        };
    }
};

class HttpClientTest : public BackendTest {
  protected:
    // Filters by path, because the server keeps posts of both kinds in one list.
    static std::vector<nlohmann::ordered_json> Logins(const MakerServerProcess& server) {
        std::vector<nlohmann::ordered_json> out;
        for (auto& r : server.Records()) {
            if (r["path"] == "/v2/account/login")
                out.push_back(r);
        }
        return out;
    }
};

TEST_F(HttpClientTest, EventPostArrivesWithItsHeaderAndWholeRecord) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    NimboEventCall::Instance().LogEvent("session");
    // No frame runs between the three events, so the test clock stands still and this one stamp
    // fits all three records.
    const std::int64_t stamp = PlexoUtils::NowTimeStamp_MillSeconds();
    // Set after the first event and before the second. The first record still has to carry the
    // default id, which shows that a record is filled in when the event is raised and not when it
    // is sent.
    NimboEventCall::Instance().SetDeviceId("ad-id-1");
    NimboEventCall::Instance().LogAdsEvent(R"({"revenue":0.5})");
    NimboEventCall::Instance().LogEvent("complete_10");
    const auto records = server.WaitForRecords(3, [] { Frame(); });
    ASSERT_EQ(records.size(), 3u);
    std::vector<std::string> bodies;
    for (const auto& r : records) {
        EXPECT_EQ(r["path"], "/adjust/event_report");
        EXPECT_EQ(r["content_type"], "application/json");
        bodies.push_back(r["record"].dump());
    }
    // Three posts of one frame arrive in the order they were raised.
    const std::vector<std::string> expected = {
        ExpectedEvent("defult_device_id", 0, 0, "session", stamp, "", "null"),
        ExpectedEvent("ad-id-1", 0, 0, "ad_revenue", stamp, "", R"("{\"revenue\":0.5}")"),
        ExpectedEvent("ad-id-1", 0, 0, "complete_10", stamp, "", "null"),
    };
    // Whole texts are compared, so a missing, extra or reordered field fails the test.
    EXPECT_EQ(bodies, expected);
}

// Many events of one frame, and a record larger than the room kept for writing it, all arrive whole
// and in the order raised.
TEST_F(HttpClientTest, ManyEventsOfOneFrameAndALargeRecordArriveWholeInOrder) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    // 12 characters before the digits and 2 after them make 10014 bytes, before the quotes are
    // escaped inside the record.
    const std::string impression = "{\"revenue\":\"" + std::string(10000, '7') + "\"}";
    std::vector<std::string> raised;
    for (int i = 0; i < 30; ++i) {
        // The large record goes in ahead of complete_100 and takes index 10, so 31 records are
        // raised in all, with ordinary ones on both sides of it.
        if (i == 10) {
            NimboEventCall::Instance().LogAdsEvent(impression);
            raised.push_back("ad_revenue");
        }
        raised.push_back("complete_" + std::to_string(10 * i));
        NimboEventCall::Instance().LogEvent(raised.back());
    }
    const auto records = server.WaitForRecords(raised.size(), [] { Frame(); });
    ASSERT_EQ(records.size(), raised.size());
    for (std::size_t i = 0; i < raised.size(); ++i) {
        EXPECT_EQ(records[i]["record"]["event_type"], raised[i]);
        // The ad data travels as a JSON string holding the text, not as a nested object, so it is
        // compared with a string value. Ordinary events carry null.
        EXPECT_EQ(records[i]["record"]["ads_data"], raised[i] == "ad_revenue"
                                                        ? nlohmann::ordered_json(impression)
                                                        : nlohmann::ordered_json(nullptr));
    }
}

TEST_F(HttpClientTest, LoginIsPostedEncryptedOnceAllThreeValuesAreKnownInAnyOrder) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    using Setter = void (*)(const std::string&);
    // Lambdas without a capture convert to plain function pointers, which lets the orders below be
    // written as a table.
    const Setter push = [](const std::string& v) { NimboGameLogin::GetInstance().SetPushToken(v); };
    const Setter attribution = [](const std::string& v) {
        NimboGameLogin::GetInstance().SetAppConversion(v);
    };
    const Setter player = [](const std::string& v) { NimboGameLogin::GetInstance().SetPlayFabId(v); };
    // Three of the six possible orders, chosen so that each value comes last once and is the one
    // that sets off the post.
    const std::vector<std::vector<Setter>> orders = {
        {push, attribution, player}, {player, push, attribution}, {attribution, player, push}};
    std::size_t expectedLogins = 0;
    for (const auto& order : orders) {
        // Forgets the values of the previous order. Otherwise all three would still be known and
        // the first setter could already post.
        NimboGameLogin::ResetForTests();
        order[0]("first");
        order[1]("second");
        // Gives a post sent too early the time to reach the server before the count is checked.
        FramesFor(150ms);
        EXPECT_EQ(Logins(server).size(), expectedLogins) << "posted before the third value";
        order[2]("third");
        ++expectedLogins;
        // The server keeps its records from one order to the next, so the expected count grows
        // from 1 to 3.
        server.WaitForRecords(expectedLogins, [] { Frame(); });
        // A second post for the same login would arrive during this wait and break the count
        // below.
        FramesFor(150ms);
        const auto logins = Logins(server);
        ASSERT_EQ(logins.size(), expectedLogins);
        const auto& login = logins.back();
        EXPECT_EQ(login["status"], 200);
        EXPECT_EQ(login["content_type"], "application/json");
        // Which field got "first", "second" or "third" depends on the order: in the second one the
        // player id is "first" and the attribution is "third". The expected text is therefore
        // built from the values the login object holds.
        const auto& body = NimboGameLogin::GetInstance().loginBody;
        EXPECT_EQ(login["record"].dump(),
                  ExpectedLogin(body.commonParam.pushToken, body.commonParam.appsflyer, body.name));
    }
}

TEST_F(HttpClientTest, RefreshedPushTokenPostsAgainAndAnEmptyValueStopsPosting) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    NimboGameLogin& login = NimboGameLogin::GetInstance();
    login.SetPushToken("token-1");
    login.SetPlayFabId("PF1");
    login.SetAppConversion("organic");
    ASSERT_EQ(server.WaitForRecords(1, [] { Frame(); }).size(), 1u);
    // With all three values known, a new token is enough to send the login again.
    login.SetPushToken("token-2");
    const auto records = server.WaitForRecords(2, [] { Frame(); });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["record"]["commonParam"]["pushToken"], "token-2");
    // An empty value counts as not known, so the login is incomplete again and the next token must
    // not post. The wait that follows gives a wrong third post time to arrive.
    login.SetAppConversion("");
    login.SetPushToken("token-3");
    FramesFor(200ms);
    EXPECT_EQ(server.Records().size(), 2u);
}

TEST_F(HttpClientTest, EncryptedPostsEachReachTheirOwnCallbackWithTheDecryptedAnswer) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    constexpr int kPosts = 5;
    std::vector<Outcome> outcomes(kPosts);
    for (int i = 0; i < kPosts; ++i) {
        // Each body carries its own number, and the server's answer repeats the name. An answer
        // handed to the wrong callback would show a different number.
        const std::string body = R"({"deviceId":"d","name":"player-)" + std::to_string(i) + R"("})";
        HTTPClient::GetInstance().LoginPost(body, outcomes[static_cast<std::size_t>(i)].Callback(), true);
    }
    FramesUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.calls > 0; });
    });
    for (int i = 0; i < kPosts; ++i) {
        const Outcome& o = outcomes[static_cast<std::size_t>(i)];
        // Checked before the answer is parsed: it catches a callback that ran twice, and also a
        // wait that ended at its time limit.
        EXPECT_EQ(o.calls, 1);
        ASSERT_TRUE(o.ok) << o.text;
        const auto reply = nlohmann::ordered_json::parse(o.text);
        EXPECT_EQ(reply["code"], 0);
        EXPECT_EQ(reply["data"]["name"], "player-" + std::to_string(i));
    }
}

TEST_F(HttpClientTest, ErrorStatusGivesFalseWithTheErrorText) {
    MakerServerProcess server({"--status", "403"});
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    Outcome plain;
    Outcome login;
    // A plain and an encrypted post go out side by side, because both have to report an error
    // status in the same way.
    HTTPClient::GetInstance().Post(HTTPClient::EVENT_URL(), "{}", false, plain.Callback());
    HTTPClient::GetInstance().LoginPost("{}", login.Callback(), true);
    FramesUntil([&] { return plain.calls && login.calls; });
    for (const Outcome* o : {&plain, &login}) {
        EXPECT_EQ(o->calls, 1);
        EXPECT_FALSE(o->ok);
        // The callback gets the status line as its text, for the encrypted post too, so nothing is
        // decrypted on this path.
        EXPECT_EQ(o->text, "HTTP/1.1 403 Forbidden");
    }
}

TEST_F(HttpClientTest, AnAnswerTooLargeForAShortReplyFailsThePost) {
    // Both kinds of oversized answer have to end in the same error. Each round has a server of its
    // own, so UseServer is called again.
    for (const char* kind : {"announced", "streamed"}) {
        MakerServerProcess server({"--huge-answer", kind});
        ASSERT_TRUE(server.running()) << server.log();
        UseServer(server);
        Outcome plain;
        Outcome login;
        HTTPClient::GetInstance().Post(HTTPClient::EVENT_URL(), "{}", false, plain.Callback());
        HTTPClient::GetInstance().LoginPost("{}", login.Callback(), true);
        FramesUntil([&] { return plain.calls && login.calls; });
        for (const Outcome* o : {&plain, &login}) {
            EXPECT_EQ(o->calls, 1) << kind;
            EXPECT_FALSE(o->ok) << kind;
            // The limit is 64 KiB, 64 * 1024 = 65536 bytes, and it is part of the text the caller
            // sees.
            EXPECT_EQ(o->text, "the answer is larger than the limit of 65536 bytes") << kind;
        }
    }
}

TEST_F(HttpClientTest, UndecryptableAnswerCallsNoCallbackAndBreaksNothing) {
    MakerServerProcess server({"--undecryptable"});
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    Outcome dropped;
    HTTPClient::GetInstance().LoginPost(R"({"name":"a"})", dropped.Callback(), true);
    // Three waits follow each other: until the server has the post, until no request is open, and
    // then 100 ms more. Only after that does a count of zero show that the callback was left out
    // and is not just late.
    ASSERT_EQ(server.WaitForRecords(1, [] { Frame(); }).size(), 1u);
    FramesUntil([] { return engine::net::InFlight() == 0; });
    FramesFor(100ms);
    EXPECT_EQ(dropped.calls, 0);
    Outcome plain;
    // This server spoils encrypted answers only. A plain post afterwards shows that the client
    // still works and still calls back.
    HTTPClient::GetInstance().Post(HTTPClient::EVENT_URL(), "{}", false, plain.Callback());
    FramesUntil([&] { return plain.calls > 0; });
    EXPECT_TRUE(plain.ok);
    EXPECT_EQ(plain.text, R"({"code":0,"message":"ok"})");
}

TEST_F(HttpClientTest, PostsToAServerThatIsDownWaitWithoutStallingFramesAndArriveInOrderOnceItIsUp) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    // The server has to run once so that UseServer can take its address and certificate. The
    // deployment is not changed afterwards, so the later Start has to serve at the same address.
    server.Stop();
    engine::OutboxSettings quick;
    // Pauses of 50 to 200 ms leave room for several failed attempts within the 600 ms of downtime
    // and for a quick delivery afterwards.
    quick.firstRetry = 50ms;
    quick.longestRetry = 200ms;
    engine::Outbox::Open(data_.path(), quick);
    constexpr int kPosts = 20;
    std::vector<Outcome> outcomes(kPosts);
    for (int i = 0; i < kPosts; ++i) {
        HTTPClient::GetInstance().Post(HTTPClient::EVENT_URL(), "{\"n\":" + std::to_string(i) + "}", false,
                                       outcomes[static_cast<std::size_t>(i)].Callback());
    }
    std::chrono::steady_clock::duration longest{};
    std::size_t mostInFlight = 0;
    // Every frame in both phases is run through this, so the longest frame and the highest number
    // of open requests cover the downtime as well as the delivery.
    const auto frame = [&] {
        const auto start = std::chrono::steady_clock::now();
        Frame();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        mostInFlight = std::max(mostInFlight, engine::net::InFlight());
    };
    // The condition stays false, so frames run for the full 600 ms with the server down.
    test_support::PumpUntil([] { return false; }, frame, 600ms);
    for (const auto& o : outcomes)
        EXPECT_EQ(o.calls, 0) << "a post that could not be sent is kept, not failed";
    // All 20 posts are still held, including the one being tried: an entry does not leave the
    // outbox because an attempt failed.
    EXPECT_EQ(engine::Outbox::Get().size(), static_cast<std::size_t>(kPosts));

    ASSERT_TRUE(server.Start()) << server.log();
    const bool all = test_support::PumpUntil(
        [&] {
            return std::all_of(outcomes.begin(), outcomes.end(),
                               [](const Outcome& o) { return o.calls > 0; });
        },
        frame);
    ASSERT_TRUE(all);
    for (const auto& o : outcomes) {
        EXPECT_EQ(o.calls, 1);
        EXPECT_TRUE(o.ok) << o.text;
        EXPECT_EQ(o.text, R"({"code":0,"message":"ok"})");
    }
    // The numbers are read in the order of arrival and must be 0 to 19 without a gap, a repeat or
    // a swap.
    std::vector<int> arrived;
    for (const auto& r : server.Records())
        arrived.push_back(r["record"]["n"]);
    std::vector<int> expected(kPosts);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(arrived, expected);
    // Exactly 1 shows two things: a request was seen in flight, and no frame ended with two of
    // them open.
    EXPECT_EQ(mostInFlight, 1u) << "one post at a time to one server";
    // A blocking connect would hold a frame for the whole attempt.
    EXPECT_LT(longest, 100ms * test_support::kSlowdown);
}

TEST_F(HttpClientTest, HttpObjectSurvivesSceneChangesAndDisposeDropsOnlyTheCallbacks) {
    // The slow answer keeps the post open while the client is disposed of below.
    MakerServerProcess server({"--delay-ms", "1000"});
    ASSERT_TRUE(server.running()) << server.log();
    UseServer(server);
    HTTPClient& first = HTTPClient::GetInstance();
    // The scene adds no objects of its own, so an Http root found after the change can only have
    // been carried over.
    engine::engine().RegisterScene("Next", [] {
        struct Empty : engine::SceneBuilder {
            bool BuildStep(engine::Scene&) override { return false; }
            float Progress() const override { return 1.0f; }
        };
        return std::make_unique<Empty>();
    });
    ASSERT_TRUE(engine::engine().LoadScene("Next"));
    Frame();
    ASSERT_NE(engine::engine().FindRoot("Http"), nullptr);
    // Same address means the same object, not one made anew for the new scene.
    EXPECT_EQ(&HTTPClient::GetInstance(), &first);

    Outcome pending;
    first.Post(HTTPClient::EVENT_URL(), "{}", false, pending.Callback());
    // The request starts inside Post, before a frame has run.
    EXPECT_EQ(engine::net::InFlight(), 1u);
    HTTPClient::Dispose();
    // The object is looked for after one more frame, not straight after Dispose.
    Frame();
    EXPECT_EQ(engine::engine().FindRoot("Http"), nullptr);
    // The post belongs to the outbox: it is still delivered.
    EXPECT_EQ(server.WaitForRecords(1, [] { Frame(); }).size(), 1u);
    // Waits for the answer as well as for the delivery. The callback would run once the answer is
    // in, so the count is checked after that.
    EXPECT_TRUE(FramesUntil([] { return engine::net::InFlight() == 0; }));
    FramesFor(100ms);
    EXPECT_EQ(pending.calls, 0);
    // Asking for the instance after Dispose makes a new one, and the check below finds its Http
    // root.
    EXPECT_NE(&HTTPClient::GetInstance(), nullptr);
    EXPECT_NE(engine::engine().FindRoot("Http"), nullptr);
}

TEST_F(HttpClientTest, WithoutKeyTheLoginIsNotSentAndOneWarningSaysSo) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    // Both hosts are set and the server is running, so the missing key is the only reason left for
    // not sending.
    UseServer(server, false);
    LogCapture log;
    NimboGameLogin& login = NimboGameLogin::GetInstance();
    login.SetPushToken("t");
    login.SetAppConversion("a");
    login.SetPlayFabId("p");
    // The third value sets off one login attempt, this token a second, and the direct call below a
    // third. Together they may log one warning.
    login.SetPushToken("t2");
    Outcome direct;
    HTTPClient::GetInstance().LoginPost("{}", direct.Callback(), true);
    // A refused post still answers its callback with false, so a caller does not wait in vain.
    FramesUntil([&] { return direct.calls > 0; });
    FramesFor(150ms);
    EXPECT_FALSE(direct.ok);
    EXPECT_TRUE(server.Records().empty());
    EXPECT_EQ(log.Count("encrypted login is not sent"), 1u) << log.text();
}

TEST_F(HttpClientTest, WithoutServersPostsFailAtOnceAndOnlyADeploymentIsWarnedOfIt) {
    struct Case {
        engine::platform::DeployConfig config;
        std::size_t warnings;  // the development run has said so at its start instead
    };
    // Built like the deployment from SetUp, without hosts and key, as the counterpart to the
    // development settings.
    engine::platform::DeployConfig deployment;
    deployment.packageId = "com.example.tumbrix";
    for (const Case& c : {Case{deployment, 3u}, Case{engine::platform::DevelopmentDeployConfig(), 0u}}) {
        // The warnings are not repeated for every post, so each case needs a fresh process state
        // to start counting anew. The capture begins after that and sees just the lines of the
        // posts.
        Reset();
        engine::platform::Deployment::Set(c.config);
        LogCapture log;
        Outcome event, login, sealed;
        HTTPClient::GetInstance().Post(HTTPClient::EVENT_URL(), "{}", false, event.Callback());
        HTTPClient::GetInstance().Post(HTTPClient::LOGIN_POST_URL(), "{}", true, login.Callback());
        HTTPClient::GetInstance().EventPost("{}");
        // Checked before a frame has run: a post without a host opens no request at all.
        EXPECT_EQ(engine::net::InFlight(), 0u) << "no request without a host";
        FramesUntil([&] { return event.calls > 0 && login.calls > 0; });
        // A host but no key: the login is still not sent.
        auto withHost = c.config;
        // Nothing listens on this port. It gives the login a host, so that the missing key alone
        // decides.
        withHost.loginHost = "127.0.0.1:" + std::to_string(test_support::ClosedPort());
        engine::platform::Deployment::Set(withHost);
        HTTPClient::GetInstance().LoginPost("{}", sealed.Callback(), true);
        FramesUntil([&] { return sealed.calls > 0; });
        for (const Outcome* o : {&event, &login, &sealed}) {
            EXPECT_EQ(o->calls, 1);
            EXPECT_FALSE(o->ok);
        }
        EXPECT_EQ(engine::net::InFlight(), 0u);
        // The tag is how spdlog's default pattern prints the level. Four posts fail in each case,
        // yet a deployment logs three warnings and a development run none.
        EXPECT_EQ(log.Count("[warning]"), c.warnings) << log.text();
    }
}

TEST_F(HttpClientTest, SecretsAndTheLoginBodyNeverReachTheLogs) {
    MakerServerProcess server;
    // One server accepts, one answers with an error and one sends an answer that cannot be
    // decrypted, as each outcome may write different log lines.
    ASSERT_TRUE(server.running()) << server.log();
    MakerServerProcess refusing({"--status", "500"});
    ASSERT_TRUE(refusing.running()) << refusing.log();
    MakerServerProcess garbling({"--undecryptable"});
    ASSERT_TRUE(garbling.running()) << garbling.log();
    LogCapture log;
    const std::string pushToken = "push-token-secret-5f3a";
    std::vector<std::string> bodies;
    for (const MakerServerProcess* s : {&server, &refusing, &garbling}) {
        UseServer(*s);
        // Without this the second server would get a login as soon as the token is set, still
        // holding the values of the round before.
        NimboGameLogin::ResetForTests();
        NimboGameLogin& login = NimboGameLogin::GetInstance();
        login.SetPushToken(pushToken);
        login.SetAppConversion("organic");
        login.SetPlayFabId("PF-secret");
        // Taken once all three values are in, so this is the full text that was encrypted for the
        // post.
        bodies.push_back(login.loginBody.ToJson());
        ASSERT_EQ(s->WaitForRecords(1, [] { Frame(); }).size(), 1u);
        // Lines written while an answer is handled belong to the search too, so each round waits
        // until its request has ended.
        FramesUntil([] { return engine::net::InFlight() == 0; });
    }
    // The settings check names a wrong key without quoting it.
    const auto bad =
        engine::platform::ParseDeployConfig("[maker]\naes_key = \"BadKey!!\"\naes_iv = \"x\"", "d.toml", "/");
    // The errors are logged here so that the one search below covers them as well.
    for (const auto& e : bad.errors)
        spdlog::error("{}", e);

    // Works after the loop because the key and IV of the last UseServer call are still set.
    const std::string encrypted = *AESHelper::Encrypt(bodies.front());
    // The servers' own output is searched together with the client's log.
    const std::string all = log.text() + server.log() + refusing.log() + garbling.log();
    for (const std::string& secret :
         {std::string(test_support::kTestAesKey), std::string(test_support::kTestAesIv), bodies.front(),
          encrypted, pushToken, std::string("PF-secret"), std::string("BadKey!!")}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
