/*
 * Exercises the local messaging, social, attribution and game analytics services from start-up to
 * their callbacks, log records and kept files. Much of their work is put off to later engine
 * frames, so a test makes a call, may check that nothing has happened yet, runs Frames or Seconds
 * and then looks at the result. Events raised before a service is ready must leave no record, and
 * several tests raise one early to prove it. The final test compares raw log lines byte for byte
 * with what the JSON library would produce.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/prefs/log_capture.h"
#include "engine/services/local_attribution.h"
#include "engine/services/local_game_analytics.h"
#include "engine/services/local_messaging.h"
#include "engine/services/local_social.h"
#include "service_fixture.h"

using namespace engine::services;

using LocalMessagingTest = ServiceTest;

TEST_F(LocalMessagingTest, DependencyCheckAnswersAfterAFrame) {
    for (auto status : {DependencyStatus::Available, DependencyStatus::UnavailableMissing}) {
        LocalMessaging messaging(dataDir_, {status});
        std::optional<DependencyStatus> answer;
        messaging.CheckAndFixDependencies([&](DependencyStatus s) { answer = s; });
        // The answer must not come from inside the call itself. Callers can rely on
        // CheckAndFixDependencies returning before their callback runs.
        EXPECT_FALSE(answer);
        Frames(1);
        EXPECT_EQ(answer, status);
    }
    EXPECT_EQ(DependencyStatusName(DependencyStatus::UnavailableMissing), "UnavailableMissing");
}

TEST_F(LocalMessagingTest, EventsReachTheLogOnlyOnceAvailable) {
    LocalMessaging messaging(dataDir_);
    // Raised before the dependency check has been answered, this event is dropped, not queued: the
    // single record found below is the later one.
    messaging.LogEvent("early", "early", "x");
    // An empty callback is accepted. The check still has to be made, because its answer on the
    // next frame is what lets events through.
    messaging.CheckAndFixDependencies({});
    Frames(1);
    messaging.LogEvent("complete_10", "complete_10", "complete_10");
    const auto lines = LogLines("messaging", "event");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["name"], "complete_10");
    EXPECT_EQ(lines[0]["params"]["complete_10"], "complete_10");
}

TEST_F(LocalMessagingTest, PushTokenIsStablePerInstallAndArrivesLater) {
    std::string first;
    {
        // The inner scope destroys this instance before another is built on the same folder, so
        // the token compared at the end has to be found again from there and not in this object.
        LocalMessaging messaging(dataDir_);
        messaging.CheckAndFixDependencies({});
        Frames(1);
        messaging.SetTokenReceivedHandler([&](const std::string& t) { first = t; });
        EXPECT_TRUE(first.empty());
        Frames(1);
        EXPECT_EQ(first, messaging.token());
    }
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(LocalMessaging(dataDir_).token(), first);
}

// A damaged install-ids file is moved aside with a warning, never silently replaced; the ids it
// still holds readably are kept. A whole one is used as it is.
TEST_F(LocalMessagingTest, ADamagedIdsFileIsSetAsideAndItsReadableIdsKept) {
    const std::string ad = "0123abcd-0000-4000-8000-00000000abcd";
    const std::string token = "89abcdef-1111-4111-8111-111111111111";
    // Each case gives the file's bytes and what must survive them. The cut-short text loses both
    // ids, although the advertising id in it is complete, because the text as a whole does not
    // parse. In the bad-entry case the table parses, so the advertising id is kept and just the
    // numeric token is replaced.
    const struct {
        const char* name;
        std::string bytes;
        bool damaged;
        bool keepsAd;
        bool keepsToken;
    } cases[] = {
        {"whole", R"({"advertising_id": ")" + ad + R"(", "push_token": ")" + token + "\"}\n", false, true,
         true},
        {"cut short", R"({"advertising_id": ")" + ad + R"(", "push_tok)", true, false, false},
        {"empty", "", true, false, false},
        {"not a table", "[1, 2]", true, false, false},
        {"a bad entry", R"({"advertising_id": ")" + ad + R"(", "push_token": 7})", true, true, false},
    };
    const auto file = dataDir_ / "install_ids.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the folder per case keeps a file set aside by an earlier case out of the count
        // below.
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        std::ofstream(file, std::ios::binary) << c.bytes;
        // The capture has to exist before LocalMessaging is built, since the warning is expected
        // from reading the ids.
        prefs_test::LogCapture log;
        const std::string got = LocalMessaging(dataDir_).token();
        EXPECT_EQ(got == token, c.keepsToken) << got;
        // A kept token and a newly made one share the same length: 32 hex digits and 4 hyphens
        // make 36 characters.
        EXPECT_EQ(got.size(), 36u);

        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir_)) {
            if (entry.path().filename().string().starts_with("install_ids.json.bad-"))
                aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), c.damaged ? 1u : 0u);
        EXPECT_EQ(log.Lines(spdlog::level::warn).size(), c.damaged ? 1u : 0u);
        if (c.damaged) {
            std::ifstream in(aside[0], std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << "set aside as it was";
        }
        std::ifstream in(file, std::ios::binary);
        // With exceptions switched off, bad text yields a discarded value, which fails the
        // is_object check below instead of throwing.
        const auto ids = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(ids.is_object());
        EXPECT_EQ(ids["push_token"], got);
        // contains comes first because ids is const, and operator[] on a const JSON object needs
        // the key to be present.
        EXPECT_EQ(ids.contains("advertising_id") && ids["advertising_id"] == ad, c.keepsAd) << ids.dump();
        EXPECT_EQ(LocalMessaging(dataDir_).token(), got) << "stable from now on";
    }
}

TEST_F(LocalMessagingTest, InjectedAndDroppedMessagesReachTheHandler) {
    LocalMessaging messaging(dataDir_, {DependencyStatus::Available, 1, 0.5});
    std::vector<PushMessage> got;
    // The message is injected while no handler is set. It has to be held through the first frame
    // and handed over on the frame after the handler arrives.
    messaging.InjectMessage({"tester", "m1", {}, PushNotification{"Hi", "There"}});
    messaging.CheckAndFixDependencies({});
    Frames(1);
    messaging.SetMessageReceivedHandler([&](const PushMessage& m) { got.push_back(m); });
    Frames(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].notification->title, "Hi");

    // The temporary stream is closed at the end of this statement, so the inbox file is complete
    // before any frame can read it.
    std::ofstream(dataDir_ / LocalMessaging::kInboxFileName) << R"({"data": {"k": "v"}})";
    // This runs 36 frames, slightly longer than the 0.5 given to the constructor. By then the file
    // must have been read, delivered and deleted, so that it cannot be delivered twice.
    Seconds(0.6);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[1].notification);
    EXPECT_EQ(got[1].data.at("k"), "v");
    EXPECT_FALSE(std::filesystem::exists(dataDir_ / LocalMessaging::kInboxFileName));
}

TEST_F(LocalMessagingTest, TopicsAreKeptOnce) {
    LocalMessaging messaging(dataDir_);
    messaging.Subscribe("news");
    messaging.Subscribe("news");
    messaging.Subscribe("sale");
    messaging.Unsubscribe("sale");
    EXPECT_EQ(messaging.topics(), (std::set<std::string>{"news"}));
    // Three Subscribe calls leave two records, one for news and one for sale: repeating a topic is
    // neither stored nor logged again.
    EXPECT_EQ(LogLines("messaging", "subscribe").size(), 2u);
}

using LocalSocialTest = ServiceTest;

TEST_F(LocalSocialTest, InitialisesAfterAFrameAndLogsAppEvents) {
    LocalSocial social(dataDir_);
    bool done = false;
    social.Init([&] { done = true; }, {});
    // Called before the frame that completes Init, this event is lost, which is why one record is
    // expected further down.
    social.LogAppEvent("early", std::nullopt, {});
    EXPECT_FALSE(social.IsInitialized());
    Frames(1);
    EXPECT_TRUE(done);
    EXPECT_TRUE(social.IsInitialized());
    social.LogAppEvent("fb_mobile_tutorial_completion", std::nullopt,
                       {{"fb_content_id", "user"}, {"fb_success", 1}});
    const auto lines = LogLines("social", "app_event");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["params"]["fb_success"], 1);
    // A missing sum is written as an explicit null, so the key is present in the record either
    // way.
    EXPECT_TRUE(lines[0]["value_to_sum"].is_null());
}

TEST_F(LocalSocialTest, LoginFollowsItsSetting) {
    struct Case {
        LocalLoginOutcome outcome;
        bool loggedIn;
        bool cancelled;
    };
    // Cancel and Fail both leave the user logged out without an access token. What tells them
    // apart is the result: cancelled is set for the first, and error is filled for the second
    // alone.
    for (const Case& c :
         {Case{LocalLoginOutcome::Succeed, true, false}, Case{LocalLoginOutcome::Cancel, false, true},
          Case{LocalLoginOutcome::Fail, false, false}}) {
        LocalSocial social(dataDir_, {true, c.outcome});
        social.Init({}, {});
        Frames(1);
        std::optional<SocialLoginResult> result;
        social.LogInWithReadPermissions({"public_profile"}, [&](const SocialLoginResult& r) { result = r; });
        Frames(1);
        ASSERT_TRUE(result);
        EXPECT_EQ(social.IsLoggedIn(), c.loggedIn);
        EXPECT_EQ(social.AccessToken().has_value(), c.loggedIn);
        EXPECT_EQ(result->cancelled, c.cancelled);
        EXPECT_EQ(result->error.has_value(), c.outcome == LocalLoginOutcome::Fail);
    }
}

using LocalAttributionTest = ServiceTest;

TEST_F(LocalAttributionTest, DeliversTheAttributionAfterItsDelay) {
    LocalAttribution attribution(dataDir_, {1.0, R"({"attribution":"organic"})"});
    std::vector<std::string> got;
    attribution.SetAppGuid("kotumbrix-abc");
    attribution.SetRetrieveAttribution(true);
    attribution.Start();
    attribution.SetAttributionHandler([&](const std::string& a) { got.push_back(a); });
    // The delay is 1.0 s. After 54 frames (0.9 s) nothing may have come; 12 more reach 1.1 s and
    // bring the answer. The further two seconds show that it is delivered once and not repeated.
    Seconds(0.9);
    EXPECT_TRUE(got.empty());
    Seconds(0.2);
    EXPECT_EQ(got, (std::vector<std::string>{R"({"attribution":"organic"})"}));
    Seconds(2.0);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(LocalAttributionTest, SleepHoldsAndNoRetrievalOrNoGuidSendsNothing) {
    LocalAttribution sleeping(dataDir_, {0.1, "x"});
    int got = 0;
    sleeping.SetAppGuid("g");
    sleeping.SetRetrieveAttribution(true);
    sleeping.SetSleep(true);
    sleeping.SetAttributionHandler([&](const std::string&) { ++got; });
    sleeping.Start();
    Seconds(1.0);
    EXPECT_EQ(got, 0);
    sleeping.SetSleep(false);
    // One frame is enough after waking, although the delay of 0.1 s is six frames long. Time spent
    // asleep therefore counts towards the delay, and sleep holds back just the delivery.
    Frames(1);
    EXPECT_EQ(got, 1);

    // Two more instances each lack one precondition: quiet never asks for retrieval and noGuid has
    // no app guid. Both share the counter, so it must stay at the 1 left by the first instance.
    LocalAttribution quiet(dataDir_, {0.1, "x"});
    quiet.SetAppGuid("g");
    quiet.SetAttributionHandler([&](const std::string&) { ++got; });
    quiet.Start();
    LocalAttribution noGuid(dataDir_, {0.1, "x"});
    noGuid.SetRetrieveAttribution(true);
    noGuid.SetAttributionHandler([&](const std::string&) { ++got; });
    noGuid.Start();
    Seconds(1.0);
    EXPECT_EQ(got, 1);
}

using LocalGameAnalyticsTest = ServiceTest;

TEST_F(LocalGameAnalyticsTest, ProgressionEventsAfterTheStartReachTheLog) {
    LocalGameAnalytics analytics(dataDir_);
    analytics.AddProgressionEvent(ProgressionStatus::Start, "dropped", std::nullopt);
    analytics.Initialize();
    analytics.AddProgressionEvent(ProgressionStatus::Start, "1", std::nullopt);
    // A score of 0 must be recorded as 0 and not be mistaken for an absent score, which is written
    // as null.
    analytics.AddProgressionEvent(ProgressionStatus::Complete, "1", 0);
    const auto lines = LogLines("game_analytics", "progression");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["status"], "start");
    EXPECT_TRUE(lines[0]["score"].is_null());
    EXPECT_EQ(lines[1]["status"], "complete");
    EXPECT_EQ(lines[1]["score"], 0);
}

// The social and messaging stand-ins write the events raised in play by hand; each line is the one
// the JSON library would write for the same record, texts that need escaping included, and a text
// that is not UTF-8 is refused as the library refuses it, with nothing written.
using StandInEventLinesTest = ServiceTest;

TEST_F(StandInEventLinesTest, LinesAreThoseOfTheJsonLibraryAndBrokenTextsAreRefused) {
    LocalSocial social(dataDir_);
    social.Init({}, {});
    LocalMessaging messaging(dataDir_);
    messaging.CheckAndFixDependencies({});
    messaging.SetAnalyticsCollectionEnabled(true);
    Frames(1);
    // The samples cover a plain name, characters that JSON must escape (quote, backslash, newline,
    // tab and a control byte), multi-byte UTF-8 that has to pass through unescaped, and a run of
    // 300 characters.
    const std::string texts[] = {"complete_10", "a \"quoted\" \\ name\n\t\x01",
                                 "caf\xC3\xA9 \xF0\x9F\x8E\x88", std::string(300, 'x')};
    for (const std::string& text : texts) {
        social.LogAppEvent(text, std::nullopt, {{"fb_description", text}, {"fb_success", 1}});
        messaging.LogEvent(text, text, text);
    }
    // The lines are read as raw text and not through LogLines, because parsing would hide
    // differences in escaping, spacing and key order.
    std::ifstream in(dataDir_ / kEventLogFileName);
    std::vector<std::string> written;
    for (std::string line; std::getline(in, line);)
        written.push_back(line);
    // Each text produced a social line followed by a messaging line, so text i is found at 2 * i
    // and 2 * i + 1; text 1, for example, is at 2 and 3.
    ASSERT_EQ(written.size(), 2 * std::size(texts));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const std::string& text = texts[i];
        // ordered_json keeps keys in the order they are added, while plain json would sort them.
        // The assignments below thus fix the expected key order.
        nlohmann::ordered_json app;
        // The time cannot be predicted, so it is copied from the written line; everything else is
        // built independently.
        app["ts"] = nlohmann::json::parse(written[2 * i])["ts"];
        app["sdk"] = "social";
        app["kind"] = "app_event";
        app["name"] = text;
        app["value_to_sum"] = nullptr;
        app["params"] = {{"fb_description", text}, {"fb_success", 1}};
        EXPECT_EQ(written[2 * i], app.dump());
        nlohmann::ordered_json event;
        event["ts"] = nlohmann::json::parse(written[2 * i + 1])["ts"];
        event["sdk"] = "messaging";
        event["kind"] = "event";
        event["name"] = text;
        event["params"] = {{text, text}};
        EXPECT_EQ(written[2 * i + 1], event.dump());
    }

    // The byte C3 opens a two-byte UTF-8 sequence, and the text ends before its second byte.
    const std::string broken = "complete_\xC3";
    EXPECT_THROW(social.LogAppEvent("complete_10", std::nullopt, {{"fb_description", broken}}),
                 nlohmann::json::type_error);
    EXPECT_THROW(messaging.LogEvent(broken, broken, "x"), nlohmann::json::type_error);
    EXPECT_THROW(messaging.LogEvent("complete_10", "complete_10", broken), nlohmann::json::type_error);
    // The count is unchanged after three refusals. A half-written line would also show up here, as
    // LogLines parses every line.
    EXPECT_EQ(LogLines().size(), written.size());

    // A value to sum keeps the library's number form.
    social.LogAppEvent("fb_mobile_spent_credits", 2.5f, {});
    const auto lines = LogLines("social", "app_event");
    ASSERT_FALSE(lines.empty());
    // 2.5 has an exact binary form, so the float passed in equals the double read back.
    EXPECT_EQ(lines.back()["value_to_sum"], 2.5);
}
