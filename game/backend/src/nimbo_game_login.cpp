/*
 * Gathers the login request and posts it once the push token, the attribution and the player id
 * are all present. Init fills in the device facts up front; the three setters may then come in any
 * order, since each stores its value and runs Check, and the one that completes the set triggers
 * the post.
 */
#include "game/backend/nimbo_game_login.h"

#include <nlohmann/json.hpp>

#include "app_name.h"
#include "engine/core/reset.h"
#include "game/backend/http_client.h"
#include "game/backend/phone_info.h"

std::unique_ptr<NimboGameLogin> NimboGameLogin::_inst;

namespace {

using Json = nlohmann::ordered_json;

Json OptionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json ToJsonObject(const MSGCommonParam& p) {
    // The ordered JSON type keeps insertion order, so the order of these assignments is the order
    // of the keys in the posted text.
    Json j;
    j["uid"] = p.uid;
    j["appId"] = p.appId;
    j["appVersion"] = p.appVersion;
    j["platform"] = p.platform;
    j["country"] = p.country;
    j["language"] = p.language;
    j["requestId"] = p.requestId;
    j["deviceId"] = p.deviceId;
    j["accessType"] = p.accessType;
    j["phone"] = p.phone;
    j["system"] = p.system;
    j["accessToken"] = OptionalText(p.accessToken);
    j["appsflyer"] = p.appsflyer;
    j["pushToken"] = p.pushToken;
    return j;
}

bool Known(const std::string& text) {
    return !text.empty();
}

}  // namespace

std::string MSGLoginBody::ToJson() const {
    Json j;
    j["commonParam"] = ToJsonObject(commonParam);
    j["deviceId"] = deviceId;
    j["googleToken"] = OptionalText(googleToken);
    j["facebookToken"] = OptionalText(facebookToken);
    j["name"] = OptionalText(name);
    // Compact output with non-ASCII characters left as they are. The replace handler matters: with
    // the library's default, invalid UTF-8 in any of the texts would throw here.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

NimboGameLogin::NimboGameLogin() {
    Init();
}

NimboGameLogin& NimboGameLogin::GetInstance() {
    if (!_inst)
        _inst.reset(new NimboGameLogin());
    return *_inst;
}

void NimboGameLogin::ResetForTests() {
    _inst.reset();
}
const engine::ResetHook kResetNimboGameLogin{engine::ResetStage::Game, &NimboGameLogin::ResetForTests};

void NimboGameLogin::Init() {
    loginBody = MSGLoginBody{};
    MSGCommonParam& p = loginBody.commonParam;
    p.appId = kMakerAppName;
    p.appVersion = PhoneInfo::GetAppVersion();
    p.platform = PhoneInfo::GetPlatform();
    p.country = PhoneInfo::GetCountry();
    p.language = PhoneInfo::GetLanguage();
    p.deviceId = PhoneInfo::GetDeviceId();
    p.accessType = PhoneInfo::GetAccessType();
    p.phone = PhoneInfo::GetPhone();
    p.system = PhoneInfo::GetSystem();
    loginBody.deviceId = p.deviceId;
}

void NimboGameLogin::SetPushToken(const std::string& token) {
    loginBody.commonParam.pushToken = token;
    Check();
}

void NimboGameLogin::SetAppConversion(const std::string& attribution) {
    loginBody.commonParam.appsflyer = attribution;
    Check();
}

void NimboGameLogin::SetPlayFabId(const std::string& id) {
    loginBody.name = id;
    Check();
}

void NimboGameLogin::Check() {
    const MSGCommonParam& p = loginBody.commonParam;
    // With a token and an attribution but no name, nothing is sent; SetPlayFabId("abc") then
    // posts. No flag records that a post was made, so a later setter call with a non-empty value
    // posts the updated body again.
    if (Known(p.pushToken) && Known(p.appsflyer) && loginBody.name && Known(*loginBody.name)) {
        StartPost(loginBody.ToJson());
    }
}

void NimboGameLogin::StartPost(const std::string& postData) {
    HTTPClient::GetInstance().LoginPost(postData, {}, true);
}
