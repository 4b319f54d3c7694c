/*
 * Keeps one event record and posts it as flat JSON, whole, for each logged event. Init fills in
 * the device facts, the setters add what becomes known later, and UpdateEvent overwrites the
 * per-event fields, serialises everything into a reused buffer and hands the text to HTTPClient. A
 * value set late therefore appears only in the posts that follow it. The record and the buffer are
 * shared without a lock, so calls must not overlap.
 */
#include "game/backend/nimbo_event_call.h"

#include <string_view>

#include "app_name.h"
#include "engine/core/json_text.h"
#include "engine/core/reset.h"
#include "game/backend/http_client.h"
#include "game/backend/phone_info.h"
#include "game/runtime/plexo_utils.h"

std::unique_ptr<NimboEventCall> NimboEventCall::_inst;

namespace {

// Room for a record with long device facts, an attribution and an ad impression.
constexpr std::size_t kPostTextBytes = 4096;

void AddText(std::string& out, std::string_view key, std::string_view text) {
    engine::json::AppendKey(out, key);
    // Invalid UTF-8 from a platform text is replaced rather than refused.
    engine::json::AppendString(out, text, engine::json::BadUtf8::Replace);
    // Each Add helper ends with a comma, so none has to know whether its field is the last;
    // WriteJson overwrites the final one.
    out += ',';
}

void AddInt(std::string& out, std::string_view key, std::int64_t value) {
    engine::json::AppendKey(out, key);
    engine::json::AppendInt(out, value);
    out += ',';
}

// An unset optional is written as a bare null, while one that holds an empty text still goes out
// as a string, so the two stay distinct.
void AddTextOrNull(std::string& out, std::string_view key, const std::optional<std::string>& text) {
    if (text) {
        AddText(out, key, *text);
        return;
    }
    engine::json::AppendKey(out, key);
    out += "null,";
}

}  // namespace

std::string NimboEvent::ToJson() const {
    std::string text;
    WriteJson(text);
    return text;
}

void NimboEvent::WriteJson(std::string& out) const {
    // Clearing keeps the string's capacity, which lets postText_ be refilled for each event within
    // the room reserved in the constructor.
    out.clear();
    out += '{';
    AddText(out, "uid", uid);
    AddText(out, "uname", uname);
    AddText(out, "email", email);
    AddText(out, "fb_id", fb_id);
    AddText(out, "device_id", device_id);
    AddText(out, "android_id", android_id);
    AddText(out, "device_type", device_type);
    AddText(out, "platform", platform);
    AddText(out, "os_version", os_version);
    AddText(out, "app_version", app_version);
    AddText(out, "app_name", app_name);
    AddText(out, "game_id", game_id);
    AddText(out, "store_id", store_id);
    AddText(out, "country", country);
    AddText(out, "language", language);
    AddInt(out, "user_create_ts", user_create_ts);
    AddInt(out, "last_login_ts", last_login_ts);
    AddText(out, "ip", ip);
    AddText(out, "network", network);
    AddText(out, "event_type", event_type);
    AddInt(out, "timestamp", timestamp);
    AddText(out, "conversion", conversion);
    AddTextOrNull(out, "ads_data", ads_data);
    AddTextOrNull(out, "purchase_data", purchase_data);
    // Turns the last comma into the closing brace: "purchase_data":null, becomes
    // "purchase_data":null}. This needs at least one field before it, or the opening brace would
    // be overwritten.
    out.back() = '}';
}

NimboEventCall::NimboEventCall() {
    postText_.reserve(kPostTextBytes);
    Init();
    HTTPClient::GetInstance();
}

NimboEventCall& NimboEventCall::Instance() {
    if (!_inst)
        _inst.reset(new NimboEventCall());
    return *_inst;
}

// References obtained from Instance() dangle after this. The next Instance() call builds a new
// record, with the device facts read again and the setters' values gone.
void NimboEventCall::ResetForTests() {
    _inst.reset();
}
const engine::ResetHook kResetNimboEventCall{engine::ResetStage::Game, &NimboEventCall::ResetForTests};

void NimboEventCall::Init() {
    // Starts from an empty record, so fields not assigned below, such as uid and device_id, hold
    // their defaults until something else sets them.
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
    // Both optionals are replaced on every call, so the ad data of one LogAdsEvent does not
    // reappear in the next LogEvent, which writes null there.
    nimboEvent.ads_data = std::move(adsData);
    nimboEvent.purchase_data = std::move(purchaseData);
    if (!log)
        return;
    nimboEvent.timestamp = PlexoUtils::NowTimeStamp_MillSeconds();
    // The text is made now, so later changes to the record leave this post alone.
    nimboEvent.WriteJson(postText_);
    HTTPClient::GetInstance().EventPost(postText_);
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
