#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/android_bridge.h"

namespace engine::services {

class EventLog;

/// One notification handed to the emulated library.
struct SentNotification {
    std::string sender;    ///< "class.method" of the static sender
    std::string title;     ///< from "setTitle"
    std::string body;      ///< from "setBody"
    std::string imgPath;   ///< empty on normal notifications
    std::string logoPath;  ///< empty on normal notifications
};

/// The desktop's Android bridge with the maker's notification library emulated under its class
/// names: models are built with their no-argument constructors and filled through one-text
/// setters, and each static sender records the notification in the data folder's JSON-lines log
/// (and shows it on the desktop when asked to and the desktop offers a notifier). Every other
/// class fails as a missing class does.
class NotificationLibraryBridge final : public platform::AndroidBridge {
  public:
    /// The library's class names.
    static constexpr const char* kLivingModel = "com.nimbo.libs.notif.service.push.NotificationModel";
    static constexpr const char* kLivingSender = "com.nimbo.libs.notif.keeplive.config.NotificationUtils";
    static constexpr const char* kPushModel = "com.nimbo.libs.notif.service.push.PushModel";
    static constexpr const char* kPushSender = "com.nimbo.libs.notif.service.push.NotificationHelper";
    static constexpr const char* kKeepLive = "com.nimbo.libs.notif.keeplive.KeepLiveUtil";

    /// `dataDir` holds the JSON-lines log; `showOnDesktop` also hands notifications to the desktop.
    NotificationLibraryBridge(const std::filesystem::path& dataDir, bool showOnDesktop);
    ~NotificationLibraryBridge() override;

    platform::JavaResult NewObject(std::string_view className,
                                   std::span<const platform::JavaValue> args) override;
    platform::JavaResult CallMethod(platform::JavaRef object, std::string_view method,
                                    std::span<const platform::JavaValue> args) override;
    platform::JavaResult CallStatic(std::string_view className, std::string_view method,
                                    std::span<const platform::JavaValue> args) override;
    platform::JavaResult GetStatic(std::string_view className, std::string_view field) override;
    void Release(platform::JavaRef object) override;

    /// Every notification sent so far, oldest first.
    const std::vector<SentNotification>& sent() const { return sent_; }
    /// Model objects not yet released.
    std::size_t liveObjects() const { return models_.size(); }

  private:
    struct Model {
        bool living = false;
        std::map<std::string, std::string, std::less<>> fields;
    };
    platform::JavaResult Send(std::string_view sender, bool living,
                              std::span<const platform::JavaValue> args);
    void ShowOnDesktop(const SentNotification& n) const;

    std::unique_ptr<EventLog> log_;
    bool showOnDesktop_;
    std::map<std::uint64_t, Model> models_;
    std::uint64_t nextId_ = 1;
    std::vector<SentNotification> sent_;
};

/// Installs the emulation as the process's Android bridge.
NotificationLibraryBridge& InstallNotificationLibrary(const std::filesystem::path& dataDir,
                                                      bool showOnDesktop);

}  // namespace engine::services
