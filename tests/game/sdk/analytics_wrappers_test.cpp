/*
 * Exercises the wrappers around push messaging and analytics, social login and events, game
 * progression and install attribution against recording fakes. A wrapper starts its service
 * through a fake, the test delivers the service's answer by hand, and only then may queued events
 * flow and hooks run. Much of the checking is about order, so hooks take a snapshot of the state
 * at the moment they fire. The wrappers are singletons that pass data to each other: attribution
 * and push tokens go into the login body, and social events are mirrored to analytics.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/content/object_file.h"
#include "game/sdk/kochava_configuration.h"
#include "game/sdk/sdk_manager.h"
#include "game/sdk/sdk_test.h"
#include "sdk_fixture.h"
#include "support/error_text.h"

using namespace OverSeasSDK;
using engine::services::DependencyStatus;
using engine::services::PushMessage;
using engine::services::PushNotification;

using FirebaseTest = SdkTest;

TEST_F(FirebaseTest, UnavailableCheckLogsTheStatusAndKeepsQueuing) {
    FirebaseSDK& sdk = FirebaseSDK::GetInstance();
    sdk.Init();
    // Until the check has answered, the status is already an unavailable one, so nothing mistakes
    // a pending start for a ready service.
    EXPECT_EQ(sdk.FirebaseStatus, DependencyStatus::UnavailableOther);
    // Capture has to begin before the answer, because the status is printed while the answer is
    // handled.
    testing::internal::CaptureStdout();
    messaging->Answer(DependencyStatus::UnavailableUpdaterequired);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("UnavailableUpdaterequired"), std::string::npos) << out;
    EXPECT_FALSE(sdk.IsInitialize());
    EXPECT_EQ(sdk.FirebaseStatus, DependencyStatus::UnavailableUpdaterequired);
    sdk.LogEvent("e", "v");
    // The event waits in the queue and has not reached the service.
    EXPECT_EQ(sdk.EventContentID, (std::vector<std::string>{"e"}));
    EXPECT_TRUE(messaging->events.empty());
    // A failed check leaves the token handler unset, so no token can arrive from a service that
    // never started.
    EXPECT_FALSE(messaging->onToken);
}

// Covers the whole successful start. Topics and events given before Init are kept, and they go out
// once the service answers that it is available. The init hook comes last.
TEST_F(FirebaseTest, ReadyStartSubscribesFlushesAsksPermissionThenRunsTheHook) {
    FirebaseSDK& sdk = FirebaseSDK::GetInstance();
    sdk.Subscribe(std::vector<std::string>{"news", "sale"});
    // Before the start only the first topic list is kept; this second one doesn't replace or
    // extend it, as the recorded calls show.
    sdk.Subscribe(std::vector<std::string>{"ignored"});
    sdk.LogEvent("queued", "q");
    std::vector<std::string> atHook;
    // Copies the calls made so far. Being equal to the full list afterwards means that no
    // subscription or permission request came after the hook.
    sdk.FirebaseInitSuccess = [&] { atHook = messaging->calls; };
    sdk.Init();
    messaging->Answer(DependencyStatus::Available);
    EXPECT_TRUE(sdk.IsInitialize());
    EXPECT_TRUE(messaging->collecting);
    EXPECT_EQ(messaging->calls, (std::vector<std::string>{"subscribe news", "subscribe sale", "permission"}));
    EXPECT_EQ(atHook, messaging->calls);
    // The fake writes name|parameter=value. The wrapper uses the event's id for both the name and
    // the parameter, so "queued" with "q" gives queued|queued=q.
    EXPECT_EQ(messaging->events, (std::vector<std::string>{"queued|queued=q"}));
    sdk.UnSubscribe("news");
    EXPECT_EQ(messaging->calls.back(), "unsubscribe news");
}

TEST_F(FirebaseTest, PushTokenReachesTheLoginBeforeTheHook) {
    FirebaseSDK& sdk = FirebaseSDK::GetInstance();
    std::string tokenAtHook;
    sdk.OnReceivedToken = [&](std::string token) {
        EXPECT_EQ(token, "tok-1");
        // Read inside the hook, so it is filled only if the wrapper stored the token in the login
        // body before calling out.
        tokenAtHook = NimboGameLogin::GetInstance().loginBody.commonParam.pushToken;
    };
    sdk.Init();
    messaging->Answer(DependencyStatus::Available);
    messaging->onToken("tok-1");
    EXPECT_EQ(tokenAtHook, "tok-1");
}

TEST_F(FirebaseTest, PushMessagesRunTheHookAndOnlyNotificationsReachTheLibrary) {
    FirebaseSDK& sdk = FirebaseSDK::GetInstance();
    int hooked = 0;
    sdk.OnReceivedMsg = [&](const PushMessage&) { ++hooked; };
    sdk.Init();
    messaging->Answer(DependencyStatus::Available);
    // Set by hand, so the test needs no real start of the notification library.
    NotificationManager::GetInstance().IsInitNotification = true;

    // A message with data only: the hook runs, but the library's title stays as it was.
    messaging->onMessage(PushMessage{"from", "m1", {{"k", "v"}}, std::nullopt});
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(NotificationManager::GetInstance().normalPushTitle, "Zorbel Day");

    // This one carries a notification part, and its title and body replace the library's.
    messaging->onMessage(PushMessage{"from", "m2", {}, PushNotification{"Sale", "Today"}});
    EXPECT_EQ(hooked, 2);
    EXPECT_EQ(NotificationManager::GetInstance().normalPushTitle, "Sale");
    EXPECT_EQ(NotificationManager::GetInstance().normalPushBody, "Today");
}

using FBSDKTest = SdkTest;

TEST_F(FBSDKTest, StartThatEndsUninitialisedKeepsQueuing) {
    FBSDK& sdk = FBSDK::GetInstance();
    int hooks = 0;
    sdk.FBInitSuccess = [&] { ++hooks; };
    sdk.Init();
    sdk.LogAppEvent("e", "d");
    // The start finishes but reports failure. The success hook and the activation are skipped, and
    // the event logged above stays queued.
    social->FinishInit(false);
    EXPECT_EQ(hooks, 0);
    EXPECT_EQ(social->activations, 0);
    EXPECT_EQ(sdk.EventContentID.size(), 1u);
    EXPECT_TRUE(social->events.empty());
}

// Three stages: a login before the start asks for nothing, one after it asks for the read
// permissions, and one after a success is ignored.
TEST_F(FBSDKTest, LoginAsksForTheReadPermissionsAndReportsItsOutcome) {
    FBSDK& sdk = FBSDK::GetInstance();
    std::vector<std::string> outcomes;
    sdk.FBLoginSuccess = [&](std::string token) { outcomes.push_back("success " + token); };
    sdk.FBLoginFailed = [&] { outcomes.push_back("failed"); };
    sdk.FBLogin();
    EXPECT_TRUE(social->permissions.empty()) << "no login before the start";

    social->initialized = true;
    // Goes through the manager's entry point, which ends in the same login as a direct call.
    SDKManager::DoFacebookLogin();
    EXPECT_EQ(social->permissions, (std::vector<std::string>{"public_profile", "email", "user_friends"}));
    // The fake holds no token yet, so this answer runs the failed hook and leaves the wrapper
    // logged out.
    social->onLogin({true, std::nullopt});
    EXPECT_FALSE(sdk.HasLogin);
    // The success hook gets its token from the social service and not from the answer, which is
    // empty.
    social->token = "token-9";
    social->onLogin({});
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed", "success token-9"}));
    EXPECT_TRUE(sdk.HasLogin);

    // Emptied so that a second request would show up; the list from the first login would hide it.
    social->permissions.clear();
    sdk.FBLogin();
    EXPECT_TRUE(social->permissions.empty()) << "no second login";
    sdk.FBLogOut();
    EXPECT_FALSE(social->IsLoggedIn());
    EXPECT_TRUE(sdk.HasLogin);
}

// Each official event has a social half and an analytics half. Both are dropped, not queued, while
// the social service is not initialised, so the tutorial event logged first appears in neither
// list and the later one appears once.
TEST_F(FBSDKTest, OfficialEventsNeedTheSocialSdkAndMirrorToAnalytics) {
    FBOfficialEvent& events = FBOfficialEvent::GetInstance();
    events.LogCompletedTutorialEvent();
    EXPECT_TRUE(social->events.empty());
    EXPECT_TRUE(FirebaseSDK::GetInstance().EventContentID.empty()) << "not even the analytics half";

    social->initialized = true;
    events.LogCompletedRegistrationEvent();
    events.LogSpentCreditsEvent("sword", "item", 2.5);
    events.LogAchievedLevelEvent("10", "level", 10.0f);
    events.LogUnlockedAchievementEvent("first win");
    events.LogCompletedTutorialEvent();
    // The fake writes the event name, then the sum if there is one, then the parameters. Spending
    // 2.5 on the item sword gives sum=2.500000 with the id and type after it.
    EXPECT_EQ(social->events,
              (std::vector<std::string>{
                  "fb_mobile_complete_registration",
                  "fb_mobile_spent_credits sum=2.500000 fb_content_id=sword fb_content_type=item",
                  "fb_mobile_level_achieved sum=10.000000 fb_content_id=10 fb_content_type=level",
                  "fb_mobile_achievement_unlocked fb_description=first win",
                  "fb_mobile_tutorial_completion fb_content_id=user fb_success=1",
              }));
    // The analytics halves wait for the analytics SDK like every other event.
    EXPECT_EQ(FirebaseSDK::GetInstance().EventDescription,
              (std::vector<std::string>{"Complete", "sword", "10", "first win", "success"}));
}

using AnalyticsGameTest = SdkTest;

TEST_F(AnalyticsGameTest, ProgressionEvents) {
    AnalyticsGameSDK& sdk = AnalyticsGameSDK::GetInstance();
    sdk.Init();
    // A negative score reports the level as failed and drops the number, so -1 gives "fail 3".
    // Zero is a valid score and gives "complete 3 0".
    sdk.NewProgressionEvent_Start("3");
    sdk.NewProgressionEvent_Complete("3", -1);
    sdk.NewProgressionEvent_Complete("3", 0);
    EXPECT_EQ(analytics->starts, 1);
    EXPECT_EQ(analytics->events, (std::vector<std::string>{"start 3", "fail 3", "complete 3 0"}));
}

// Creates the attribution component as a scene would, but with its fields set by the test. Attach
// configures the service immediately, so the tests read the recorded calls without running a
// frame.
class KochavaTest : public SdkTest {
  protected:
    KochavaConfiguration* Create(std::string androidGuid) {
        auto* go = engine::engine().CreateGameObject("Kochava");
        // The fields must be filled before Attach, which reads them. From then on the game object
        // owns the component, and the returned pointer is only for looking at it.
        auto* k = new KochavaConfiguration();
        k->appGUID_PlexoEditor = "editor-guid";
        k->appGUID_Android = std::move(androidGuid);
        k->appAdLimitTracking = true;
        go->Attach(std::unique_ptr<engine::Component>(k));
        return k;
    }
};

// The expected list fixes the order of configuration: each setting, the ad-tracking limit
// included, goes in before "start", and the attribution handler is added after it.
TEST_F(KochavaTest, StartConfiguresInOrderAndAppliesLimitAdTrackingOnce) {
    Create("android-guid");
    EXPECT_EQ(attribution->calls, (std::vector<std::string>{
                                      "logLevel", "appGuid android-guid", "instantAppGuid", "appGroup",
                                      "retrieve on", "consentManagement", "partnerName", "partnerApp",
                                      "sleep", "att", "limitAdTracking on", "start", "attributionHandler"}));
    // The stored mark by which a later start knows the limit was already applied.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("vex__latset"), 1);

    attribution->calls.clear();
    // An empty Android id makes the component fall back to the editor's one. This second component
    // also finds the mark above, so it doesn't send the limit again.
    Create("");
    EXPECT_EQ(attribution->calls[1], "appGuid editor-guid");
    EXPECT_EQ(std::count(attribution->calls.begin(), attribution->calls.end(), "limitAdTracking on"), 0);
}

TEST_F(KochavaTest, AttributionReachesLoginAndRecordBeforeAppKochavaIsPosted) {
    Create("g");
    std::string conversionAtSocial, loginAtSocial;
    social->initialized = true;
    // Runs while the event is being posted, so the two copies show what the login and the record
    // held at that moment. Other events are passed over, or they could overwrite the copies.
    social->onAppEvent = [&](const std::string& name) {
        if (name != "AppKochava")
            return;
        conversionAtSocial = NimboEventCall::Instance().nimboEvent.conversion;
        loginAtSocial = NimboGameLogin::GetInstance().loginBody.commonParam.appsflyer;
    };
    const std::string text = R"({"attribution":"organic"})";
    attribution->onAttribution(text);
    // The attribution text is handed on unchanged, as the same JSON string, to the login body, the
    // event record and the social event.
    EXPECT_EQ(NimboGameLogin::GetInstance().loginBody.commonParam.appsflyer, text);
    EXPECT_EQ(NimboEventCall::Instance().nimboEvent.conversion, text);
    EXPECT_EQ(NimboEventCall::Instance().nimboEvent.event_type, "AppKochava");
    EXPECT_EQ(conversionAtSocial, text);
    EXPECT_EQ(loginAtSocial, text);
    EXPECT_EQ(social->events, (std::vector<std::string>{"AppKochava fb_description=" + text}));
}

// The scene may set options such as the partner name, but the app id comes from the deployment
// settings. A scene that names an id itself is refused when it is loaded.
TEST_F(KochavaTest, SceneDataLeavesTheAppGuidToTheDeployment) {
    // The scene names its component by type, so the type must be registered before the file is
    // read.
    RegisterSdkComponents();
    engine::platform::DeployConfig config;
    config.attributionAppGuid = "kotumbrix-5d1e";
    engine::platform::Deployment::Set(config);
    const auto file = dataDir / "Scene.json";
    // `properties` is pasted in right after the type, so it starts with a comma: the first call
    // gives a component with type and kochavaPartnerName. Each call replaces the whole file, and
    // the stream closes at the end of the statement, so the text is complete before anyone reads
    // it.
    const auto write = [&](const std::string& properties) {
        std::ofstream(file)
            << R"({"objects": [{"name": "Kochava", "components": [{"type": "KochavaConfiguration")"
            << properties << "}]}]}";
    };
    write(R"(, "kochavaPartnerName": "partner")");
    engine::content::RegisterSceneFile("Scene", file);
    ASSERT_TRUE(engine::engine().LoadScene("Scene"));
    // A few frames let the requested scene load and its component configure the service.
    Frames(3);
    // Guards the index below; the app id is the second call, after the log level.
    ASSERT_GE(attribution->calls.size(), 2u);
    EXPECT_EQ(attribution->calls[1], "appGuid kotumbrix-5d1e");

    std::string error;
    for (const char* key : {"appGUID_Android", "appGUID_PlexoEditor", "instantAppGUID_Android"}) {
        write(std::string(", \"") + key + "\": \"koscene-guid\"");
        // Only builds from the file, without changing the running scene, so each bad key can be
        // tried in turn.
        const auto loaded = engine::content::MakeSceneBuilder(file);
        EXPECT_FALSE(loaded) << key;
        error = test_support::ErrorText(loaded);
        EXPECT_NE(error.find(key), std::string::npos) << error;
        EXPECT_NE(error.find("[attribution] app_guid"), std::string::npos) << error;
        // The message names the key and the setting to use instead, but must not repeat the id,
        // which would put it into logs.
        EXPECT_EQ(error.find("koscene-guid"), std::string::npos) << error;
    }
}

TEST_F(KochavaTest, ConsentHandlerOnlyWithConsentManagementAndAListener) {
    auto* go = engine::engine().CreateGameObject("Kochava");
    auto k = std::make_unique<KochavaConfiguration>();
    k->appGUID_Android = "g";
    // The option and the listener are both in place before Attach, because that is when the
    // consent handler is wired up.
    k->intelligentConsentManagement = true;
    int fired = 0;
    k->consentStatusChangeEvent = [&] { ++fired; };
    go->Attach(std::move(k));
    // Checked first, since calling an empty handler on the next line would throw.
    ASSERT_TRUE(attribution->onConsent);
    attribution->onConsent();
    EXPECT_EQ(fired, 1);
}
