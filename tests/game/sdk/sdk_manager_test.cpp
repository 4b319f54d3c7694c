/*
 * Tests the SDKManager facade: the order in which it starts the services, the way it spreads one
 * event over three sinks, and its ad calls. An event goes to the maker's event post first, then to
 * the social service, then to messaging. The last two hold events in queues of their own until
 * their service is ready, while the maker post happens at once. The fakes finish initialising only
 * when a test tells them to, so queued and direct delivery can both be examined.
 */
#include "game/sdk/sdk_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk_fixture.h"

using engine::services::DependencyStatus;
using OverSeasSDK::FBSDK;
using OverSeasSDK::FirebaseSDK;
using OverSeasSDK::SDKManager;

class SdkManagerTest : public SdkTest {
  protected:
    // Reads the event kept by the shared NimboEventCall, so a later event replaces the one before
    // it.
    static std::string LastPosted() { return NimboEventCall::Instance().nimboEvent.event_type; }
    // Both SDKs have to be initialised before their services answer. The events are cleared at the
    // end, so anything sent during start-up does not show in a test.
    void MakeSinksReady() {
        FBSDK::GetInstance().Init();
        FirebaseSDK::GetInstance().Init();
        social->FinishInit(true);
        messaging->Answer(DependencyStatus::Available);
        social->events.clear();
        messaging->events.clear();
    }
};

TEST_F(SdkManagerTest, StartRunsTheServicesInOrder) {
    engine::platform::DeployConfig config;
    config.titleId = "A1B2C";
    config.adsAppKey = "1a2b3c4d5";
    engine::platform::Deployment::Set(config);
    SDKManager::Start();
    // The fakes write to one common journal, so this compares the order across services. The title
    // id has to be set before the login that depends on it.
    EXPECT_EQ(fakes::Journal(),
              (std::vector<std::string>{"backend SetTitleId A1B2C", "backend LoginWithAndroidDeviceId",
                                        "analytics Initialize", "social Init",
                                        "messaging CheckAndFixDependencies", "ads Init"}));
    EXPECT_EQ(ads->appKey, "1a2b3c4d5");
    // Marks the social service as ready without running its initialisation, so the event caused by
    // the ad callback is delivered and not queued.
    social->initialized = true;
    ads->callbacks.rewardedVideoStarted();
    EXPECT_EQ(SocialNames(), (std::vector<std::string>{"StartVideoAd"}));
}

TEST_F(SdkManagerTest, LogEventReachesTheThreeSinksWithItsContent) {
    MakeSinksReady();
    // Without a second argument the event name also serves as its content, hence the repeated
    // complete_10. With one, as in the next call, the content is passed on unchanged.
    SDKManager::LogEvent("complete_10");
    EXPECT_EQ(LastPosted(), "complete_10");
    EXPECT_EQ(social->events, (std::vector<std::string>{"complete_10 fb_description=complete_10"}));
    EXPECT_EQ(messaging->events, (std::vector<std::string>{"complete_10|complete_10=complete_10"}));

    SDKManager::LogEvent("AppKochava", R"({"attribution":"organic"})");
    EXPECT_EQ(LastPosted(), "AppKochava");
    EXPECT_EQ(social->events.back(), R"(AppKochava fb_description={"attribution":"organic"})");
    EXPECT_EQ(messaging->events.back(), R"(AppKochava|AppKochava={"attribution":"organic"})");
}

TEST_F(SdkManagerTest, AFailingSinkCostsTheEventOnlyTheSinksBehindIt) {
    MakeSinksReady();
    // The social sink comes second, so its exception costs messaging the event, while the maker
    // post has already been made. LogEvent swallows the exception, and the following event reaches
    // the three sinks again.
    social->throwOn = "boom";
    EXPECT_NO_THROW(SDKManager::LogEvent("boom"));
    EXPECT_EQ(LastPosted(), "boom");
    EXPECT_TRUE(messaging->events.empty());
    SDKManager::LogEvent("next");
    EXPECT_EQ(LastPosted(), "next");
    EXPECT_EQ(SocialNames(), (std::vector<std::string>{"next"}));
    EXPECT_EQ(messaging->events, (std::vector<std::string>{"next|next=next"}));
}

TEST_F(SdkManagerTest, EventsBeforeTheSinksAreReadyArriveInOrderWhenEachIs) {
    FBSDK::GetInstance().Init();
    FirebaseSDK::GetInstance().Init();
    std::vector<std::string> posted;
    // The maker post is read after each call because the next event would overwrite it.
    for (const char* name : {"app_open_2", "complete_10", "StartVideoAd"}) {
        SDKManager::LogEvent(name);
        posted.push_back(LastPosted());
    }
    EXPECT_EQ(posted, (std::vector<std::string>{"app_open_2", "complete_10", "StartVideoAd"}));
    EXPECT_TRUE(social->events.empty());
    EXPECT_TRUE(messaging->events.empty());

    std::vector<std::string> atHook;
    // The hook notes what has been sent at the moment it runs, which fixes its place before the
    // queue is emptied.
    FBSDK::GetInstance().FBInitSuccess = [&] { atHook = SocialNames(); };
    social->FinishInit(true);
    EXPECT_TRUE(atHook.empty()) << "the hook runs before the queue is sent";
    EXPECT_EQ(SocialNames(), (std::vector<std::string>{"app_open_2", "complete_10", "StartVideoAd"}));
    EXPECT_EQ(social->activations, 1);
    // Name and description wait in two parallel containers, and both must be emptied or later
    // events would be paired wrongly.
    EXPECT_TRUE(FBSDK::GetInstance().EventContentID.empty());
    EXPECT_TRUE(FBSDK::GetInstance().EventDescription.empty());
    // The queues are independent: the social service being ready does not release the events held
    // for messaging.
    EXPECT_TRUE(messaging->events.empty());

    messaging->Answer(DependencyStatus::Available);
    EXPECT_EQ(messaging->events, (std::vector<std::string>{"app_open_2|app_open_2=app_open_2",
                                                           "complete_10|complete_10=complete_10",
                                                           "StartVideoAd|StartVideoAd=StartVideoAd"}));
    EXPECT_TRUE(FirebaseSDK::GetInstance().EventContentID.empty());
    // After the queues are flushed, a new event goes straight through to both sinks.
    SDKManager::LogEvent("app_open_3");
    EXPECT_EQ(messaging->events.back(), "app_open_3|app_open_3=app_open_3");
    EXPECT_EQ(SocialNames().back(), "app_open_3");
}

TEST_F(SdkManagerTest, AdOperationsGoToTheAdModule) {
    ads->interstitialReady = true;
    SDKManager::LoadInterstitial();
    EXPECT_EQ(ads->interstitialLoads, 0) << "nothing to load while one is loaded";
    ads->interstitialReady = false;
    // Asking whether an interstitial is ready also starts a load when none is, which is why the
    // count rises to 1 here.
    EXPECT_FALSE(SDKManager::IsInterstitialAdReady());
    EXPECT_EQ(ads->interstitialLoads, 1);
    ads->rewardedReady = true;
    EXPECT_TRUE(SDKManager::IsRewardVideoReady());
    SDKManager::ShowISRewardVideo([](bool) {});
    EXPECT_EQ(ads->rewardedShows, 1);
    SDKManager::OnApplicationPause(true);
    SDKManager::OnApplicationPause(false);
    EXPECT_EQ(ads->pauses, (std::vector<bool>{true, false}));
    SDKManager::LoadConsentViewWithType_Pre();
    SDKManager::ShowConsentViewWithType_Pre();
    EXPECT_EQ(ads->consentViews, (std::vector<std::string>{"load pre", "show pre"}));
}
