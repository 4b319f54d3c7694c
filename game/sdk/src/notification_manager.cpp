/*
 * Posts Android notifications by calling a Java library through AndroidBridge. Each send fills a
 * Java message model with BuildModel and hands it to a static method of the library. The
 * persistent notification is delayed by a few frames and ignores failures, while the two normal
 * kinds share SendNormal and return its result to the caller. Normal notifications go out only
 * while IsInitNotification is true.
 */
#include "game/sdk/notification_manager.h"

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/platform/application.h"
#include "game/runtime/coroutine_utils.h"

namespace OverSeasSDK {

using engine::platform::AndroidBridge;
using engine::platform::JavaObject;
using engine::platform::JavaResult;
using engine::platform::JavaValue;

std::unique_ptr<NotificationManager> NotificationManager::instance;

NotificationManager& NotificationManager::GetInstance() {
    if (!instance)
        instance.reset(new NotificationManager());
    return *instance;
}

void NotificationManager::ResetForTests() {
    instance.reset();
}
const engine::ResetHook kResetNotificationManager{engine::ResetStage::Game,
                                                  &NotificationManager::ResetForTests};

// SendLivingNotification picks a text with Range(0, 3), so the number of entries and that bound
// must change together.
NotificationManager::NotificationManager()
    : LIVIONG_BODYS{"Free balls in your pocket, free to tap", "New tokens have arrived, $777 is waiting ",
                    "Continue the challenge and see how far you can go!"} {}

void NotificationManager::Init() {}

void NotificationManager::ClearNotification() {}

namespace {

// The pictures the loading screen writes into the data folder for the library.
std::string PushPicture(const char* file) {
    return engine::platform::Application::persistentDataPath().string() + "/" + file;
}

// A model of `className` filled through its one-text setters, in order; the first failure ends it.
JavaResult BuildModel(AndroidBridge& bridge, const char* className,
                      std::initializer_list<std::pair<const char*, std::string>> setters, JavaObject& model) {
    // The object is stored in the caller's model, so its reference can still be passed to the
    // library after this function returns. If a setter fails, the model stays partly filled, so
    // callers must check the result before using it.
    JavaResult made = bridge.NewObject(className, {});
    model = JavaObject::From(bridge, made);
    if (!made.ok())
        return made;
    for (const auto& [setter, text] : setters) {
        const JavaValue arg[] = {text};
        JavaResult set = bridge.CallMethod(model.ref(), setter, arg);
        if (!set.ok())
            return set;
    }
    // An empty value is the success result; the useful output is the model.
    return JavaValue{};
}

}  // namespace

void NotificationManager::SetGameLivingNotification() {
    CoroutineUtils* scheduler = CoroutineUtils::Instance();
    // Without a scheduler the notification is skipped, not sent at once.
    if (!scheduler)
        return;
    scheduler->DelayFrame(10, [this] { SendLivingNotification(); });
}

void NotificationManager::SendLivingNotification() {
    const std::string& body = LIVIONG_BODYS[static_cast<std::size_t>(engine::engine().random().Range(0, 3))];
    AndroidBridge& bridge = AndroidBridge::Current();
    JavaObject model;
    if (!BuildModel(bridge, ANDROID_LivingNotificationMsgs,
                    {{"setTitle", "Tumbrix"},
                     {"setBody", body},
                     {"setImgPath", PushPicture("pushicon.png")},
                     {"setLogoPath", PushPicture("pushlogo.png")}},
                    model)
             .ok()) {
        return;  // the persistent notification drops every failure of the library
    }
    const JavaValue arg[] = {model.ref()};
    // Dropped like the model's failures: the persistent notification is only ever a bonus.
    (void)bridge.CallStatic(ANDROID_LivingNotificationUtils, RefreshLivingNotificationMethodName, arg);
}

// The int argument is ignored. This and the HasBG form differ only in the library method they
// name.
JavaResult NotificationManager::SetNormalNotification(const std::string& title, const std::string& body,
                                                      int) {
    return SendNormal(title, body, NormalNotificationMethodName);
}

JavaResult NotificationManager::SetNormalNotificationHasBG(const std::string& title, const std::string& body,
                                                           int) {
    return SendNormal(title, body, NormalNotificationBGMethodName);
}

JavaResult NotificationManager::SendNormal(const std::string& title, const std::string& body,
                                           const char* sender) {
    // Returns success without sending anything, so an ok result does not prove that a notification
    // was shown.
    if (!IsInitNotification)
        return JavaValue{};
    // Recorded before the Java calls, so these fields hold the last push attempted, even if
    // building or sending it fails.
    normalPushTitle = title;
    normalPushBody = body;
    AndroidBridge& bridge = AndroidBridge::Current();
    JavaObject model;
    JavaResult built =
        BuildModel(bridge, ANDROID_NormalNotificationMsgs, {{"setTitle", title}, {"setBody", body}}, model);
    if (!built.ok())
        return built;
    const JavaValue arg[] = {model.ref()};
    return bridge.CallStatic(ANDROID_NormalNotificationUtils, sender, arg);
}

}  // namespace OverSeasSDK
