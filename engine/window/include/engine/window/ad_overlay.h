#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/input/input.h"
#include "engine/render/gl_renderer.h"
#include "engine/services/ad_network.h"

namespace engine::window {

/// The ad of a network that leaves the drawing to its host, drawn over the whole screen while it plays: a
/// countdown, for a rewarded video the warning that closing early forfeits the reward, and a round close
/// button in the top-right corner; while it shows it takes every pointer event, so nothing under it is
/// pressed. Its texts come from the localisation table.
class AdOverlay : public PointerBackend {
  public:
    /// The close button as drawn, canvas units.
    static constexpr glm::vec2 kCloseCentre{980.0f, 1820.0f};
    static constexpr float kCloseRadius = 54.0f;
    /// Where a press counts as on the close button: more than it draws, for a thumb.
    static constexpr glm::vec2 kCloseMin = kCloseCentre - glm::vec2(90.0f);
    static constexpr glm::vec2 kCloseMax = kCloseCentre + glm::vec2(90.0f);

    /// Events come from `inner`; `letterbox` maps them to the canvas at poll time.
    AdOverlay(std::shared_ptr<PointerBackend> inner, std::function<Letterbox()> letterbox);

    /// The network whose ad is drawn; nullptr for none.
    void SetNetwork(services::AdNetwork* network) { network_ = network; }
    /// Passes the events on while no ad shows; otherwise swallows them, and a release over the
    /// close button closes the ad.
    void Poll(std::vector<RawPointerEvent>& out) override;
    /// What to draw this frame; empty while no ad shows.
    std::vector<OverlayItem> Items() const;

  private:
    std::shared_ptr<PointerBackend> inner_;
    std::function<Letterbox()> letterbox_;
    services::AdNetwork* network_ = nullptr;
    std::vector<RawPointerEvent> pending_;
    bool pressedOnClose_ = false;
};

}  // namespace engine::window
