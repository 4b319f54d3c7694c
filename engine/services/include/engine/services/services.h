#pragma once

#include <memory>

#include "engine/services/ad_network.h"
#include "engine/services/attribution.h"
#include "engine/services/backend_service.h"
#include "engine/services/game_analytics.h"
#include "engine/services/haptics.h"
#include "engine/services/messaging.h"
#include "engine/services/social.h"

namespace engine::services {

/// The outside services the game talks to, wired in by the program (or by a test).
/// A service that nobody wired is a null one: it takes every call and never answers.
class Services {
  public:
    /// The ad-mediation network.
    static AdNetwork& Ads();
    /// The messaging-and-analytics SDK.
    static MessagingAnalytics& Messaging();
    /// The social SDK.
    static SocialSdk& Social();
    /// The game-analytics SDK.
    static GameAnalytics& Analytics();
    /// The attribution SDK.
    static Attribution& Attributions();
    /// The backend service.
    static BackendService& Backend();
    /// The haptics facility.
    static Haptics& Haptic();

    /// Wires a service in; nullptr puts the null one back. The same for the six below.
    static void SetAds(std::shared_ptr<AdNetwork> service);
    /// Wires the messaging-and-analytics SDK.
    static void SetMessaging(std::shared_ptr<MessagingAnalytics> service);
    /// Wires the social SDK.
    static void SetSocial(std::shared_ptr<SocialSdk> service);
    /// Wires the game-analytics SDK.
    static void SetAnalytics(std::shared_ptr<GameAnalytics> service);
    /// Wires the attribution SDK.
    static void SetAttribution(std::shared_ptr<Attribution> service);
    /// Wires the backend service.
    static void SetBackend(std::shared_ptr<BackendService> service);
    /// Wires the haptics facility.
    static void SetHaptics(std::shared_ptr<Haptics> service);

    /// Back to null services; for test fixtures.
    static void ResetForTests();
};

}  // namespace engine::services
