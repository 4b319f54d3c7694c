#include "engine/window/ad_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/engine.h"

namespace {

using engine::PointerEvent;
using engine::RawPointerEvent;
using engine::services::AdUnit;
using engine::services::LocalAdNetwork;

// Hands out the events a test queued, like a window would.
class QueuedPointer : public engine::PointerBackend {
  public:
    void Poll(std::vector<RawPointerEvent>& out) override {
        out.insert(out.end(), queued.begin(), queued.end());
        queued.clear();
    }
    std::vector<RawPointerEvent> queued;
};

class AdOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::ResetForTests();
        dataDir = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "window" / "ad-overlay";
        std::filesystem::create_directories(dataDir);
        engine::services::LocalAdSettings settings;
        settings.loadDelaySeconds = 0.1;
        settings.interstitialSeconds = 3.0;
        settings.rewardedSeconds = 5.0;
        network = std::make_unique<LocalAdNetwork>(dataDir, settings);
        engine::services::AdNetworkCallbacks callbacks;
        callbacks.rewardedVideoRewarded = [this](const engine::services::AdPlacement&) { ++rewards; };
        network->SetCallbacks(callbacks);
        network->Init("1a2b3c4d5", {AdUnit::RewardedVideo, AdUnit::Interstitial});
        overlay.SetNetwork(network.get());
    }
    void TearDown() override { engine::Engine::ResetForTests(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::engine().RunFrame(1.0f / 60.0f);
    }
    void ShowInterstitial() {
        network->LoadInterstitial();
        Frames(12);
        network->ShowInterstitial();
        ASSERT_TRUE(network->onScreen());
    }
    // A press and release at a canvas point, polled through the overlay.
    std::vector<RawPointerEvent> Tap(glm::vec2 canvasPoint, glm::vec2 releasePoint) {
        const glm::vec2 down = box.CanvasToWindow(canvasPoint), up = box.CanvasToWindow(releasePoint);
        inner->queued = {{RawPointerEvent::kMouse, PointerEvent::Kind::Down, down},
                         {RawPointerEvent::kMouse, PointerEvent::Kind::Up, up}};
        std::vector<RawPointerEvent> out;
        overlay.Poll(out);
        return out;
    }
    bool Says(const std::string& text) const {
        const auto items = overlay.Items();
        return std::any_of(items.begin(), items.end(),
                           [&](const engine::OverlayItem& i) { return i.text == text; });
    }

    static constexpr glm::vec2 kClose =
        (engine::window::AdOverlay::kCloseMin + engine::window::AdOverlay::kCloseMax) * 0.5f;
    std::filesystem::path dataDir;
    engine::Letterbox box{{540.0f, 1000.0f}};
    std::shared_ptr<QueuedPointer> inner = std::make_shared<QueuedPointer>();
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
    EXPECT_TRUE(Says("3"));
    EXPECT_TRUE(Tap(kClose, kClose).empty());
    EXPECT_FALSE(network->onScreen());
    EXPECT_TRUE(overlay.Items().empty());
}

TEST_F(AdOverlayTest, APressThatLeavesTheButtonBeforeItsReleaseDoesNotClose) {
    ShowInterstitial();
    EXPECT_TRUE(Tap(kClose, {540, 400}).empty());
    EXPECT_TRUE(Tap({540, 400}, kClose).empty());
    EXPECT_TRUE(network->onScreen());
}

TEST_F(AdOverlayTest, ARewardedVideoClosedEarlyWarnsAndForfeitsTheReward) {
    Frames(12);
    ASSERT_TRUE(network->IsRewardedVideoAvailable());
    network->ShowRewardedVideo();
    Frames(60);
    EXPECT_TRUE(Says("Rewarded video"));
    EXPECT_TRUE(Says("Closing now forfeits the reward"));
    EXPECT_TRUE(Says("4"));
    Tap(kClose, kClose);
    Frames(2);
    EXPECT_FALSE(network->onScreen());
    EXPECT_EQ(rewards, 0);
}

}  // namespace
