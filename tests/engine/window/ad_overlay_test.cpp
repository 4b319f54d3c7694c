/*
 * Drives the ad overlay, which stands between a window's pointer events and the game, against a
 * local ad network with short, fixed ad times. The tests run engine frames to move the network's
 * clock, put an ad on screen, then tap through the overlay's Poll and read back its items, so they
 * see both which events get through and what is drawn. Taps are given in canvas points and turned
 * into window pixels by the same letterbox the overlay asks for. An ad can be shown only once the
 * network is initialised and its load delay has run out.
 */
#include "engine/window/ad_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/services/local_ad_network.h"
#include "engine/ui/localization.h"
#include "support/error_text.h"

namespace {

using engine::PointerEvent;
using engine::RawPointerEvent;
using engine::services::AdUnit;
using engine::services::LocalAdNetwork;

// Hands out the events a test queued, like a window would.
class QueuedPointer : public engine::PointerBackend {
  public:
    void Poll(std::vector<RawPointerEvent>& out) override {
        // Appends rather than assigns, so events already in the caller's list survive; the clear
        // after it means each queued event is handed out once.
        out.insert(out.end(), queued.begin(), queued.end());
        queued.clear();
    }
    std::vector<RawPointerEvent> queued;
};

class AdOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetProcessState();
        const auto table = engine::LocalizationTable::Parse(R"({"languages": ["en"], "terms": {
            "adrewarded": {"en": "Rewarded video"}, "adadvert": {"en": "Advertisement"},
            "adrewardin": {"en": "Reward in {0} s"}, "adrewardearned": {"en": "Reward earned!"},
            "adforfeit": {"en": "Close now and you lose the reward"},
            "adendsin": {"en": "Ends in {0} s"}, "adfinished": {"en": "Ad finished"}}})",
                                                            "Terms.json");
        // The table is dereferenced next, so a parse error has to end the set-up here, with its
        // text in the message.
        ASSERT_TRUE(table) << test_support::ErrorText(table);
        engine::Localization::SetTable(*table);
        dataDir = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "window" / "ad-overlay";
        std::filesystem::create_directories(dataDir);
        engine::services::LocalAdSettings settings;
        // Loading takes 0.1 s, which is 6 frames of 1/60 s; the tests run 12 frames, or 0.2 s, to
        // be well past it.
        settings.loadDelaySeconds = 0.1;
        settings.interstitialSeconds = 3.0;
        settings.rewardedSeconds = 5.0;
        network = std::make_unique<LocalAdNetwork>(dataDir, settings);
        engine::services::AdNetworkCallbacks callbacks;
        // Counts into the fixture, so a test can tell a reward that was paid out from one that was
        // lost.
        callbacks.rewardedVideoRewarded = [this](const engine::services::AdPlacement&) { ++rewards; };
        network->SetCallbacks(callbacks);
        network->Init("1a2b3c4d5", {AdUnit::RewardedVideo, AdUnit::Interstitial});
        overlay.SetNetwork(network.get());
    }
    void TearDown() override { engine::ResetProcessState(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::engine().RunFrame(1.0f / 60.0f);
    }
    // The interstitial has to be asked for and given time to load before it is shown. The
    // assertion inside ends only this helper, not the test that called it.
    void ShowInterstitial() {
        network->LoadInterstitial();
        Frames(12);
        network->ShowInterstitial();
        ASSERT_TRUE(network->onScreen());
    }
    // A press and release at a canvas point, polled through the overlay.
    std::vector<RawPointerEvent> Tap(glm::vec2 canvasPoint, glm::vec2 releasePoint) {
        // The press and the release have their own points, so a test can slide off the button or
        // onto it. What comes back is what the overlay let through to the game.
        const glm::vec2 down = box.CanvasToWindow(canvasPoint), up = box.CanvasToWindow(releasePoint);
        inner->queued = {{RawPointerEvent::kMouse, PointerEvent::Kind::Down, down},
                         {RawPointerEvent::kMouse, PointerEvent::Kind::Up, up}};
        std::vector<RawPointerEvent> out;
        overlay.Poll(out);
        return out;
    }
    // Matches the whole text of an item, with numbers already filled in, so "Ends in 3 s" is not
    // found while the countdown shows another second.
    bool Says(const std::string& text) const {
        const auto items = overlay.Items();
        return std::any_of(items.begin(), items.end(),
                           [&](const engine::OverlayItem& i) { return i.text == text; });
    }

    static constexpr glm::vec2 kClose = engine::window::AdOverlay::kCloseCentre;
    std::filesystem::path dataDir;
    // Taller than the 540 by 960 shape, so the canvas does not fill the window and a tap mapped
    // without the letterbox offset would land in the wrong place.
    engine::Letterbox box{{540.0f, 1000.0f}};
    std::shared_ptr<QueuedPointer> inner = std::make_shared<QueuedPointer>();
    // The overlay asks for the letterbox through a callback, which reads box at the time of the
    // call. It is built from inner, so inner has to be declared before it.
    engine::window::AdOverlay overlay{inner, [this] { return box; }};
    std::unique_ptr<LocalAdNetwork> network;
    int rewards = 0;
};

TEST_F(AdOverlayTest, WithoutAnAdEventsPassAndNothingIsDrawn) {
    EXPECT_EQ(Tap({540, 960}, {540, 960}).size(), 2u);
    EXPECT_TRUE(overlay.Items().empty());
}

TEST_F(AdOverlayTest, AnInterstitialTakesEveryEventAndClosesAtOnceFromItsButton) {
    ShowInterstitial();
    EXPECT_TRUE(Tap({540, 960}, {540, 960}).empty());
    EXPECT_TRUE(network->onScreen()) << "a tap beside the button leaves the ad up";
    EXPECT_TRUE(Says("Advertisement"));
    // No frame has run since the ad was shown, so the countdown still stands at the full 3
    // seconds.
    EXPECT_TRUE(Says("Ends in 3 s"));
    EXPECT_FALSE(Says("Close now and you lose the reward")) << "nothing to forfeit";
    EXPECT_TRUE(Tap(kClose, kClose).empty());
    EXPECT_FALSE(network->onScreen());
    EXPECT_TRUE(overlay.Items().empty());
}

TEST_F(AdOverlayTest, APressThatLeavesTheButtonBeforeItsReleaseDoesNotClose) {
    ShowInterstitial();
    // Two gestures, each with only one end on the button: first pressed there and released away,
    // then the reverse. Neither may close the ad, and both are still kept from the game.
    EXPECT_TRUE(Tap(kClose, {540, 400}).empty());
    EXPECT_TRUE(Tap({540, 400}, kClose).empty());
    EXPECT_TRUE(network->onScreen());
}

TEST_F(AdOverlayTest, TheCloseButtonIsRoundInTheTopRightCornerAndTakesAThumbBesideIt) {
    ShowInterstitial();
    const auto items = overlay.Items();
    // Finds the button's background by its shape: an item without text whose lower corner lies one
    // radius left of and below the centre.
    const auto button = std::find_if(items.begin(), items.end(), [](const engine::OverlayItem& i) {
        return i.text.empty() && i.min == kClose - glm::vec2(engine::window::AdOverlay::kCloseRadius);
    });
    ASSERT_NE(button, items.end());
    // A corner radius of at least half the width rounds the square off completely.
    EXPECT_GE(button->radius * 2.0f, button->max.x - button->min.x) << "a circle";
    EXPECT_GT(kClose.x, 900.0f);
    EXPECT_GT(kClose.y, 1700.0f);
    // 20 units outside the drawn circle, so the area that takes a press must be larger than the
    // picture.
    const glm::vec2 beside = kClose - glm::vec2(engine::window::AdOverlay::kCloseRadius + 20.0f, 0.0f);
    Tap(beside, beside);
    EXPECT_FALSE(network->onScreen());
}

TEST_F(AdOverlayTest, ARewardedVideoWatchedToTheEndSaysTheRewardIsEarned) {
    engine::services::LocalAdSettings settings;
    settings.loadDelaySeconds = 0.1;
    settings.rewardedSeconds = 1.0;
    // Keeps the ad up after its last second; otherwise there would be no overlay left to read the
    // closing text from.
    settings.closeAtEnd = false;
    network = std::make_unique<LocalAdNetwork>(dataDir, settings);
    network->Init("1a2b3c4d5", {AdUnit::RewardedVideo});
    // The assignment above destroyed the network the overlay was pointing at, so the new one must
    // be handed over before the overlay is used again. It has no callbacks, so rewards is not
    // counted here.
    overlay.SetNetwork(network.get());
    Frames(12);
    network->ShowRewardedVideo();
    // 70 frames are about 1.17 s, just past the 1 second video.
    Frames(70);
    ASSERT_TRUE(network->onScreen());
    EXPECT_TRUE(Says("Reward earned!"));
    EXPECT_FALSE(Says("Close now and you lose the reward"));
}

TEST_F(AdOverlayTest, ARewardedVideoClosedEarlyWarnsAndForfeitsTheReward) {
    // Unlike the interstitial, a rewarded video loads without being asked for once the network is
    // initialised.
    Frames(12);
    ASSERT_TRUE(network->IsRewardedVideoAvailable());
    network->ShowRewardedVideo();
    // 60 frames are one second of the 5 second video, which leaves the 4 seconds expected below.
    Frames(60);
    EXPECT_TRUE(Says("Rewarded video"));
    EXPECT_TRUE(Says("Close now and you lose the reward"));
    EXPECT_TRUE(Says("Reward in 4 s"));
    Tap(kClose, kClose);
    // Gives a reward that was wrongly granted on closing the frames to arrive before the count is
    // checked.
    Frames(2);
    EXPECT_FALSE(network->onScreen());
    EXPECT_EQ(rewards, 0);
}

}  // namespace
