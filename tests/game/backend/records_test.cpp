/*
 * Checks the exact JSON text of the event record and of the login body. The tests put facts in
 * through setters on two singletons, let UpdateEvent, LogEvent or LogAdsEvent move them into
 * nimboEvent, then compare ToJson with a text built by the fixture, so key order and number format
 * count as much as values. One event record is reused from call to call, so several tests look at
 * what an earlier event may leave behind.
 */
#include "backend_fixture.h"
#include "game/runtime/plexo_utils.h"

namespace {

class RecordsTest : public BackendTest {};

TEST_F(RecordsTest, FreshEventRecordCarriesTheDefaultsAndDeviceFacts) {
    NimboEventCall& call = NimboEventCall::Instance();
    // With false as the last argument the record is filled but its timestamp stays 0, hence the 0
    // after "session" in the expected text.
    call.UpdateEvent("session", std::nullopt, std::nullopt, false);
    // The whole text is compared, so the default device id must keep exactly this spelling.
    EXPECT_EQ(call.nimboEvent.ToJson(), ExpectedEvent("defult_device_id", 0, 0, "session", 0, "", "null"));
}

TEST_F(RecordsTest, LaterFactsFillTheRecordAndTimeFieldsAreIntegers) {
    NimboEventCall& call = NimboEventCall::Instance();
    call.SetDeviceId("ad-id-1234");
    // Both times are milliseconds too large for 32 bits, and must come out as whole numbers with
    // no exponent or fraction.
    call.SetUserCreateTime(1709000000123);
    call.SetUserLoginTime(1710061200000);
    call.SetAppAttributeData("{\"network\":\"organic\"}");
    call.UpdateEvent("app_open_2", std::nullopt, std::nullopt, false);
    EXPECT_EQ(call.nimboEvent.ToJson(), ExpectedEvent("ad-id-1234", 1709000000123, 1710061200000,
                                                      "app_open_2", 0, "{\"network\":\"organic\"}", "null"));
}

TEST_F(RecordsTest, AdRevenueCarriesTheImpressionAsAStringAndTheNextEventNull) {
    NimboEventCall& call = NimboEventCall::Instance();
    const std::string impression =
        R"({"auctionId":"a1","adUnit":"rewarded_video","revenue":0.0123,"precision":null})";
    call.LogAdsEvent(impression);
    // Read after the event was logged, so it matches the record's timestamp just because the clock
    // stands still; the next check pins the value it stands at.
    const std::int64_t stamp = PlexoUtils::NowTimeStamp_MillSeconds();
    EXPECT_EQ(stamp, 1710061200000);
    // The impression goes out as one quoted string with its inner quotes escaped, not as a nested
    // object, so 0.0123 and null keep the spelling they came with.
    EXPECT_EQ(call.nimboEvent.ToJson(),
              ExpectedEvent("defult_device_id", 0, 0, "ad_revenue", stamp, "",
                            R"("{\"auctionId\":\"a1\",\"adUnit\":\"rewarded_video\",)"
                            R"(\"revenue\":0.0123,\"precision\":null}")"));
    // A plain event after an ad event has to clear the ad data in the shared record, or the
    // impression would be sent twice.
    call.LogEvent("VideoClosed_Complete");
    EXPECT_EQ(call.nimboEvent.ToJson(),
              ExpectedEvent("defult_device_id", 0, 0, "VideoClosed_Complete", stamp, "", "null"));
}

TEST_F(RecordsTest, UnpostedUpdateIsOverwrittenByTheNextPost) {
    NimboEventCall& call = NimboEventCall::Instance();
    // Fills both optional fields without posting, so the next event has something stale to clear.
    call.UpdateEvent("x", "data", "purchase", false);
    EXPECT_EQ(call.nimboEvent.timestamp, 0);
    call.LogEvent("session");
    EXPECT_FALSE(call.nimboEvent.ads_data);
    EXPECT_FALSE(call.nimboEvent.purchase_data);
    EXPECT_EQ(call.nimboEvent.event_type, "session");
}

TEST_F(RecordsTest, FirstEventCreatesTheHttpObject) {
    // Has to run before the first use of NimboEventCall in this test, since that use creates the
    // object.
    EXPECT_EQ(engine::engine().FindRoot("Http"), nullptr);
    NimboEventCall::Instance();
    engine::GameObject* http = engine::engine().FindRoot("Http");
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->GetComponent<HTTPClient>(), &HTTPClient::GetInstance());
}

TEST_F(RecordsTest, LoginBodyNestsCommonParamFirstWithNullsAndTheDeviceIdTwice) {
    NimboGameLogin& login = NimboGameLogin::GetInstance();
    // Before any setter runs, the push token and the conversion are empty strings while the
    // PlayFab id is absent, which is a different value in the JSON.
    EXPECT_EQ(login.loginBody.ToJson(), ExpectedLogin("", "", std::nullopt));
    login.SetPushToken("push-1");
    login.SetAppConversion("{\"network\":\"organic\"}");
    login.SetPlayFabId("PF123");
    EXPECT_EQ(login.loginBody.ToJson(), ExpectedLogin("push-1", "{\"network\":\"organic\"}", "PF123"));
    EXPECT_EQ(login.loginBody.commonParam.deviceId, login.loginBody.deviceId);
}

TEST_F(RecordsTest, TextsWithQuotesAndNonAsciiAreEscapedNotBroken) {
    NimboEventCall& call = NimboEventCall::Instance();
    call.SetAppAttributeData("say \"hi\"\n to Zoë 🎉");
    call.UpdateEvent("session", std::nullopt, std::nullopt, false);
    // The ordered parser keeps keys as written, where the plain one sorts them, so the first and
    // last key can be checked below.
    const auto parsed = nlohmann::ordered_json::parse(call.nimboEvent.ToJson());
    EXPECT_EQ(parsed["conversion"], "say \"hi\"\n to Zoë 🎉");
    EXPECT_EQ(parsed.begin().key(), "uid");
    EXPECT_EQ(std::prev(parsed.end()).key(), "purchase_data");
}

// A platform text that is not UTF-8 is carried with U+FFFD in place of each broken sequence, as
// the JSON library's replace mode writes it, and the record stays readable.
TEST_F(RecordsTest, TextsThatAreNotUtf8AreReplacedNotRefused) {
    NimboEventCall& call = NimboEventCall::Instance();
    // The cases are a lead byte with nothing after it, forms that UTF-8 forbids in the middle of a
    // text, and a four-byte sequence cut after three bytes.
    for (const std::string text :
         {"cut \xC3", "\xE0\x80 overlong \xED\xA0\x80 surrogate", "\xF0\x9F\x8E end"}) {
        call.SetAppAttributeData(text);
        call.UpdateEvent("session", text, std::nullopt, false);
        const auto parsed = nlohmann::ordered_json::parse(call.nimboEvent.ToJson());
        const std::string replaced =
            nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Both sides are serialised text, so the comparison covers the number of replacement
        // characters as well as their places.
        EXPECT_EQ(parsed["conversion"].dump(), replaced);
        EXPECT_EQ(parsed["ads_data"].dump(), replaced);
    }
}

}  // namespace
