/*
 * Checks the ad facade from both sides: the tests call its public methods, then play the ad
 * network by firing the callbacks held by the fake. Results are read from the completions passed
 * to the shows, the status strings, the number of interstitial loads, the stored revenue total and
 * the social events derived from it. The facade is a singleton, so the fixture initialises it and
 * installs the status listener before each test body runs. Most cases turn on order: which
 * callback comes first, and whether a completion is still waiting when it does.
 */
#include "game/sdk/iron_source_sdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prefs/player_prefs.h"
#include "game/profile/keys_helper.h"
#include "sdk_fixture.h"

using OverSeasSDK::IronSourceSDK;
using namespace engine::services;

class IronSourceTest : public SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        social->initialized = true;  // the facade's social sink takes events at once
        // Init comes before the listener is installed, so statuses gathers only what happens
        // afterwards. It also requests an interstitial, which is why the load counter is set back
        // to zero below; tests can then count their own loads.
        sdk().Init();
        sdk().VideoAdShowStatues = [this](std::string s) { statuses.push_back(s); };
        ads->interstitialLoads = 0;
    }
    static IronSourceSDK& sdk() { return IronSourceSDK::GetInstance(); }
    // The default of -1 tells a missing entry from a stored total of zero.
    static float Total() { return engine::PlayerPrefs::GetFloat(KeysHelper::PLAYER_AD_REVENUE, -1.0f); }
    /// The numbers after "ad_revenue_" of the events raised since the last call.
    std::vector<int> RevenueEvents() {
        std::vector<int> out;
        for (const auto& name : SocialNames()) {
            // rfind with position 0 tests for a prefix. The prefix is 11 characters long, so
            // "ad_revenue_30" leaves "30" for the conversion.
            if (name.rfind("ad_revenue_", 0) == 0)
                out.push_back(std::stoi(name.substr(11)));
        }
        // Clears all social events and not only the revenue ones, so a test that needs the others
        // must read them first.
        social->events.clear();
        return out;
    }
    // Both ends are included: Range(30, 80, 10) gives 30, 40, 50, 60, 70, 80.
    static std::vector<int> Range(int from, int to, int step = 1) {
        std::vector<int> v;
        for (int k = from; k <= to; k += step)
            v.push_back(k);
        return v;
    }
    std::vector<std::string> statuses;
};

TEST_F(IronSourceTest, StartsTheNetworkWithBothUnitsAndAskForAnInterstitial) {
    // Drops the instance that SetUp initialised, so the Init below is a full start with the new
    // configuration, which therefore has to be set before it.
    IronSourceSDK::ResetForTests();
    ads->interstitialLoads = 0;
    engine::platform::DeployConfig config;
    config.adsAppKey = "1a2b3c4d5";
    engine::platform::Deployment::Set(config);
    sdk().Init();
    EXPECT_TRUE(ads->clientSideCallbacks);
    // The fake outlives the reset, so this counts the start in SetUp as well as the one here. The
    // load counter was zeroed above and shows only the second start.
    EXPECT_EQ(ads->validations, 2);
    EXPECT_EQ(ads->appKey, "1a2b3c4d5");
    EXPECT_EQ(ads->units, (std::vector<AdUnit>{AdUnit::RewardedVideo, AdUnit::Interstitial}));
    EXPECT_EQ(ads->interstitialLoads, 1);
    EXPECT_EQ(NimboEventCall::Instance().nimboEvent.device_id, "ad-id-1");
}

TEST_F(IronSourceTest, WorkedRevenueSequenceRaisesExactlyItsThresholds) {
    engine::PlayerPrefs::SetFloat(KeysHelper::PLAYER_AD_REVENUE, 0.0f);
    struct Step {
        float revenue;
        std::vector<int> events;
        float total;
    };
    // Event numbers are cents of the running total: each cent up to 20, then each 10 cents. The
    // total carries over between steps. Going from 0.035 to 0.155 passes cents 4 to 15; going from
    // 0.205 to 0.805 passes 30, 40 and so on to 80.
    const std::vector<Step> steps = {
        {0.035f, {1, 2, 3}, 0.035f},
        {0.12f, Range(4, 15), 0.155f},
        {0.05f, Range(16, 20), 0.205f},
        {0.6f, Range(30, 80, 10), 0.805f},
    };
    for (const Step& s : steps) {
        sdk().AddAdRevenue(s.revenue);
        EXPECT_EQ(RevenueEvents(), s.events) << s.revenue;
        // A tolerance is used because repeated float additions need not land on the decimal value
        // written in the table.
        EXPECT_NEAR(Total(), s.total, 1e-6f) << s.revenue;
    }
}

TEST_F(IronSourceTest, ThresholdEdgesAroundTwentyCents) {
    struct Case {
        const char* what;
        float before;
        float revenue;
        std::vector<int> events;
    };
    // The total before the impression picks the step size. From 0.2 to 0.35 only 30 is passed,
    // with no single cents in between, while 0.1 to 0.2 still raises 11 to 20. From 0.2 to 0.51
    // one impression raises three events.
    const std::vector<Case> cases = {
        {"a total of exactly 0.2 steps by 10 cents", 0.2f, 0.15f, {30}},
        {"reaching exactly 0.2 is not split", 0.1f, 0.1f, Range(11, 20)},
        {"one impression passing several steps", 0.2f, 0.31f, {30, 40, 50}},
        {"an impression of 0 raises nothing", 0.07f, 0.0f, {}},
    };
    for (const Case& c : cases) {
        // Overwrites the stored total, so the cases do not build on each other.
        engine::PlayerPrefs::SetFloat(KeysHelper::PLAYER_AD_REVENUE, c.before);
        sdk().AddAdRevenue(c.revenue);
        EXPECT_EQ(RevenueEvents(), c.events) << c.what;
        EXPECT_FLOAT_EQ(Total(), c.before + c.revenue) << c.what;
    }
}

TEST_F(IronSourceTest, ImpressionIsReportedAndOnlyItsRevenueCounts) {
    engine::PlayerPrefs::SetFloat(KeysHelper::PLAYER_AD_REVENUE, 0.0f);
    AdImpression none;
    none.auctionId = "a1";
    none.adUnit = "interstitial";
    ads->callbacks.impressionSucceeded(none);
    EXPECT_EQ(NimboEventCall::Instance().nimboEvent.event_type, "ad_revenue");
    // Compares the whole text, which fixes the key order and the difference between an unset
    // number, written as null, and an empty string, written as "". The adjacent raw literals join
    // into one string.
    EXPECT_EQ(
        *NimboEventCall::Instance().nimboEvent.ads_data,
        R"({"auctionId":"a1","adUnit":"interstitial","country":"","ab":"","segmentName":"","placement":"",)"
        R"("adNetwork":"","instanceName":"","instanceId":"","revenue":null,"precision":"",)"
        R"("lifetimeRevenue":null,"encryptedCPM":"","conversionValue":null})");
    EXPECT_TRUE(RevenueEvents().empty());
    EXPECT_FLOAT_EQ(Total(), 0.0f);

    // A present revenue of zero is a separate case from an absent one; neither raises a threshold
    // event.
    AdImpression zero = none;
    zero.revenue = 0.0;
    ads->callbacks.impressionSucceeded(zero);
    EXPECT_TRUE(RevenueEvents().empty());

    AdImpression paid = none;
    // From a total of 0, 0.025 passes cents 1 and 2 but not 3.
    paid.revenue = 0.025;
    paid.conversionValue = 7;
    ads->callbacks.impressionSucceeded(paid);
    EXPECT_EQ(RevenueEvents(), (std::vector<int>{1, 2}));
    // ASSERT stops the test here if no impression was kept, since the next line dereferences it.
    ASSERT_TRUE(sdk().selfImpressionData);
    EXPECT_EQ(sdk().selfImpressionData->conversionValue, 7);
}

TEST_F(IronSourceTest, RewardThenCloseReportsCompleteBeforeTheCompletionGetsTrue) {
    ads->rewardedReady = true;
    std::vector<std::string> seen;
    std::size_t posts = 0;
    HTTPClient::SetEventPostObserver([&](const std::string&) { ++posts; });
    std::size_t postsAtCompletion = 0;
    // The completion takes a snapshot of the event type and the post count while it runs. Reading
    // them after the close could not show whether the post came before or after the completion.
    sdk().ShowRewardVideo([&](bool rewarded) {
        seen.push_back(NimboEventCall::Instance().nimboEvent.event_type + (rewarded ? " true" : " false"));
        postsAtCompletion = posts;
    });
    EXPECT_EQ(ads->rewardedShows, 1);
    ads->callbacks.rewardedVideoStarted();
    ads->callbacks.rewardedVideoRewarded({});
    const std::size_t postsBeforeClose = posts;
    ads->callbacks.rewardedVideoClosed();
    // The observer refers to a local counter, so it has to be removed before the test returns.
    HTTPClient::SetEventPostObserver({});
    EXPECT_EQ(seen, (std::vector<std::string>{"VideoClosed_Complete true"}));
    EXPECT_EQ(postsAtCompletion, postsBeforeClose + 1) << "the close is posted before the completion runs";
    EXPECT_FALSE(sdk().videoAdRewardGet);
    // The close adds no status of its own: three callbacks leave two entries.
    EXPECT_EQ(statuses, (std::vector<std::string>{"StartVideoAd", "SuccessVideoAd"}));
}

TEST_F(IronSourceTest, CloseWithoutRewardReportsNotComplete) {
    ads->rewardedReady = true;
    std::vector<std::string> seen;
    sdk().ShowRewardVideo([&](bool rewarded) {
        seen.push_back(NimboEventCall::Instance().nimboEvent.event_type + (rewarded ? " true" : " false"));
    });
    // A failed show followed by a close still runs the completion just once, with false, and
    // leaves only the failure status.
    ads->callbacks.rewardedVideoShowFailed({509, "No ads to show"});
    ads->callbacks.rewardedVideoClosed();
    EXPECT_EQ(seen, (std::vector<std::string>{"VideoClosed_Not_Complete false"}));
    EXPECT_EQ(statuses, (std::vector<std::string>{"FailedVideoAd"}));
}

TEST_F(IronSourceTest, SecondShowBeforeTheCloseDropsTheFirstCompletion) {
    ads->rewardedReady = true;
    std::vector<std::string> calls;
    sdk().ShowRewardVideo([&](bool) { calls.push_back("first"); });
    // The reward arrives for the first show. The second show must clear it, or its completion
    // would receive true for an ad nobody finished.
    ads->callbacks.rewardedVideoRewarded({});
    sdk().ShowRewardVideo([&](bool r) { calls.push_back(std::string("second ") + (r ? "true" : "false")); });
    ads->callbacks.rewardedVideoClosed();
    // By the second close the completion has been used up, so nothing more is called.
    ads->callbacks.rewardedVideoClosed();
    EXPECT_EQ(calls, (std::vector<std::string>{"second false"}));
}

TEST_F(IronSourceTest, RewardedShowWithNothingAvailableDoesNothing) {
    int calls = 0;
    sdk().ShowRewardVideo([&](bool) { ++calls; });
    // The refused show must not leave its completion behind; otherwise this close would run it.
    ads->callbacks.rewardedVideoClosed();
    EXPECT_EQ(ads->rewardedShows, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(statuses.empty());
}

TEST_F(IronSourceTest, InterstitialCompletionRunsOnceAtTheFirstOfShownFailedClosed) {
    struct Case {
        const char* what;
        std::vector<std::string> callbacks;
        std::vector<std::string> statuses;
        int loadsAfter;
    };
    // Each case fires two callbacks, yet only the first may run the completion and set the status.
    // The pair together must lead to exactly one new load, whichever comes first.
    const std::vector<Case> cases = {
        {"shown then closed", {"shown", "closed"}, {"SuccessInterstitialAd"}, 1},
        {"failed", {"failed", "closed"}, {"FailedInterstitialAd"}, 1},
        {"closed first", {"closed", "shown"}, {"SuccessInterstitialAd"}, 1},
    };
    for (const Case& c : cases) {
        ads->interstitialReady = true;
        ads->interstitialLoads = 0;
        statuses.clear();
        std::vector<std::string> order;
        // Replaces the fixture's listener with one that also writes to order, so the completion
        // and the status can be compared in sequence. The completion has to come first.
        sdk().VideoAdShowStatues = [&](std::string s) {
            statuses.push_back(s);
            order.push_back("status");
        };
        sdk().ShowInterstitialAd([&] { order.push_back("complete"); });
        EXPECT_EQ(ads->interstitialShows > 0, true) << c.what;
        for (const auto& cb : c.callbacks) {
            if (cb == "shown")
                ads->callbacks.interstitialShowSucceeded();
            if (cb == "failed")
                ads->callbacks.interstitialShowFailed({520, "x"});
            if (cb == "closed")
                ads->callbacks.interstitialClosed();
        }
        EXPECT_EQ(std::count(order.begin(), order.end(), "complete"), 1) << c.what;
        EXPECT_EQ(order.front(), "complete") << c.what;
        EXPECT_EQ(statuses, c.statuses) << c.what;
        EXPECT_EQ(ads->interstitialLoads, c.loadsAfter) << c.what;
    }
}

TEST_F(IronSourceTest, LoadFailureCodesDecideTheReload) {
    struct Case {
        int code;
        int loads;
    };
    // Codes 508 and 509 must not trigger another load; the other two must trigger one each.
    for (const Case& c : {Case{508, 0}, Case{509, 0}, Case{1035, 1}, Case{520, 1}}) {
        ads->interstitialLoads = 0;
        ads->callbacks.interstitialLoadFailed({c.code, "x"});
        EXPECT_EQ(ads->interstitialLoads, c.loads) << c.code;
    }
}

TEST_F(IronSourceTest, ShowInterstitialWithNothingReadyRequestsTwoLoadsAndNeverCompletes) {
    int calls = 0;
    sdk().ShowInterstitialAd([&] { ++calls; });
    // Counted before the close is fired, so it covers only the loads requested by the show itself.
    EXPECT_EQ(ads->interstitialLoads, 2);
    EXPECT_EQ(ads->interstitialShows, 0);
    ads->callbacks.interstitialClosed();
    EXPECT_EQ(calls, 0);
}

TEST_F(IronSourceTest, ReadinessCheckLoadsOnlyWhenNoneIsReady) {
    EXPECT_FALSE(sdk().IsInterstitialAdReady());
    EXPECT_EQ(ads->interstitialLoads, 1);
    ads->interstitialReady = true;
    EXPECT_TRUE(sdk().IsInterstitialAdReady());
    // Still 1, because the second check found an ad ready and requested nothing.
    EXPECT_EQ(ads->interstitialLoads, 1);
}

TEST_F(IronSourceTest, AvailabilityListenersAccumulate) {
    std::vector<std::string> heard;
    sdk().RegisterRewardVideoAvailability(
        [&](bool a) { heard.push_back(std::string("a ") + (a ? "1" : "0")); });
    sdk().RegisterRewardVideoAvailability(
        [&](bool a) { heard.push_back(std::string("b ") + (a ? "1" : "0")); });
    ads->callbacks.rewardedVideoAvailabilityChanged(true);
    // Registering adds a listener without replacing the earlier one, and they hear the change in
    // the order they registered.
    EXPECT_EQ(heard, (std::vector<std::string>{"a 1", "b 1"}));
}

TEST_F(IronSourceTest, DemandOnlyVideoShowsOnlyWhenAvailable) {
    sdk().LoadDemandOnlyRewardedVideo();
    // This show is skipped because the fake reports nothing available, so the single "0" recorded
    // below comes from the second attempt.
    sdk().ShowDemandOnlyRewardedVideo();
    ads->demandOnlyReady = true;
    sdk().ShowDemandOnlyRewardedVideo();
    EXPECT_EQ(ads->demandOnlyLoads, (std::vector<std::string>{"0"}));
    EXPECT_EQ(ads->demandOnlyShows, (std::vector<std::string>{"0"}));
}

TEST_F(IronSourceTest, ACompletionThatStartsTheNextShowKeepsItsOwnCompletion) {
    ads->rewardedReady = true;
    std::vector<std::string> calls;
    // The stored completion has to be released before it runs. If it were cleared afterwards, the
    // one set by the nested show would be lost and the second close would call nothing.
    sdk().ShowRewardVideo([&](bool) {
        calls.push_back("first");
        sdk().ShowRewardVideo([&](bool) { calls.push_back("second"); });
    });
    ads->callbacks.rewardedVideoClosed();
    ads->callbacks.rewardedVideoClosed();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    ads->interstitialReady = true;
    calls.clear();
    sdk().ShowInterstitialAd([&] {
        calls.push_back("first");
        sdk().ShowInterstitialAd([&] { calls.push_back("second"); });
    });
    // The same rule for interstitials: the first callback runs only "first", and the nested
    // completion waits for the next one.
    ads->callbacks.interstitialShowSucceeded();
    ads->callbacks.interstitialShowSucceeded();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}
