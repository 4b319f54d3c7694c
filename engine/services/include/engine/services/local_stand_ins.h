#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/services/local_ad_network.h"
#include "engine/services/local_attribution.h"
#include "engine/services/local_backend_service.h"
#include "engine/services/local_game_analytics.h"
#include "engine/services/local_haptics.h"
#include "engine/services/local_messaging.h"
#include "engine/services/local_social.h"
#include "engine/services/notification_library.h"

namespace engine::services {

/// Name of the JSON-lines log of the stand-ins, in the data folder.
inline constexpr std::string_view kEventLogFileName = "sdk_events.jsonl";

/// Settings of every local stand-in.
struct LocalStandInSettings {
    LocalAdSettings ads;                   ///< the ad network
    LocalMessagingSettings messaging;      ///< the messaging-and-analytics SDK
    LocalSocialSettings social;            ///< the social SDK
    LocalAttributionSettings attribution;  ///< the attribution SDK
    LocalBackendSettings backend;          ///< the backend service
    bool desktopNotifications = true;      ///< also show emulated notifications on the desktop
};

/// The local stand-ins of one data folder, as the program wires them.
struct LocalStandIns {
    std::shared_ptr<LocalAdNetwork> ads;                 ///< the ad network
    std::shared_ptr<LocalMessaging> messaging;           ///< the messaging-and-analytics SDK
    std::shared_ptr<LocalSocial> social;                 ///< the social SDK
    std::shared_ptr<LocalGameAnalytics> analytics;       ///< the game-analytics SDK
    std::shared_ptr<LocalAttribution> attribution;       ///< the attribution SDK
    std::shared_ptr<LocalBackendService> backend;        ///< the backend service
    std::shared_ptr<LocalHaptics> haptics;               ///< the haptics facility
    NotificationLibraryBridge* notifications = nullptr;  ///< owned by the installed Android bridge
};

/// Makes every stand-in over `dataDir`, wires them into Services and installs the notification
/// library emulation as the Android bridge.
LocalStandIns InstallLocalStandIns(const std::filesystem::path& dataDir,
                                   const LocalStandInSettings& settings = {});

}  // namespace engine::services
