/*
 * Creates one local service of each kind over the same data directory and registers each with
 * Services. The returned struct shares ownership with the caller, who can reach the local types
 * through it.
 */
#include "engine/services/local_stand_ins.h"

#include "engine/services/services.h"

namespace engine::services {

LocalStandIns InstallLocalStandIns(const std::filesystem::path& dataDir,
                                   const LocalStandInSettings& settings) {
    // Filled by position, so this order must match the members of LocalStandIns.
    LocalStandIns s{std::make_shared<LocalAdNetwork>(dataDir, settings.ads),
                    std::make_shared<LocalMessaging>(dataDir, settings.messaging),
                    std::make_shared<LocalSocial>(dataDir, settings.social),
                    std::make_shared<LocalGameAnalytics>(dataDir),
                    std::make_shared<LocalAttribution>(dataDir, settings.attribution),
                    std::make_shared<LocalBackendService>(dataDir, settings.backend),
                    std::make_shared<LocalHaptics>(dataDir)};
    Services::SetAds(s.ads);
    Services::SetMessaging(s.messaging);
    Services::SetSocial(s.social);
    Services::SetAnalytics(s.analytics);
    Services::SetAttribution(s.attribution);
    Services::SetBackend(s.backend);
    Services::SetHaptics(s.haptics);
    // Only the address is kept: the library is returned by reference, and the struct does not own
    // it.
    s.notifications = &InstallNotificationLibrary(dataDir, settings.desktopNotifications);
    return s;
}

}  // namespace engine::services
