/*
 * Drives a simulated ad network through loading, showing and closing, and compares its callbacks
 * as lines of text. A test starts the network, moves time on with Frames or Seconds, and takes the
 * events that came since it last looked. State such as readiness and the ad on screen changes
 * within the call itself, while the callbacks arrive in a later frame. That is why most checks run
 * at least one frame before they read the events.
 */
#include "engine/services/local_ad_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "service_fixture.h"

using namespace engine::services;

namespace {

// Every callback of the network as one line of text, in the order they came.
struct Recorder {
    std::vector<std::string> events;
    // Kept in full beside the text lines so that a test can check revenue and data; Take leaves
    // this list alone.
    std::vector<AdImpression> impressions;

    // The callbacks hold a pointer to this Recorder, so it must stay in place and outlive the
    // network. The fixture owns it and each test's network is a local, which is destroyed earlier.
    AdNetworkCallbacks Callbacks() {
        AdNetworkCallbacks c;
        // Each call returns a closure with its own copy of the name, since the string passed in is
        // gone by the time the callback runs.
        auto note = [this](std::string name) { return [this, name] { events.push_back(name); }; };
        auto noteError = [this](std::string name) {
            return [this, name](const AdError& e) { events.push_back(name + " " + std::to_string(e.code)); };
        };
        c.rewardedVideoOpened = note("rv-opened");
        c.rewardedVideoClosed = note("rv-closed");
        c.rewardedVideoAvailabilityChanged = [this](bool a) {
            events.push_back(a ? "rv-available" : "rv-unavailable");
        };
        c.rewardedVideoStarted = note("rv-started");
        c.rewardedVideoEnded = note("rv-ended");
        c.rewardedVideoRewarded = [this](const AdPlacement&) { events.push_back("rv-rewarded"); };
        c.rewardedVideoShowFailed = noteError("rv-show-failed");
        c.interstitialReady = note("is-ready");
        c.interstitialLoadFailed = noteError("is-load-failed");
        c.interstitialShowSucceeded = note("is-shown");
        c.interstitialShowFailed = noteError("is-show-failed");
        c.interstitialOpened = note("is-opened");
        c.interstitialClosed = note("is-closed");
        c.demandOnlyLoaded = [this](const std::string& id) { events.push_back("do-loaded " + id); };
        c.demandOnlyRewarded = [this](const std::string& id) { events.push_back("do-rewarded " + id); };
        c.demandOnlyClosed = [this](const std::string& id) { events.push_back("do-closed " + id); };
        c.impressionSucceeded = [this](const AdImpression& i) {
            events.push_back("impression");
            impressions.push_back(i);
        };
        return c;
    }
    // Hands over the events and leaves the list empty, so each check sees only what came since the
    // previous Take.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
};

}  // namespace

class LocalAdNetworkTest : public ServiceTest {
  protected:
    // The durations differ so that a test can tell them apart: 0.5 s to load, 1 s for an
    // interstitial and 2 s for a rewarded video. Tests run 0.1 s or so longer than the span they
    // wait for, which keeps them clear of frame rounding.
    LocalAdSettings Fast() {
        LocalAdSettings s;
        s.loadDelaySeconds = 0.5;
        s.interstitialSeconds = 1.0;
        s.rewardedSeconds = 2.0;
        s.ecpm = 12.5;
        return s;
    }
    // The callbacks go in before Init, because Init also starts loading a rewarded video by itself
    // and its availability event would otherwise have no receiver. Interstitials load only on
    // request.
    void Start(LocalAdNetwork& ads) {
        ads.SetCallbacks(rec.Callbacks());
        ads.Init("1a2b3c4d5", {AdUnit::RewardedVideo, AdUnit::Interstitial});
    }
    Recorder rec;
};

TEST_F(LocalAdNetworkTest, InterstitialLoadsAfterItsDelayThenPlaysOutAndCloses) {
    LocalAdNetwork ads(dataDir_, Fast());
    Start(ads);
    ads.LoadInterstitial();
    EXPECT_FALSE(ads.IsInterstitialReady());
    Seconds(0.6);
    EXPECT_TRUE(ads.IsInterstitialReady());
    // Drops the ready events of both units so that the next check starts empty.
    rec.Take();

    ads.ShowInterstitial();
    // Showing uses up the loaded ad at once, before any callback has run.
    EXPECT_FALSE(ads.IsInterstitialReady());
    ASSERT_TRUE(ads.onScreen());
    EXPECT_EQ(ads.onScreen()->unit, AdUnit::Interstitial);
    Frames(1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"is-opened", "is-shown", "impression"}));
    Seconds(1.1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"is-closed"}));
    EXPECT_FALSE(ads.onScreen());
    ASSERT_EQ(rec.impressions.size(), 1u);
    EXPECT_EQ(rec.impressions[0].adUnit, "interstitial");
    // The ecpm is the revenue of a thousand impressions, so 12.5 / 1000 = 0.0125 for one.
    EXPECT_DOUBLE_EQ(*rec.impressions[0].revenue, 0.0125);
    EXPECT_NE(rec.impressions[0].allData.find("\"revenue\":0.0125"), std::string::npos);
}

TEST_F(LocalAdNetworkTest, NoFillReportsTheConfiguredCode) {
    for (int code : {508, 509, 1035}) {
        LocalAdSettings s = Fast();
        s.fillRate = 0.0;
        s.noFillCode = code;
        LocalAdNetwork ads(dataDir_, s);
        Start(ads);
        rec.Take();
        ads.LoadInterstitial();
        Seconds(0.6);
        // The list must hold this one entry only: the rewarded video that Init tries to load finds
        // no fill either, but adds no event.
        EXPECT_EQ(rec.Take(), (std::vector<std::string>{"is-load-failed " + std::to_string(code)})) << code;
        EXPECT_FALSE(ads.IsInterstitialReady());
    }
}

TEST_F(LocalAdNetworkTest, ShowWithNothingLoadedOrAFailingShowReportsShowFailed) {
    LocalAdSettings s = Fast();
    s.showFailureRate = 1.0;
    s.showFailureCode = 520;
    LocalAdNetwork ads(dataDir_, s);
    Start(ads);
    // Nothing is loaded yet, so the answer is 509 and not the configured 520, which is kept for a
    // loaded ad that fails to show.
    ads.ShowInterstitial();
    Frames(1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"is-show-failed 509"}));

    ads.LoadInterstitial();
    Seconds(2.1);
    rec.Take();
    // Both shows fit into one frame because a failed show never takes the screen, so the second is
    // not blocked by the first.
    ads.ShowInterstitial();
    ads.ShowRewardedVideo();
    Frames(1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"is-show-failed 520", "rv-show-failed 520"}));
    EXPECT_FALSE(ads.onScreen());
}

TEST_F(LocalAdNetworkTest, RewardedVideoWatchedToTheEndEarnsItsRewardBeforeTheClose) {
    LocalAdNetwork ads(dataDir_, Fast());
    Start(ads);
    Seconds(0.6);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"rv-available"}));
    ASSERT_TRUE(ads.IsRewardedVideoAvailable());

    ads.ShowRewardedVideo();
    Frames(1);
    // The video is used up once it opens, so rv-unavailable comes between opening and start.
    EXPECT_EQ(rec.Take(),
              (std::vector<std::string>{"rv-opened", "rv-unavailable", "rv-started", "impression"}));
    Seconds(2.1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"rv-ended", "rv-rewarded", "rv-closed"}));
    // No load is requested here: after the close the network fetches the next video itself, and
    // 0.6 s covers the 0.5 s delay.
    Seconds(0.6);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"rv-available"}));
}

TEST_F(LocalAdNetworkTest, RewardedVideoClosedEarlyEarnsNothing) {
    LocalAdNetwork ads(dataDir_, Fast());
    Start(ads);
    Seconds(0.6);
    ads.ShowRewardedVideo();
    // Half of the 2 s video. Closing now yields neither rv-ended nor rv-rewarded.
    Seconds(1.0);
    rec.Take();
    ads.CloseAd();
    Frames(1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"rv-closed"}));
}

TEST_F(LocalAdNetworkTest, PauseHoldsTheAdOnScreen) {
    LocalAdNetwork ads(dataDir_, Fast());
    Start(ads);
    ads.LoadInterstitial();
    Seconds(0.6);
    ads.ShowInterstitial();
    ads.OnApplicationPause(true);
    // Three times the length of the interstitial, so it could only still be up because its clock
    // stood still. After the resume 1.1 s are enough to finish it.
    Seconds(3.0);
    EXPECT_TRUE(ads.onScreen());
    ads.OnApplicationPause(false);
    Seconds(1.1);
    EXPECT_FALSE(ads.onScreen());
    EXPECT_EQ(LogLines("ads", "pause").size(), 1u);
    EXPECT_EQ(LogLines("ads", "resume").size(), 1u);
    const auto lines = LogLines();
    // Finds the first log line of a kind. The iterators point into the local copy of the lines, so
    // comparing them compares positions in the log.
    const auto at = [&](const char* kind) {
        return std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l["kind"] == kind; });
    };
    EXPECT_LT(at("pause"), at("resume")) << "logged in the order they happened";
}

TEST_F(LocalAdNetworkTest, WithoutCloseAtEndTheAdWaitsForThePlayer) {
    LocalAdSettings s = Fast();
    s.closeAtEnd = false;
    LocalAdNetwork ads(dataDir_, s);
    Start(ads);
    Seconds(0.6);
    ads.ShowRewardedVideo();
    Seconds(3.0);
    ASSERT_TRUE(ads.onScreen());
    // Discards everything reported up to now, although the 2 s video has already run out. The
    // check below still expects rv-ended, so the end and the reward are reported only when the
    // player closes the ad.
    rec.Take();
    ads.CloseAd();
    Frames(1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"rv-ended", "rv-rewarded", "rv-closed"}));
}

TEST_F(LocalAdNetworkTest, DemandOnlyVideoLoadsAndRewardsByInstance) {
    LocalAdNetwork ads(dataDir_, Fast());
    Start(ads);
    Seconds(0.6);
    rec.Take();
    ads.LoadDemandOnlyRewardedVideo("0");
    Seconds(0.6);
    EXPECT_TRUE(ads.IsDemandOnlyRewardedVideoAvailable("0"));
    EXPECT_FALSE(ads.IsDemandOnlyRewardedVideoAvailable("1"));
    ads.ShowDemandOnlyRewardedVideo("0");
    Seconds(2.2);
    auto events = rec.Take();
    // Only the first event and the last two are fixed; what comes between them is left open. The
    // reward must precede the close here too.
    EXPECT_EQ(events.front(), "do-loaded 0");
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"do-rewarded 0", "do-closed 0"}));
}

TEST_F(LocalAdNetworkTest, LoadsBeforeTheStartFailAsNotStarted) {
    LocalAdNetwork ads(dataDir_, Fast());
    // Init is left out on purpose. The load then fails within one frame instead of after the load
    // delay, and with 508 rather than the 509 of an empty show.
    ads.SetCallbacks(rec.Callbacks());
    ads.LoadInterstitial();
    Frames(1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"is-load-failed 508"}));
}

TEST_F(LocalAdNetworkTest, AdvertisingIdIsStablePerInstall) {
    // Each call uses a new network object, so an equal identifier can only come from the data
    // folder. Deleting the folder stands for a new install and must give another one.
    const std::string first = LocalAdNetwork(dataDir_).AdvertisingId();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(LocalAdNetwork(dataDir_).AdvertisingId(), first);
    std::filesystem::remove_all(dataDir_);
    EXPECT_NE(LocalAdNetwork(dataDir_).AdvertisingId(), first);
}
