#include "game/backend/nimbo_event_call.h"

#include <nlohmann/json.hpp>

#include "app_name.h"
#include "engine/core/reset.h"
#include "game/backend/http_client.h"
#include "game/backend/phone_info.h"
#include "game/runtime/plexo_utils.h"

std::unique_ptr<NimboEventCall> NimboEventCall::_inst;

namespace {

nlohmann::ordered_json TextOrNull(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string NimboEvent::ToJson() const {
    nlohmann::ordered_json j;
    j["uid"] = uid;
    j["uname"] = uname;
    j["email"] = email;
    j["fb_id"] = fb_id;
    j["device_id"] = device_id;
    j["android_id"] = android_id;
    j["device_type"] = device_type;
    j["platform"] = platform;
    j["os_version"] = os_version;
    j["app_version"] = app_version;
    j["app_name"] = app_name;
    j["game_id"] = game_id;
    j["store_id"] = store_id;
    j["country"] = country;
    j["language"] = language;
    j["user_create_ts"] = user_create_ts;
    j["last_login_ts"] = last_login_ts;
    j["ip"] = ip;
    j["network"] = network;
    j["event_type"] = event_type;
    j["timestamp"] = timestamp;
    j["conversion"] = conversion;
    j["ads_data"] = TextOrNull(ads_data);
    j["purchase_data"] = TextOrNull(purchase_data);
    // Invalid UTF-8 from a platform text is replaced rather than thrown on.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

NimboEventCall::NimboEventCall() {
    Init();
    HTTPClient::GetInstance();
}

NimboEventCall& NimboEventCall::Instance() {
    if (!_inst)
        _inst.reset(new NimboEventCall());
    return *_inst;
}

void NimboEventCall::ResetForTests() {
    _inst.reset();
}
const engine::ResetHook kResetNimboEventCall{engine::ResetStage::Game, &NimboEventCall::ResetForTests};

void NimboEventCall::Init() {
    nimboEvent = NimboEvent{};
    nimboEvent.android_id = PhoneInfo::GetAndroidId();
    nimboEvent.device_type = PhoneInfo::GetPhone();
    nimboEvent.platform = PhoneInfo::GetPlatform();
    nimboEvent.os_version = PhoneInfo::GetSystem();
    nimboEvent.app_version = PhoneInfo::GetAppVersion();
    nimboEvent.app_name = kMakerAppName;
    nimboEvent.store_id = PhoneInfo::GetAppPackageId();
    nimboEvent.country = PhoneInfo::GetCountry();
    nimboEvent.language = PhoneInfo::GetLanguage();
    nimboEvent.network = PhoneInfo::GetAccessType();
}

void NimboEventCall::LogEvent(const std::string& eventType) {
    UpdateEvent(eventType, std::nullopt, std::nullopt, true);
}

void NimboEventCall::LogAdsEvent(const std::string& adData) {
    UpdateEvent(NimboEventType::AD_Event, adData, std::nullopt, true);
}

void NimboEventCall::UpdateEvent(const std::string& eventType, std::optional<std::string> adsData,
                                 std::optional<std::string> purchaseData, bool log) {
    nimboEvent.event_type = eventType;
    nimboEvent.ads_data = std::move(adsData);
    nimboEvent.purchase_data = std::move(purchaseData);
    if (!log)
        return;
    nimboEvent.timestamp = PlexoUtils::NowTimeStamp_MillSeconds();
    HTTPClient::GetInstance().EventPost(nimboEvent.ToJson());
}

void NimboEventCall::SetDeviceId(const std::string& deviceId) {
    nimboEvent.device_id = deviceId;
}

void NimboEventCall::SetUserCreateTime(std::int64_t timeStamp) {
    nimboEvent.user_create_ts = timeStamp;
}

void NimboEventCall::SetUserLoginTime(std::int64_t timeStamp) {
    nimboEvent.last_login_ts = timeStamp;
}

void NimboEventCall::SetAppAttributeData(const std::string& attributeData) {
    nimboEvent.conversion = attributeData;
}
