#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine::services {

/// The answer of the messaging-and-analytics SDK's dependency check.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdaterequired,
    UnavailableUpdating,
    UnavailableOther,
};

/// The status's name as the SDK writes it ("Available", "UnavailableOther", ...).
std::string_view DependencyStatusName(DependencyStatus status);

/// The notification part of a push message.
struct PushNotification {
    std::string title;  ///< title of the notification
    std::string body;   ///< its text
};

/// A received push message.
struct PushMessage {
    std::string from;                              ///< the sender
    std::string messageId;                         ///< the message's identifier
    std::map<std::string, std::string> data;       ///< its data entries
    std::optional<PushNotification> notification;  ///< its notification part, if any
};

/// A messaging-and-analytics SDK: dependency check, analytics events, push token and
/// messages, topics. Main thread only; answers come later, through the callbacks given.
class MessagingAnalytics {
  public:
    virtual ~MessagingAnalytics() = default;

    /// Checks and fixes the SDK's dependencies; `done` gets the outcome on a later frame.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
    /// Switches the collection of analytics on or off.
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    /// One analytics event with one text parameter.
    virtual void LogEvent(const std::string& name, const std::string& parameterName,
                          const std::string& parameterValue) = 0;
    /// Called with the push token once it is known and whenever it changes.
    virtual void SetTokenReceivedHandler(std::function<void(const std::string& token)> handler) = 0;
    /// Called for every push message received.
    virtual void SetMessageReceivedHandler(std::function<void(const PushMessage&)> handler) = 0;
    /// Outcomes are not reported.
    virtual void Subscribe(const std::string& topic) = 0;
    /// Outcomes are not reported.
    virtual void Unsubscribe(const std::string& topic) = 0;
    /// Asks for permission to show notifications; the answer is not reported.
    virtual void RequestNotificationPermission() = 0;
};

}  // namespace engine::services
