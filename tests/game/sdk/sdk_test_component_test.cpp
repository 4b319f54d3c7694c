/*
 * Tests the SDKTest component, whose first frame starts the whole facade and whose handlers show
 * ads and log events, and then the form checks of SDKConfig. The component tests build the object
 * in the engine, run a frame so that it starts, and then call its handlers directly or through a
 * button. Results are read from captured output or from the fakes. The configuration tests use no
 * fixture and work on plain strings and on the deployment settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/reset.h"
#include "engine/ui/button.h"
#include "game/sdk/sdk_config.h"
#include "game/sdk/sdk_test.h"
#include "sdk_fixture.h"

using OverSeasSDK::SDKConfig;
using OverSeasSDK::SDKTest;

class SdkTestComponentTest : public SdkTest {
  protected:
    // The single frame lets the component start, so the ad callbacks are connected by the time a
    // test uses them.
    SDKTest* Create() {
        auto* test = engine::engine().CreateGameObject("SDKTest")->AddComponent<SDKTest>();
        Frames(1);
        return test;
    }
};

TEST_F(SdkTestComponentTest, StartsTheFacadeOnItsFirstFrame) {
    engine::engine().CreateGameObject("SDKTest")->AddComponent<SDKTest>();
    // Adding the component alone must start nothing; the services are touched on the frame that
    // follows.
    EXPECT_TRUE(fakes::Journal().empty());
    Frames(1);
    EXPECT_EQ(fakes::Journal().back(), "ads Init");
}

TEST_F(SdkTestComponentTest, ButtonsLogTheirOutcomes) {
    SDKTest* test = Create();
    ads->rewardedReady = true;
    ads->interstitialReady = true;
    testing::internal::CaptureStdout();
    test->OnRewardVideoClick();
    // The reward callback arrives before the close callback, and the close then reports a reward.
    // The second video closes without one and must report a failure, so the first reward may not
    // carry over.
    ads->callbacks.rewardedVideoRewarded({});
    ads->callbacks.rewardedVideoClosed();
    test->OnRewardVideoClick();
    ads->callbacks.rewardedVideoClosed();
    test->OnInterstitialClick();
    ads->callbacks.interstitialShowSucceeded();
    const std::string out = testing::internal::GetCapturedStdout();
    const auto reward = out.find("Video Close :  GetReward!!!!");
    const auto failed = out.find("Video Close :  Failed!");
    const auto interstitial = out.find("Interstitial Play Complete-----------");
    ASSERT_NE(reward, std::string::npos) << out;
    ASSERT_NE(failed, std::string::npos) << out;
    ASSERT_NE(interstitial, std::string::npos) << out;
    // Compares positions in the output to prove the order of the three messages, not just their
    // presence.
    EXPECT_LT(reward, failed);
    EXPECT_LT(failed, interstitial);
}

TEST_F(SdkTestComponentTest, LogButtonCountsItsPresses) {
    SDKTest* test = Create();
    // Without this the social events would wait in the queue and the list below would be empty.
    social->initialized = true;
    test->OnLogEventClick();
    test->OnLogEventClick();
    EXPECT_EQ(analytics->events, (std::vector<std::string>{"start 1", "start 2"}));
    EXPECT_EQ(social->events,
              (std::vector<std::string>{"Test Log fb_description=1", "Test Log fb_description=2"}));
    test->OnApplicationPause(true);
    EXPECT_EQ(ads->pauses, (std::vector<bool>{true}));
}

TEST_F(SdkTestComponentTest, ChildButtonsCallTheHandlers) {
    engine::GameObject* root = engine::engine().CreateGameObject("SDKTest");
    engine::GameObject* logButton = engine::engine().CreateGameObject(SDKTest::kLogEventButton);
    // The button is made a child of the root under the name the component expects. Parent, name
    // and Button are in place before the first frame, on which the component starts.
    logButton->transform().SetParent(&root->transform(), false);
    auto* button = logButton->AddComponent<engine::Button>();
    root->AddComponent<SDKTest>();
    Frames(1);
    social->initialized = true;
    button->onClick.Invoke();
    EXPECT_EQ(analytics->events, (std::vector<std::string>{"start 1"}));
}

TEST(SdkConfigTest, KeysMustHaveTheirForms) {
    struct Case {
        const char* text;
        bool titleId;
        bool adKey;
        bool appGuid;
    };
    // A title id is five characters of digits and capital A to F, so G or a sixth character fails.
    // An ad key is nine characters of digits and lower-case a to f. An app guid starts with
    // lower-case "ko" and needs at least one more character, so "kot" passes and "ko" does not.
    // Hyphens are fine in it, underscores are not.
    for (const Case& c : {Case{"A1B2C", true, false, false}, Case{"a1b2c", false, false, false},
                          Case{"A1B2G", false, false, false}, Case{"A1B2C3", false, false, false},
                          Case{"1a2b3c4d5", false, true, false}, Case{"1A2B3C4D5", false, false, false},
                          Case{"1a2b3c4d", false, false, false}, Case{"1a2b3c4g5", false, false, false},
                          Case{"kotumbrix-5d1e0a", false, false, true}, Case{"kot", false, false, true},
                          Case{"ko", false, false, false}, Case{"kotumbrix_5d1e0a", false, false, false},
                          Case{"Kotumbrix", false, false, false}, Case{"tumbrix-ko", false, false, false},
                          Case{"", false, false, false}}) {
        EXPECT_EQ(SDKConfig::IsTitleIdForm(c.text), c.titleId) << c.text;
        EXPECT_EQ(SDKConfig::IsAdAppKeyForm(c.text), c.adKey) << c.text;
        EXPECT_EQ(SDKConfig::IsAppGuidForm(c.text), c.appGuid) << c.text;
    }
    // The longest accepted guid has 64 characters: "ko" and 62 more. One more is refused.
    EXPECT_TRUE(SDKConfig::IsAppGuidForm("ko" + std::string(62, 'a')));
    EXPECT_FALSE(SDKConfig::IsAppGuidForm("ko" + std::string(63, 'a')));
}

TEST(SdkConfigTest, MalformedDeploymentValuesAreNotUsed) {
    engine::platform::DeployConfig config;
    config.titleId = "a1b2c";
    config.adsAppKey = "1a2b3c4d5";
    config.attributionAppGuid = "ko tumbrix";
    engine::platform::Deployment::Set(config);
    // Each value is judged separately. The lower-case title id and the guid with a space come back
    // as empty strings, while the valid ad key between them is still returned.
    EXPECT_EQ(SDKConfig::PLAYFAB_TITLEID(), "");
    EXPECT_EQ(SDKConfig::IRONSOURCE(), "1a2b3c4d5");
    EXPECT_EQ(SDKConfig::KOCHAVA_APP_GUID(), "");
    config.attributionAppGuid = "kotumbrix-5d1e0a";
    // The settings are read on each call, so a corrected deployment takes effect at once.
    engine::platform::Deployment::Set(config);
    EXPECT_EQ(SDKConfig::KOCHAVA_APP_GUID(), "kotumbrix-5d1e0a");
    // There is no fixture to clean up here, so the deployment settings are cleared by hand for the
    // tests that follow.
    engine::ResetProcessState();
}
