#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/platform/android_bridge.h"

namespace OverSeasSDK {

/// The game's side of the maker's notification library, reached through the Android bridge.
class NotificationManager {
  public:
    /// Class and method names of the maker's notification library.
    static constexpr const char* ANDROID_LivingNotificationMsgs =
        "com.nimbo.libs.notif.service.push.NotificationModel";
    static constexpr const char* ANDROID_LivingNotificationUtils =
        "com.nimbo.libs.notif.keeplive.config.NotificationUtils";
    static constexpr const char* RefreshLivingNotificationMethodName = "sendNotification";
    static constexpr const char* ANDROID_NormalNotificationMsgs =
        "com.nimbo.libs.notif.service.push.PushModel";
    static constexpr const char* ANDROID_NormalNotificationUtils =
        "com.nimbo.libs.notif.service.push.NotificationHelper";
    static constexpr const char* NormalNotificationMethodName = "sendNotificationCompat";
    static constexpr const char* NormalNotificationBGMethodName = "sendNotificationCustom";
    static constexpr const char* ANDROID_KeepLive = "com.nimbo.libs.notif.keeplive.KeepLiveUtil";
    static constexpr const char* ANDROID_KeepLivingInitMethodName = "initKeepLive";

    /// The instance, made on first use with the texts filled in.
    static NotificationManager& GetInstance();
    /// Drops the instance; for test fixtures only.
    static void ResetForTests();

    /// Does nothing.
    void Init();
    /// Sends the persistent notification ten frames later; every failure of the library is dropped.
    void SetGameLivingNotification();
    /// Sends a normal notification while IsInitNotification is set; `timeSeconds` is not used.
    /// A failure of the library is handed back.
    engine::platform::JavaResult SetNormalNotification(const std::string& title, const std::string& body,
                                                       int timeSeconds);
    /// The same with the library's custom background layout.
    engine::platform::JavaResult SetNormalNotificationHasBG(const std::string& title, const std::string& body,
                                                            int timeSeconds);
    /// Does nothing.
    void ClearNotification();

    /// Normal notifications are sent only while it is true.
    bool IsInitNotification = false;
    /// Body texts of the persistent notification.
    std::array<std::string, 3> LIVIONG_BODYS;
    /// Title of the last normal notification.
    std::string normalPushTitle = "Zorbel Day";
    /// Body of the last normal notification.
    std::string normalPushBody = "It's your zorbel time, Come to play!!!";

  private:
    NotificationManager();
    void SendLivingNotification();
    engine::platform::JavaResult SendNormal(const std::string& title, const std::string& body,
                                            const char* sender);
    static std::unique_ptr<NotificationManager> instance;
};

}  // namespace OverSeasSDK
