/*
 * Brings up push messaging and analytics once the dependency check succeeds, and holds work back
 * until then. Init starts the check and its answer arrives in OnDependencies, which sets
 * isInitSucceed, installs the token and message handlers, and sends the kept topics and queued
 * events. LogEvent and Subscribe can therefore be called before the check is done. Incoming
 * messages go to OnReceivedMsg and, when they carry a notification, on to NotificationManager.
 */
#include "game/sdk/firebase_sdk.h"

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/services/services.h"
#include "game/backend/nimbo_game_login.h"
#include "game/sdk/notification_manager.h"

namespace OverSeasSDK {

using engine::services::DependencyStatus;
using engine::services::Services;

std::unique_ptr<FirebaseSDK> FirebaseSDK::instance;

FirebaseSDK& FirebaseSDK::GetInstance() {
    if (!instance)
        instance.reset(new FirebaseSDK());
    return *instance;
}

void FirebaseSDK::ResetForTests() {
    instance.reset();
}
const engine::ResetHook kResetFirebaseSDK{engine::ResetStage::Game, &FirebaseSDK::ResetForTests};

void FirebaseSDK::Init() {
    Services::Messaging().CheckAndFixDependencies(
        [this](DependencyStatus status) { OnDependencies(status); });
}

void FirebaseSDK::OnDependencies(DependencyStatus status) {
    FirebaseStatus = status;
    if (status != DependencyStatus::Available) {
        engine::log::Error(std::string("Could not resolve all messaging SDK dependencies: ") +
                           std::string(engine::services::DependencyStatusName(status)));
        return;
    }
    // Must be set before the calls below. While it is false, Subscribe returns early and LogEvent
    // pushes events back onto the queue that is cleared after the loop.
    isInitSucceed = true;
    auto& messaging = Services::Messaging();
    messaging.SetAnalyticsCollectionEnabled(true);
    messaging.SetTokenReceivedHandler([this](const std::string& token) { OnTokenReceived(token); });
    messaging.SetMessageReceivedHandler(
        [this](const engine::services::PushMessage& m) { OnMessageReceived(m); });
    Subscribe(topicLists);
    // The length is taken once; every queued event now goes straight out, in the order raised.
    const std::size_t count = EventContentID.size();
    for (std::size_t i = 0; i < count; ++i)
        LogEvent(EventContentID[i], EventDescription[i]);
    EventContentID.clear();
    EventDescription.clear();
    messaging.RequestNotificationPermission();
    FirebaseInitSuccess();
}

void FirebaseSDK::LogEvent(const std::string& eventType, const std::string& parameterValue) {
    if (isInitSucceed) {
        Services::Messaging().LogEvent(eventType, eventType, parameterValue);
        return;
    }
    // Index i of both lists makes one event, so they must grow and be cleared together. If the
    // dependency check fails, events stay queued.
    EventContentID.push_back(eventType);
    EventDescription.push_back(parameterValue);
}

// The first list given is kept in topicLists, and it is the kept list that gets sent.
// OnDependencies passes topicLists itself, so nothing happens there if no topics were given.
void FirebaseSDK::Subscribe(const std::optional<std::vector<std::string>>& topicDatas) {
    if (!topicLists) {
        if (!topicDatas)
            return;
        topicLists = topicDatas;
    }
    if (!isInitSucceed)
        return;
    for (const std::string& topic : *topicLists)
        Services::Messaging().Subscribe(topic);
}

void FirebaseSDK::UnSubscribe(const std::string& unSubTopic) {
    Services::Messaging().Unsubscribe(unSubTopic);
}

void FirebaseSDK::OnTokenReceived(const std::string& token) {
    NimboGameLogin::GetInstance().SetPushToken(token);
    OnReceivedToken(token);
}

void FirebaseSDK::OnMessageReceived(const engine::services::PushMessage& e) {
    OnReceivedMsg(e);
    if (!e.notification)
        return;
    const auto sent = NotificationManager::GetInstance().SetNormalNotificationHasBG(e.notification->title,
                                                                                    e.notification->body, 0);
    // A success result can also mean that nothing was shown: NotificationManager returns one while
    // IsInitNotification is false.
    if (!sent.ok())
        engine::log::Warn("push message not shown: " + sent.error().what);
}

}  // namespace OverSeasSDK
