#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/services/deferred_calls.h"
#include "engine/services/messaging.h"

namespace engine::services {

class EventLog;

/// How the local messaging-and-analytics SDK behaves.
struct LocalMessagingSettings {
    DependencyStatus dependencyStatus = DependencyStatus::Available;  ///< the check's answer
    int checkFrames = 1;                                              ///< frames from the check to its answer
    double inboxPollSeconds = 1;  ///< how often the push inbox file is looked at, game seconds
};

/// A messaging-and-analytics SDK on this machine. Analytics events go to the data folder's
/// JSON-lines log; the push token is stable per install; push messages are injected, by a
/// test or by hand through the file push_message.json dropped into the data folder.
class LocalMessaging final : public MessagingAnalytics {
  public:
    /// Name of the inbox file in the data folder: one message, `{"title", "body", "data"}`.
    static constexpr const char* kInboxFileName = "push_message.json";

    /// `dataDir` holds the log, the push token and the inbox file.
    LocalMessaging(const std::filesystem::path& dataDir, LocalMessagingSettings settings = {});
    ~LocalMessaging() override;

    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
    void SetAnalyticsCollectionEnabled(bool enabled) override;
    void LogEvent(const std::string& name, const std::string& parameterName,
                  const std::string& parameterValue) override;
    void SetTokenReceivedHandler(std::function<void(const std::string& token)> handler) override;
    void SetMessageReceivedHandler(std::function<void(const PushMessage&)> handler) override;
    void Subscribe(const std::string& topic) override;
    void Unsubscribe(const std::string& topic) override;
    void RequestNotificationPermission() override;

    /// Delivers `message` on a later frame, or once a message handler is set.
    void InjectMessage(PushMessage message);
    /// This install's push token.
    const std::string& token() const { return token_; }
    const std::set<std::string>& topics() const { return topics_; }

  private:
    void Deliver();
    void PollInbox();

    std::filesystem::path inboxFile_;  // made once: the poll runs every second of play
    LocalMessagingSettings settings_;
    std::unique_ptr<EventLog> log_;
    std::string token_;
    bool available_ = false;
    bool collecting_ = true;
    std::set<std::string> topics_;
    std::vector<PushMessage> inbox_;
    std::function<void(const std::string&)> onToken_;
    std::function<void(const PushMessage&)> onMessage_;
    DeferredCalls calls_;
};

}  // namespace engine::services
