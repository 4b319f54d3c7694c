#pragma once

#include <memory>

#include "engine/services/ad_network.h"
#include "engine/services/attribution.h"
#include "engine/services/backend_service.h"
#include "engine/services/game_analytics.h"
#include "engine/services/messaging.h"
#include "engine/services/social.h"

namespace engine::services {

/// The outside services the game talks to, wired in by the program (or by a test).
/// A service that nobody wired is a null one: it takes every call and never answers.
class Services {
  public:
    static AdNetwork& Ads();
    static MessagingAnalytics& Messaging();
    static SocialSdk& Social();
    static GameAnalytics& Analytics();
    static Attribution& Attributions();
    static BackendService& Backend();

    static void SetAds(std::shared_ptr<AdNetwork> service);
    static void SetMessaging(std::shared_ptr<MessagingAnalytics> service);
    static void SetSocial(std::shared_ptr<SocialSdk> service);
    static void SetAnalytics(std::shared_ptr<GameAnalytics> service);
    static void SetAttribution(std::shared_ptr<Attribution> service);
    static void SetBackend(std::shared_ptr<BackendService> service);

    /// Back to null services; for test fixtures.
    static void ResetForTests();
};

}  // namespace engine::services
