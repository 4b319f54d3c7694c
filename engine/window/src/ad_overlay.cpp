/*
 * Stands between the window's pointer and the game's input while an ad runs, and lays out the
 * picture of that ad. With no ad on screen, Poll passes the wrapped backend's events through; with
 * one, it keeps them from the game and only watches the close button. Items builds its boxes and
 * labels afresh from the network's current ad, backdrop first. Both ask the same network what is
 * on screen, so input is held back by the same state that produces the picture.
 */
#include "engine/window/ad_overlay.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "engine/ui/localization.h"

namespace engine::window {
namespace {

bool Inside(glm::vec2 p, glm::vec2 min, glm::vec2 max) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

OverlayItem Box(glm::vec2 min, glm::vec2 max, glm::vec4 color, float radius = 0.0f) {
    return {min, max, color, "", 0, radius};
}

OverlayItem Label(glm::vec2 min, glm::vec2 max, glm::vec4 color, std::string text, int size) {
    return {min, max, color, std::move(text), size, 0.0f};
}

// A term's text, its "{0}" replaced by `number` when one is given.
std::string Text(std::string_view term, std::optional<int> number = std::nullopt) {
    std::string text = Localization::GetTranslation(term);
    // Only the first "{0}" is replaced; a translation without one comes back unchanged.
    if (const auto at = text.find("{0}"); number && at != std::string::npos)
        text.replace(at, 3, std::to_string(*number));
    return text;
}

}  // namespace

AdOverlay::AdOverlay(std::shared_ptr<PointerBackend> inner, std::function<Letterbox()> letterbox)
    : inner_(std::move(inner)), letterbox_(std::move(letterbox)) {}

void AdOverlay::Poll(std::vector<RawPointerEvent>& out) {
    // Emptied first because a backend's Poll may append, as SdlPointerBackend's does; leftovers
    // would be delivered twice.
    pending_.clear();
    if (inner_)
        inner_->Poll(pending_);
    if (!network_ || !network_->onScreen()) {
        // Forgets a press whose ad ended before the release, so that it cannot count towards
        // closing the next ad.
        pressedOnClose_ = false;
        out.insert(out.end(), pending_.begin(), pending_.end());
        return;
    }
    const Letterbox box = letterbox_();
    // Nothing from here on is added to `out`: the game sees no pointer events from this batch.
    for (const RawPointerEvent& event : pending_) {
        const bool onClose = Inside(box.WindowToCanvas(event.windowPixel), kCloseMin, kCloseMax);
        if (event.kind == PointerEvent::Kind::Down)
            pressedOnClose_ = onClose;
        if (event.kind == PointerEvent::Kind::Up) {
            // Press and release must both land on the button, so sliding off before letting go
            // cancels. The network is asked again because an earlier release in the same batch may
            // have closed the ad already.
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
    // Rounds up, so the count reaches 0 only when no time is left: 30 s long with 12.4 s elapsed
    // leaves 17.6 and shows 18. The clamp above keeps an overrun at 0.
    const int seconds = static_cast<int>(std::ceil(left));
    const bool done = seconds == 0;
    // A length of zero counts as complete, which also avoids dividing by it.
    const float progress = ad->lengthSeconds > 0.0
                               ? static_cast<float>(std::min(1.0, ad->elapsedSeconds / ad->lengthSeconds))
                               : 1.0f;
    const glm::vec4 white{1.0f}, ink{0.10f, 0.11f, 0.16f, 1.0f}, amber{1.0f, 0.78f, 0.30f, 1.0f};
    const glm::vec4 accent =
        rewarded ? glm::vec4{0.27f, 0.80f, 0.40f, 1.0f} : glm::vec4{0.26f, 0.62f, 1.0f, 1.0f};
    std::vector<OverlayItem> items;
    items.push_back(Box({0, 0}, Letterbox::kCanvasSize, {0.06f, 0.07f, 0.11f, 1.0f}));

    // The time left, top left, where a player looks for it.
    std::string status;
    if (rewarded)
        status = done ? Text("adrewardearned") : Text("adrewardin", seconds);
    else
        status = done ? Text("adfinished") : Text("adendsin", seconds);
    items.push_back(Box({40, 1775}, {560, 1865}, {1.0f, 1.0f, 1.0f, 0.14f}, 45.0f));
    items.push_back(Label({40, 1775}, {560, 1865}, done ? accent : white, status, 44));
    // The warning is there only while closing would still cost the reward; it goes when the count
    // reaches 0.
    if (rewarded && !done) {
        items.push_back(Box({40, 1655}, {860, 1745}, {1.0f, 0.78f, 0.30f, 0.16f}, 45.0f));
        items.push_back(Label({40, 1655}, {860, 1745}, amber, Text("adforfeit"), 40));
    }

    // The ad itself.
    items.push_back(Box({90, 620}, {990, 1340}, {0.16f, 0.20f, 0.32f, 1.0f}, 56.0f));
    items.push_back(Label({90, 1160}, {990, 1300}, white, Text(rewarded ? "adrewarded" : "adadvert"), 72));
    items.push_back(Label({90, 860}, {990, 1120}, white, done ? "\u2713" : std::to_string(seconds), 160));
    items.push_back(Box({190, 720}, {890, 760}, {0.06f, 0.07f, 0.11f, 0.6f}, 20.0f));
    // The fill grows from the track's left edge: progress 0.5 spans 190 to 540 of the track's 190
    // to 890. At zero there is no box, rather than one without width.
    if (progress > 0.0f)
        items.push_back(Box({190, 720}, {190 + 700 * progress, 760}, accent, 20.0f));

    // The close button: a white disc with a soft shadow and a dark cross.
    const glm::vec2 c = kCloseCentre;
    const float r = kCloseRadius;
    // The shadow is the disc grown by 6 units and moved 4 down; canvas y grows upwards, hence the
    // minus.
    items.push_back(Box(c - glm::vec2(r + 6.0f) + glm::vec2(0, -4),
                        c + glm::vec2(r + 6.0f) + glm::vec2(0, -4), {0.0f, 0.0f, 0.0f, 0.35f}, r + 6.0f));
    items.push_back(Box(c - glm::vec2(r), c + glm::vec2(r), white, r));
    items.push_back(Label(c - glm::vec2(r), c + glm::vec2(r), ink, "\u2715", 64));
    return items;
}

}  // namespace engine::window
