/*
 * Hands out three deployment settings after checking their shape. Each getter reads the current
 * deployment on every call and passes the value through one shared check, so a malformed value
 * comes back as an empty string, just as an unset one does.
 */
#include "game/sdk/sdk_config.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/deploy_config.h"

namespace OverSeasSDK {

namespace {

// A malformed value is dropped with one warning naming the setting, never the value.
std::string Checked(const std::string& value, bool (*form)(const std::string&), const char* setting) {
    // An unset setting passes silently; only a non-empty value of the wrong form reaches the
    // warning.
    if (value.empty() || form(value))
        return value;
    engine::log::Warn(std::string("deployment setting ") + setting + " does not have its form; not used");
    return "";
}

}  // namespace

bool SDKConfig::IsTitleIdForm(const std::string& text) {
    // Upper case only: "1A2B3" passes, "1a2b3" and "1A2B" do not.
    return text.size() == 5 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

bool SDKConfig::IsAdAppKeyForm(const std::string& text) {
    // Lower case only, the opposite of the title id: "0a1b2c3d4" passes, "0A1B2C3D4" does not.
    return text.size() == 9 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool SDKConfig::IsAppGuidForm(const std::string& text) {
    // The prefix counts toward the length, so the shortest accepted value is "ko" plus one
    // character.
    return text.size() >= 3 && text.size() <= 64 && text.starts_with("ko") &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

std::string SDKConfig::PLAYFAB_TITLEID() {
    return Checked(engine::platform::Deployment::Current().titleId, IsTitleIdForm, "[backend] title_id");
}

std::string SDKConfig::IRONSOURCE() {
    return Checked(engine::platform::Deployment::Current().adsAppKey, IsAdAppKeyForm, "[ads] app_key");
}

std::string SDKConfig::KOCHAVA_APP_GUID() {
    return Checked(engine::platform::Deployment::Current().attributionAppGuid, IsAppGuidForm,
                   "[attribution] app_guid");
}

}  // namespace OverSeasSDK
