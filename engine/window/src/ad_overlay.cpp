#include "engine/window/ad_overlay.h"

#include <cmath>

namespace engine::window {
namespace {

bool Inside(glm::vec2 p, glm::vec2 min, glm::vec2 max) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

OverlayItem Box(glm::vec2 min, glm::vec2 max, glm::vec4 color) {
    return {min, max, color, "", 0};
}

OverlayItem Label(glm::vec2 min, glm::vec2 max, glm::vec4 color, std::string text, int size) {
    return {min, max, color, std::move(text), size};
}

}  // namespace

AdOverlay::AdOverlay(std::shared_ptr<PointerBackend> inner, std::function<Letterbox()> letterbox)
    : inner_(std::move(inner)), letterbox_(std::move(letterbox)) {}

void AdOverlay::Poll(std::vector<RawPointerEvent>& out) {
    pending_.clear();
    if (inner_)
        inner_->Poll(pending_);
    if (!network_ || !network_->onScreen()) {
        pressedOnClose_ = false;
        out.insert(out.end(), pending_.begin(), pending_.end());
        return;
    }
    const Letterbox box = letterbox_();
    for (const RawPointerEvent& event : pending_) {
        const bool onClose = Inside(box.WindowToCanvas(event.windowPixel), kCloseMin, kCloseMax);
        if (event.kind == PointerEvent::Kind::Down)
            pressedOnClose_ = onClose;
        if (event.kind == PointerEvent::Kind::Up) {
            if (pressedOnClose_ && onClose && network_->onScreen())
                network_->CloseAd();
            pressedOnClose_ = false;
        }
    }
}

std::vector<OverlayItem> AdOverlay::Items() const {
    if (!network_)
        return {};
    const auto ad = network_->onScreen();
    if (!ad)
        return {};
    const bool rewarded = ad->unit == services::AdUnit::RewardedVideo;
    const double left = std::max(0.0, ad->lengthSeconds - ad->elapsedSeconds);
    const glm::vec4 white{1.0f}, grey{0.75f, 0.78f, 0.85f, 1.0f};
    std::vector<OverlayItem> items;
    items.push_back(Box({0, 0}, Letterbox::kCanvasSize, {0.06f, 0.07f, 0.11f, 1.0f}));
    items.push_back(Box({90, 620}, {990, 1340}, {0.16f, 0.20f, 0.32f, 1.0f}));
    items.push_back(Label({90, 1160}, {990, 1300}, white, rewarded ? "Rewarded video" : "Advertisement", 72));
    const int seconds = static_cast<int>(std::ceil(left));
    items.push_back(
        Label({90, 860}, {990, 1120}, white, seconds > 0 ? std::to_string(seconds) : "Done", 160));
    std::string note;
    if (rewarded)
        note = left > 0.0 ? "Closing now forfeits the reward" : "Reward earned";
    else
        note = seconds > 0 ? "Ends in " + std::to_string(seconds) + " s" : "Ad finished";
    items.push_back(Label({90, 660}, {990, 800}, grey, note, 44));
    items.push_back(Box(kCloseMin, kCloseMax, {0.85f, 0.87f, 0.92f, 1.0f}));
    items.push_back(Label(kCloseMin, kCloseMax, {0.10f, 0.11f, 0.16f, 1.0f}, "X", 88));
    return items;
}

}  // namespace engine::window
