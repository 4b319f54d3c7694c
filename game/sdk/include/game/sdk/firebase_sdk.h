#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/services/messaging.h"

namespace OverSeasSDK {

/// The game's side of the messaging-and-analytics SDK: start-up check, analytics events queued
/// until it is ready, push token and messages, topics.
class FirebaseSDK {
  public:
    /// The instance, made on first use.
    static FirebaseSDK& GetInstance();
    /// Drops the instance; for test fixtures only.
    static void ResetForTests();

    /// Starts the SDK's dependency check; the SDK becomes ready when it answers available.
    void Init();
    /// isInitSucceed.
    bool IsInitialize() const { return isInitSucceed; }
    /// Analytics event whose one parameter, also named eventType, carries the value; queued while not ready.
    void LogEvent(const std::string& eventType, const std::string& parameterValue);
    /// Fixes the topic list on the first call that passes one and subscribes once ready.
    void Subscribe(const std::optional<std::vector<std::string>>& topicDatas);
    /// Unsubscribes at once, ready or not.
    void UnSubscribe(const std::string& unSubTopic);
    /// Hands a new push token to the maker's login, then to the OnReceivedToken hook.
    void OnTokenReceived(const std::string& token);
    /// The OnReceivedMsg hook; a message with a notification part also becomes a notification.
    void OnMessageReceived(const engine::services::PushMessage& e);

    /// The messaging topics; none until the first Subscribe with a list.
    std::optional<std::vector<std::string>> topicLists;
    /// The answer of the dependency check; "unavailable for other reasons" until it answers.
    engine::services::DependencyStatus FirebaseStatus = engine::services::DependencyStatus::UnavailableOther;
    /// The SDK is ready; set once, never cleared.
    bool isInitSucceed = false;
    /// Hook run once the SDK is ready.
    engine::Action FirebaseInitSuccess;
    /// Hook run for every push message.
    engine::BasicAction<const engine::services::PushMessage&> OnReceivedMsg;
    /// Hook run with every new push token.
    engine::BasicAction<std::string> OnReceivedToken;
    /// Names of the analytics events queued while not ready.
    std::vector<std::string> EventContentID;
    /// Their values, in step with EventContentID.
    std::vector<std::string> EventDescription;

  private:
    FirebaseSDK() = default;
    void OnDependencies(engine::services::DependencyStatus status);
    static std::unique_ptr<FirebaseSDK> instance;
};

}  // namespace OverSeasSDK
