/*
 * Answers questions about the device and the app for the event and login records. Nothing is
 * cached here, so each call asks the platform layer again; the Android id alone is fetched step by
 * step through the Java bridge.
 */
#include "game/backend/phone_info.h"

#include <array>

#include "engine/platform/android_bridge.h"
#include "engine/platform/application.h"
#include "engine/platform/device.h"

using engine::platform::AndroidBridge;
using engine::platform::JavaObject;
using engine::platform::JavaResult;
using engine::platform::JavaValue;

std::string PhoneInfo::GetDeviceId() {
    return engine::platform::DeviceId();
}

std::string PhoneInfo::GetAndroidId() {
    // Stays the answer whenever a step below fails, so callers get the text "none" rather than an
    // empty string or an error.
    std::string result = "none";
    AndroidBridge& bridge = AndroidBridge::Current();
    // Declared outermost first, so they are released innermost first on every way out.
    JavaObject activity =
        JavaObject::From(bridge, bridge.GetStatic(AndroidBridge::kPlayerClass, "currentActivity"));
    if (!activity)
        return result;
    JavaObject resolver =
        JavaObject::From(bridge, bridge.CallMethod(activity.ref(), "getContentResolver", {}));
    if (!resolver)
        return result;
    const std::array<JavaValue, 2> args = {JavaValue(resolver.ref()), JavaValue(std::string("android_id"))};
    const JavaResult id = bridge.CallStatic("android.provider.Settings$Secure", "getString", args);
    if (!id.ok())
        return result;
    // A successful call may still hold something other than a string, for which get_if yields
    // null; that case and an empty id both keep "none".
    if (const auto* text = std::get_if<std::string>(&id.value()); text && !text->empty())
        result = *text;
    return result;
}

std::string PhoneInfo::GetPhone() {
    return engine::platform::DeviceModel();
}

std::string PhoneInfo::GetSystem() {
    return engine::platform::SystemDescription();
}

std::string PhoneInfo::GetPlatform() {
    return "android";
}

std::string PhoneInfo::GetLanguage() {
    return engine::platform::LanguageName(
        engine::platform::PreferredLocale(engine::platform::ProcessEnvironment()));
}

std::string PhoneInfo::GetCountry() {
    // Takes the region from the same preferred locale that GetLanguage reads, so the two describe
    // one setting.
    return engine::platform::RegionCode(
        engine::platform::PreferredLocale(engine::platform::ProcessEnvironment()));
}

std::string PhoneInfo::GetAccessType() {
    return engine::platform::AccessType();
}

std::string PhoneInfo::GetAppVersion() {
    return std::string(engine::platform::Application::version());
}

std::string PhoneInfo::GetAppPackageId() {
    return engine::platform::Application::identifier();
}
